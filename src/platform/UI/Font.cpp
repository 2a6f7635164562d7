#include "platform/UI/Font.h"

namespace Engine::UI {

Font::Font(std::string name, std::string file) : file_(std::move(file)) {
    SetName(std::move(name));
}

Font::~Font() = default;

std::shared_ptr<const Font> Font::Default() {
    static auto font =
        std::make_shared<const Font>("DejaVuSans", std::string(kSystemFontDir) + "DejaVuSans.ttf");
    return font;
}

std::shared_ptr<const Font> Font::Find(std::string_view) {
    return Default();
}

void Font::RegisterLoader() {}

std::string Font::material() const {
    return name() + " - Regular";
}

bool Font::IsUsable() const {
    return false;
}

int Font::MeasureWidth(std::string_view, int, FontStyle) const {
    return 0;
}

int Font::LineSkip(int pixelSize, FontStyle) const {
    return pixelSize;
}

std::vector<std::string> Font::BreakLines(std::string_view text, int, FontStyle, int) const {
    return {std::string(text)};
}

bool Font::Render(const std::vector<std::string>&, int, FontStyle, float, int,
                  std::vector<unsigned char>& rgba, int& width, int& height,
                  std::string& error) const {
    rgba.clear();
    width = height = 0;
    error = "not ready";
    return false;
}

void* Font::Face(int, FontStyle) const {
    return nullptr;
}

}  // namespace Engine::UI

namespace Engine {

bool TemplateValue<std::shared_ptr<const UI::Font>>::Compile(
    const TemplateJson& j, TemplateCompileContext&, const TemplateFieldOptions&,
    TemplateBinding<std::shared_ptr<const UI::Font>>& out, std::string& error) {
    if (j.is_null()) {
        out.constant = std::shared_ptr<const UI::Font>();
        return true;
    }
    error = "not ready";
    return false;
}

}  // namespace Engine
