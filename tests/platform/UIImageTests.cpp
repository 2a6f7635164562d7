/*
 * Checks the meshes that an image produces for its simple, sliced and filled types, mostly by
 * vertex count, extent and covered area instead of by listing vertices. Most tests set properties
 * on an image and read its mesh straight away, so a setter has to make the next read give a fresh
 * mesh. The sliced cases also call the mesh builder directly, which lets them choose rectangle,
 * borders and texture coordinates freely. The last test covers sprite coordinates and tint.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "UITestSupport.h"

using namespace UITest;

namespace {

class UIImage : public UIFixture {
protected:
    struct Extent {
        // The bounds start inside out so that the first vertex replaces all four. A mesh without
        // vertices leaves them that way, so its extent means nothing.
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    };
    static Extent ExtentOf(const VertexHelper& vh) {
        Extent e;
        for (const auto& v : vh.vertices()) {
            e.x0 = std::min(e.x0, v.position.x);
            e.y0 = std::min(e.y0, v.position.y);
            e.x1 = std::max(e.x1, v.position.x);
            e.y1 = std::max(e.y1, v.position.y);
        }
        return e;
    }
};

TEST_F(UIImage, FilledVertexCountsAndExtent) {
    struct Case {
        Image::FillMethod method;
        int origin;
        float amount;
        int verts;
        float x0, y0, x1, y1;  // extent within the 200 × 100 rectangle (-100, -50)–(100, 50)
    };
    using M = Image::FillMethod;
    // Horizontal origin 0 fills from the left and 1 from the right; Vertical origin 1 fills from
    // the top, so a quarter of the height 100 is y 25 to 50. A full radial fill falls back to a
    // plain quad of 4 vertices. Radial90 at one half is a single triangle cut along the diagonal:
    // its extent is the whole rectangle although it covers only half of it.
    const Case cases[] = {
        {M::Horizontal, 0, 0, 0, 0, 0, 0, 0},
        {M::Horizontal, 0, 0.5f, 4, -100, -50, 0, 50},
        {M::Horizontal, 1, 0.5f, 4, 0, -50, 100, 50},
        {M::Horizontal, 0, 1, 4, -100, -50, 100, 50},
        {M::Vertical, 1, 0.25f, 4, -100, 25, 100, 50},
        {M::Radial360, 0, 0, 0, 0, 0, 0, 0},
        // From the bottom, clockwise: the left half (centre, bottom, two corners, top).
        {M::Radial360, 0, 0.5f, 5, -100, -50, 0, 50},
        {M::Radial360, 0, 1, 4, -100, -50, 100, 50},
        {M::Radial180, 0, 0.5f, 4, -100, -50, 0, 50},
        {M::Radial90, 0, 0.5f, 3, -100, -50, 100, 50},
    };
    auto canvas = MakeCanvas("Canvas");
    auto image = MakeImage("Fill", *canvas, {200, 100});
    image->SetType(Image::Type::Filled);
    // The same image goes through every row, so a value left over from the row before would show
    // up as a wrong mesh.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.method)) + " " + std::to_string(c.amount));
        image->SetFillMethod(c.method);
        image->SetFillOrigin(c.origin);
        image->SetFillAmount(c.amount);
        const VertexHelper& mesh = image->mesh();
        ASSERT_EQ(mesh.currentVertCount(), c.verts);
        EXPECT_EQ(mesh.currentIndexCount() % 3, 0);
        // An empty mesh has no extent to compare.
        if (c.verts == 0) continue;
        const Extent e = ExtentOf(mesh);
        EXPECT_NEAR(e.x0, c.x0, 1e-3f);
        EXPECT_NEAR(e.y0, c.y0, 1e-3f);
        EXPECT_NEAR(e.x1, c.x1, 1e-3f);
        EXPECT_NEAR(e.y1, c.y1, 1e-3f);
    }
    // Fill amounts outside 0 to 1 are clamped when they are set.
    image->SetFillAmount(7);
    EXPECT_EQ(image->fillAmount(), 1.0f);
    image->SetFillAmount(-1);
    EXPECT_EQ(image->fillAmount(), 0.0f);
}

TEST_F(UIImage, RadialFillCoversTheRightShareOfTheRectangle) {
    auto canvas = MakeCanvas("Canvas");
    auto image = MakeImage("Fill", *canvas, {100, 100});
    image->SetType(Image::Type::Filled);
    for (float amount : {0.125f, 0.375f, 0.625f, 0.1f, 0.3f, 0.9f}) {
        for (bool clockwise : {true, false}) {
            image->SetFillAmount(amount);
            image->SetFillClockwise(clockwise);
            const VertexHelper& mesh = image->mesh();
            // Adds up the area of the triangles. This equals the covered area as long as they do
            // not overlap, and an overlap would push the sum above the expected share.
            float area = 0;
            const auto& v = mesh.vertices();
            const auto& idx = mesh.indices();
            for (size_t i = 0; i + 2 < idx.size(); i += 3) {
                const Vector3 a = v[idx[i]].position, b = v[idx[i + 1]].position,
                              c = v[idx[i + 2]].position;
                // Half the cross product of two edges is the triangle's area. The absolute value
                // makes the winding irrelevant, as the two sweep directions may wind differently.
                area += std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2;
            }
            // Each eighth of the sweep reaches the next corner or edge middle exactly; in
            // between the share follows the amount closely.
            const bool eighth = std::fmod(amount * 8, 1.0f) == 0;
            EXPECT_NEAR(area / 10000, amount, eighth ? 1e-4f : 0.05f) << amount << clockwise;
        }
    }
}

TEST_F(UIImage, SimpleSlicedAndNativeSize) {
    auto canvas = MakeCanvas("Canvas");
    auto image = MakeImage("Icon", *canvas, {10, 10});
    auto sprite = MakeSprite(64, 32);
    image->SetSprite(sprite);
    image->SetNativeSize();
    EXPECT_EQ(image->rectTransform().sizeDelta(), Vector2(64, 32));
    // The same pixels with a value of 50 come out twice as large as with the default, 128 × 64
    // instead of 64 × 32.
    image->SetSprite(MakeSprite(64, 32, 50));
    image->SetNativeSize();
    EXPECT_EQ(image->rectTransform().sizeDelta(), Vector2(128, 64));
    EXPECT_EQ(image->mainTexture().get(), image->sprite()->texture().get());

    image->rectTransform().SetSizeDelta({100, 100});
    image->SetPreserveAspect(true);
    Extent e = ExtentOf(image->mesh());
    EXPECT_NEAR(e.y1 - e.y0, 50, 1e-3f);  // 2:1 sprite inside a square
    EXPECT_NEAR(e.x1 - e.x0, 100, 1e-3f);

    image->SetType(Image::Type::Sliced);  // no border: drawn simple
    EXPECT_EQ(image->mesh().currentVertCount(), 4);

    VertexHelper vh;
    // The borders of 10 and 30 use up the whole height of 40, so the middle row has no height and
    // is dropped: 2 rows × 3 columns × 4 vertices = 24.
    ImageMesh::Sliced(vh, {0, 0, 100, 40}, {0, 0, 1, 1}, {10, 10, 10, 30}, {0.1f, 0.1f, 0.1f, 0.1f},
                      Color::white(), true);
    EXPECT_EQ(vh.currentVertCount(), 24);  // borders taller than the rectangle shrink to fit,
    e = ExtentOf(vh);                      // leaving no middle row
    EXPECT_EQ(e.y1, 40);
    vh.Clear();
    ImageMesh::Sliced(vh, {0, 0, 100, 100}, {0, 0, 1, 1}, {10, 10, 10, 10},
                      {0.1f, 0.1f, 0.1f, 0.1f}, Color::white(), true);
    // With room for a middle, all 3 × 3 cells are drawn, each with 4 vertices of its own.
    EXPECT_EQ(vh.currentVertCount(), 36);
    // Vertex 4 opens the second quad. Its coordinates (0, 0.1) are the left edge just above the
    // lower border, so cells are laid out upwards before moving right.
    EXPECT_EQ(vh.vertices()[4].uv0, Vector2(0, 0.1f));
    vh.Clear();
    ImageMesh::Sliced(vh, {0, 0, 100, 100}, {0, 0, 1, 1}, {10, 10, 10, 10},
                      {0.1f, 0.1f, 0.1f, 0.1f}, Color::white(), false);
    // The last argument decides on the centre cell; without it 8 cells × 4 vertices remain.
    EXPECT_EQ(vh.currentVertCount(), 32);
}

TEST_F(UIImage, SpriteUVsCountFromTheBottomAndColourMultiplies) {
    auto tex = std::make_shared<Texture2D>(100, 50, std::vector<std::uint8_t>(100 * 50 * 4, 255));
    auto sprite = std::make_shared<Sprite>("part", tex, Rect(10, 0, 40, 10));  // top rows
    // The sprite's rectangle counts rows from the top and texture coordinates from the bottom: (50
    // - 0 - 10) / 50 = 0.8. The others are plain shares: 10 / 100, 40 / 100 and 10 / 50.
    const Rect uv = SpriteOuterUV(*sprite);
    EXPECT_NEAR(uv.x, 0.1f, 1e-6f);
    EXPECT_NEAR(uv.y, 0.8f, 1e-6f);
    EXPECT_NEAR(uv.width, 0.4f, 1e-6f);
    EXPECT_NEAR(uv.height, 0.2f, 1e-6f);

    auto canvas = MakeCanvas("Canvas");
    auto image = MakeImage("Tint", *canvas, {10, 10}, {}, Color(1, 0, 0, 0.5f));
    image->SetSprite(sprite);
    // The tint travels on the vertices as it is, with red not multiplied by the alpha.
    for (const auto& v : image->mesh().vertices()) EXPECT_EQ(v.color, Color(1, 0, 0, 0.5f));
}

}  // namespace
