#pragma once
/// LanguageText: a text that shows LocalCfg.GetText(localKey) in the current language, set again
/// on every language change, after which its own layout is rebuilt at once (not its children's).

#include <string>

#include "config/Language/LanguageFont.h"

namespace Game::Cfg {

class LanguageText : public Marrowby::Cfg::LanguageFont {
public:
    std::string localKey;

    /// Sets the text component's text to LocalCfg::GetText(localKey).
    void UpdateText();

    static void Reflect(Engine::TypeBuilder<LanguageText>& t);

protected:
    void OnLanguageChanged(OFramework::Cfg::GameLanguage language) override;
};

}  // namespace Game::Cfg
