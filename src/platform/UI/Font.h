#pragma once
/// Fonts: TrueType files rasterised with SDL_ttf. A font is an asset (".ttf" through
/// Assets::Load<Font>); the names "DejaVuSans" and "DejaVuSans-Bold" (and "DejaVuSans-Oblique",
/// "DejaVuSans-BoldOblique", "DejaVuSansMono") resolve to the system DejaVu files when no asset of
/// that name exists. Each font keeps one open face per pixel size. Main thread only.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Object.h"
#include "platform/TemplateValue.h"

namespace Engine::UI {

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};
enum class FontStyle { Normal, Bold, Italic, BoldAndItalic };

class Font final : public Object {
public:
    /// Where the system DejaVu fonts live.
    static constexpr const char* kSystemFontDir = "/usr/share/fonts/truetype/dejavu/";
    /// Largest pixel size rasterised.
    static constexpr int kMaxPixelSize = 512;

    /// A font over a file; the file is read on first use. `name` is its display name.
    Font(std::string name, std::string file);
    ~Font() override;

    /// DejaVu Sans.
    static std::shared_ptr<const Font> Default();
    /// An asset font of that resource path, else a system DejaVu font of that name; null (one
    /// error logged) when neither exists.
    static std::shared_ptr<const Font> Find(std::string_view name);
    /// Adds the ".ttf" asset loader (done by RegisterEngineComponents; safe to repeat).
    static void RegisterLoader();

    const std::string& file() const { return file_; }
    /// "<FontName> - <Weight>", e.g. "DejaVuSans - Regular".
    std::string material() const;

    /// Whether the file opens at all.
    bool IsUsable() const;
    /// Width in pixels of one line of UTF-8 text (no line breaks), 0 when the font fails.
    int MeasureWidth(std::string_view line, int pixelSize, FontStyle style) const;
    /// Height of one line and the distance between baselines of consecutive lines, in pixels.
    int LineSkip(int pixelSize, FontStyle style) const;
    /// Splits at '\n' and, with maxWidth >= 0, wraps at spaces (a word wider than the line is
    /// broken between characters) so that no line is wider than maxWidth pixels.
    std::vector<std::string> BreakLines(std::string_view text, int pixelSize, FontStyle style,
                                        int maxWidth) const;
    /// Rasterises the lines white on transparent, into RGBA rows from the top; each line is
    /// placed left, centred or right (`hAlign` 0, 0.5, 1) within the widest; lines are
    /// `lineStep` pixels apart. False with `error` set when the font fails.
    bool Render(const std::vector<std::string>& lines, int pixelSize, FontStyle style, float hAlign,
                int lineStep, std::vector<unsigned char>& rgba, int& width, int& height,
                std::string& error) const;

private:
    void* Face(int pixelSize, FontStyle style) const;

    std::string file_;
    mutable std::vector<char> data_;
    mutable std::map<int, void*> faces_;
    mutable bool failed_ = false;
};

/// A system DejaVu font by family name ("DejaVuSans-Bold"), or null; never logs.
std::shared_ptr<const Font> SystemFontByName(std::string_view name);

}  // namespace Engine::UI

namespace Engine {

/// A font field: a font name ("DejaVuSans", or a resource path of a ".ttf" asset), or
/// {"asset": path}; null for the default font.
template <>
struct TemplateValue<std::shared_ptr<const UI::Font>> {
    static bool Compile(const TemplateJson& j, TemplateCompileContext& ctx,
                        const TemplateFieldOptions& options,
                        TemplateBinding<std::shared_ptr<const UI::Font>>& out, std::string& error);
};

}  // namespace Engine
