/*
 * Rasterises a string into one texture and places it as a single quad. Setters mark the graphic
 * dirty; Rebuild then runs UpdateTexture, which breaks lines, renders if the result differs and
 * calls PlaceQuad, and OnPopulateMesh emits the quad. Work is skipped at two levels: inputs_
 * guards line breaking and renderedKey_ guards rendering. Fonts work in whole pixels, so sizes are
 * multiplied by the canvas scale on the way in and divided by it on the way out.
 */
#include "platform/UI/Text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "platform/Debug.h"
#include "platform/GameObject.h"
#include "platform/Transform.h"
#include "platform/UI/Canvas.h"
#include "platform/UI/RectTransform.h"

namespace Engine::UI {
namespace {

// Relies on TextAnchor listing three rows of three. Value 5 gives 5 % 3 = 2, so 1.0 (right), and
// in VerticalAlign 5 / 3 = 1, so 0.5 (middle).
float HorizontalAlign(TextAnchor a) {
    return static_cast<float>(static_cast<int>(a) % 3) * 0.5f;
}

/// 1 for the upper row, 0.5 middle, 0 lower: the fraction of free height above the text.
float VerticalAlign(TextAnchor a) {
    return 1.0f - static_cast<float>(static_cast<int>(a) / 3) * 0.5f;
}

}  // namespace

void Text::SetText(std::string t) {
    if (text_ == t) return;
    text_ = std::move(t);
    SetAllDirty();
}

void Text::SetFontSize(int size) {
    if (fontSize_ == size) return;
    fontSize_ = size;
    SetAllDirty();
}

void Text::SetFont(std::shared_ptr<const Font> f) {
    if (font_ == f) return;
    font_ = std::move(f);
    SetAllDirty();
}

void Text::SetAlignment(TextAnchor a) {
    if (alignment_ == a) return;
    alignment_ = a;
    // Neither preferred size depends on alignment, so marking the vertices is enough.
    SetVerticesDirty();
}

void Text::SetFontStyle(FontStyle s) {
    if (fontStyle_ == s) return;
    fontStyle_ = s;
    SetAllDirty();
}

void Text::SetLineSpacing(float v) {
    // NaN never equals itself, so it would defeat the equality test here and in the caches.
    if (std::isnan(v)) v = 1;
    if (lineSpacing_ == v) return;
    lineSpacing_ = v;
    SetAllDirty();
}

void Text::SetHorizontalOverflow(HorizontalWrapMode m) {
    if (horizontalOverflow_ == m) return;
    horizontalOverflow_ = m;
    SetAllDirty();
}

void Text::SetVerticalOverflow(VerticalWrapMode m) {
    if (verticalOverflow_ == m) return;
    verticalOverflow_ = m;
    SetAllDirty();
}

const Font& Text::EffectiveFont() const {
    return font_ ? *font_ : *Font::Default();
}

float Text::RenderScale() const {
    const Canvas* c = attached() ? canvas() : nullptr;
    return c ? c->scaleFactor() : 1.0f;
}

// Rounds to whole pixels: size 14 at scale 1.3 is 18.2, so 18. Clamping happens in 64 bits, before
// the narrowing to int.
int Text::PixelSize(float scale) const {
    const long long px = std::llround(static_cast<double>(fontSize_) * scale);
    return static_cast<int>(std::clamp<long long>(px, 1, Font::kMaxPixelSize));
}

float Text::preferredWidth() const {
    if (text_.empty() || fontSize_ <= 0) return 0;
    const float scale = RenderScale();
    const int px = PixelSize(scale);
    const Font& font = EffectiveFont();
    // A layout asks several times per pass; measuring breaks and measures every word.
    Measured& m = measuredWidth_;
    // The scale is compared as well as the pixel size, because 14 at scale 1 and at 1.01 both
    // round to 14 px yet convert to different layout widths. A fresh cache has a null font and so
    // never matches.
    if (m.font == &font && m.pixelSize == px && m.style == fontStyle_ && m.scale == scale &&
        m.wrap == -1 && m.text == text_)
        return m.value;
    int widest = 0;
    for (const auto& line : font.BreakLines(text_, px, fontStyle_, -1))
        widest = std::max(widest, font.MeasureWidth(line, px, fontStyle_));
    m = {&font, px, fontStyle_, scale, -1, 0, text_, static_cast<float>(widest) / scale};
    return m.value;
}

float Text::preferredHeight() const {
    if (text_.empty() || fontSize_ <= 0) return 0;
    const float scale = RenderScale();
    const int px = PixelSize(scale);
    const Font& font = EffectiveFont();
    const int wrap = horizontalOverflow_ == HorizontalWrapMode::Wrap && gameObjectPtr()
                         ? static_cast<int>(std::floor(rectTransform().rect().width * scale))
                         : -1;
    Measured& m = measuredHeight_;
    if (m.font == &font && m.pixelSize == px && m.style == fontStyle_ && m.scale == scale &&
        m.wrap == wrap && m.lineSpacing == lineSpacing_ && m.text == text_)
        return m.value;
    const auto lines = font.BreakLines(text_, px, fontStyle_, wrap);
    const int skip = font.LineSkip(px, fontStyle_);
    const int step = static_cast<int>(std::lround(skip * std::max(lineSpacing_, 0.0f)));
    // The last line counts its full skip, the others the spaced step. Three lines with skip 20 and
    // spacing 1.5 have step 30 and take 2 * 30 + 20 = 80 px, or 40 units at scale 2.
    const float height = static_cast<float>(lines.size() - 1) * step + static_cast<float>(skip);
    m = {&font, px, fontStyle_, scale, wrap, lineSpacing_, text_, height / scale};
    return m.value;
}

void Text::UpdateTexture() {
    const Rect rect = rectTransform().rect();
    if (text_.empty() || fontSize_ <= 0) {
        if (!renderedKey_.empty()) SetVerticesDirty();
        renderedKey_.clear();
        // Without this reset, setting the same string again would match the old inputs and skip
        // rendering while renderedKey_ is empty, so nothing would be drawn.
        inputs_ = {};
        return;
    }
    const float scale = RenderScale();
    const int px = PixelSize(scale);
    const Font& font = EffectiveFont();
    // The 0.01 absorbs float error, so 99.995 counts as 100 px. The floor at 0 matters because -1
    // means no wrapping.
    const int wrap = horizontalOverflow_ == HorizontalWrapMode::Wrap
                         ? std::max(0, static_cast<int>(std::floor(rect.width * scale + 0.01f)))
                         : -1;
    const int skip = font.LineSkip(px, fontStyle_);
    const int step = static_cast<int>(std::lround(skip * std::max(lineSpacing_, 0.0f)));
    const float room = verticalOverflow_ == VerticalWrapMode::Truncate
                           ? std::floor(rect.height * scale + 0.5f)
                           : -1.0f;
    const float hAlign = HorizontalAlign(alignment_);
    // Breaking lines measures every word: skip it while nothing it depends on changed.
    Inputs inputs{&font, px, fontStyle_, step, wrap, room, hAlign, text_};
    if (inputs == inputs_ && texture_) {
        // The quad is still placed, since the rectangle's position or the vertical alignment can
        // change without affecting the pixels.
        PlaceQuad(rect, scale, hAlign);
        return;
    }
    inputs_ = std::move(inputs);
    auto lines = font.BreakLines(text_, px, fontStyle_, wrap);
    // With skip 20, step 30 and room 60, the first line needs 20 and the second 50, but a third
    // would need 80, so two lines stay. A negative room means no limit.
    if (room >= 0) {
        // Only whole lines that fit the rectangle's height are shown.
        size_t fit = 0;
        while (fit < lines.size() && static_cast<float>(fit) * step + skip <= room) ++fit;
        if (fit == 0 && !lines.empty()) WarnNothingFits(rect.height, skip / scale);
        lines.resize(fit);
    }
    // Built from the broken lines, not the raw text, so a new width that breaks in the same places
    // costs no rendering. An empty key means nothing is drawn.
    std::string key = std::to_string(reinterpret_cast<std::uintptr_t>(&font)) + "|" +
                      std::to_string(px) + "|" + std::to_string(static_cast<int>(fontStyle_)) +
                      "|" + std::to_string(step) + "|" + std::to_string(hAlign) + "|";
    for (const auto& l : lines) key += l + "\n";
    if (lines.empty()) key.clear();

    if (key != renderedKey_) {
        renderedKey_ = key;
        SetVerticesDirty();
        if (!key.empty()) {
            std::vector<unsigned char> rgba;
            int w = 0, h = 0;
            std::string error;
            // A failed render leaves a 0 by 0 texture, which OnPopulateMesh skips. The key is
            // already stored, so the same content is not tried again on each rebuild.
            if (!font.Render(lines, px, fontStyle_, hAlign, step, rgba, w, h, error) || w == 0) {
                rgba.clear();
                w = h = 0;
            }
            if (texture_)
                texture_->SetPixels(w, h, std::move(rgba));
            else
                texture_ = std::make_shared<Texture2D>(w, h, std::move(rgba));
            texture_->SetName(name());
        }
    }
    PlaceQuad(rect, scale, hAlign);
}

void Text::WarnNothingFits(float height, float lineHeight) {
    // Once per text: a template that hides its text must not go unnoticed, nor flood the log.
    if (warnedNothingFits_) return;
    warnedNothingFits_ = true;
    std::string path = gameObject().name();
    for (const Transform* t = transform().parent(); t; t = t->parent())
        path = t->gameObject().name() + "/" + path;
    char sizes[96];
    std::snprintf(sizes, sizeof sizes, "%.1f units high, a line needs %.1f (font size %d)", height,
                  lineHeight, fontSize_);
    // Bytes of the form 10xxxxxx continue a UTF-8 character. If a two-byte character occupies
    // bytes 39 and 40, the cut moves back from 40 to 39 and drops it whole.
    std::size_t cut = std::min<std::size_t>(text_.size(), 40);
    while (cut < text_.size() && cut > 0 && (static_cast<unsigned char>(text_[cut]) & 0xC0) == 0x80)
        --cut;  // not inside a UTF-8 sequence
    Debug::LogWarning("Text \"" + path + "\" draws nothing: its rectangle is " + sizes +
                      "; text \"" + text_.substr(0, cut) + "\"");
}

void Text::PlaceQuad(const Rect& rect, float scale, float hAlign) {
    if (!texture_ || renderedKey_.empty()) {
        quad_ = {};
        return;
    }
    const float w = static_cast<float>(texture_->width()) / scale;
    const float h = static_cast<float>(texture_->height()) / scale;
    // Free space is shared out by the alignment fractions: a 90 px texture at scale 1.5 is 60
    // units wide, so centring it in 100 units leaves 20 on the left. Since y points up, a vertical
    // fraction of 1 puts the text at the top. Text larger than the rectangle makes the free space
    // negative and overhangs by the same fractions.
    const Rect quad{rect.x + (rect.width - w) * hAlign,
                    rect.y + (rect.height - h) * VerticalAlign(alignment_), w, h};
    if (!(quad == quad_)) {
        quad_ = quad;
        SetVerticesDirty();
    }
}

void Text::Rebuild() {
    if (!attached()) return;
    // Must come before the base rebuild, because it settles the texture, key and quad that
    // OnPopulateMesh reads and may mark the vertices dirty.
    UpdateTexture();
    Graphic::Rebuild();
}

void Text::OnPopulateMesh(VertexHelper& vh) {
    if (renderedKey_.empty() || !texture_ || texture_->width() == 0) return;
    const Rect r = quad_;
    const Color c = color();
    // Corners run clockwise from the bottom left, with texture v = 0 at the bottom edge.
    const UIVertex quad[4] = {
        {{r.xMin(), r.yMin(), 0}, c, {0, 0}},
        {{r.xMin(), r.yMax(), 0}, c, {0, 1}},
        {{r.xMax(), r.yMax(), 0}, c, {1, 1}},
        {{r.xMax(), r.yMin(), 0}, c, {1, 0}},
    };
    vh.AddUIVertexQuad(quad);
}

}  // namespace Engine::UI
