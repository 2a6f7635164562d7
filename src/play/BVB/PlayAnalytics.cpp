/*
 * Turns the controller's signals into named analytics events. Connect subscribes a handler per
 * signal, and the handlers send through two local helpers: one sends on each call, the other only
 * while its preference is unset. Sends are started and not awaited, so a handler returns without
 * their result.
 */
#include "play/BVB/PlayAnalytics.h"

#include <string>

#include "cloud/Varnel.h"
#include "platform/PlayerPrefs.h"
#include "play/BVB/BlockGameController.h"

namespace Game::BVB {

namespace {

void LogPlayEvent(std::string name) {
    Tessik::App::Cloud::Varnel::Application()->LogEvent(std::move(name), {}).Forget();
}

/// Sends `name` the first time only; the preference of the same name remembers it.
void LogOnce(const std::string& name) {
    if (Engine::PlayerPrefs::GetInt(name, 0) != 0) return;
    // Marked before sending, so a send that fails is not tried again on a later call.
    Engine::PlayerPrefs::SetInt(name, 1);
    LogPlayEvent(name);
}

}  // namespace

void PlayAnalytics::Connect(BlockGameController& controller, const LevelState& state) {
    _state = &state;
    // Connecting twice without Disconnect would repeat events, as each call adds to the list. The
    // handlers capture this object's address, so it must not move while connected.
    _subscriptions.push_back(controller.onLevelCreated.Connect([this] { OnLevelCreate(); }));
    _subscriptions.push_back(controller.onRoundStarted.Connect([this] { OnRoundStart(); }));
    _subscriptions.push_back(
        controller.onRoundFinished.Connect([this](int) { OnRoundFinished(); }));
    _subscriptions.push_back(controller.onLevelWon.Connect(
        [this](int level, int, int, int) { OnLevelFinished(level); }));
    _subscriptions.push_back(
        controller.onLevelEnded.Connect([this](bool wasSpecial) { OnLevelEnd(wasSpecial); }));
}

void PlayAnalytics::OnLevelCreate() {
    LogOnce("first_game_start");
    LogPlayEvent("game_start");
    if (_state && _state->currentLevel.isSpecial) LogOnce("first_spe_start");
}

void PlayAnalytics::OnRoundStart() {
    LogPlayEvent("round_start");
}

void PlayAnalytics::OnRoundFinished() {
    LogPlayEvent("round_end");
}

void PlayAnalytics::OnLevelFinished(int level) {
    LogPlayEvent("level_" + std::to_string(level));
    LogOnce("first_level_success");
}

void PlayAnalytics::OnLevelEnd(bool wasSpecial) {
    LogOnce("first_level_finish");
    if (wasSpecial) LogOnce("first_spe_end");
    LogPlayEvent("game_end");
}

}  // namespace Game::BVB
