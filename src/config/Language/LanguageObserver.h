#pragma once
/// LanguageObserver: a component that follows the current language. When its object first
/// becomes active it calls OnObserverAwake(), then subscribes OnLanguageChanged to
/// Orrin::Language() until it is destroyed; the subscription delivers the current language at
/// once, so OnLanguageChanged runs right away. Needs the configuration manager.

#include <memory>

#include "config/GameLanguage.h"
#include "platform/Component.h"
#include "platform/Disposable.h"

namespace Marrowby::Cfg {

using OFramework::Cfg::GameLanguage;

class LanguageObserver : public Engine::Component {
public:
    ~LanguageObserver() override;

protected:
    virtual void OnObserverAwake() {}
    virtual void OnLanguageChanged(GameLanguage language) { (void)language; }

    void Awake() override;
    void OnDestroy() override;

private:
    std::shared_ptr<Engine::IDisposable> _subscription;
};

}  // namespace Marrowby::Cfg
