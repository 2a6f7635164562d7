/*
 * Makes the configuration code known to the engine and the framework. The manager registration
 * ends by registering the enums and components, so one call to it covers both.
 */
#include "config/CfgManager.h"
#include "config/Language/LanguageFont.h"
#include "config/Language/LanguageImage.h"
#include "config/LanguageText.h"
#include "platform/ComponentRegistry.h"
#include "platform/TemplateValue.h"

namespace OFramework::Cfg {

void RegisterConfigComponents() {
    Engine::EnumNames languages;
    // The loop includes Unknown and casts each number back to a language, which works because the
    // enumerators run from 0 without gaps.
    for (int i = 0; i <= static_cast<int>(GameLanguage::Unknown); ++i)
        languages.emplace_back(std::string(GameLanguageName(static_cast<GameLanguage>(i))), i);
    Engine::ComponentRegistry::RegisterEnum<GameLanguage>(std::move(languages));
    // These values step by 100, so they are listed by hand and must match the FontWeight
    // enumerators.
    Engine::ComponentRegistry::RegisterEnum<Marrowby::Cfg::FontWeight>({
        {"Thin", 100},
        {"ExtraLight", 200},
        {"Light", 300},
        {"Regular", 400},
        {"Medium", 500},
        {"SemiBold", 600},
        {"Bold", 700},
        {"Heavy", 800},
        {"Black", 900},
    });
    Engine::ComponentRegistry::Register<Marrowby::Cfg::LanguageFont>("Marrowby.Cfg.LanguageFont");
    Engine::ComponentRegistry::Register<Marrowby::Cfg::LanguageImage>("Marrowby.Cfg.LanguageImage");
    Engine::ComponentRegistry::Register<Game::Cfg::LanguageText>("Game.Cfg.LanguageText");
}

void RegisterConfigManagers() {
    Orrin::Registry().Register<CfgManager>();
    RegisterConfigComponents();
}

}  // namespace OFramework::Cfg
