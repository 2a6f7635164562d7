#include "play/Sim/SimSession.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>

#include "ads/AdTrace.h"
#include "ads/VarnelAdPlaying.h"
#include "cloud/Varnel.h"
#include "config/Tables/GlobalCfg.h"
#include "framework/Orrin.h"
#include "framework/Page/PageBase.h"
#include "framework/Page/PageManager.h"
#include "platform/Debug.h"
#include "platform/GameObject.h"
#include "platform/Time.h"
#include "platform/Transform.h"
#include "platform/UI/Button.h"
#include "platform/UI/Camera.h"
#include "platform/UI/Canvas.h"
#include "platform/UI/EventSystem.h"
#include "platform/UI/Graphic.h"
#include "platform/UI/GraphicRaycaster.h"
#include "platform/UI/Input.h"
#include "platform/UI/RectTransform.h"
#include "platform/UI/RectTransformUtility.h"
#include "platform/UI/Screen.h"
#include "play/Attackers/PlayAreaInput.h"
#include "play/BVB/BlockGameController.h"
#include "play/BVB/BonusLevel.h"
#include "play/BVB/LuckyRounds.h"
#include "play/Sim/BonusSteer.h"
#include "progression/Ads/AdsButton.h"
#include "progression/GameSystem/GameSystem.h"
#include "progression/Rewards/RewardsPopup.h"
#include "progression/Rewards/RewardsTurntable.h"
#include "sdk/mediation/AdOverlay.h"

