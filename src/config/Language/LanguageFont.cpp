/*
 * Finds fonts by language and by the material piece of their names. GetLanguageFont loads a
 * language's folder and fills one process-wide cache, and GetLanguageMaterial only reads that
 * cache, so the font lookup has to come first. A component separately records the material piece
 * of its own text's font when it wakes.
 */
#include "config/Language/LanguageFont.h"

#include <map>
#include <vector>

#include "config/CfgManager.h"
#include "framework/PDebug.h"
#include "platform/Assets.h"
#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"

namespace Marrowby::Cfg {
namespace {

using Engine::UI::Font;

// Holds one language at a time; asking for another replaces the font and the whole material map.
struct FontCache {
    bool hasLanguage = false;
    GameLanguage language = GameLanguage::Unknown;
    std::weak_ptr<const Font> font;
    // These references are strong and include the first font, so the loaded fonts stay referenced
    // until the map is cleared.
    std::map<std::string, std::shared_ptr<const Font>, std::less<>> materials;
};

FontCache& Cache() {
    static FontCache cache;
    return cache;
}

// Splits on " - " with both spaces, so a bare hyphen stays inside its piece. For "DejaVuSans -
// Bold" the separator is found at 10, the first piece is characters 0 to 9, and the search resumes
// at 13 for "Bold".
std::vector<std::string> SplitPieces(const std::string& name) {
    std::vector<std::string> pieces;
    const std::string separator = " - ";
    size_t start = 0;
    while (true) {
        size_t at = name.find(separator, start);
        std::string piece = name.substr(start, at == std::string::npos ? at : at - start);
        if (!piece.empty()) pieces.push_back(std::move(piece));
        if (at == std::string::npos) break;
        start = at + separator.size();
    }
    return pieces;
}

std::string FontsFolder(GameLanguage language) {
    // The folder root comes from the manager's settings, then from settings fetched directly, and
    // last from this literal, so a lookup also works without a manager.
    std::string root = "Orrin/Fonts";
    if (auto* manager = OFramework::Orrin::CfgMgr()) {
        root = manager->Settings()->localFontsLoadPath;
    } else if (auto settings = OFramework::Orrin::GetSettings<OFramework::Cfg::CfgSettings>()) {
        root = settings->localFontsLoadPath;
    }
    return root + "/" + std::string(OFramework::Cfg::GameLanguageName(language));
}

std::vector<std::shared_ptr<Font>> LoadFonts(const std::string& folder) {
    if (auto* res = OFramework::Orrin::ResMgr()) return res->LoadAllSync<Font>(folder);
    return Engine::Assets::LoadAll<Font>(folder);
}

}  // namespace

std::string LanguageFont::MaterialKey(const std::string& name) {
    auto pieces = SplitPieces(name);
    return pieces.size() >= 2 ? pieces[1] : std::string();
}

void LanguageFont::OnObserverAwake() {
    tmpText = gameObject().GetComponent<Engine::UI::Text>();
    auto text = tmpText.Get();
    if (!text) return;
    const auto& font = text->font() ? text->font() : Font::Default();
    if (!font) return;
    auto pieces = SplitPieces(font->material());
    // With fewer than two pieces the stored name stays as it was, empty by default.
    if (pieces.size() >= 2) _fontMaterialName = pieces[1];
}

std::shared_ptr<const Font> LanguageFont::GetLanguageFont(GameLanguage language) {
    auto& cache = Cache();
    if (cache.hasLanguage && cache.language == language) {
        // A font can be destroyed while still referenced, so a successful lock alone is not enough
        // to reuse it.
        if (auto font = cache.font.lock(); font && !font->IsDestroyed()) return font;
    }
    cache.hasLanguage = true;
    cache.language = language;
    auto fonts = LoadFonts(FontsFolder(language));
    std::shared_ptr<const Font> first = fonts.empty() ? nullptr : fonts.front();
    // An empty folder stores null here, so the next call for the same language loads again and
    // logs the error again.
    cache.font = first;
    cache.materials.clear();
    // emplace keeps the existing entry, so of several fonts with the same key the first loaded
    // wins.
    for (const auto& font : fonts) cache.materials.emplace(MaterialKey(font->material()), font);
    if (!first) OFramework::PDebug::LogError("No Such Language Font");
    return first;
}

std::shared_ptr<const Font> LanguageFont::GetLanguageMaterial(const std::string& materialName) {
    const auto& materials = Cache().materials;
    if (auto it = materials.find(materialName); it != materials.end()) return it->second;
    if (auto it = materials.find(""); it != materials.end()) return it->second;
    return nullptr;
}

void LanguageFont::ClearLanguageFontCache() {
    Cache() = FontCache{};
}

void LanguageFont::Reflect(Engine::TypeBuilder<LanguageFont>& t) {
    t.Field("fontWeight", &LanguageFont::fontWeight);
}

}  // namespace Marrowby::Cfg
