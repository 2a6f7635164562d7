/*
 * Finds TrueType fonts by name, breaks text into lines and draws those lines into an RGBA buffer
 * with SDL_ttf. A lookup tries the assets first and the system font folder second. A font reads
 * its file on first use and then keeps the bytes and one open face per size and style. Measuring,
 * breaking and drawing all get their face from Face(), so the widths used to break a line are
 * those it is drawn with. Once a face fails to open, the font stays failed: widths and line
 * heights are 0 and Render reports an error.
 */
#include "platform/UI/Font.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <typeindex>

#include "platform/Application.h"
#include "platform/Assets.h"
#include "platform/Debug.h"
#include "platform/Texture2D.h"

namespace Engine::UI {
namespace {

bool EnsureTtf() {
    // The initialiser runs once, so a failed start is logged once and not tried again. A library
    // that is already running is used as it is.
    static bool ok = [] {
        if (TTF_WasInit() || TTF_Init() == 0) return true;
        Debug::LogError(std::string("Cannot start the font rasteriser: ") + TTF_GetError());
        return false;
    }();
    return ok;
}

int TtfStyle(FontStyle style) {
    switch (style) {
        case FontStyle::Normal:
            return TTF_STYLE_NORMAL;
        case FontStyle::Bold:
            return TTF_STYLE_BOLD;
        case FontStyle::Italic:
            return TTF_STYLE_ITALIC;
        case FontStyle::BoldAndItalic:
            return TTF_STYLE_BOLD | TTF_STYLE_ITALIC;
    }
    return TTF_STYLE_NORMAL;
}

bool ReadWholeFile(const std::string& path, std::vector<char>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    in.seekg(0, std::ios::end);
    // tellg() gives -1 on failure, which the test for size <= 0 below rejects together with an
    // empty file.
    const std::streamoff size = in.tellg();
    // Font files are small; anything this large is not one.
    if (size <= 0 || size > (64 << 20)) return false;
    out.resize(static_cast<size_t>(size));
    in.seekg(0);
    return static_cast<bool>(in.read(out.data(), size));
}

bool IsContinuation(unsigned char c) {
    // UTF-8 bytes of the form 10xxxxxx continue a character. In "é" (C3 A9) the byte A9 masks to
    // 80, so it must stay with the C3 before it.
    return (c & 0xC0) == 0x80;
}

/// A system font name is a DejaVu family name: letters and dashes only, so it can never name a
/// path outside the font folder.
bool IsSystemFontName(std::string_view name) {
    // "DejaVuSans-Bold" passes; "DejaVu/../x" fails at its first dot or slash.
    if (name.size() < 6 || name.size() > 64 || name.substr(0, 6) != "DejaVu") return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalpha(static_cast<unsigned char>(c)) || c == '-';
    });
}

}  // namespace

// Fonts found here are held by the cache until the program ends. A miss is not recorded, so the
// next request for that name looks on disk again.
std::shared_ptr<const Font> SystemFontByName(std::string_view name) {
    static std::map<std::string, std::shared_ptr<const Font>, std::less<>> cache;
    if (auto it = cache.find(name); it != cache.end()) return it->second;
    if (!IsSystemFontName(name)) return nullptr;
    const std::string file = std::string(Font::kSystemFontDir) + std::string(name) + ".ttf";
    // With an error code the check returns false on a file system error instead of throwing.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return nullptr;
    auto font = std::make_shared<const Font>(std::string(name), file);
    cache.emplace(std::string(name), font);
    return font;
}

Font::Font(std::string name, std::string file) : file_(std::move(file)) {
    SetName(std::move(name));
}

Font::~Font() {
    // Faces read from data_ while they are open, so they are closed here, before the members are
    // destroyed.
    for (auto& [key, face] : faces_)
        if (face) TTF_CloseFont(static_cast<TTF_Font*>(face));
}

// Never null, unlike Find: the fallback object is made even when its file is absent.
std::shared_ptr<const Font> Font::Default() {
    static std::shared_ptr<const Font> font = [] {
        if (auto f = SystemFontByName("DejaVuSans")) return f;
        // Without the system file the font still exists; it renders nothing and says why once.
        return std::make_shared<const Font>("DejaVuSans",
                                            std::string(kSystemFontDir) + "DejaVuSans.ttf");
    }();
    return font;
}

