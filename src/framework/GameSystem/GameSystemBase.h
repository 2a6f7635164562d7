#pragma once
/// GameSystemBase<T>: base of the game system class T. Constructing a T makes it T::Instance().
/// Instance() keeps answering the last T constructed, initialised or not, until another T
/// replaces it; a system GameManager created stays alive while it is the Instance, even after
/// GameManager let go of it, so Instance() never dangles, until the end of the Runtime it was
/// added in (the next run starts without it).

#include <exception>
#include <memory>
#include <utility>
#include <vector>

#include "framework/GameSystem/IGameSystem.h"
#include "platform/Disposable.h"
#include "platform/Runtime.h"

namespace Marrowby {

class GameManager;

template <class T>
class GameSystemBase : public IGameSystem {
public:
    static T* Instance() { return static_cast<T*>(current_); }

    ~GameSystemBase() override {
        if (current_ == this) current_ = nullptr;
    }
    GameSystemBase(const GameSystemBase&) = delete;
    GameSystemBase& operator=(const GameSystemBase&) = delete;

    bool IsInitialized() const override { return _isInitialized; }
    const std::vector<std::shared_ptr<Engine::IDisposable>>& Disposables() const override {
        return _disposables;
    }

    void Init() override {
        _isInitialized = true;
        OnSystemInit();
    }
    void Start() override { OnSystemStart(); }
    /// Disposes every disposable, in order, each failure ignored, before OnSystemUnInit().
    void UnInit() override {
        _isInitialized = false;
        // Taken out first so a Dispose() that adds to the list cannot disturb this pass; what it
        // adds waits for the next UnInit.
        auto disposables = std::exchange(_disposables, {});
        for (auto& disposable : disposables) {
            if (!disposable) continue;
            try {
                disposable->Dispose();
            } catch (...) {
                // One failing release must not keep the others alive.
            }
        }
        OnSystemUnInit();
    }
    void AddDisposeable(std::shared_ptr<Engine::IDisposable> disposable) override {
        _disposables.push_back(std::move(disposable));
    }

protected:
    // Kept as the base: the T part does not exist yet while this constructor runs.
    GameSystemBase() { current_ = this; }

    virtual void OnSystemInit() {}
    virtual void OnSystemStart() {}
    virtual void OnSystemUnInit() {}

    bool _isInitialized = false;
    std::vector<std::shared_ptr<Engine::IDisposable>> _disposables;

private:
    friend class GameManager;

    /// Keeps `system` alive while it is the Instance and its run lasts; releases the one it
    /// replaces.
    static void Adopt(const std::shared_ptr<T>& system) {
        if (system.get() != Instance()) return;
        owner_ = system;
        if (!Engine::Runtime::TryCurrent()) return;
        std::weak_ptr<T> adopted = system;
        Engine::RunServices::Current().OnEnd([adopted] {
            // Taken out first: the system's destructor may still reach Instance().
            if (adopted.expired() || owner_ != adopted.lock()) return;
            auto last = std::move(owner_);
        });
    }

    static inline GameSystemBase* current_ = nullptr;
    static inline std::shared_ptr<T> owner_;
};

}  // namespace Marrowby
