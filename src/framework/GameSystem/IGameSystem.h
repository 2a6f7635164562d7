#pragma once
/// IGameSystem: a long-lived, non-visual game service with an Init → Start → UnInit lifecycle
/// that owns disposables released on UnInit. GameManager drives the lifecycle.

#include <memory>
#include <vector>

#include "platform/Disposable.h"

namespace Marrowby {

class IGameSystem {
public:
    virtual ~IGameSystem() = default;

    virtual bool IsInitialized() const = 0;
    virtual const std::vector<std::shared_ptr<Engine::IDisposable>>& Disposables() const = 0;
    virtual void Init() = 0;
    virtual void Start() = 0;
    virtual void UnInit() = 0;
    /// Ties `disposable` to the system: it is disposed by the next UnInit.
    virtual void AddDisposeable(std::shared_ptr<Engine::IDisposable> disposable) = 0;
};

/// Adds `disposable` to `gameSystem` and returns it, so a subscription can be made and tied to
/// the system in one expression.
template <class D>
std::shared_ptr<D> AddTo(std::shared_ptr<D> disposable, IGameSystem& gameSystem) {
    gameSystem.AddDisposeable(disposable);
    return disposable;
}

}  // namespace Marrowby
