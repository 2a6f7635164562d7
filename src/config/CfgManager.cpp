/*
 * Loads configuration tables on demand and caches them by short class name, with _order keeping
 * the loading sequence beside the map. A GetCfg miss ends in LoadOneCfg, which parses, indexes,
 * caches and then localizes the table. Language changes arrive through the subscription made in
 * Initialize and visit the cached tables in loading order.
 */
#include "config/CfgManager.h"

#include <exception>

#include "framework/PDebug.h"

namespace OFramework::Cfg {

CfgManager::CfgManager() : _settings(std::make_shared<const CfgSettings>()) {
    ++_generation;
}

CfgManager::~CfgManager() {
    // The callback captures a raw this, so it must be detached before the manager is gone.
    if (_languageSubscription) _languageSubscription->Dispose();
    ++_generation;
}

void CfgManager::Initialize() {
    // The check keeps a repeated Initialize from subscribing twice and applying overlays twice per
    // change.
    if (!_languageSubscription)
        _languageSubscription =
            _language.Subscribe([this](const GameLanguage& l) { OnLanguageChanged(l); });
    if (auto record = Orrin::GetSettings<CfgSettings>()) {
        _settings = std::move(record);
    } else {
        PDebug::LogError("{0} not found; the table paths keep their defaults",
                         SettingsBase::ResourcePath(CfgSettings::TypeName));
    }
}

void CfgManager::ClearAll() {
    // Tables still held by callers live on through their shared_ptr, but language changes no
    // longer reach them.
    _cachedCfgs.clear();
    _order.clear();
    ++_generation;
}

std::vector<std::string> CfgManager::CachedNames() const {
    return _order;
}

std::shared_ptr<CfgBase> CfgManager::LoadOneCfg(std::string_view typeName, Factory make) {
    const std::string key(ShortTypeName(typeName));
    if (auto it = _cachedCfgs.find(key); it != _cachedCfgs.end()) return it->second;

    auto json = detail::LoadCfgJson(_settings->cfgAssetsLoadPath + "/" + key);
    if (!json) {
        PDebug::LogError("No Cfg Asset of {0}", typeName);
        return nullptr;
    }
    std::shared_ptr<CfgBase> table = make();
    table->SetName(key);
    try {
        std::string error;
        if (!table->FromJson(*json, error)) throw CfgLoadError(error);
        table->OnCfgLoad();
    } catch (...) {
        PDebug::LogError("Cfg {0} failed to load: {1}", key,
                         Engine::ExceptionText(std::current_exception()));
        return nullptr;
    }
    // Cached before SetLanguage, so a request for this table made while its overlay is applied
    // finds it here instead of loading it again.
    _cachedCfgs.emplace(key, table);
    _order.push_back(key);
    table->SetLanguage(_language.Value());
    return table;
}

void CfgManager::OnLanguageChanged(GameLanguage language) {
    // A copy: applying an overlay may load another table.
    std::vector<std::shared_ptr<CfgBase>> tables;
    tables.reserve(_order.size());
    for (const auto& name : _order)
        if (auto it = _cachedCfgs.find(name); it != _cachedCfgs.end()) tables.push_back(it->second);
    for (const auto& table : tables) {
        // Caught per table, so one failing overlay does not keep the later tables from switching.
        try {
            table->SetLanguage(language);
        } catch (...) {
            PDebug::LogError("Cfg {0}: applying {1} failed: {2}", table->ShortName(),
                             GameLanguageName(language),
                             Engine::ExceptionText(std::current_exception()));
        }
    }
}

}  // namespace OFramework::Cfg