std::shared_ptr<const Font> Font::Find(std::string_view name) {
    RegisterLoader();
    // Labels made at run time (the ad overlay's, each show) ask for the same few fonts; finding
    // one resolves its path on disk. A font still in use is the answer while the asset folders
    // stay the same.
    struct Found {
        std::weak_ptr<const Font> font;
        std::vector<std::filesystem::path> roots;
    };
    static std::mutex mutex;
    static std::map<std::string, Found, std::less<>> found;
    auto roots = Application::assetRoots();
    {
        std::lock_guard lock(mutex);
        // The entry counts only if the asset folders are the same as when it was stored. It holds
        // the font weakly, so a font nobody uses any more is looked up afresh.
        if (auto it = found.find(name); it != found.end() && it->second.roots == roots)
            if (auto font = it->second.font.lock()) return font;
    }
    // Moves the folder list into the entry, so it can run once per call; both uses return straight
    // away.
    auto remember = [&](std::shared_ptr<const Font> font) {
        std::lock_guard lock(mutex);
        found[std::string(name)] = Found{font, std::move(roots)};
        return font;
    };
    // This message is not reported, because the system fonts may still have the name.
    std::string error;
    if (auto asset = Assets::LoadDependency(name, std::type_index(typeid(Font)), error))
        if (auto font = std::dynamic_pointer_cast<const Font>(asset)) return remember(font);
    if (auto font = SystemFontByName(name)) return remember(font);
    Debug::LogError("Font not found: \"" + std::string(name) + "\"");
    return nullptr;
}

void Font::RegisterLoader() {
    static bool done = false;
    if (done) return;
    // Set before registering, so a call made from inside the registration returns at once.
    done = true;
    Assets::RegisterLoader<Font>(
        ".ttf",
        [](const AssetLoadRequest& r, std::string& error) -> std::shared_ptr<Object> {
            // "ui/Title.ttf" gives "Title.ttf". Without a slash, npos + 1 wraps to 0 and the whole
            // path is the name.
            std::string name = r.path.substr(r.path.find_last_of('/') + 1);
            auto font = std::make_shared<Font>(std::move(name), r.file.string());
            // Opens a face now, so a broken file fails the load instead of the first drawing.
            if (!font->IsUsable()) {
                error = "cannot open the font file";
                return nullptr;
            }
            return font;
        },
        "Font");
}

// Judged from the font's name alone, case-sensitively, with Oblique counted as Italic:
// "DejaVuSans-Bold" gives "DejaVuSans-Bold - Bold", and a name with none of the words ends in
// "Regular".
std::string Font::material() const {
    const std::string& n = name();
    const bool bold = n.find("Bold") != std::string::npos;
    const bool italic =
        n.find("Oblique") != std::string::npos || n.find("Italic") != std::string::npos;
    const char* weight = bold ? (italic ? "Bold Italic" : "Bold") : (italic ? "Italic" : "Regular");
    return n + " - " + weight;
}

void* Font::Face(int pixelSize, FontStyle style) const {
    if (failed_ || !EnsureTtf()) return nullptr;
    // Clamped before the key is built, so sizes outside the range share the face of the nearest
    // limit.
    pixelSize = std::clamp(pixelSize, 1, kMaxPixelSize);
    // Four keys per size: size 16 uses 64 to 67 and size 17 starts at 68. Keys stay distinct only
    // while the style values lie in 0 to 3.
    const int key = pixelSize * 4 + static_cast<int>(style);
    if (auto it = faces_.find(key); it != faces_.end()) return it->second;
    if (data_.empty()) {
        // The bytes are kept, so every later size opens from memory whatever happens to the file.
        if (!ReadWholeFile(file_, data_)) data_.clear();
    }
    // The final 1 lets SDL_ttf close the stream with the face, but the bytes remain ours. data_
    // must not change while any face is open.
    TTF_Font* face =
        data_.empty()
            ? nullptr
            : TTF_OpenFontRW(SDL_RWFromConstMem(data_.data(), static_cast<int>(data_.size())), 1,
                             pixelSize);
    if (!face) {
        // Said once: a missing file would otherwise log on every frame.
        failed_ = true;
        Debug::LogError("Cannot open font \"" + name() + "\" (\"" + file_ +
                        "\"): " + TTF_GetError());
        return nullptr;
    }
    // Each style has its own face, so the style is set once and never switched.
    TTF_SetFontStyle(face, TtfStyle(style));
    faces_[key] = face;
    return face;
}

bool Font::IsUsable() const {
    return Face(16, FontStyle::Normal) != nullptr;
}