namespace Game::BVB::Sim {

namespace {

constexpr std::string_view kBlockDeadEvent = "OnBlockDead";
/// Popups the player leaves by their button: the page path and a word of the button's name.
struct PopupExit {
    std::string_view page;
    std::string_view button;
};
constexpr PopupExit kPopupExits[] = {{"BVB/Prefabs/UI/SuccessPopup", "next"},
                                     {"BVB/Prefabs/UI/NewGraphPopup", "ok"}};
/// Where along the aim the pointer may be put, in world units from the field's bottom.
constexpr float kPointerNear = 150;
constexpr float kPointerFar = 1500;
constexpr float kPointerStep = 25;
/// A held pointer in a bonus round moves at most this often (game seconds): a hand's pace, and
/// each move costs a raycast through the whole screen.
constexpr double kSteerInterval = 0.1;
/// Frames in a row the play area may stay out of the pointer's reach before the run fails.
constexpr int kUnreachableFrames = 600;
/// Children of the controller the aiming view is measured from, when the content has them.
constexpr std::string_view kLevelContainer = "Game/LevelContainer";
constexpr std::string_view kFirePosition = "Game/FirePos";
/// The collect button among the controller's children.
constexpr std::string_view kCollectButton = "Game/CollectButton";
/// The child of the controller that holds the tutorial masks.
constexpr std::string_view kTutorialMasks = "TutorialMasks";
/// The pointer stays this far inside the cone, so that a release is accepted even when the
/// field's bottom marker is not exactly at the gun; the exact angle is set before the release.
constexpr float kPointerMargin = 15;
/// A button that got a pointer click and is still to be clicked this long after is pressed
/// directly.
constexpr double kPopupFallbackSeconds = 8;

bool ContainsWord(std::string_view name, std::string_view word) {
    std::string lower(name);
    // The lambda takes an unsigned char because std::tolower is undefined for negative char
    // values.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower.find(word) != std::string::npos;
}

std::shared_ptr<Engine::Camera> UICameraOrNull() {
    return OFramework::Orrin::PageMgr() ? OFramework::Orrin::UICamera() : nullptr;
}

Engine::Vector2 ScreenPointOf(Engine::Vector3 world) {
    return Engine::RectTransformUtility::WorldToScreenPoint(UICameraOrNull().get(), world);
}

/// ScreenPointOf for many points at once: the camera's scale (a look through the canvases) is
/// taken once.
class ScreenMapper {
public:
    ScreenMapper() {
        if (auto camera = UICameraOrNull())
            _mapping = Engine::UI::ScreenMapping::For(camera.get(), camera->pixelsPerUnit());
    }
    Engine::Vector2 operator()(Engine::Vector3 world) const {
        return _mapping ? _mapping->WorldToScreen(world) : ScreenPointOf(world);
    }

private:
    std::optional<Engine::UI::ScreenMapping> _mapping;
};

Engine::Vector3 CentreOf(const Engine::GameObject& go) {
    if (auto rect = go.GetComponent<Engine::RectTransform>()) {
        Engine::Vector3 c[4];
        rect->GetWorldCorners(c);
        // Corners 0 and 2 are opposite, so their midpoint is the centre wherever the pivot lies:
        // (0, 0) and (100, 40) give (50, 20).
        return {(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2, 0};
    }
    return go.transform().position();
}

void Push(Engine::PointerSample::Phase phase, Engine::Vector2 at) {
    Engine::PointerSample s;
    // Every sample carries the same id, so a Down and the Up of a later frame belong to one
    // pointer.
    s.pointerId = -1;
    s.phase = phase;
    s.position = at;
    Engine::Input::PushPointer(s);
}

const char* OutcomeName(RewardsPopup::Outcome outcome) {
    switch (outcome) {
        case RewardsPopup::Outcome::Claimed:
            return "claim";
        case RewardsPopup::Outcome::Free:
            return "free";
        case RewardsPopup::Outcome::Ad:
            return "ad";
        case RewardsPopup::Outcome::Open:
            break;
    }
    return "other";
}

nlohmann::ordered_json RewardsJson(const std::vector<std::pair<int, int>>& rewards) {
    auto list = nlohmann::ordered_json::array();
    for (const auto& [id, count] : rewards) list.push_back({{"id", id}, {"count", count}});
    return list;
}

/// A button of the popup that a player could press now.
std::shared_ptr<Engine::UI::Button> Pressable(const std::shared_ptr<Engine::Component>& part) {
    if (!part || !part->gameObject().activeInHierarchy()) return nullptr;
    auto button = part->GetComponent<Engine::UI::Button>();
    return button && button->IsInteractable() ? button : nullptr;
}

bool RewardsPopupOpen() {
    auto* pages = OFramework::Orrin::PageMgr();
    if (!pages) return false;
    for (const auto& page : pages->OpenPages(RewardsPopup::PagePath))
        if (page && !page->IsClosed()) return true;
    return false;
}

/// Simulated seconds the run goes on after its last level, for that level's rewards popup.
constexpr double kLastRewardsSeconds = 60;

}  // namespace

std::optional<RewardsPolicy> RewardsPolicyFromName(std::string_view name) {
    if (name == "claim") return RewardsPolicy::Claim;
    if (name == "free") return RewardsPolicy::Free;
    if (name == "ad") return RewardsPolicy::Ad;
    if (name == "keep") return RewardsPolicy::Keep;
    return std::nullopt;
}

SimSession::SimSession(Engine::Runtime& runtime, SimLinePrinter& printer,
                       std::unique_ptr<IAimPolicy> policy, SimSettings settings)
    : _runtime(runtime),
      _printer(printer),
      _policy(policy ? std::move(policy) : std::make_unique<TraceAimPolicy>()),
      _settings(settings) {
    // The ad stack's notifications and requests, as the game meets them.
    const double since = Engine::Time::realtimeSinceStartup();
    Tessik::App::Ads::AdTrace::SetListener([this, since](const Tessik::App::Ads::AdTraceEntry& e) {
        _printer.Ad(Engine::Time::realtimeSinceStartup() - since, e.kind, e.what, e.placement,
                    e.unit, e.detail);
    });
}

SimSession::~SimSession() {
    Tessik::App::Ads::AdTrace::SetListener({});
    Detach();
}

int SimSession::CurrentLevelNumber() const {
    auto* game = Game::GameSystem::Instance();
    return game ? game->Level() : 0;
}

void SimSession::Attach(BlockGameController& controller) {
    // Detaching first keeps the stored ids tied to one controller at a time and prevents a
    // callback from being added twice.
    Detach();
    _controller = controller.gameObject().GetComponent<BlockGameController>();
    _createdId = controller.onLevelCreated.Add([this] { OnLevelCreated(); });
    _startedId = controller.onRoundStarted.Add([this] { OnRoundStarted(); });
    _finishedId = controller.onRoundFinished.Add([this](int broken) { OnRoundFinished(broken); });
    _wonId = controller.onLevelWon.Add([this](int level, int score, int stars, int rounds) {
        OnLevelWon(level, score, stars, rounds);
    });
    if (!_eventRegistered && OFramework::Orrin::EventMgr()) {
        OFramework::Orrin::RegisterEvent(
            kBlockDeadEvent, [this](const OFramework::Event::EventArguments&) { OnBlockDead(); },
            this);
        _eventRegistered = true;
    }
    // A level built before we looked (the controller builds its first one at start) still counts.
    if (controller.HasCurrentLevel() && !_levelOpen) OnLevelCreated();
}

// Can be called in any state: a missing controller is skipped, and UnregisterAll runs just when
// Attach had registered.
void SimSession::Detach() {
    if (auto c = _controller.Get()) {
        c->onLevelCreated.Remove(_createdId);
        c->onRoundStarted.Remove(_startedId);
        c->onRoundFinished.Remove(_finishedId);
        c->onLevelWon.Remove(_wonId);
    }
    _controller.Reset();
    if (_eventRegistered && OFramework::Orrin::EventMgr()) OFramework::Orrin::UnregisterAll(this);
    _eventRegistered = false;
}

void SimSession::OnLevelCreated() {
    auto c = _controller.Get();
    if (!c) return;
    _levelOpen = true;
    _levelSpecial = c->currentLevel.isSpecial;
    _levelNumber = CurrentLevelNumber();
    _levelSince = Engine::Time::realtimeSinceStartup();
    _deadInLevel = 0;
    _phase = AimPhase::Idle;
    _policy->NewLevel();
    _printer.LevelCreated(_levelNumber, c->currentLevel.cfgId, _levelSpecial,
                          c->currentLevel.BrickCount(), c->Stars().Value(), c->GetFullStarCount());
    if (_levelSpecial) {
        _specialCfgId = c->currentLevel.cfgId;
        _printer.SpecialLevel("start", _levelNumber, _specialCfgId);
    }
}

void SimSession::OnRoundStarted() {
    auto c = _controller.Get();
    if (!c) return;
    ++_rounds;
    _roundFieldHp = -1;
    _collectPressed = false;
    _printer.RoundStart(_levelNumber, c->currentLevel.roundCount, _levelSpecial ? 0.0f : _angle);
}

void SimSession::OnRoundFinished(int broken) {
    auto c = _controller.Get();
    _printer.RoundEnd(_levelNumber, c ? c->currentLevel.roundCount : 0, broken);
}

void SimSession::OnLevelWon(int level, int score, int stars, int rounds) {
    if (!_levelOpen) return;
    _levelOpen = false;
    ++_levelsFinished;
    _printer.LevelFinished(level, score, stars, rounds, false,
                           Engine::Time::realtimeSinceStartup() - _levelSince);
    if (_settings.visit) _visit = Visit{.pending = true};
}

void SimSession::OnBlockDead() {
    ++_deadInLevel;
    _printer.BlockDead(_levelNumber, _deadInLevel);
}

void SimSession::FinishSpecialIfEnded(BlockGameController& controller) {
    if (!_levelOpen || !_levelSpecial || controller.Status() != GameStatus::End) return;
    _levelOpen = false;
    ++_levelsFinished;
    _printer.LevelFinished(_levelNumber, controller.Score().Value(), 0,
                           controller.currentLevel.roundCount, true,
                           Engine::Time::realtimeSinceStartup() - _levelSince);
    if (_settings.visit) _visit = Visit{.pending = true};
}

void SimSession::Fail(const std::string& message) {
    if (!_failure.empty()) return;
    _failure = message;
    _printer.Error(message);
    Engine::Debug::LogError("bvb sim: " + message);
}

bool SimSession::FinishClick() {
    // _pointerHeld stands for a press made by Click; Aim tracks its own press through _phase.
    if (!_pointerHeld) return false;
    // The second half of a click: the release lands where the press did.
    Push(Engine::PointerSample::Phase::Up, _pointer);
    _pointerHeld = false;
    return true;
}

// Called again in later frames while the button still shows. The first call pushes the press,
// which FinishClick releases a frame later, and the following calls just wait. A button clicked at
// 10 s gets one direct Press in the first frame past 18 s, then nothing more until _clicked
// changes or is reset.
void SimSession::Click(const std::shared_ptr<Engine::UI::Button>& button, const std::string& what) {
    const double now = Engine::Time::realtimeSinceStartup();
    Engine::Ref<Engine::Object> ref(button);
    if (!(_clicked == ref)) {
        _clicked = ref;
        _clickedAt = now;
        _pressedFallback = false;
        _pointer = ScreenPointOf(CentreOf(button->gameObject()));
        Push(Engine::PointerSample::Phase::Down, _pointer);
        _pointerHeld = true;
    } else if (!_pressedFallback && now - _clickedAt > kPopupFallbackSeconds) {
        // The pointer did not reach the button (covered, or off screen): press it.
        Engine::Debug::LogWarning("bvb sim: the " + what +
                                  " button did not answer the pointer; pressing it");
        _pressedFallback = true;
        button->Press();
    }
}

void SimSession::PrintRewardsPopup() {
    if (!_rewardsSeen) return;
    Observe(*_rewardsSeen);
    const RewardsSeen seen = std::move(*_rewardsSeen);
    _rewardsSeen.reset();
    nlohmann::ordered_json line = {
        {"event", "rewards_popup"},           {"level", _levelNumber},
        {"placement", seen.placement},        {"title", seen.title},
        {"before", RewardsJson(seen.before)}, {"after", RewardsJson(seen.after)},
        {"multiple", seen.multiple},          {"closed", seen.closed}};
    _printer.Print(line);
}

void SimSession::Observe(RewardsSeen& seen) {
    const auto& popup = seen.popup;
    if (!popup) return;
    seen.placement = popup->placement();
    seen.title = popup->TitleIndex();
    seen.after.clear();
    for (const Reward& r : popup->rewards()) seen.after.emplace_back(r.itemId, r.GrantedCount());
    // A destroyed popup's strip reads null: its last reading stands.
    if (auto* turntable = popup->turntable())
        seen.multiple = popup->IsMultiple() ? turntable->multiple : 1.0f;
    seen.closed = OutcomeName(popup->outcome());
}

bool SimSession::HandleRewardsPopup() {
    auto* pages = OFramework::Orrin::PageMgr();
    std::shared_ptr<RewardsPopup> popup;
    if (pages)
        for (const auto& page : pages->OpenPages(RewardsPopup::PagePath))
            if (page && !page->IsClosed() && !page->IsDestroyed())
                if ((popup = std::dynamic_pointer_cast<RewardsPopup>(page))) break;
    if (_rewardsSeen && _rewardsSeen->popup != popup) PrintRewardsPopup();
    if (!popup) return false;

    if (!_rewardsSeen) {
        _rewardsSeen.emplace();
        _rewardsSeen->popup = popup;
        for (const Reward& r : popup->rewards())
            _rewardsSeen->before.emplace_back(r.itemId, r.itemCount);
        // The bonus payout lists what the bonus level gathered; a lucky popup, its reward.
        if (popup->placement() == BonusLevel::PayoutPlacement) {
            std::map<int, int> gathered;
            for (const auto& [id, count] : _rewardsSeen->before) gathered[id] += count;
            _printer.SpecialLevel("end", _levelNumber, _specialCfgId, gathered);
        } else if (popup->placement() == LuckyRounds::Placement && !popup->rewards().empty()) {
            _printer.LuckyRound(_levelNumber, popup->rewards().front().itemId,
                                popup->rewards().front().itemCount);
        }
    }
    Observe(*_rewardsSeen);
    auto* turntable = popup->turntable();

    auto ads = popup->rewardButton();
    // Taken, closing, or an ad still owing its reward: the popup ends by itself.
    if (popup->IsMultiple() || popup->IsClosing() || (ads && ads->IsAttached())) return true;
    if (_settings.rewards == RewardsPolicy::Keep) return true;
    // A player waits for the pointer to stand on the best slot.
    if (turntable && turntable->IsPlaying()) {
        const auto& slots = turntable->multipleList();
        const int index = turntable->CurrentIndex();
        if (index < 0) return true;
        if (!slots.empty() && _settings.rewards != RewardsPolicy::Claim &&
            slots[static_cast<std::size_t>(index)] < *std::max_element(slots.begin(), slots.end()))
            return true;
    }
    const auto policy = _settings.rewards;
    std::shared_ptr<Engine::UI::Button> button;
    std::string what = "rewards claim";
    if (policy == RewardsPolicy::Auto || policy == RewardsPolicy::Free) {
        if ((button = Pressable(popup->freeButton()))) what = "rewards free";
    }
    if (!button && (policy == RewardsPolicy::Auto || policy == RewardsPolicy::Ad) && ads) {
        auto app = Tessik::App::Cloud::Varnel::Application();
        if (app &&
            Tessik::App::Ads::VarnelAdPlayingExtensions::HasRewardedVideo(*app, ads->placement))
            if ((button = Pressable(ads))) what = "rewards ad";
    }
    if (!button) button = Pressable(popup->closeButton());
    if (button) Click(button, what);
    return true;
}

bool SimSession::HandlePopups() {
    if (HandleRewardsPopup()) return true;
    auto* pages = OFramework::Orrin::PageMgr();
    if (!pages) return false;
    for (const PopupExit& exit : kPopupExits) {
        for (const auto& page : pages->OpenPages(exit.page)) {
            if (!page || page->IsClosed()) continue;
            std::shared_ptr<Engine::UI::Button> button;
            for (auto& b : page->gameObject().GetComponentsInChildren<Engine::UI::Button>()) {
                if (ContainsWord(b->gameObject().name(), exit.button)) {
                    button = b;
                    break;
                }
                if (!button) button = b;
            }
            if (button) Click(button, page->PageName());
            return true;  // an open popup holds the play; without a button, wait for one
        }
    }
    return false;
}

bool SimSession::HandleTutorialMasks(BlockGameController& controller) {
    // A tutorial mask covers the field until its button is pressed.
    auto* masks = controller.transform().Find(kTutorialMasks);
    if (!masks || !masks->gameObject().activeInHierarchy()) return false;
    for (auto& b : masks->gameObject().GetComponentsInChildren<Engine::UI::Button>()) {
        if (!b->gameObject().activeInHierarchy()) continue;
        Click(b, "tutorial " + b->gameObject().name());
        return true;
    }
    return false;
}

bool SimSession::HandleCollect(BlockGameController& controller) {
    if (_settings.collectAfterSeconds <= 0 || _levelSpecial ||
        controller.Status() != GameStatus::InRound || controller.IsRemoving()) {
        _roundFieldHp = -1;
        return false;
    }
    const double now = Engine::Time::realtimeSinceStartup();
    long long hp = 0;
    for (const BlockData& b : controller.currentLevel.blocks) hp += b.IsBrick() ? b.hp : 0;
    if (hp != _roundFieldHp) {
        _roundFieldHp = hp;
        _lastBrickHit = now;
    }
    // The button replaces the gun once the volley is out; until then there is nothing to press.
    auto* t = controller.transform().Find(kCollectButton);
    auto button = t ? t->gameObject().GetComponent<Engine::UI::Button>() : nullptr;
    if (!button || !button->gameObject().activeInHierarchy() || !button->IsInteractable() ||
        controller.BallCount() > 0) {
        _lastBrickHit = now;
        return false;
    }
    if (!_collectPressed && now - _lastBrickHit < _settings.collectAfterSeconds) return false;
    if (!_collectPressed) {
        _collectPressed = true;
        ++_collects;
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%g", _settings.collectAfterSeconds);
        Engine::Debug::Log(std::string("bvb sim: no brick hit for ") + seconds +
                           " s; pressing the collect button");
    }
    Click(button, "collect");
    return true;
}

std::optional<Engine::Vector2> SimSession::PlayAreaPoint(const BlockGameController& controller,
                                                         Engine::Vector2 direction) const {
    auto* events = Engine::EventSystems::EventSystem::current();
    if (!events) return std::nullopt;
    const Engine::Vector3 gun = controller.GameBottom();
    const ScreenMapper toScreen;
    std::vector<Engine::Vector2> points;
    for (float t = kPointerNear; t <= kPointerFar; t += kPointerStep) {
        const Engine::Vector2 at = toScreen({gun.x + direction.x * t, gun.y + direction.y * t, 0});
        if (at.x < 0 || at.y < 0 || at.x >= static_cast<float>(Engine::Screen::width()) ||
            at.y >= static_cast<float>(Engine::Screen::height()))
            continue;
        points.push_back(at);
    }
    // The nearest point whose topmost hit is the play area, all points in one walk of the UI.
    std::vector<Engine::UI::Graphic*> topmost(points.size());
    std::optional<Engine::Vector2> found;
    events->RaycastTopmostAll(points, topmost, [&](size_t i, Engine::UI::Graphic* top) {
        if (!top || !top->gameObject().GetComponent<Attackers::PlayAreaInput>()) return false;
        found = points[i];
        return true;
    });
    return found;
}

AimView SimSession::ViewOf(const BlockGameController& controller) const {
    AimView view;
    view.blocks = controller.currentLevel.blocks;
    view.columns = Game::Cfg::GlobalCfg::LevelColumn();
    view.rows = Game::Cfg::GlobalCfg::LevelRow();
    view.cell = static_cast<float>(Game::Cfg::GlobalCfg::GridWidth());
    view.maxAngle = Game::Cfg::GlobalCfg::MaxFireAngle();
    view.ballsPerVolley = std::max(1, Game::Cfg::GlobalCfg::FireCount());
    view.roundCount = controller.currentLevel.roundCount;
    const float cd = Game::Cfg::GlobalCfg::LightTriggerCd();
    const float spacing = Game::Cfg::GlobalCfg::FireTimeSpace();
    view.ballSpeed = Game::Cfg::GlobalCfg::BallSpeed();
    view.fireTimeSpace = spacing;
    view.beamDamagePerBall = static_cast<float>(Game::Cfg::GlobalCfg::LightAttack()) *
                             (cd > spacing && cd > 0 ? spacing / cd : 1.0f);
    if (view.columns <= 0) view.columns = 7;
    if (view.rows <= 0) view.rows = 9;
    if (view.cell <= 0) view.cell = 100;
    if (view.maxAngle <= 0) view.maxAngle = 80;
    // The grid is centred on the level container and the balls leave from the fire position;
    // without those objects, the grid hangs from the field's top marker and the gun sits on the
    // bottom one.
    const Engine::Vector3 top = controller.GameTop();
    Engine::Vector3 grid{top.x, top.y - static_cast<float>(view.rows) * view.cell / 2, 0};
    Engine::Vector3 gun = controller.GameBottom();
    if (auto* t = controller.transform().Find(kLevelContainer)) grid = t->position();
    if (auto* t = controller.transform().Find(kFirePosition)) gun = t->position();
    view.gun = {gun.x - grid.x, gun.y - grid.y};
    return view;
}

void SimSession::Aim(BlockGameController& controller) {
    const double now = Engine::Time::realtimeSinceStartup();
    switch (_phase) {
        case AimPhase::Idle: {
            if (_settings.maxVolleys >= 0 && _rounds >= _settings.maxVolleys) return;
            if (controller.Status() != GameStatus::Wait || controller.IsDragging()) {
                _waitFrames = 0;
                return;
            }
            // Let the level settle for a few frames (transitions, the level-start effect).
            if (++_waitFrames < 3) return;
            AimView view = ViewOf(controller);
            if (_tracer.Prepare(controller, view)) view.tracer = &_tracer;
            _angle = ClampToCone(_policy->ChooseAngle(view), view.maxAngle);
            const float pointerAngle = std::clamp(_angle, -(view.maxAngle - kPointerMargin),
                                                  std::max(0.0f, view.maxAngle - kPointerMargin));
            const auto at = PlayAreaPoint(controller, DirectionForAngle(pointerAngle));
            if (!at) {
                // Something may cover the field for a moment (a transition's input mask).
                if (++_unreachableFrames > kUnreachableFrames)
                    Fail("the play area cannot be reached with the pointer along " +
                         std::to_string(pointerAngle) + " degrees");
                return;
            }
            _unreachableFrames = 0;
            _pointer = *at;
            Push(Engine::PointerSample::Phase::Down, _pointer);
            _phase = AimPhase::Pressed;
            _phaseSince = now;
            return;
        }
        case AimPhase::Pressed:
            // The press aimed at the pointer; the exact angle is set before the release, which
            // fires in the last direction.
            controller.ChangeFireDirection(DirectionForAngle(_angle));
            Push(Engine::PointerSample::Phase::Up, _pointer);
            _phase = AimPhase::Released;
            _phaseSince = now;
            return;
        case AimPhase::Released:
            if (controller.Status() != GameStatus::Wait) {
                _phase = AimPhase::Idle;
                _waitFrames = 0;
                _missedReleases = 0;
            } else if (now - _phaseSince > 1.0) {
                if (++_missedReleases >= 5) {
                    Fail("the play area does not answer the pointer: no round started after " +
                         std::to_string(_missedReleases) + " aimed releases");
                    return;
                }
                _phase = AimPhase::Idle;
                _waitFrames = 0;
            }
            return;
    }
}

bool SimSession::Steer(BlockGameController& controller) {
    const bool streaming = _levelOpen && _levelSpecial && controller.currentLevel.isSpecial &&
                           controller.Status() == GameStatus::InRound;
    if (!streaming) {
        if (_steering) Push(Engine::PointerSample::Phase::Up, _pointer);
        _steering = false;
        return false;
    }
    const double now = Engine::Time::realtimeSinceStartup();
    if (_steering && now - _steeredAt < kSteerInterval) return true;
    const AimView view = ViewOf(controller);
    const float angle = BonusSteer::ChooseAngle(view, now);
    const float pointerAngle = std::clamp(angle, -(view.maxAngle - kPointerMargin),
                                          std::max(0.0f, view.maxAngle - kPointerMargin));
    const auto at = PlayAreaPoint(controller, DirectionForAngle(pointerAngle));
    if (!at) return _steering;  // covered for a moment (the bonus mask's intro)
    _pointer = *at;
    Push(_steering ? Engine::PointerSample::Phase::Move : Engine::PointerSample::Phase::Down,
         _pointer);
    _steering = true;
    _steeredAt = now;
    return true;
}

void SimSession::AfterFrame() {
    if (!_failure.empty()) return;
    // The play content is looked up only while none is attached.
    BlockGameController* live = _controller.Get().get();
    if (!live) live = BlockGameController::FindInScene();
    if (!live) {
        if (_controller.Get() == nullptr && _eventRegistered) Detach();
        return;
    }
    if (_controller.Get().get() != live) Attach(*live);
    FinishSpecialIfEnded(*live);
    if (FinishClick()) return;
    // A full-screen ad holds the game until it closes by itself.
    if (Sdk::Mediation::AdOverlayPresenter::IsShowing()) {
        _unreachableFrames = 0;
        return;
    }
    // A player limited to some volleys has nothing more to do once they are fired but collect
    // a stalled round and take the level's payout by its rewards policy: it leaves the popups
    // and masks that follow as they are.
    if (_settings.maxVolleys >= 0 && _rounds >= _settings.maxVolleys) {
        if (!HandleRewardsPopup()) HandleCollect(*live);
        return;
    }
    if (HandlePopups()) return;
    if (HandleVisit()) return;
    if (HandleTutorialMasks(*live)) return;
    if (HandleCollect(*live)) return;
    _clicked.Reset();
    if (Steer(*live)) return;
    if (!_levelOpen || _levelSpecial) return;  // a special level streams its balls by itself
    Aim(*live);
}

int SimSession::Run() {
    const auto wallStart = std::chrono::steady_clock::now();
    const double simStart = Engine::Time::realtimeSinceStartup();
    double lastLevelSince = -1;
    while (_failure.empty() && _levelsFinished < _settings.levels) {
        _runtime.Step(_settings.step);
        AfterFrame();
        const double now = Engine::Time::realtimeSinceStartup();
        if (_levelOpen) {
            lastLevelSince = _levelSince;
            if (now - _levelSince > _settings.levelTimeCap)
                Fail("level " + std::to_string(_levelNumber) + " did not finish within " +
                     std::to_string(static_cast<int>(_settings.levelTimeCap)) +
                     " s of simulated time");
        } else if (lastLevelSince < 0 && now - simStart > _settings.startTimeCap) {
            Fail("no level was built within " +
                 std::to_string(static_cast<int>(_settings.startTimeCap)) + " s of simulated time");
        } else if (lastLevelSince >= 0 && now - lastLevelSince > 2 * _settings.levelTimeCap) {
            Fail("the next level was not built within " +
                 std::to_string(static_cast<int>(_settings.levelTimeCap)) +
                 " s of simulated time after the last one");
        }
    }
    // The last level's payout comes after its end: play it out, up to the success popup (the
    // player level has moved on by then), and nothing after it.
    const double lastSince = Engine::Time::realtimeSinceStartup();
    bool payoutSeen = false;
    while (_failure.empty() && _settings.rewards != RewardsPolicy::Keep &&
           Engine::Time::realtimeSinceStartup() - lastSince < kLastRewardsSeconds) {
        const bool open = _rewardsSeen || RewardsPopupOpen();
        payoutSeen = payoutSeen || open;
        if (!open && !payoutSeen && Engine::Time::realtimeSinceStartup() - lastSince > 1) break;
        if (!open && payoutSeen && OFramework::Orrin::PageMgr() &&
            OFramework::Orrin::PageMgr()->FindPage(kPopupExits[0].page))
            break;
        _runtime.Step(_settings.step);
        if (RewardsPopupOpen() || _rewardsSeen) AfterFrame();
    }
    // The last level's visit, bounded like a level.
    const double visitSince = Engine::Time::realtimeSinceStartup();
    while (_failure.empty() && _visit.pending &&
           Engine::Time::realtimeSinceStartup() - visitSince < _settings.levelTimeCap) {
        _runtime.Step(_settings.step);
        AfterFrame();
    }
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    _printer.Summary(_levelsFinished, _rounds, Engine::Time::realtimeSinceStartup() - simStart,
                     wall);
    return _failure.empty() ? 0 : 1;
}

}  // namespace Game::BVB::Sim
