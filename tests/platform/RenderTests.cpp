/*
 * Checks the renderers by drawing small lists of quads and reading pixels back, then checks the
 * damage logic that decides how much of a frame has to be drawn again. Quad and Solid build the
 * input, a fixture supplies a fresh 64 × 48 offscreen target per test, and ExpectColor compares
 * with a tolerance for rounding. PresentedFrame is tested directly on lists: Remember stores one,
 * and Same or Compare then measures the next against it, so the comparison has to come before the
 * new Remember. DamageScene joins both halves by feeding identical random frames to a full and a
 * partial renderer, whose pictures must agree exactly.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/Render/Display.h"
#include "platform/Render/NullRenderer.h"
#include "platform/Render/OffscreenRenderer.h"
#include "platform/Render/PresentedFrame.h"
#include "platform/Texture2D.h"
#include "platform/UI/Screen.h"
#include "support/TestSupport.h"

using namespace Engine;
using Engine::Render::OffscreenRenderer;

namespace {

namespace fs = std::filesystem;

/// A quad in target pixels (top-left origin), untextured unless `texture` is given.
UI::DrawCommand Quad(float x, float y, float w, float h, Color color,
                     std::shared_ptr<const Texture2D> texture = nullptr) {
    // Adding 0.5 before the cast rounds to nearest instead of truncating: 0.5 gives 127.5 + 0.5 =
    // 128, and 1.0 gives 255. Inputs have to stay within 0 to 1 to fit a byte.
    auto byte = [](float v) { return static_cast<std::uint8_t>(v * 255.0f + 0.5f); };
    const std::uint8_t r = byte(color.r), g = byte(color.g), b = byte(color.b), a = byte(color.a);
    UI::DrawCommand c;
    c.texture = std::move(texture);
    // The corners run clockwise from the top left, and the texture coordinates span 0 to 1, so a
    // texture is stretched once over the whole quad. Tests that edit vertices or indices by number
    // rely on this order.
    c.vertices = {{x, y, r, g, b, a, 0, 0},
                  {x + w, y, r, g, b, a, 1, 0},
                  {x + w, y + h, r, g, b, a, 1, 1},
                  {x, y + h, r, g, b, a, 0, 1}};
    // Both triangles share the diagonal from corner 0 to corner 2, so together they fill the
    // rectangle without overlapping; an overlap would blend translucent quads twice.
    c.indices = {0, 1, 2, 0, 2, 3};
    return c;
}

// Makes a w × h texture of one colour at full alpha. With a zero size the loop adds nothing, which
// gives a texture without pixels.
std::shared_ptr<Texture2D> Solid(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    std::vector<std::uint8_t> px;
    for (int i = 0; i < w * h; ++i) px.insert(px.end(), {r, g, b, 255});
    return std::make_shared<Texture2D>(w, h, std::move(px));
}

// The default tolerance of 2.5 / 255 accepts a channel that is off by two byte steps but not by
// three. Alpha is compared too, so an opaque expectation also checks that the target stayed
// opaque.
void ExpectColor(Color actual, Color expected, float tolerance = 2.5f / 255.0f) {
    EXPECT_NEAR(actual.r, expected.r, tolerance);
    EXPECT_NEAR(actual.g, expected.g, tolerance);
    EXPECT_NEAR(actual.b, expected.b, tolerance);
    EXPECT_NEAR(actual.a, expected.a, tolerance);
}

// GoogleTest builds a new fixture for each test, so the target's upload count and texture cache
// start afresh and the tests can assert absolute numbers.
class RenderTest : public TestSupport::QuietLogTest {
protected:
    OffscreenRenderer target{64, 48};
    UI::DrawList list;
    // A colour that is neither black nor transparent, so a cleared pixel can be told from the
    // Color::clear() that ReadPixel returns outside the target.
    const Color clearColor = Color::FromBytes(10, 20, 30);

    void SetUp() override {
        // The base set-up has to be called by hand because this override replaces it.
        QuietLogTest::SetUp();
        list.clearColor = clearColor;
    }
};

// ---------------------------------------------------------------- drawing

TEST_F(RenderTest, ClearsThenDrawsQuadsInOrder) {
    list.commands.push_back(Quad(10, 10, 20, 20, Color::red()));
    list.commands.push_back(Quad(20, 20, 20, 20, Color::blue()));
    target.Render(list);

    ExpectColor(target.ReadPixel(12, 12), Color::red());
    ExpectColor(target.ReadPixel(25, 25), Color::blue());  // the later quad is on top
    ExpectColor(target.ReadPixel(38, 38), Color::blue());
    ExpectColor(target.ReadPixel(5, 5), clearColor);
    ExpectColor(target.ReadPixel(63, 47), clearColor);
    // Column 64 and row -1 are each one step outside the target. Reading there yields transparent
    // rather than failing, and the value is exact, so no tolerance is used.
    EXPECT_EQ(target.ReadPixel(64, 0), Color::clear());
    EXPECT_EQ(target.ReadPixel(0, -1), Color::clear());

    // The next frame starts from the clear colour again.
    list.commands.clear();
    target.Render(list);
    ExpectColor(target.ReadPixel(12, 12), clearColor);
}

TEST_F(RenderTest, TexturesAreSampledAndTintedByVertexColour) {
    // 2 × 1: a red texel on the left, a green one on the right.
    auto texture = std::make_shared<Texture2D>(
        2, 1, std::vector<std::uint8_t>{255, 0, 0, 255, 0, 255, 0, 255});
    // The two texels are stretched over 32 columns, so their centres fall at 8 and 24. The samples
    // at columns 4 and 28 lie beyond those centres, away from the middle where filtering could mix
    // red and green.
    list.commands.push_back(Quad(0, 0, 32, 16, Color::white(), texture));
    // The tint is 0.5 per channel, which Quad stores as 128; multiplied by a white texel it should
    // read back as 128 grey.
    list.commands.push_back(Quad(0, 20, 32, 16, Color(1, 1, 1, 1) * Color(0.5f, 0.5f, 0.5f, 1),
                                 Solid(1, 1, 255, 255, 255)));
    target.Render(list);

    ExpectColor(target.ReadPixel(4, 8), Color::red());
    ExpectColor(target.ReadPixel(28, 8), Color::green());
    ExpectColor(target.ReadPixel(16, 28), Color::FromBytes(128, 128, 128), 3.0f / 255.0f);
}

// Each case draws a red quad over the whole target, so the clip alone decides where red shows. The
// unclipped green quad after it checks that the clip does not carry over to the next command.
TEST_F(RenderTest, ClipRectsLimitTheirCommandOnly) {
    struct Case {
        const char* name;
        int x, y, w, h;
        int insideX, insideY;  // -1: nothing drawn
        int outsideX, outsideY;
    };
    const Case cases[] = {
        {"inner rect", 10, 8, 20, 10, 15, 12, 35, 12},
        {"reaching past the target", 50, 40, 40, 40, 60, 45, 45, 45},
        {"empty", 10, 10, 0, 10, -1, -1, 12, 12},
        {"outside the target", 70, 0, 10, 10, -1, -1, 10, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        list.commands.clear();
        auto clipped = Quad(0, 0, 64, 48, Color::red());
        clipped.clip = true;
        clipped.clipX = c.x;
        clipped.clipY = c.y;
        clipped.clipW = c.w;
        clipped.clipH = c.h;
        list.commands.push_back(clipped);
        list.commands.push_back(Quad(0, 40, 8, 8, Color::green()));  // unclipped, after it
        target.Render(list);

        if (c.insideX >= 0) ExpectColor(target.ReadPixel(c.insideX, c.insideY), Color::red());
        ExpectColor(target.ReadPixel(c.outsideX, c.outsideY), clearColor);
        ExpectColor(target.ReadPixel(4, 44), Color::green());
    }
}

TEST_F(RenderTest, AlphaBlendsOverWhatIsBelow) {
    list.clearColor = Color::black();
    list.commands.push_back(Quad(0, 0, 32, 48, Color::red()));
    // White at alpha 128 / 255 covers the whole target, half of it over red and half over bare
    // black: red keeps 255 and gains 128 in green and blue, while black becomes 128 grey.
    list.commands.push_back(Quad(0, 0, 64, 48, Color(1, 1, 1, 0.5f)));
    auto halfTexture = std::make_shared<Texture2D>(1, 1, std::vector<std::uint8_t>{0, 0, 255, 128});
    list.commands.push_back(Quad(0, 40, 64, 8, Color::white(), halfTexture));
    target.Render(list);

    const float tol = 3.0f / 255.0f;
    ExpectColor(target.ReadPixel(8, 8), Color::FromBytes(255, 128, 128), tol);   // over red
    ExpectColor(target.ReadPixel(48, 8), Color::FromBytes(128, 128, 128), tol);  // over black
    const Color blended = target.ReadPixel(48, 44);
    // The strip lies over the 128 grey. Half of the remaining 127 is added to blue, 128 + 63.5 =
    // 191.5, while red gets nothing from the texture and halves to 64.
    EXPECT_NEAR(blended.b, (128 + 0.5f * 127) / 255.0f, tol);  // half blue over the grey
    EXPECT_NEAR(blended.r, 64 / 255.0f, tol);
}

TEST_F(RenderTest, SavedPngHoldsTheFrame) {
    list.commands.push_back(Quad(0, 0, 32, 48, Color::red()));
    target.Render(list);
    // The process id keeps test processes that run at the same time from writing to the same file.
    const fs::path file =
        fs::temp_directory_path() / ("bvb-render-" + std::to_string(::getpid()) + ".png");
    std::string error;
    ASSERT_TRUE(target.SavePng(file.string(), error)) << error;

    auto loaded = Texture2D::LoadPng(file, error);
    // Removed before the assertion, so a failed load leaves no file behind. It also means that the
    // path used as a folder further down does not exist.
    fs::remove(file);
    ASSERT_TRUE(loaded) << error;
    EXPECT_EQ(loaded->width(), 64);
    EXPECT_EQ(loaded->height(), 48);
    ExpectColor(loaded->GetPixel(4, 40), Color::red());
    ExpectColor(loaded->GetPixel(60, 4), clearColor);

    // The parent folder is missing, so saving has to fail, and the message has to name the path
    // that was asked for.
    EXPECT_FALSE(target.SavePng((file / "nowhere" / "x.png").string(), error));
    EXPECT_NE(error.find("nowhere"), std::string::npos);
}

// ---------------------------------------------------------------- texture cache

TEST_F(RenderTest, TexturesUploadOnceUntilTheirVersionChanges) {
    auto texture = Solid(4, 4, 255, 0, 0);
    list.commands.push_back(Quad(0, 0, 16, 16, Color::white(), texture));
    list.commands.push_back(Quad(20, 0, 16, 16, Color::white(), texture));
    target.Render(list);
    target.Render(list);
    // Two commands in each of two frames use the same texture object, yet it is uploaded once: the
    // cache works across commands as well as across frames.
    EXPECT_EQ(target.uploadCount(), 1);
    EXPECT_EQ(target.cachedTextureCount(), 1);

    std::vector<std::uint8_t> green;
    for (int i = 0; i < 16; ++i) green.insert(green.end(), {0, 255, 0, 255});
    // SetPixels keeps the object and the size but changes the contents, so a cache that looked
    // only at the pointer would go on showing red. 16 texels of four bytes fill the 4 × 4 texture.
    texture->SetPixels(4, 4, green);
    target.Render(list);
    EXPECT_EQ(target.uploadCount(), 2);
    ExpectColor(target.ReadPixel(8, 8), Color::green());
    target.Render(list);
    EXPECT_EQ(target.uploadCount(), 2);

    // A new size replaces the uploaded texture.
    texture->SetPixels(1, 1, {0, 0, 255, 255});
    target.Render(list);
    EXPECT_EQ(target.uploadCount(), 3);
    // Read from the second quad, at columns 20 to 35, to show that both users of the texture get
    // the new upload.
    ExpectColor(target.ReadPixel(28, 8), Color::blue());
}

TEST_F(RenderTest, DeadTexturesLeaveTheCache) {
    auto kept = Solid(2, 2, 0, 0, 255);
    auto dropped = Solid(2, 2, 255, 0, 0);
    list.commands.push_back(Quad(0, 0, 8, 8, Color::white(), kept));
    list.commands.push_back(Quad(10, 0, 8, 8, Color::white(), dropped));
    target.Render(list);
    EXPECT_EQ(target.cachedTextureCount(), 2);

    // Both steps are needed to end the texture's life, because the draw command shares ownership
    // with the local pointer. The cache entry is gone after the next Render.
    list.commands.pop_back();
    dropped.reset();
    target.Render(list);
    EXPECT_EQ(target.cachedTextureCount(), 1);

    // A new texture, even one at the dead one's address, uploads as new.
    auto fresh = Solid(2, 2, 0, 255, 0);
    list.commands.push_back(Quad(10, 0, 8, 8, Color::white(), fresh));
    target.Render(list);
    // One upload each for the kept, the dropped and the fresh texture. A count of 2 would mean
    // that the fresh one had been taken for an earlier one.
    EXPECT_EQ(target.uploadCount(), 3);
    ExpectColor(target.ReadPixel(14, 4), Color::green());
}

// A texture without pixels must not fall back to an untextured quad, which would paint the target
// white. The second command has no vertices or indices at all.
TEST_F(RenderTest, EmptyTexturesAndCommandsDrawNothing) {
    list.commands.push_back(Quad(0, 0, 64, 48, Color::white(), Solid(0, 0, 0, 0, 0)));
    list.commands.push_back(UI::DrawCommand{});
    target.Render(list);
    ExpectColor(target.ReadPixel(30, 30), clearColor);
    EXPECT_EQ(target.uploadCount(), 0);
}

// ---------------------------------------------------------------- null renderer and helpers

TEST(NullRendererTest, IgnoresListsAndIsNeverFedOne) {
    Render::NullRenderer null;
    EXPECT_FALSE(null.drawsFrames());
    // The frame helper does not even build a list for it: the scratch list stays as it was.
    UI::DrawList scratch;
    scratch.commands.push_back(Quad(0, 0, 1, 1, Color::red()));
    Render::Display::DrawFrame(null, scratch);
    EXPECT_EQ(scratch.commands.size(), 1u);
    null.Render(scratch);
}

TEST(RenderToPngTest, RefusesBadSizesAndPaths) {
    std::string error;
    EXPECT_FALSE(Render::Display::RenderToPng(0, 10, "x.png", error));
    EXPECT_NE(error.find("size"), std::string::npos);
    EXPECT_FALSE(Render::Display::RenderToPng(10, Render::Display::kMaxSize + 1, "x.png", error));
    // Emptied so that the check below can only be satisfied by a message from the third call, not
    // by one left from the size errors.
    error.clear();
    EXPECT_FALSE(Render::Display::RenderToPng(8, 8, "/nonexistent-dir/x.png", error));
    EXPECT_FALSE(error.empty());
    // The size is applied even though saving failed. Screen holds it globally, so the default has
    // to be put back for the tests that follow.
    EXPECT_EQ(Screen::width(), 8);  // the screen takes the picture's size
    Screen::SetSize(Screen::kDefaultWidth, Screen::kDefaultHeight);
}

// The window skips a frame that draws what it presented last; any visible change draws again.
TEST(PresentedFrameTest, OnlyAnUnchangedListCountsAsTheSame) {
    auto texture = Solid(2, 2, 10, 20, 30);
    UI::DrawList shown;
    // One untextured and one textured command, so the changes below can reach vertices, indices,
    // clip and texture alike.
    shown.commands = {Quad(0, 0, 4, 4, Color::white()), Quad(4, 4, 2, 2, Color::white(), texture)};
    Render::PresentedFrame frame;
    EXPECT_FALSE(frame.Same(shown));  // nothing presented yet
    frame.Remember(shown);
    EXPECT_TRUE(frame.Same(shown));

    struct Change {
        const char* what;
        std::function<void(UI::DrawList&)> apply;
    };
    // Each change is applied to its own copy of the list. Copying duplicates vertices and indices
    // but shares the texture pointers, so the edits leave the shown list as it was.
    const Change changes[] = {
        {"a vertex moved", [](UI::DrawList& l) { l.commands[0].vertices[2].x += 0.5f; }},
        {"a colour faded", [](UI::DrawList& l) { l.commands[0].vertices[0].a = 100; }},
        {"an index", [](UI::DrawList& l) { l.commands[0].indices[5] = 1; }},
        {"a clip", [](UI::DrawList& l) { l.commands[1].clip = true; }},
        {"a command more", [](UI::DrawList& l) { l.commands.push_back(l.commands[0]); }},
        {"the clear colour", [](UI::DrawList& l) { l.clearColor = Color::white(); }},
        {"another texture",
         [](UI::DrawList& l) { l.commands[1].texture = Solid(2, 2, 10, 20, 30); }},
    };
    for (const auto& c : changes) {
        UI::DrawList next = shown;
        c.apply(next);
        EXPECT_FALSE(frame.Same(next)) << c.what;
    }

    // The same texture with new pixels (a text that changed) draws again.
    texture->SetPixels(2, 2, std::vector<std::uint8_t>(16, 255));
    EXPECT_FALSE(frame.Same(shown));
    frame.Remember(shown);
    EXPECT_TRUE(frame.Same(shown));
    frame.Forget();
    EXPECT_FALSE(frame.Same(shown));
}

// ---------------------------------------------------------------- drawing only what changed

/// A scene of sprites that move, fade, turn, appear and disappear, drawn as BuildDrawList
/// would: consecutive sprites of one texture and clip share a command.
class DamageScene {
public:
    // The width is also a bound for the positions below. Sprites may start at -10 or reach past
    // the far edge, so damage that is cut off by the target's border is exercised too.
    static constexpr int kW = 96, kH = 72;

    // Everything random comes from the one seeded generator, so a failing seed replays the same
    // scene and steps with the same standard library.
    explicit DamageScene(unsigned seed) : random_(seed) {
        textures_ = {Gradient(5, 3), Gradient(2, 7), Panel(40, 32)};
        for (int i = 0; i < 14; ++i) {
            Sprite s;
            s.x = Uniform(-10, kW);
            s.y = Uniform(-10, kH);
            s.w = Uniform(2, 40);
            s.h = Uniform(2, 30);
            // Every third sprite is opaque; the others range from 72 at i = 1 to 216 at i = 13,
            // which fits in a byte.
            s.alpha = static_cast<std::uint8_t>(i % 3 == 0 ? 255 : 60 + i * 12);
            s.texture = i < 5 ? 0 : (i < 9 ? -1 : 1);  // runs that share a command
            s.clip = i >= 12;
            s.angle = i % 6 == 1 ? Uniform(0, 3) : 0;
            s.fromBottom = i % 3 == 1;
            sprites_.push_back(s);
        }
        // Opaque panels on top (clear corners, a soft edge), so that changes happen beneath
        // what covers them: one plain, two textured in both corner orders, one cut by a clip.
        for (int i = 0; i < 4; ++i) {
            Sprite s;
            // The limits keep the panels on the target at the start: at most 46 + 50 = 96 across
            // and 32 + 40 = 72 down.
            s.x = Uniform(0, kW - 50);
            s.y = Uniform(0, kH - 40);
            s.w = Uniform(34, 50);
            s.h = Uniform(32, 40);
            s.texture = i == 0 ? -1 : 2;
            s.clip = i == 3;
            s.fromBottom = i == 2;
            s.panel = true;
            sprites_.push_back(s);
        }
    }

    /// Moves a few sprites (or changes a texture's pixels) and builds the list.
    void Step(UI::DrawList& list) {
        const int changes = 1 + static_cast<int>(random_() % 3);
        for (int c = 0; c < changes; ++c) {
            Sprite& s = sprites_[random_() % sprites_.size()];
            const unsigned what = static_cast<unsigned>(random_() % 7);
            // A panel only moves, and seldom: it stays opaque and upright, and covers.
            if (s.panel) {
                if (what == 0) s.x += Uniform(-6, 6);
                continue;
            }
            switch (what) {
                case 0:
                    s.visible = !s.visible;
                    break;
                case 1:
                    s.alpha = static_cast<std::uint8_t>(random_() % 256);
                    break;
                case 2:
                    s.angle += Uniform(-0.5f, 0.5f);
                    break;
                case 3:
                    // Replaces the texture's size along with its pixels: 3 × 2 texels of four
                    // bytes make 24. The modulo leaves out texture 2, the panels' own, which has
                    // to stay opaque in the middle to act as a cover.
                    textures_[random_() % 2]->SetPixels(3, 2, std::vector<std::uint8_t>(24, 90));
                    break;
                default:
                    s.x += Uniform(-6, 6);
                    s.y += Uniform(-6, 6);
            }
        }
        list.Clear();
        list.clearColor = Color::FromBytes(30, 40, 50);
        for (const auto& s : sprites_) {
            if (!s.visible) continue;
            auto texture = s.texture < 0 ? nullptr : textures_[static_cast<size_t>(s.texture)];
            const bool clip = s.clip;
            // Only the last command is considered for sharing, since joining an earlier one would
            // change the drawing order. With every sprite visible the 18 sprites make 7 commands;
            // hiding some can merge or remove a few.
            if (list.commands.empty() || list.commands.back().texture != texture ||
                list.commands.back().clip != clip) {
                UI::DrawCommand cmd;
                cmd.texture = texture;
                cmd.clip = clip;
                // The same rectangle, columns 20 to 69 and rows 15 to 49, is filled in for every
                // command and matters only where the flag is set.
                cmd.clipX = 20;
                cmd.clipY = 15;
                cmd.clipW = 50;
                cmd.clipH = 35;
                list.commands.push_back(std::move(cmd));
            }
            auto& cmd = list.commands.back();
            // Indices count from the start of the command, so a sprite's corners are offset by
            // those already there: the second sprite uses 4 to 7.
            const int base = static_cast<int>(cmd.vertices.size());
            const float c = std::cos(s.angle), n = std::sin(s.angle);
            const float cx = s.x + s.w / 2, cy = s.y + s.h / 2;
            // Both corner orders the UI makes: SDL's software renderer blits one of them.
            const float clockwise[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            const float fromBottom[4][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
            const auto& corners = s.fromBottom ? fromBottom : clockwise;
            for (const auto& k : corners) {
                // Each corner is taken relative to the centre, scaled, and then rotated around it.
                // At angle 0 the cosine is 1 and the sine 0, which leaves a plain upright
                // rectangle.
                const float dx = (k[0] - 0.5f) * s.w, dy = (k[1] - 0.5f) * s.h;
                cmd.vertices.push_back({cx + dx * c - dy * n, cy + dx * n + dy * c, 250, 200, 150,
                                        s.alpha, k[0], k[1]});
            }
            if (s.fromBottom) {
                for (int i : {0, 1, 2, 2, 3, 0}) cmd.indices.push_back(base + i);
            } else {
                for (int i : {0, 1, 2, 0, 2, 3}) cmd.indices.push_back(base + i);
            }
        }
    }

private:
    struct Sprite {
        float x = 0, y = 0, w = 0, h = 0, angle = 0;
        std::uint8_t alpha = 255;
        int texture = -1;
        bool clip = false;
        bool visible = true;
        bool fromBottom = false;
        bool panel = false;
    };

    float Uniform(float lo, float hi) {
        return std::uniform_real_distribution<float>(lo, hi)(random_);
    }
    // No texel of the two sizes used is fully opaque, so sprites with these textures always let
    // something through. Larger values wrap around in the byte cast: the 15th texel has alpha 120
    // + 140 = 260, stored as 4.
    std::shared_ptr<Texture2D> Gradient(int w, int h) {
        std::vector<std::uint8_t> px;
        for (int i = 0; i < w * h; ++i)
            px.insert(px.end(),
                      {static_cast<std::uint8_t>(i * 40), static_cast<std::uint8_t>(255 - i * 30),
                       90, static_cast<std::uint8_t>(120 + i * 10)});
        return std::make_shared<Texture2D>(w, h, std::move(px));
    }

    /// Opaque but for clear corners and a half-transparent rim, as a rounded panel.
    static std::shared_ptr<Texture2D> Panel(int w, int h) {
        std::vector<std::uint8_t> px;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Distance to the nearest edge on each axis, with 0 on the border. Within 5 of
                // both edges the texel is clear, within 2 of one edge it is half transparent: (4,
                // 4) gets 0, (0, 10) gets 128 and (2, 10) gets 255.
                const int fromX = std::min(x, w - 1 - x), fromY = std::min(y, h - 1 - y);
                const std::uint8_t a =
                    fromX < 5 && fromY < 5 ? 0 : (fromX < 2 || fromY < 2 ? 128 : 255);
                px.insert(px.end(), {static_cast<std::uint8_t>(x * 6),
                                     static_cast<std::uint8_t>(y * 7), 200, a});
            }
        return std::make_shared<Texture2D>(w, h, std::move(px));
    }

    std::mt19937 random_;
    std::vector<std::shared_ptr<Texture2D>> textures_;
    std::vector<Sprite> sprites_;
};

// Compares exactly, without a tolerance, because both pictures come from the same kind of
// renderer. The size is taken from the first, so both have to be equally large.
int DifferingPixels(const OffscreenRenderer& a, const OffscreenRenderer& b) {
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (!(a.ReadPixel(x, y) == b.ReadPixel(x, y))) ++n;
    return n;
}

// Redrawing only the damaged regions leaves every pixel as a full redraw does, frame after
// frame: moving, turning, fading, appearing and disappearing sprites, overlaps, translucency,
// clip rects and textures whose pixels change.
TEST(DrawChangesTest, PicturesMatchAFullRedrawFrameByFrame) {
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        DamageScene scene(seed);
        OffscreenRenderer full(DamageScene::kW, DamageScene::kH);
        OffscreenRenderer changes(DamageScene::kW, DamageScene::kH);
        changes.SetDrawChangesOnly(true);
        UI::DrawList list;
        // The same comparison without covers, to see that covers left changes out.
        Render::PresentedFrame uncovered;
        Render::Damage plain;
        long long coveredArea = 0, plainArea = 0;
        int partial = 0, skipped = 0;
        for (int frame = 0; frame < 150; ++frame) {
            scene.Step(list);
            full.Render(list);
            changes.Render(list);
            // Compare has to run before Remember, or the list would be measured against itself.
            // The first frame has nothing to compare with and comes out as full.
            uncovered.Compare(list, DamageScene::kW, DamageScene::kH, plain);
            uncovered.Remember(list);
            const auto& damage = changes.lastDamage();
            if (damage.none()) ++skipped;
            if (!damage.full && !damage.none()) ++partial;
            // Areas are added only where both comparisons gave rectangles, so that the two sums
            // cover the same frames.
            if (!damage.full && !plain.full) {
                for (const auto& r : damage.rects) coveredArea += r.area();
                for (const auto& r : plain.rects) plainArea += r.area();
            }
            // Stops at the first differing frame, because a partial redraw builds on the previous
            // picture and would carry the error along.
            ASSERT_EQ(DifferingPixels(full, changes), 0) << "frame " << frame;
        }
        // The comparison above is only worth something if most frames were partial and
        // covers took part.
        EXPECT_GT(partial, 75);
        EXPECT_LT(skipped, 75);
        // Covers have to save more than a tenth of the area. Multiplying before dividing keeps the
        // integer arithmetic from losing the fraction.
        EXPECT_LT(coveredArea, plainArea * 9 / 10);
    }
}

// A change beneath an unchanged opaque rectangle drawn above it needs no redraw; anything that
// lets it show through does.
TEST(DrawChangesTest, ChangesBeneathAnOpaqueCoverAreLeftOut) {
    // Opaque but for clear 2 × 2 corners.
    std::vector<std::uint8_t> px;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const bool corner = std::min(x, 15 - x) < 2 && std::min(y, 15 - y) < 2;
            px.insert(px.end(), {200, 200, 200, static_cast<std::uint8_t>(corner ? 0 : 255)});
        }
    // Created once and shared by both lists of a case. A new texture for each list would count as
    // a change of the cover itself and hide what is being tested.
    const auto panel = std::make_shared<Texture2D>(16, 16, std::move(px));

    struct Case {
        const char* name;
        float fromX, toX, y;  // the red quad, 10 × 10, moves from fromX to toX
        std::function<UI::DrawCommand()> cover;
        bool coverBelow = false;
        bool coversOn = true;
        bool expectDamage = false;
    };
    const auto white = Color::white();
    const Case cases[] = {
        {"plain opaque", 60, 70, 40, [&] { return Quad(50, 20, 80, 60, white); }},
        {"translucent", 60, 70, 40, [&] { return Quad(50, 20, 80, 60, Color(1, 1, 1, 0.8f)); },
         false, true, true},
        {"drawn beneath", 60, 70, 40, [&] { return Quad(50, 20, 80, 60, white); }, true, true,
         true},
        {"covers off", 60, 70, 40, [&] { return Quad(50, 20, 80, 60, white); }, false, false, true},
        {"textured, middle", 80, 85, 45, [&] { return Quad(50, 20, 80, 60, white, panel); }},
        {"textured, clear corner", 50, 52, 20, [&] { return Quad(50, 20, 80, 60, white, panel); },
         false, true, true},
        {"too small", 60, 61, 40, [&] { return Quad(58, 38, 16, 16, white); }, false, true, true},
        {"two halves on one side", 85, 87, 65,
         [&] {
             auto q = Quad(50, 20, 80, 60, white);
             // The two triangles add up to the rectangle's area but overlap at the top. The bare
             // part widens downwards from the centre, and at row 65 it spans 70 to 110, right
             // where the red quad moves.
             q.indices = {0, 1, 2, 0, 1, 3};  // both hang from the top side: the bottom is bare
             return q;
         },
         false, true, true},
        {"turned", 60, 70, 40,
         [&] {
             auto q = Quad(50, 20, 80, 60, white);
             q.vertices[1].y += 3;  // no longer a rectangle along the axes
             return q;
         },
         false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto build = [&](float redX) {
            UI::DrawList list;
            list.commands.push_back(Quad(0, 0, 200, 100, Color::blue()));
            if (c.coverBelow) list.commands.push_back(c.cover());
            list.commands.push_back(Quad(redX, c.y, 10, 10, Color::red()));
            if (!c.coverBelow) list.commands.push_back(c.cover());
            return list;
        };
        Render::PresentedFrame frame;
        frame.SetOpaqueCovers(c.coversOn);
        frame.Remember(build(c.fromX));
        Render::Damage damage;
        frame.Compare(build(c.toX), 200, 100, damage);
        // The list counts as changed even where a cover hides the change, so this flag and the
        // damaged area are separate answers.
        EXPECT_TRUE(damage.listChanged);
        EXPECT_FALSE(damage.full);
        EXPECT_EQ(!damage.none(), c.expectDamage);
    }

    // Partly beneath: only what lies outside the cover is redrawn.
    auto list = [](float redX) {
        UI::DrawList l;
        l.commands = {Quad(0, 0, 200, 100, Color::blue()), Quad(redX, 40, 20, 10, Color::red()),
                      Quad(50, 20, 80, 60, Color::white())};
        return l;
    };
    Render::PresentedFrame frame;
    frame.SetOpaqueCovers(true);
    // The red quad moves from 100–120 to 125–145 while the cover ends at 130. The old place is
    // hidden completely, and only 130 to 145 of the new one is visible; the limit of 127 leaves
    // three pixels of margin.
    frame.Remember(list(100));
    Render::Damage damage;
    frame.Compare(list(125), 200, 100, damage);
    ASSERT_FALSE(damage.none());
    for (const auto& r : damage.rects) {
        EXPECT_GE(r.x + r.w, 145) << "reaches the far end of the red quad";
        EXPECT_GE(r.x, 127) << "nothing well inside the cover";
    }
}

TEST(DrawChangesTest, DamageCoversWhatMovedAndLittleElse) {
    UI::DrawList before;
    before.commands = {Quad(0, 0, 200, 100, Color::white()), Quad(10, 10, 8, 8, Color::red()),
                       Quad(150, 60, 10, 10, Color::blue())};
    Render::PresentedFrame frame;
    Render::Damage damage;
    frame.Compare(before, 200, 100, damage);
    EXPECT_TRUE(damage.full);  // nothing presented yet
    frame.Remember(before);
    frame.Compare(before, 200, 100, damage);
    EXPECT_TRUE(damage.none());
    EXPECT_FALSE(damage.listChanged);

    // Tells whether a pixel lies in one of the rectangles. The right and bottom edges are
    // exclusive, so a rectangle at 10 with width 8 ends with pixel 17.
    auto covers = [](const Render::Damage& d, int x, int y) {
        for (const auto& r : d.rects)
            if (x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h) return true;
        return false;
    };
    // The red quad moves right by 20: its old and new places, not the blue quad's.
    UI::DrawList moved = before;
    moved.commands[1] = Quad(30, 10, 8, 8, Color::red());
    frame.Compare(moved, 200, 100, damage);
    ASSERT_FALSE(damage.full);
    EXPECT_TRUE(covers(damage, 10, 10));
    EXPECT_TRUE(covers(damage, 37, 17));
    EXPECT_FALSE(covers(damage, 155, 65));
    long long area = 0;
    for (const auto& r : damage.rects) area += r.area();
    // The old and new places together span 28 × 8 pixels; one pixel of margin on each side makes
    // 30 × 10.
    EXPECT_LE(area, 30 * 10);

    // A command that appears in between damages its own bounds only.
    UI::DrawList added = before;
    // Inserted before the blue quad, which moves from position 2 to 3. Matching commands by
    // position alone would report blue as changed as well.
    added.commands.insert(added.commands.begin() + 2, Quad(100, 50, 4, 4, Color::green()));
    frame.Compare(added, 200, 100, damage);
    ASSERT_EQ(damage.rects.size(), 1u);
    EXPECT_TRUE(covers(damage, 101, 51));
    EXPECT_LE(damage.rects[0].area(), 8 * 8);

    // Off the target: the list changed, no pixel did.
    UI::DrawList away = before;
    away.commands.push_back(Quad(300, 10, 5, 5, Color::green()));
    frame.Compare(away, 200, 100, damage);
    EXPECT_TRUE(damage.none());
    EXPECT_TRUE(damage.listChanged);

    // Most of the screen, or the clear colour: all of it.
    UI::DrawList big = before;
    // Only the bottom row looks different, but the changed command's bounds fill nearly the whole
    // target, and that is enough for a full redraw.
    big.commands[0] = Quad(0, 0, 200, 99, Color::white());
    frame.Compare(big, 200, 100, damage);
    EXPECT_TRUE(damage.full);
    UI::DrawList cleared = before;
    cleared.clearColor = Color::white();
    frame.Compare(cleared, 200, 100, damage);
    EXPECT_TRUE(damage.full);

    // Many scattered changes are merged into a few rectangles.
    UI::DrawList scattered = before;
    for (int i = 0; i < 20; ++i)
        scattered.commands.push_back(Quad(static_cast<float>(i * 9), 80, 2, 2, Color::red()));
    frame.Compare(scattered, 200, 100, damage);
    EXPECT_FALSE(damage.full);
    // Twenty quads of 2 × 2, nine pixels apart, have to fit into kMaxRects rectangles. Merging may
    // take in the gaps between them but must not lose a quad, which the loop below checks.
    EXPECT_LE(static_cast<int>(damage.rects.size()), Render::PresentedFrame::kMaxRects);
    for (int i = 0; i < 20; ++i) EXPECT_TRUE(covers(damage, i * 9, 80)) << i;
}

}  // namespace
