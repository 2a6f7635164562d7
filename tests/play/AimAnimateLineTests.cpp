// The dashed aiming line: world points to local ones, dash quads with their UVs, and the march.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/Clock.h"
#include "platform/GameObject.h"
#include "platform/Runtime.h"
#include "platform/Sprite.h"
#include "platform/Texture2D.h"
#include "platform/UI/Image.h"
#include "platform/UI/RectTransform.h"
#include "play/Aim/AnimateLine.h"
#include "support/TestSupport.h"

using Engine::Vector2;
using Game::BVB::AnimateLine;

namespace {

constexpr float kEps = 1e-3f;

// The Runtime is a member initialiser, so it exists before SetUp creates the object and its
// component. TearDown releases them in the reverse order, the Runtime last.
class AnimateLineTest : public TestSupport::QuietLogTest {
protected:
    void SetUp() override {
        QuietLogTest::SetUp();
        go = Engine::GameObject::Create("Line");
        line = go->AddComponent<AnimateLine>();
        line->rectTransform().SetSizeDelta({20, 6});  // dash 20 long, 6 thick
        // Together with the dash length this gives a period of 30, the number behind the dash
        // positions expected below.
        line->_space = 10;
    }
    void TearDown() override {
        line.reset();
        go.reset();
        rt.reset();
        QuietLogTest::TearDown();
    }

    // Tests write _positions, _space and _offSet directly, which marks nothing as changed, so the
    // mesh is flagged dirty first to force a rebuild. The returned reference belongs to the line
    // and shows its current mesh, not a copy.
    const Engine::UI::VertexHelper& Mesh() {
        line->SetVerticesDirty();
        return line->mesh();
    }
    // A dash is one quad of four vertices.
    int Dashes() { return Mesh().currentVertCount() / 4; }

