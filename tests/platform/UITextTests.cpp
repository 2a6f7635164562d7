/*
 * Checks the Text component from string to screen: the pixels it renders into its own texture, the
 * single quad that shows them, its preferred sizes, alignment and overflow, and below that font
 * lookup and line breaking. Asking for mesh() is what brings quad and texture up to date, so the
 * tests call it after a change and before they look at the texture. The texture's version number
 * tells whether the pixels were rendered again.
 */
#include <gtest/gtest.h>

#include "UITestSupport.h"
#include "platform/UI/Text.h"
#include "platform/UI/UITweens.h"

using namespace UITest;

namespace {

class UIText : public UIFixture {
protected:
    std::shared_ptr<Text> MakeText(const std::string& s, Vector2 size = {400, 100}) {
        // The member is overwritten by each call, so it holds the canvas of the latest text only.
        canvas = MakeCanvas("Canvas");
        auto go = MakeRect("Label", *canvas, size);
        auto text = go->AddComponent<Text>();
        text->SetFontSize(40);
        text->SetText(s);
        return text;
    }
    static int OpaquePixels(const Texture2D& t) {
        int n = 0;
        // Starts at byte 3 and steps by 4 to read just the alpha of each RGBA pixel. The limit of
        // 200 leaves out the faint pixels at the glyph edges.
        for (size_t i = 3; i < t.pixels().size(); i += 4) n += t.pixels()[i] > 200;
        return n;
    }
    static Rect QuadOf(Text& t) {
        // Vertices 0 and 2 are the bottom-left and top-right corners. The text must draw
        // something, since an empty mesh has no vertices to read.
        const auto& v = t.mesh().vertices();
        return {v[0].position.x, v[0].position.y, v[2].position.x - v[0].position.x,
                v[2].position.y - v[0].position.y};
    }
    std::shared_ptr<GameObject> canvas;
};

TEST_F(UIText, RasterisesIntoATextureWithOpaquePixels) {
    auto text = MakeText("Hello");
    ASSERT_EQ(text->mesh().currentVertCount(), 4);
    auto tex = text->mainTexture();
    ASSERT_TRUE(tex);
    EXPECT_GT(tex->width(), 40);
    EXPECT_GE(tex->height(), 40);
    EXPECT_GT(OpaquePixels(*tex), 50);
    // Kept from before the screen changes, as the layout height that both later checks compare
    // with.
    const float atScale1 = QuadOf(*text).height;

    // On a bigger screen the canvas scales by 1.5: more pixels, the same layout size.
    Screen::SetSize(1080, 1920);
    text->mesh();
    EXPECT_NEAR(static_cast<float>(text->mainTexture()->height()), atScale1 * 1.5f, 2.0f);
    EXPECT_NEAR(QuadOf(*text).height, atScale1, 1.5f);
}

TEST_F(UIText, RendersAgainOnlyWhenThePixelsChange) {
    auto text = MakeText("Hello world");
    text->mesh();
    auto tex = text->mainTexture();
    const auto v0 = tex->version();

    // The colour is carried by the vertices, so tinting changes the quad and leaves the pixels
    // alone. The tween further down relies on the same rule.
    text->SetColor(Color(1, 0, 0, 0.5f));
    EXPECT_EQ(text->mesh().vertices()[0].color, Color(1, 0, 0, 0.5f));
    // Setting the same string again must not count as a change.
    text->SetText("Hello world");
    text->mesh();
    EXPECT_EQ(tex->version(), v0);
    DOColor(*text, Color::green(), 0.5f);
    runtime.StepFrames(40, 0.02);
    EXPECT_EQ(text->color(), Color::green());
    EXPECT_EQ(tex->version(), v0);

    text->SetText("Hello there");
    text->mesh();
    const auto v1 = tex->version();
    EXPECT_NE(v1, v0);
    EXPECT_EQ(text->mainTexture(), tex);  // the same texture, new pixels

    // Wrapping: a narrower rectangle breaks the line, so the pixels change.
    text->rectTransform().SetSizeDelta({120, 300});
    text->mesh();
    const auto v2 = tex->version();
    EXPECT_NE(v2, v1);
    // More than half as high as wide: the text now stands on several lines.
    EXPECT_GT(tex->height(), tex->width() / 2);
    // Without wrapping, a width change only moves the quad.
    text->SetHorizontalOverflow(HorizontalWrapMode::Overflow);
    text->mesh();
    // Read after the switch to overflow, which may itself render again. Only the width change that
    // follows is under test.
    const auto v3 = tex->version();
    text->rectTransform().SetSizeDelta({500, 300});
    text->mesh();
    EXPECT_EQ(tex->version(), v3);
}

TEST_F(UIText, PreferredSizesGrowWithText) {
    auto text = MakeText("Hi", {200, 100});
    const float shortWidth = text->preferredWidth();
    text->SetText("Hi there, a longer line");
    EXPECT_GT(text->preferredWidth(), shortWidth * 3);
    const float oneLine = text->preferredHeight();  // wraps at 200 units
    EXPECT_GT(oneLine, 40);
    text->SetHorizontalOverflow(HorizontalWrapMode::Overflow);
    const float unwrapped = text->preferredHeight();
    // Wrapped at 200 units the text needs at least two lines; 1.9 instead of 2 leaves room for
    // rounding.
    EXPECT_GT(oneLine, unwrapped * 1.9f);
    text->SetText("a\nb\nc");
    // Explicit line breaks count even when wrapping is off, so three lines are three times the
    // height of one.
    EXPECT_NEAR(text->preferredHeight(), unwrapped * 3, 2);
    text->SetText("");
    EXPECT_EQ(text->preferredWidth(), 0);
    EXPECT_EQ(text->preferredHeight(), 0);
}

TEST_F(UIText, AlignmentPlacesTheTextAndTruncateDropsLinesThatDoNotFit) {
    auto text = MakeText("Mid", {400, 200});
    text->SetAlignment(TextAnchor::MiddleCenter);
    Rect q = QuadOf(*text);
    EXPECT_NEAR(q.x + q.width / 2, 0, 1);
    EXPECT_NEAR(q.y + q.height / 2, 0, 1);
    text->SetAlignment(TextAnchor::LowerRight);
    q = QuadOf(*text);
    // The rectangle is 400 × 200 around its centre, so its right edge is at 200 and its lower edge
    // at -100.
    EXPECT_NEAR(q.xMax(), 200, 1);
    EXPECT_NEAR(q.yMin(), -100, 1);
    text->SetAlignment(TextAnchor::UpperLeft);
    q = QuadOf(*text);
    EXPECT_NEAR(q.xMin(), -200, 1);
    EXPECT_NEAR(q.yMax(), 100, 1);

    // A text that shows nothing because no line fits says so, once, naming itself.
    LogCapture log;
    text->rectTransform().SetSizeDelta({400, 20});  // shorter than one line
    EXPECT_EQ(text->mesh().currentVertCount(), 0);
    // One unit more forces a new build that still has no room for a line, which shows that the
    // warning is not repeated.
    text->rectTransform().SetSizeDelta({400, 21});
    EXPECT_EQ(text->mesh().currentVertCount(), 0);
    // This log is the local one, which hides the fixture's and has captured only since the
    // rectangle shrank.
    EXPECT_EQ(log.Count(LogType::Warning, "draws nothing"), 1);
    EXPECT_TRUE(log.Contains(LogType::Warning, "Canvas/Label\" draws nothing"))
        << log.Messages(LogType::Warning).front();
    text->SetVerticalOverflow(VerticalWrapMode::Overflow);
    EXPECT_EQ(text->mesh().currentVertCount(), 4);

    // Two lines in the room of one: the first shows, and that is no warning.
    auto two = MakeText("One\nTwo", {400, 60});
    EXPECT_EQ(two->mesh().currentVertCount(), 4);
    // An empty text shows nothing and says nothing.
    auto empty = MakeText("", {400, 5});
    EXPECT_EQ(empty->mesh().currentVertCount(), 0);
    EXPECT_EQ(log.Count(LogType::Warning, "draws nothing"), 1);
}

TEST_F(UIText, FontsByNameAndLineBreaking) {
    auto def = Font::Default();
    ASSERT_TRUE(def);
    EXPECT_EQ(def->name(), "DejaVuSans");
    EXPECT_EQ(def->material(), "DejaVuSans - Regular");
    auto bold = Font::Find("DejaVuSans-Bold");
    ASSERT_TRUE(bold);
    EXPECT_EQ(bold->material(), "DejaVuSans-Bold - Bold");
    EXPECT_EQ(Font::Find("DejaVuSans-Bold"), bold);  // cached
    // A different width shows that the bold name leads to a different face, not to the default
    // one.
    EXPECT_GT(bold->MeasureWidth("Wide", 30, FontStyle::Normal),
              def->MeasureWidth("Wide", 30, FontStyle::Normal));

    EXPECT_FALSE(Font::Find("NoSuchFont"));
    EXPECT_TRUE(log.Contains(LogType::Error, "Font not found: \"NoSuchFont\""));

    // The limit just fits "three", so "one two" must break at the space. The long word has no
    // space and must be cut into at least two pieces, which makes five lines or more.
    const auto lines = def->BreakLines("one two\nthree Supercalifragilistic", 20, FontStyle::Normal,
                                       def->MeasureWidth("three", 20, FontStyle::Normal) + 2);
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[0], "one");
    EXPECT_EQ(lines[1], "two");
    EXPECT_EQ(lines[2], "three");
    for (const auto& l : lines)
        EXPECT_LE(def->MeasureWidth(l, 20, FontStyle::Normal),
                  def->MeasureWidth("three", 20, FontStyle::Normal) + 2)
            << l;
    // UTF-8 is kept whole.
    const auto utf = def->BreakLines("ÄÖÜßéèà", 20, FontStyle::Normal, 1);
    std::string joined;
    for (const auto& l : utf) joined += l;
    EXPECT_EQ(joined, "ÄÖÜßéèà");
    EXPECT_EQ(utf.size(), 7u);
}

}  // namespace
