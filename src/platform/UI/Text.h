#pragma once
/// Text drawn on the rectangle. The string is rasterised (at the canvas scale, so it is crisp on
/// screen) into a texture the Text owns; it is rasterised again only when the string, font,
/// size, style, line spacing, alignment, wrapping or the rectangle's size change. The colour is
/// vertex colour, so colour changes and fades cost no rasterising.

#include <memory>
#include <string>

#include "platform/Texture2D.h"
#include "platform/UI/Font.h"
#include "platform/UI/Graphic.h"
#include "platform/UI/ILayoutElement.h"

namespace Engine::UI {

enum class HorizontalWrapMode { Wrap, Overflow };
enum class VerticalWrapMode { Truncate, Overflow };

class Text : public MaskableGraphic, public ILayoutElement {
public:
    Text() = default;
    /// Template fields (for derived types: TypeBuilder::Base<Text>()).
    static void Reflect(TypeBuilder<Text>& t);

    /// UTF-8.
    const std::string& text() const { return text_; }
    void SetText(std::string t);
    /// In layout units.
    int fontSize() const { return fontSize_; }
    void SetFontSize(int size);
    /// Null means the default font.
    const std::shared_ptr<const Font>& font() const { return font_; }
    void SetFont(std::shared_ptr<const Font> f);
    TextAnchor alignment() const { return alignment_; }
    void SetAlignment(TextAnchor a);
    FontStyle fontStyle() const { return fontStyle_; }
    void SetFontStyle(FontStyle s);
    float lineSpacing() const { return lineSpacing_; }
    void SetLineSpacing(float v);
    HorizontalWrapMode horizontalOverflow() const { return horizontalOverflow_; }
    void SetHorizontalOverflow(HorizontalWrapMode m);
    VerticalWrapMode verticalOverflow() const { return verticalOverflow_; }
    void SetVerticalOverflow(VerticalWrapMode m);

    /// Width of the widest line, without wrapping (layout units).
    float preferredWidth() const override;
    /// Height of all lines, wrapped at the rectangle's width when horizontalOverflow is Wrap.
    float preferredHeight() const override;
    float minWidth() const override { return 0; }
    float minHeight() const override { return 0; }

    std::shared_ptr<const Texture2D> mainTexture() const override { return texture_; }
    void Rebuild() override;

protected:
    void OnPopulateMesh(VertexHelper& vh) override;

private:
    const Font& EffectiveFont() const;
    float RenderScale() const;
    int PixelSize(float scale) const;
    /// Rasterises again when anything the pixels depend on changed.
    void UpdateTexture();
    void PlaceQuad(const Rect& rect, float scale, float hAlign);
    /// The one warning of a non-empty text that shows no line, because none fits its height.
    void WarnNothingFits(float height, float lineHeight);

    /// What the line breaking last ran on.
    struct Inputs {
        const Font* font = nullptr;
        int pixelSize = 0;
        FontStyle style = FontStyle::Normal;
        int lineStep = 0;
        int wrapWidth = 0;
        float room = 0;
        float hAlign = 0;
        std::string text;
        friend bool operator==(const Inputs&, const Inputs&) = default;
    };
    Inputs inputs_;
    /// A preferred size and what it was measured from.
    struct Measured {
        const Font* font = nullptr;
        int pixelSize = 0;
        FontStyle style = FontStyle::Normal;
        float scale = 0;
        int wrap = 0;
        float lineSpacing = 0;
        std::string text;
        float value = 0;
    };
    mutable Measured measuredWidth_;
    mutable Measured measuredHeight_;

    std::string text_;
    int fontSize_ = 14;
    std::shared_ptr<const Font> font_;
    TextAnchor alignment_ = TextAnchor::UpperLeft;
    FontStyle fontStyle_ = FontStyle::Normal;
    float lineSpacing_ = 1;
    HorizontalWrapMode horizontalOverflow_ = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow_ = VerticalWrapMode::Truncate;

    std::shared_ptr<Texture2D> texture_;
    std::string renderedKey_;
    bool warnedNothingFits_ = false;
    /// Where the texture's quad goes, relative to the pivot, in layout units.
    Rect quad_;
};

}  // namespace Engine::UI
