#pragma once
/// The automatic player and the observation of a running game for the headless driver. It acts
/// like a player through the same code as the window: it waits until the controller waits for a
/// volley, aims and fires with pointer samples at screen points, and presses the success popup's
/// next button. Every frame of the run is one Runtime step; a level that takes longer than the
/// cap in simulated time ends the run with an error.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Object.h"
#include "platform/Runtime.h"
#include "play/Sim/AimPolicy.h"
#include "play/Sim/ShotTracer.h"
#include "play/Sim/SimLines.h"

namespace Engine::UI {
class Button;
}
namespace Game {
class RewardsPopup;
}
namespace Game::BVB {
class BlockGameController;
}

namespace Game::BVB::Sim {

/// How the player leaves the rewards popup: Auto takes the free multiplier while it is offered,
/// then the ad multiplier when an ad is ready, else claims; Claim closes it at once; Free and Ad
/// take only that multiplier (else claim); Keep leaves the popup open (for pictures of it).
enum class RewardsPolicy { Auto, Claim, Free, Ad, Keep };
/// The policy of a --rewards value ("claim", "free", "ad", "keep"); nullopt for another word.
std::optional<RewardsPolicy> RewardsPolicyFromName(std::string_view name);

struct SimSettings {
    int levels = 1;
    double step = 1.0 / 60.0;
    /// Simulated seconds one level may take, from its creation to its end.
    double levelTimeCap = 900;
    /// Simulated seconds until the first level must exist.
    double startTimeCap = 120;
    /// Volleys the player fires at most; negative: no limit. Once they are fired the player
    /// touches nothing else (no popup button, no tutorial mask).
    int maxVolleys = -1;
    /// Simulated seconds of a round, after the last ball of the volley left the gun, in which no
    /// brick lost a hit point before the player presses the collect button; 0: never presses it.
    double collectAfterSeconds = 3;
    RewardsPolicy rewards = RewardsPolicy::Auto;
    /// After each level: open the puzzles page, open the bubbles an ad is ready for, redeem the
    /// full puzzles, look at the redeem and graphs pages ("page" and "puzzle" lines).
    bool visit = false;
};

class SimSession {
public:
    SimSession(Engine::Runtime& runtime, SimLinePrinter& printer,
               std::unique_ptr<IAimPolicy> policy, SimSettings settings);
    ~SimSession();
    SimSession(const SimSession&) = delete;
    SimSession& operator=(const SimSession&) = delete;

    /// Steps the game until the levels are played. 0 on success; 1 after an "error" line.
    int Run();

    /// One frame's decisions, after the frame ran (exposed for tests that step by hand).
    void AfterFrame();

    int LevelsFinished() const { return _levelsFinished; }
    int Rounds() const { return _rounds; }
    /// Rounds the player ended with the collect button.
    int Collects() const { return _collects; }
    const std::string& Failure() const { return _failure; }

private:
    enum class AimPhase { Idle, Pressed, Released };
    /// The rewards popup in view, as last seen (it is gone by the frame after its close).
    struct RewardsSeen {
        /// Held to the end, so that its last state (read once it has closed) is known.
        std::shared_ptr<RewardsPopup> popup;
        std::string placement;
        int title = 0;
        std::vector<std::pair<int, int>> before;
        std::vector<std::pair<int, int>> after;
        float multiple = 1;
        std::string closed;
    };

    void Attach(BlockGameController& controller);
    void Detach();
    void OnLevelCreated();
    void OnRoundStarted();
    void OnRoundFinished(int broken);
    void OnLevelWon(int level, int score, int stars, int rounds);
    void OnBlockDead();
    void FinishSpecialIfEnded(BlockGameController& controller);
    bool HandlePopups();
    /// One step of the visit after a level (SimVisit.cpp); true while it holds the player.
    bool HandleVisit();
    /// Decides on an open rewards popup; prints "rewards_popup" once it has closed.
    bool HandleRewardsPopup();
    void PrintRewardsPopup();
    /// Reads the popup's rewards, multiplier and outcome into the record.
    static void Observe(RewardsSeen& seen);
    bool HandleTutorialMasks(BlockGameController& controller);
    /// Presses the collect button when the balls of the round have stopped hitting bricks.
    bool HandleCollect(BlockGameController& controller);
    /// Clicks `button` with the pointer once (press now, release next frame); presses it directly
    /// when it is still to be clicked long after. True while a click is under way.
    void Click(const std::shared_ptr<Engine::UI::Button>& button, const std::string& what);
    bool FinishClick();
    /// A screen point along the aim where the pointer reaches the play area, if any.
    std::optional<Engine::Vector2> PlayAreaPoint(const BlockGameController& controller,
                                                 Engine::Vector2 direction) const;
    void Aim(BlockGameController& controller);
    /// Steers the stream of a bonus level with a held pointer; releases it once the round is
    /// over. True while it holds the pointer.
    bool Steer(BlockGameController& controller);
    AimView ViewOf(const BlockGameController& controller) const;
    void Fail(const std::string& message);
    int CurrentLevelNumber() const;

    Engine::Runtime& _runtime;
    SimLinePrinter& _printer;
    std::unique_ptr<IAimPolicy> _policy;
    SimSettings _settings;
    PhysicsShotTracer _tracer;

    Engine::Ref<BlockGameController> _controller;
    int _createdId = 0, _startedId = 0, _finishedId = 0, _wonId = 0;
    bool _eventRegistered = false;

    AimPhase _phase = AimPhase::Idle;
    Engine::Vector2 _pointer;
    float _angle = 0;
    double _phaseSince = 0;
    int _missedReleases = 0;
    int _unreachableFrames = 0;
    int _waitFrames = 0;

    double _levelSince = 0;
    bool _levelOpen = false;
    bool _levelSpecial = false;
    int _levelNumber = 0;
    int _deadInLevel = 0;
    int _specialCfgId = 0;
    bool _steering = false;
    double _steeredAt = 0;
    int _levelsFinished = 0;
    int _rounds = 0;
    long long _roundFieldHp = -1;
    double _lastBrickHit = 0;
    bool _collectPressed = false;
    int _collects = 0;

    Engine::Ref<Engine::Object> _clicked;
    double _clickedAt = 0;
    bool _pointerHeld = false;
    bool _pressedFallback = false;

    std::optional<RewardsSeen> _rewardsSeen;
    struct Visit {
        bool pending = false;
        int step = 0;
        int frames = 0;  // frames spent on the step
        size_t bubble = 0;
        int bubbleId = 0, puzzleId = 0, units = 0, before = 0;
    } _visit;

    std::string _failure;
};

}  // namespace Game::BVB::Sim