int Font::MeasureWidth(std::string_view line, int pixelSize, FontStyle style) const {
    auto* face = static_cast<TTF_Font*>(Face(pixelSize, style));
    if (!face || line.empty()) return 0;
    int w = 0, h = 0;
    // The copy adds the terminating zero SDL_ttf needs; a view may end in the middle of a longer
    // text.
    const std::string text(line);
    if (TTF_SizeUTF8(face, text.c_str(), &w, &h) != 0) return 0;
    return w;
}

int Font::LineSkip(int pixelSize, FontStyle style) const {
    auto* face = static_cast<TTF_Font*>(Face(pixelSize, style));
    // Takes the larger value, so the step is never less than the face's full height.
    return face ? std::max(TTF_FontLineSkip(face), TTF_FontHeight(face)) : 0;
}

// Splits at '\n' and then wraps each paragraph at spaces; a negative maxWidth turns wrapping off.
// Each paragraph gives at least one line, so empty text gives one empty line and "a\n" gives "a"
// and "".
std::vector<std::string> Font::BreakLines(std::string_view text, int pixelSize, FontStyle style,
                                          int maxWidth) const {
    std::vector<std::string> lines;
    size_t start = 0;
    while (true) {
        const size_t nl = text.find('\n', start);
        std::string_view para =
            text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
        // Windows line ends leave a '\r' that would otherwise be measured and drawn.
        if (!para.empty() && para.back() == '\r') para.remove_suffix(1);
        if (maxWidth < 0) {
            lines.emplace_back(para);
        } else {
            std::string current;
            size_t pos = 0;
            // Tells a line that has begun with an empty word from one not begun, which is how a
            // leading space survives: " a" is the words "" and "a", joined again as " a".
            bool any = false;
            // Using <= gives one more pass when pos equals the size, so a trailing space or an
            // empty paragraph still yields its empty word.
            while (pos <= para.size()) {
                size_t space = para.find(' ', pos);
                if (space == std::string_view::npos) space = para.size();
                std::string word(para.substr(pos, space - pos));
                pos = space + 1;
                std::string candidate = current.empty() && !any ? word : current + " " + word;
                if (MeasureWidth(candidate, pixelSize, style) <= maxWidth) {
                    current = std::move(candidate);
                    any = true;
                    continue;
                }
                // With room for 100, words 40 wide and spaces 10 wide, two words take 90 and a
                // third would make 140, so the first two are pushed and the third starts the next
                // line.
                if (any) lines.push_back(std::move(current));
                current.clear();
                any = false;
                // A word wider than the line is broken between characters.
                while (MeasureWidth(word, pixelSize, style) > maxWidth) {
                    // cut is the end of the last whole character that fits. The first character is
                    // taken even if it is too wide, so each round makes progress.
                    size_t cut = 0, next = 0;
                    while (next < word.size()) {
                        size_t end = next + 1;
                        while (end < word.size() &&
                               IsContinuation(static_cast<unsigned char>(word[end])))
                            ++end;
                        if (cut > 0 && MeasureWidth(std::string_view(word).substr(0, end),
                                                    pixelSize, style) > maxWidth)
                            break;
                        cut = end;
                        next = end;
                    }
                    // What is left is a single character wider than the line; it stays whole, or
                    // the loop would never end.
                    if (cut == 0 || cut >= word.size()) break;
                    lines.push_back(word.substr(0, cut));
                    word.erase(0, cut);
                }
                // The remainder opens the next line, and following words may still join it.
                current = std::move(word);
                any = true;
            }
            lines.push_back(std::move(current));
        }
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    return lines;
}

// Fills rgba with four bytes per pixel, white everywhere text is drawn, with the glyph coverage in
// alpha. hAlign 0 puts lines at the left, 0.5 in the middle and 1 at the right. Text with nothing
// to draw succeeds with size 0 x 0.
bool Font::Render(const std::vector<std::string>& lines, int pixelSize, FontStyle style,
                  float hAlign, int lineStep, std::vector<unsigned char>& rgba, int& width,
                  int& height, std::string& error) const {
    rgba.clear();
    width = height = 0;
    auto* face = static_cast<TTF_Font*>(Face(pixelSize, style));
    if (!face) {
        error = "the font cannot be opened";
        return false;
    }
    if (lines.empty()) return true;
    const int maxSize = Texture2D::kMaxSize;
    std::vector<int> widths(lines.size(), 0);
    for (size_t i = 0; i < lines.size(); ++i) widths[i] = MeasureWidth(lines[i], pixelSize, style);
    // Both sides are limited to the largest texture size; text beyond that is cut off.
    width = std::min(*std::max_element(widths.begin(), widths.end()), maxSize);
    // The last line takes its full height and the others one step each: 3 lines with step 20 and
    // height 24 make 2 * 20 + 24 = 64. The wide type keeps many lines from overflowing.
    const long long fullHeight = static_cast<long long>(lines.size() - 1) * std::max(lineStep, 0) +
                                 LineSkip(pixelSize, style);
    height = static_cast<int>(std::min<long long>(fullHeight, maxSize));
    if (width <= 0 || height <= 0) {
        width = height = 0;
        return true;
    }
    rgba.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
    for (size_t i = 0; i < lines.size(); ++i) {
        // An empty line draws nothing but keeps its place, since top comes from the index.
        if (lines[i].empty() || widths[i] == 0) continue;
        const long long top = static_cast<long long>(i) * std::max(lineStep, 0);
        if (top >= height) break;
        SDL_Surface* surface = TTF_RenderUTF8_Blended(face, lines[i].c_str(), {255, 255, 255, 255});
        if (!surface) continue;
        // RGBA32 means the byte order r, g, b, a on any machine, so alpha is byte 3 below.
        SDL_Surface* conv = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(surface);
        if (!conv) continue;
        if (SDL_MUSTLOCK(conv)) SDL_LockSurface(conv);
        const int x0 = static_cast<int>((width - std::min(conv->w, width)) * hAlign + 0.5f);
        const auto* src = static_cast<const unsigned char*>(conv->pixels);
        for (int y = 0; y < conv->h && top + y < height; ++y) {
            // Rows are pitch bytes apart, which may be more than four times the width.
            const unsigned char* row = src + static_cast<size_t>(y) * conv->pitch;
            unsigned char* dst = rgba.data() + ((static_cast<size_t>(top) + y) * width) * 4;
            for (int x = 0; x < conv->w && x0 + x < width; ++x) {
                unsigned char* p = dst + static_cast<size_t>(x0 + x) * 4;
                p[0] = p[1] = p[2] = 255;
                // Lines overlap when the step is smaller than their height; keeping the larger
                // alpha stops a later line's transparent pixels from erasing an earlier line.
                p[3] = std::max(p[3], row[x * 4 + 3]);
            }
        }
        if (SDL_MUSTLOCK(conv)) SDL_UnlockSurface(conv);
        SDL_FreeSurface(conv);
    }
    return true;
}

}  // namespace Engine::UI

