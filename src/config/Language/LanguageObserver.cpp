/*
 * Ties a component to the language property through one subscription, opened on waking and
 * disposed on destruction.
 */
#include "config/Language/LanguageObserver.h"

#include "config/CfgManager.h"

namespace Marrowby::Cfg {

LanguageObserver::~LanguageObserver() {
    // Covers a component freed without OnDestroy.
    if (_subscription) _subscription->Dispose();
}

void LanguageObserver::Awake() {
    OnObserverAwake();
    // Weak: a component freed without OnDestroy (engine shut-down) must not be called.
    std::weak_ptr<LanguageObserver> weak = self<LanguageObserver>();
    _subscription = OFramework::Orrin::Language().Subscribe([weak](const GameLanguage& language) {
        if (auto observer = weak.lock(); observer && !observer->IsDestroyed())
            observer->OnLanguageChanged(language);
    });
}

void LanguageObserver::OnDestroy() {
    // Emptying the field first means the destructor finds nothing left to dispose.
    if (auto subscription = std::exchange(_subscription, nullptr)) subscription->Dispose();
}

}  // namespace Marrowby::Cfg