    std::unique_ptr<Engine::Runtime> rt =
        std::make_unique<Engine::Runtime>(std::make_shared<Engine::ManualClock>());
    std::shared_ptr<Engine::GameObject> go;
    std::shared_ptr<AnimateLine> line;
};

void ExpectVertex(const Engine::UI::UIVertex& v, Vector2 at, Vector2 uv) {
    EXPECT_NEAR(v.position.x, at.x, kEps);
    EXPECT_NEAR(v.position.y, at.y, kEps);
    EXPECT_NEAR(v.uv0.x, uv.x, kEps);
    EXPECT_NEAR(v.uv0.y, uv.y, kEps);
}

TEST_F(AnimateLineTest, WorldPointsAreStoredInLocalCoordinates) {
    go->transform().SetPosition({100, 50, 0});
    go->transform().SetLocalScale({2, 2, 1});
    line->SetPositionCount(2);
    EXPECT_EQ(line->positionCount(), 2);
    // Position is subtracted first, then scale divided out: (140 - 100) / 2 = 20 and (30 - 50) / 2
    // = -10.
    line->SetPosition(1, {140, 30});
    line->SetPosition(5, {1, 1});  // outside the polyline: ignored
    ASSERT_EQ(line->positionCount(), 2);
    EXPECT_NEAR(line->_positions[0].x, 0, kEps);
    EXPECT_NEAR(line->_positions[1].x, 20, kEps);
    EXPECT_NEAR(line->_positions[1].y, -10, kEps);

    const std::vector<Vector2> world = {{100, 50}, {100, 250}, {300, 250}};
    line->SetPositions(world);
    ASSERT_EQ(line->positionCount(), 3);
    // By the same rule, (250 - 50) / 2 = 100.
    EXPECT_NEAR(line->_positions[1].y, 100, kEps);
    EXPECT_NEAR(line->_positions[2].x, 100, kEps);

    line->SetPositionCount(0);
    EXPECT_EQ(line->positionCount(), 0);
    // A negative count acts like zero.
    line->SetPositionCount(-3);
    EXPECT_EQ(line->positionCount(), 0);
}

TEST_F(AnimateLineTest, FewerThanTwoPointsOrASegmentShorterThanADashDrawNothing) {
    EXPECT_EQ(Dashes(), 0);
    line->_positions = {{0, 0}};
    EXPECT_EQ(Dashes(), 0);
    // Dash 20: a segment of exactly 20 has no room (the end must lie below the length).
    line->_positions = {{0, 0}, {15, 0}};
    EXPECT_EQ(Dashes(), 0);
    line->_positions = {{0, 0}, {20, 0}};
    EXPECT_EQ(Dashes(), 0);
    // One dash ends at 20, just under 20.5; the next would start at 30, beyond the end.
    line->_positions = {{0, 0}, {20.5f, 0}};
    EXPECT_EQ(Dashes(), 1);
    // Repeated points form segments of no length, which have no direction to lay a dash along.
    line->_positions = {{0, 0}, {0, 0}, {0, 0}};
    EXPECT_EQ(Dashes(), 0);
}

TEST_F(AnimateLineTest, DashQuadsFollowTheSegmentWithTheSpritesUVs) {
    auto texture =
        std::make_shared<Engine::Texture2D>(64, 32, std::vector<std::uint8_t>(64 * 32 * 4, 255));
    // The sprite covers only part of its texture, so using the whole texture's UVs would fail the
    // checks.
    line->_sprite = std::make_shared<Engine::Sprite>("dash", texture, Engine::Rect{16, 8, 32, 16});
    const Engine::Rect uv = Engine::UI::SpriteOuterUV(*line->_sprite);
    ASSERT_GT(uv.width, 0);
    const Vector2 lo{uv.x, uv.y}, hi{uv.x + uv.width, uv.y + uv.height};
    line->SetColor({1, 0, 0, 0.5f});
    line->_offSet = 0.5f;  // the first dash starts half a period (15) in
    line->_positions = {{0, 0}, {100, 0}};

    const auto& mesh = Mesh();
    // Dashes at 15, 45 and 75; the one at 105 would end past 100.
    ASSERT_EQ(mesh.currentVertCount(), 12);
    // Corners go start-right, start-left, end-left, end-right as seen along the segment. The
    // offsets of 3 are half the thickness of 6, and vertex 8 opens the third dash.
    const auto& v = mesh.vertices();
    ExpectVertex(v[0], {15, -3}, lo);
    ExpectVertex(v[1], {15, 3}, {lo.x, hi.y});
    ExpectVertex(v[2], {35, 3}, hi);
    ExpectVertex(v[3], {35, -3}, {hi.x, lo.y});
    ExpectVertex(v[8], {75, -3}, lo);
    ExpectVertex(v[11], {95, -3}, {hi.x, lo.y});
    for (const auto& vertex : v) EXPECT_EQ(vertex.color, line->color());
    // Two triangles per quad share a diagonal, and the second dash repeats the pattern shifted by
    // 4. Three dashes of 6 indices make 18.
    const std::vector<int> first = {0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4};
    ASSERT_EQ(mesh.currentIndexCount(), 18);
    EXPECT_EQ(std::vector<int>(mesh.indices().begin(), mesh.indices().begin() + 12), first);
    EXPECT_EQ(line->mainTexture(), texture);
}

TEST_F(AnimateLineTest, ThePatternStartsAgainAtEveryBend) {
    line->_offSet = 0.5f;
    line->_positions = {{0, 0}, {100, 0}, {100, 100}};
    const auto& mesh = Mesh();
    // Two segments of three dashes give 24 vertices, so vertex 12 opens the second segment. It
    // starts at y = 15 again; a pattern carried round the corner would put that dash at 105 along
    // the line, y = 5.
    ASSERT_EQ(mesh.currentVertCount(), 24);
    // Upwards, the left side (n rotated counter-clockwise) is -x.
    ExpectVertex(mesh.vertices()[12], {103, 15}, {0, 0});
    ExpectVertex(mesh.vertices()[13], {97, 15}, {0, 0});
    ExpectVertex(mesh.vertices()[14], {97, 35}, {0, 0});
}

TEST_F(AnimateLineTest, WithoutASpriteTheWhiteTextureAndAZeroUVRectAreUsed) {
    line->_positions = {{0, 0}, {100, 0}};
    const auto& mesh = Mesh();
    ASSERT_GT(mesh.currentVertCount(), 0);
    for (const auto& v : mesh.vertices()) {
        EXPECT_EQ(v.uv0.x, 0);
        EXPECT_EQ(v.uv0.y, 0);
    }
    const auto white = line->mainTexture();
    ASSERT_TRUE(white);
    // Comparing pointers shows that the fallback is the shared white texture and not an equal
    // copy.
    EXPECT_EQ(white, AnimateLine::WhiteTexture());
    EXPECT_EQ(white->GetPixel(0, 0), Engine::Color::white());
}

TEST_F(AnimateLineTest, NoDashLengthOrNoForwardStepDrawsNothing) {
    line->_positions = {{0, 0}, {1000, 0}};
    line->rectTransform().SetSizeDelta({0, 6});
    EXPECT_EQ(Dashes(), 0);
    line->rectTransform().SetSizeDelta({10, 6});
    // Dash 10 plus space -10 is a step of 0, which would never move along the segment. At -5 the
    // step is 5, so dashes overlap but still advance.
    line->_space = -10;
    EXPECT_EQ(Dashes(), 0);
    line->_space = -5;  // overlapping dashes are still dashes
    EXPECT_GT(Dashes(), 0);
}

TEST(AnimateLineOffset, WrapsIntoZeroToOne) {
    // The upper end is excluded, so 1 becomes 0, and negative input wraps upwards: -0.25 gives
    // 0.75, not 0.25.
    const std::vector<std::pair<float, float>> cases = {
        {0, 0},       {0.25f, 0.25f},  {0.999f, 0.999f}, {1, 0},       {1.25f, 0.25f},
        {3.5f, 0.5f}, {-0.25f, 0.75f}, {-1, 0},          {-2.5f, 0.5f}};
    for (const auto& [in, out] : cases) {
        const float wrapped = AnimateLine::WrapOffset(in);
        EXPECT_NEAR(wrapped, out, 1e-5f) << in;
        EXPECT_GE(wrapped, 0) << in;
        EXPECT_LT(wrapped, 1) << in;
    }
}

TEST_F(AnimateLineTest, TheOffsetMarchesWithFrameTimeAndMarksTheMeshDirty) {
    line->_positions = {{0, 0}, {100, 0}};
    line->_offSet = 0.9f;
    line->AdvanceOffset(0.4f);  // 0.9 + 0.2 → 0.1
    EXPECT_NEAR(line->_offSet, 0.1f, 1e-5f);
    line->_offSetSpeed = -0.5f;
    line->AdvanceOffset(0.4f);  // 0.1 - 0.2 → 0.9
    EXPECT_NEAR(line->_offSet, 0.9f, 1e-5f);

    line->_offSetSpeed = 0.5f;
    line->_offSet = 0;
    // The first step gets Start out of the way, and reading the mesh then clears the dirty flag,
    // so a flag seen after the second step can only come from that step.
    rt->Step(0.1);  // Start
    (void)line->mesh();
    EXPECT_FALSE(line->verticesDirty());
    const float before = line->_offSet;
    rt->Step(0.1);
    // Speed 0.5 over a frame of 0.1 moves the offset by 0.05.
    EXPECT_NEAR(line->_offSet - before, 0.05f, 1e-4f);
    EXPECT_TRUE(line->verticesDirty());
}

}  // namespace
