#include "platform/UI/Text.h"

namespace Engine::UI {

void Text::SetText(std::string t) {
    if (text_ == t) return;
    text_ = std::move(t);
    SetAllDirty();
}
void Text::SetFontSize(int size) {
    fontSize_ = size;
    SetAllDirty();
}
void Text::SetFont(std::shared_ptr<const Font> f) {
    font_ = std::move(f);
    SetAllDirty();
}
void Text::SetAlignment(TextAnchor a) {
    alignment_ = a;
    SetVerticesDirty();
}
void Text::SetFontStyle(FontStyle s) {
    fontStyle_ = s;
    SetAllDirty();
}
void Text::SetLineSpacing(float v) {
    lineSpacing_ = v;
    SetAllDirty();
}
void Text::SetHorizontalOverflow(HorizontalWrapMode m) {
    horizontalOverflow_ = m;
    SetAllDirty();
}
void Text::SetVerticalOverflow(VerticalWrapMode m) {
    verticalOverflow_ = m;
    SetAllDirty();
}
float Text::preferredWidth() const {
    return 0;
}
float Text::preferredHeight() const {
    return 0;
}
void Text::Rebuild() {
    Graphic::Rebuild();
}
void Text::OnPopulateMesh(VertexHelper&) {}
const Font& Text::EffectiveFont() const {
    return font_ ? *font_ : *Font::Default();
}
float Text::RenderScale() const {
    return 1;
}
int Text::PixelSize(float) const {
    return fontSize_;
}
void Text::UpdateTexture() {}

}  // namespace Engine::UI
