#pragma once
/// CfgManager: the configuration manager ("OFramework.Cfg.CfgManager"). Loads each table on its
/// first GetCfg, caches it by short class name, applies the current language's overlay, and
/// re-applies overlays to every cached table when the language changes.
///
/// Game code reaches it through the facade (this header completes Orrin's configuration family):
///   Orrin::GetCfg<Game::Cfg::ItemCfg>()   the table, or null when it cannot be loaded
///   Orrin::Language()                      the observable current language (English at start)
///   Orrin::ClearAll()                      forget every loaded table
///   Orrin::CfgMgr()                        this manager, or null
/// Failures: a missing asset logs "No Cfg Asset of {0}" ({0}: the full class name), an invalid
/// one or a duplicate key logs an error naming the table; neither is cached, so the next call
/// tries again. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "config/CfgBase.h"
#include "config/CfgSettings.h"
#include "config/GameLanguage.h"
#include "config/ReactiveProperty.h"
#include "framework/ManagerBase.h"
#include "framework/ManagerRegistry.h"
#include "framework/Orrin.h"
#include "platform/Disposable.h"

namespace OFramework::Cfg {

using LanguageProperty = ReactiveProperty<GameLanguage>;

class CfgManager : public ManagerBase<CfgManager> {
    friend class OFramework::ManagerFactory;

public:
    static constexpr std::string_view TypeName = "OFramework.Cfg.CfgManager";

    ~CfgManager() override;
    CfgManager(const CfgManager&) = delete;
    CfgManager& operator=(const CfgManager&) = delete;

    /// Subscribes to the language (finding no table yet), then reads CfgSettings (the defaults,
    /// with an error, when the record is missing).
    void Initialize() override;

    /// The table of class T (a CfgBase with a TypeName), loaded on first use; null when it
    /// cannot be loaded. A cached table costs one map lookup.
    template <class T>
    std::shared_ptr<const T> GetCfg() {
        static_assert(std::is_base_of_v<CfgBase, T>, "GetCfg needs a table class");
        constexpr std::string_view key = ShortTypeName(T::TypeName);
        if (auto it = _cachedCfgs.find(key); it != _cachedCfgs.end())
            return std::dynamic_pointer_cast<const T>(it->second);
        return std::dynamic_pointer_cast<const T>(LoadOneCfg(T::TypeName, &Make<T>));
    }

    /// Never null: the defaults until Initialize has read the record.
    std::shared_ptr<const CfgSettings> Settings() const { return _settings; }
    LanguageProperty& Language() { return _language; }

    /// Empties the cache; the next GetCfg of each table loads it again.
    void ClearAll();

    /// Short class names of the cached tables, in loading order.
    std::vector<std::string> CachedNames() const;

    /// Changes whenever the cache is emptied or a manager is created or destroyed, so holders
    /// of a table (GlobalCfg::Instance) know to fetch it again.
    static std::uint64_t Generation() { return _generation; }

private:
    using Factory = std::shared_ptr<CfgBase> (*)();
    template <class T>
    static std::shared_ptr<CfgBase> Make() {
        return std::make_shared<T>();
    }

    CfgManager();
    std::shared_ptr<CfgBase> LoadOneCfg(std::string_view typeName, Factory make);
    void OnLanguageChanged(GameLanguage language);

    std::unordered_map<std::string, std::shared_ptr<CfgBase>, detail::KeyHash, std::equal_to<>>
        _cachedCfgs;
    std::vector<std::string> _order;
    LanguageProperty _language{GameLanguage::English};
    std::shared_ptr<Engine::IDisposable> _languageSubscription;
    std::shared_ptr<const CfgSettings> _settings;

    static inline std::uint64_t _generation = 0;
};

/// Registers the configuration layer with the framework and the engine, before
/// Orrin::Initialize(): the manager with Orrin's manager registry, and the components and enums
/// templates may name (RegisterConfigComponents). Safe to call more than once.
void RegisterConfigManagers();
/// The components "Marrowby.Cfg.LanguageFont", "Marrowby.Cfg.LanguageImage",
/// "Game.Cfg.LanguageText" and the enums GameLanguage and FontWeight, for templates.
void RegisterConfigComponents();

}  // namespace OFramework::Cfg

// The facade's configuration family (declared in framework/Orrin.h).

template <class T>
struct OFramework::Orrin::CfgAccess {
    static std::shared_ptr<const T> Get() { return Manager().template GetCfg<T>(); }
    static Cfg::CfgManager& Manager() {
        auto* m = Cfg::CfgManager::Instance();
        if (!m) throw Engine::NullReferenceException("OFramework.Cfg.CfgManager is not created");
        return *m;
    }
};

struct OFramework::Orrin::CfgFacade {
    static Cfg::LanguageProperty& Language() { return CfgAccess<void>::Manager().Language(); }
    static void ClearAll() { CfgAccess<void>::Manager().ClearAll(); }
    static Cfg::CfgManager* Manager() { return Cfg::CfgManager::Instance(); }
};
