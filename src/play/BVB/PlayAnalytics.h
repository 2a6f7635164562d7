#pragma once
/// PlayAnalytics: the play's analytics events, fed by the controller's observation signals
/// ("game_start", "round_start", "round_end", "level_" + level, "game_end" and the first-time
/// events remembered by preferences of the same name).

#include <vector>

#include "platform/Disposable.h"

namespace Game::BVB {

class BlockGameController;
struct LevelState;

class PlayAnalytics {
public:
    /// Listens to `controller`'s signals for as long as this lives (or until Disconnect).
    void Connect(BlockGameController& controller, const LevelState& state);
    void Disconnect() { _subscriptions.clear(); }

    void OnLevelCreate();
    void OnRoundStart();
    void OnRoundFinished();
    void OnLevelFinished(int level);
    void OnLevelEnd(bool wasSpecial);

private:
    const LevelState* _state = nullptr;
    std::vector<Engine::Subscription> _subscriptions;
};

}  // namespace Game::BVB