namespace Engine {

// Accepts null for no font, a plain string as a font name, or a written asset reference. A name is
// tried as an asset and then as a system font, in the same order as Font::Find, but a miss is
// returned as an error instead of logged. A reference has no system font to fall back on.
bool TemplateValue<std::shared_ptr<const UI::Font>>::Compile(
    const TemplateJson& j, TemplateCompileContext& ctx, const TemplateFieldOptions&,
    TemplateBinding<std::shared_ptr<const UI::Font>>& out, std::string& error) {
    if (j.is_null()) {
        out.constant = std::shared_ptr<const UI::Font>();
        return true;
    }
    if (j.is_string()) {
        const std::string name = j.get<std::string>();
        UI::Font::RegisterLoader();
        std::string assetError;
        auto asset = Assets::LoadDependency(name, std::type_index(typeid(UI::Font)), assetError);
        if (auto font = std::dynamic_pointer_cast<const UI::Font>(asset)) {
            out.constant = std::move(font);
            return true;
        }
        if (auto font = UI::SystemFontByName(name)) {
            out.constant = std::move(font);
            return true;
        }
        error = "no font named \"" + name + "\"";
        return false;
    }
    detail::WrittenAssetRef written;
    if (!detail::ReadAssetRef(j, written, error)) return false;
    if (written.isNull) {
        out.constant = std::shared_ptr<const UI::Font>();
        return true;
    }
    auto asset = ctx.LoadAsset(written.path, std::type_index(typeid(UI::Font)),
                               &detail::FitsObject<UI::Font>, error);
    auto font = std::dynamic_pointer_cast<const UI::Font>(asset);
    if (!font) {
        // A message already given by the asset load is kept, as it is more exact.
        if (error.empty()) error = "asset \"" + written.path + "\" is not a font";
        return false;
    }
    out.constant = std::move(font);
    return true;
}

}  // namespace Engine
