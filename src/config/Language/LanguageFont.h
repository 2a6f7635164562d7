#pragma once
/// LanguageFont: remembers the weight piece of its text's font material ("DejaVuSans - Bold" →
/// "Bold") and offers the per-language font lookups a font switch uses. Fonts are not switched
/// on a language change.
///
/// A language's fonts are the font assets in the folder CfgSettings.localFontsLoadPath + "/" +
/// the language name ("Orrin/Fonts/Japanese"). Their "materials" are the same fonts, keyed by
/// the second " - " piece of Font::material() (the empty key for a name with fewer pieces).

#include <memory>
#include <string>

#include "config/Language/LanguageObserver.h"
#include "platform/ComponentRegistry.h"
#include "platform/Object.h"
#include "platform/UI/Font.h"
#include "platform/UI/Text.h"

namespace Marrowby::Cfg {

enum class FontWeight {
    Thin = 100,
    ExtraLight = 200,
    Light = 300,
    Regular = 400,
    Medium = 500,
    SemiBold = 600,
    Bold = 700,
    Heavy = 800,
    Black = 900,
};

class LanguageFont : public LanguageObserver {
public:
    /// The text component of the same object (found when the component wakes).
    Engine::Ref<Engine::UI::Text> tmpText;
    FontWeight fontWeight = FontWeight::Regular;

    const std::string& FontMaterialName() const { return _fontMaterialName; }

    /// The first font of `language`'s folder, cached until another language is asked for or the
    /// font is gone; null, with the error "No Such Language Font", when the folder has none.
    static std::shared_ptr<const Engine::UI::Font> GetLanguageFont(GameLanguage language);
    /// The font mapped to `materialName` by the last GetLanguageFont, else the one under the
    /// empty key; null when neither exists.
    static std::shared_ptr<const Engine::UI::Font> GetLanguageMaterial(
        const std::string& materialName);
    /// Forgets the cached font and materials.
    static void ClearLanguageFontCache();

    /// The second " - " piece of `name`, empty pieces dropped; "" when there are fewer than two.
    static std::string MaterialKey(const std::string& name);

    static void Reflect(Engine::TypeBuilder<LanguageFont>& t);

protected:
    void OnObserverAwake() override;
    void OnLanguageChanged(GameLanguage) override {}

private:
    std::string _fontMaterialName;
};

}  // namespace Marrowby::Cfg
