#pragma once
/// The cloud client's per-process engine object ("VarnelGlobalBehaviour", kept across scene
/// loads). It drives every timer of the app: from its first frame on, every 0.02 s of game
/// time, it ticks the repeating-task service (TimesTaskManager::Tick); a tick that is due while
/// the previous one still runs (a job waiting for the network) is skipped. Each tick, skipped
/// or not, also lets the client write what waits to be stored.
///
/// Made on first use when an engine runs; a new one after the engine that held it is gone.
/// Main thread only.

#include <memory>

#include "common/TessikBase.h"
#include "platform/GameObject.h"
#include "platform/Object.h"

namespace Tessik::App::Cloud {

class Varnel;

class VarnelGlobalBehaviour : public Common::TessikComponentBase {
public:
    static constexpr const char* kObjectName = "VarnelGlobalBehaviour";
    /// Seconds of game time between ticks.
    static constexpr double kTickInterval = 0.02;

    /// The component, made (with its object) on first use; null while no engine runs.
    static std::shared_ptr<VarnelGlobalBehaviour> Instance();
    /// The client ticks reach; held weakly. Makes the object when an engine runs.
    static void SetVarnel(std::shared_ptr<Varnel> varnel);
    /// Attaches a further component to the tick object (for engine callbacks of other
    /// libraries); null while no engine runs.
    template <class T>
    static std::shared_ptr<T> AddComponent() {
        auto instance = Instance();
        return instance ? instance->gameObject().template AddComponent<T>() : nullptr;
    }

    bool IsInTick() const { return isInTick_; }
    /// One tick (see above).
    void Tick();

protected:
    void Start() override;
    void Update() override;

private:
    static Engine::Task<void> RunTick(std::shared_ptr<VarnelGlobalBehaviour> self);

    std::weak_ptr<Varnel> varnel_;
    bool isInTick_ = false;
    double sinceTick_ = 0;
};

}  // namespace Tessik::App::Cloud
