/*
 * Runs the block-breaking play from start-up through levels and rounds, and connects the field,
 * aim, HUD, tutorial and analytics. Awake wires the parts and starts two routines, one loading
 * balls and effects, the other preparing blocks and then restoring or creating a level. Releasing
 * the aim starts a round that fires balls one by one; hits come in through AttackBlock, and the
 * last ball to leave _ballList ends the round. FinishRound then either returns to waiting or
 * finishes the level. The shared state is _level, whose status decides which actions count, and
 * _ballList, which holds the balls in play.
 */
#include "play/BVB/BlockGameController.h"

#include <algorithm>

#include "config/Tables/GameLevelCfg.h"
#include "config/Tables/GlobalCfg.h"
#include "framework/Orrin.h"
#include "framework/PDebug.h"
#include "framework/Res/GameObjectPool.h"
#include "framework/UI/UIExtensions.h"
#include "platform/ClipAnimation.h"
#include "platform/GameObject.h"
#include "platform/Physics/Collider2D.h"
#include "platform/Physics/Rigidbody2D.h"
#include "platform/PlayerLoop.h"
#include "platform/Runtime.h"
#include "platform/SceneManager.h"
#include "platform/Template.h"
#include "platform/Time.h"
#include "platform/Transform.h"
#include "platform/UI/Button.h"
#include "platform/UI/Canvas.h"
#include "platform/UI/Image.h"
#include "platform/UI/RectTransform.h"
#include "platform/UI/Text.h"
#include "platform/UI/UITweens.h"
#include "play/Aim/AimMath.h"
#include "play/Attackers/Ball.h"
#include "play/Attackers/LightBeam.h"
#include "play/Attackers/PlayAreaInput.h"
#include "play/Attackers/RecycleFrame.h"
#include "play/BVB/BVBSystem.h"
#include "play/BVB/SceneRefs.h"
#include "play/Blocks/BrickItem.h"
#include "play/Blocks/TriggerItem.h"
#include "play/VFX/VFXEncourage.h"
#include "play/VFX/VFXReward.h"
#include "play/VFX/VFXScores.h"
#include "progression/GameSystem/GameSystem.h"
#include "progression/GameUtils.h"
#include "progression/Rewards/RewardsPopup.h"

namespace Game::BVB {

using Attackers::Ball;
using Blocks::BlockItem;
using Blocks::BrickItem;
using Engine::Vector2;
using Engine::Vector3;
using OFramework::Orrin;
using OFramework::Res::GameObjectPool;

namespace {

BlockGameController* g_instance = nullptr;

constexpr float kCollectSeconds = 0.5f;
constexpr float kHitSoundSpacing = 0.02f;

// Looks both for the page itself and among the open pages of that name. Without a page manager it
// reports false, so start-up does not wait.
bool LaunchPageOpen() {
    auto* pages = Orrin::PageMgr();
    if (!pages) return false;
    return pages->FindPage(BlockGameController::LaunchPageName) != nullptr ||
           !pages->OpenPages(BlockGameController::LaunchPageName).empty();
}

}  // namespace

int PlayerLevel() {
    auto* gs = Game::GameSystem::Instance();
    // Without a game system the player counts as level 1, which also meets the level condition for
    // the tutorial hand.
    return gs ? gs->Level() : 1;
}

float PlayCanvasScale() {
    if (!Orrin::PageMgr()) return 1;
    auto canvas = Orrin::GetCanvas(OFramework::Page::E_PageLayer::Default);
    return canvas ? canvas->transform().lossyScale().x : 1.0f;
}

float PlayCanvasHeight() {
    if (Orrin::PageMgr())
        if (auto canvas = Orrin::GetCanvas(OFramework::Page::E_PageLayer::Default))
            if (auto rect = Engine::RectTransform::Find(canvas->gameObject()))
                return rect->rect().height;
    // Used when the page manager, the canvas or its rect is absent, so callers still get a usable
    // height.
    return 1280;
}

// The search begins at the given transform itself and climbs to the root, so the nearest
// controller wins. A null start gives null.
IPlayHost* FindPlayHost(const Engine::Transform* from) {
    for (auto* t = from; t; t = t->parent())
        if (auto c = t->gameObject().GetComponent<BlockGameController>()) return c.get();
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Registration and queries

void BlockGameController::Reflect(Engine::TypeBuilder<BlockGameController>& t) {
    using C = BlockGameController;
    using H = PlayHud::Wiring;
    using T = TutorialDirector::Wiring;
    // The string is the registered key and the rest is where the value lands. Some keys fill the
    // controller and others a wiring struct; _starsGroup belongs to the tutorial's wiring although
    // its neighbours go to the HUD's.
    t.Field("_gun", &C::_gun)
        .Field("_gunAni", &C::_gunAni)
        .Field("_firePos", &C::_firePos)
        .Field("_collectButton", &C::_collectButton)
        .Field("_levelContainer", &C::_levelContainer)
        .Field("_ballContainer", &C::_ballContainer)
        .Field("_triggerAttackersContainer", &C::_triggerAttackersContainer)
        .Field("_mainGameContainer", &C::_mainGameContainer)
        .Field("_rewardContainer", &C::_rewardContainer)
        .Field("_encourageContainer", &C::_encourageContainer)
        .Field("_gameTop", &C::_gameTop)
        .Field("_gameBottom", &C::_gameBottom)
        .Field("_inputMask", &C::_inputMask)
        .Field("_specialMask", &C::_specialMask)
        .Field("_speedUpAni", &C::_speedUpAni)
        .Field("_fireEffect", &C::_fireEffect)
        .Field("_levelStartEffect", &C::_levelStartEffect)
        .Field("_background", &C::_hudWiring, &H::background)
        .Field("_targetCountText", &C::_hudWiring, &H::targetCountText)
        .Field("_ballCountText", &C::_hudWiring, &H::ballCountText)
        .Field("_scoreText", &C::_hudWiring, &H::scoreText)
        .Field("_starsText", &C::_hudWiring, &H::starsText)
        .Field("_specialCashText", &C::_hudWiring, &H::specialCashText)
        .Field("_specialCoinText", &C::_hudWiring, &H::specialCoinText)
        .Field("_levelText", &C::_hudWiring, &H::levelText)
        .Field("_scoreProgress", &C::_hudWiring, &H::scoreProgress)
        .Field("_starProgress", &C::_hudWiring, &H::starProgress)
        .Field("_starMarkers", &C::_hudWiring, &H::starMarkers)
        .Field("_scoresGroup", &C::_hudWiring, &H::scoresGroup)
        .Field("_starsGroup", &C::_tutorialWiring, &T::starsGroup)
        .Field("_starsTriangle", &C::_hudWiring, &H::starsTriangle)
        .Field("_specialLoading", &C::_specialLoading)
        .Field("_tutorialButtons", &C::_tutorialWiring, &T::tutorialButtons)
        .Field("_lightTutorial", &C::_tutorialWiring, &T::lightTutorial)
        .Field("_tutorialHand", &C::_tutorialWiring, &T::tutorialHand)
        .Field("_probeBall", &C::_probeBall)
        .Field("_reflectBallImg", &C::_reflectBallImg)
        .Field("_fireLineObject", &C::_fireLineObject);
}

BlockGameController::BlockGameController() : currentLevel(_level.currentLevel) {}

BlockGameController* BlockGameController::Instance() {
    return g_instance;
}

// Searches the scenes instead of reading the pointer set in Awake, so it can also find a
// controller that Awake has not registered. Destroyed ones are passed over.
BlockGameController* BlockGameController::FindInScene() {
    if (!Engine::Runtime::TryCurrent()) return nullptr;
    auto& scenes = Engine::SceneManager::Instance();
    for (auto* scene : {&scenes.activeScene(), &scenes.dontDestroyOnLoadScene()})
        for (const auto& root : scene->GetRootGameObjects())
            if (auto c = root->GetComponentInChildren<BlockGameController>())
                if (!c->IsDestroyed()) return c.get();
    return nullptr;
}

Engine::Transform* BlockGameController::MainGameContainer() const {
    return TransformOf(_mainGameContainer);
}
Engine::Transform* BlockGameController::TriggerAttackersContainer() const {
    return TransformOf(_triggerAttackersContainer);
}
Vector3 BlockGameController::GameTop() const {
    auto* t = TransformOf(_gameTop);
    return t ? t->position() : Vector3{};
}
Vector3 BlockGameController::GameBottom() const {
    auto* t = TransformOf(_gameBottom);
    return t ? t->position() : Vector3{};
}

GameLevel BlockGameController::GetNextNormalGameLevel() {
    auto table = Orrin::GetCfg<Cfg::GameLevelCfg>();
    // There is no sensible fallback level without the table, so callers must expect an exception
    // here.
    if (!table) throw std::out_of_range("the level table is missing");
    return GameLevel::NextNormalLevel(*table, PlayerLevel());
}

bool BlockGameController::IsLevelShouldRestore() {
    auto* system = BVBSystem::Instance();
    return system && GameLevel::ShouldRestore(system->CurrentLevel());
}

// The position depends on the configured columns, rows and cell width, so it has to use the same
// configuration that sized the field's grid.
Vector2 BlockGameController::GetBlockLocalPos(const BlockData& blockData) const {
    return BlockLocalPos(blockData, Cfg::GlobalCfg::LevelColumn(), Cfg::GlobalCfg::LevelRow(),
                         static_cast<float>(Cfg::GlobalCfg::GridWidth()));
}

// ---------------------------------------------------------------------------------------------
// Start-up and shutdown

void BlockGameController::Awake() {
    g_instance = this;
    // Bound before anything else is set up, because the field, the recycle frames, the input areas
    // and later each ball are handed this host.
    _host = PlayHost::Bind(*this);
    _field.Setup(_levelContainer, _host);
    _aim.Setup({gameObjectPtr(), _gun, _firePos, _fireLineObject, _reflectBallImg, _probeBall,
                _fireEffect});
    // The gun and the collect button are registered on the controller, so they are copied into the
    // HUD's wiring before the HUD is set up with it.
    _hudWiring.gun = _gun;
    _hudWiring.collectButton = _collectButton;
    _hud.Setup(_hudWiring, _level);
    _tutorial.Setup(_tutorialWiring, *this, _aim);
    // Connected before StartUp runs, so the first level's onLevelCreated finds the analytics
    // listening.
    _analytics.Connect(*this, _level);
    // Passing true includes inactive children, which would otherwise have no host when they are
    // switched on later.
    for (auto& frame : gameObject().GetComponentsInChildren<Attackers::RecycleFrame>(true))
        frame->host = _host;
    for (auto& area : gameObject().GetComponentsInChildren<Attackers::PlayAreaInput>(true))
        area->host = _host;

    _tutorial.HideTutorialMasks();
    SetActive(_tutorialWiring.lightTutorial, false);
    SetActive(_reflectBallImg, false);
    SetActive(_fireEffect, false);
    SetActive(_inputMask, false);
    SetActive(_levelStartEffect, false);
    SetActive(_speedUpAni, false);
    // CreateBall adds a ball before it trims the list, so the size can pass the limit by one for a
    // moment; the margin covers that.
    _ballList.reserve(kNormalMaxBallCount + 8);
    _removeSnapshot.reserve(kNormalMaxBallCount + 8);

    _ballSpeed = Cfg::GlobalCfg::BallSpeed();
    if (auto button = _collectButton.Get())
        _subscriptions.push_back(OFramework::UIExtensions::AddButtonClick(
            *button, [this] { OnCollectClick(); }, *this));
    _subscriptions.push_back(_level.score.Subscribe([this](const int& v) {
        // Until a level has begun, currentLevel holds no real game, so a score change must not be
        // written into it.
        if (!_level.hasLevel) return;
        _level.currentLevel.score = v;
        _hud.RefreshScoreBar();
    }));
    // The saved stars are set before the subscription, so this SetValue does not run the handler
    // below.
    if (auto* system = BVBSystem::Instance()) _level.stars.SetValue(system->Stars());
    _subscriptions.push_back(_level.stars.Subscribe([this](const int& v) {
        // Writes back only a count that differs, so a value that came from the system is not
        // stored again.
        if (auto* system = BVBSystem::Instance(); system && system->Stars() != v)
            system->SetStars(v);
        _hud.RefreshStarBar(v);
    }));

    _tutorial.ShowStartTutorial();
    // The two routines run independently and neither waits for the other. Until PreLoad has the
    // ball prefab, NewBall returns null.
    PreLoad().Forget();
    StartUp().Forget();
}

void BlockGameController::OnDestroy() {
    // A newer controller may have registered itself already, and its pointer must survive this
    // one's end.
    if (g_instance == this) g_instance = nullptr;
    // The host goes first, so the balls and blocks that hold it are cut off before the parts
    // behind it shut down.
    _host.Release();
    _fireCts.Cancel();
    _speedUpCts.Cancel();
    _tutorial.Shutdown();
    _hud.Shutdown();
    _analytics.Disconnect();
    _subscriptions.clear();
    if (Orrin::EventMgr()) Orrin::UnregisterAll(this);
}

Engine::Task<void> BlockGameController::StartUp() {
    co_await Engine::OwnedBy(*this);
    // CreateLevel needs the sized grid and the templates, so the blocks are awaited before any
    // level is made.
    co_await _field.InitializeBlocks(*this);
    // Holds the first level back until the launch page has closed. The token ends the wait if the
    // controller is destroyed first.
    auto wait = Engine::WaitWhile([] { return LaunchPageOpen(); }, Engine::PlayerLoopTiming::Update,
                                  GetCancellationTokenOnDestroy());
    co_await wait;
    co_await InitializeLevel();
}

Engine::Task<void> BlockGameController::PreLoad() {
    co_await Engine::OwnedBy(*this);
    // Both light tasks are created here but awaited only at the end, so the ball prefab does not
    // have to wait for them.
    auto vertical = Attackers::LightVertical::PreCreate(200);
    auto horizontal = Attackers::LightHorizontal::PreCreate(200);
    VFX::VFXReward::PreCreate(500);
    auto load = Orrin::LoadAsync<Engine::Prefab>(std::string(Ball::PrefabPath));
    _ballPrefab = co_await load;
    if (auto pool = GameObjectPool::Instance(); pool && _ballPrefab)
        pool->PreCreate<Ball>([this] { return NewBall(); }, 200);
    co_await vertical;
    co_await horizontal;
    // Set last, after the ball prefab and both light pools have been awaited.
    _isLoadInitialized = true;
}

std::shared_ptr<Ball> BlockGameController::NewBall() {
    if (!_ballPrefab) return nullptr;
    auto go = _ballPrefab->Instantiate();
    return go ? go->GetComponent<Ball>() : nullptr;
}

Engine::Task<void> BlockGameController::InitializeLevel() {
    co_await Engine::OwnedBy(*this);
    // IsLevelShouldRestore has already checked the system, so the branch can dereference it
    // directly.
    if (IsLevelShouldRestore())
        CreateLevel(*BVBSystem::Instance()->CurrentLevel());
    else
        co_await CreateNextLevel();
}

void BlockGameController::Update() {
    _saveElapsed += static_cast<float>(Engine::Time::deltaTime());
    if (_saveElapsed >= kSaveInterval) {
        // Restarts from zero and drops the overshoot, so saves are at least kSaveInterval apart.
        _saveElapsed = 0;
        SaveLevel();
    }
    Vector3 hand;
    // While the tutorial hand gives a target, the gun follows it. A hand at (3, 5) with the fire
    // position at (1, 1) gives the direction (2, 4).
    if (_tutorial.HandTarget(hand)) {
        const Vector3 f = FirePosition();
        ChangeFireDirection({hand.x - f.x, hand.y - f.y});
    }
    _aim.Update(_tutorial.IsTutorialHandShown());
}

// ---------------------------------------------------------------------------------------------
// Levels

void BlockGameController::CreateLevel(GameLevel gameLevel) {
    _level.Begin(std::move(gameLevel), Cfg::GlobalCfg::FireCount());
    // The loop runs over a copy, so a change to the level's own list during placement cannot
    // invalidate it.
    const std::vector<BlockData> blocks = _level.currentLevel.blocks;
    for (const auto& data : blocks) CreateBlock(data);
    SetStatus(GameStatus::Wait);
    // SetStatus returns early if the status is already Wait, as it may be for a first level, so
    // the tutorial hand is requested here as well. It is meant for level 1 before any round has
    // been played.
    _tutorial.WaitForShowTutorialHand(PlayerLevel() <= 1 && _level.currentLevel.roundCount <= 0);
    ChangeFireDirection(Aim::Up());
    // Must follow the placement loop, because the target is counted from the blocks on the field
    // and not from the record.
    RefreshTargetCount();
    _level.RefreshScoreArray(Cfg::GlobalCfg::SingleBlockBaseScore());
    _hud.RefreshScores();
    RefreshLevelLabel();
    // CreateBall reads this limit and takes out the oldest ball once the list exceeds it.
    _level.maxBallCount =
        _level.currentLevel.isSpecial ? kSpecialMaxBallCount : kNormalMaxBallCount;
    _tutorial.ShowSkillTutorial(_field);
    onLevelCreated.Invoke();  // the play analytics log "game_start" here
}

// Does more than the label: a special level clears its collected rewards, and a normal one brings
// back the aiming line.
void BlockGameController::RefreshLevelLabel() {
    if (_level.currentLevel.isSpecial)
        _special.ClearRewards();
    else
        ShowLine();
    _hud.RefreshLevelLabel(PlayerLevel());
}

std::shared_ptr<BlockItem> BlockGameController::CreateBlock(const BlockData& blockData) {
    return _field.CreateBlock(blockData, GetBlockLocalPos(blockData));
}

void BlockGameController::RefreshTargetCount() {
    // Setting the value notifies whoever observes the target count; KillBlock reads it straight
    // afterwards to see whether the field is cleared.
    _level.targetBlockCount.SetValue(_field.CountBricks());
}

void BlockGameController::SaveLevel() {
    // Before the first level is built there is nothing to save: an empty save would replace
    // the level the player left.
    if (!_level.hasLevel) return;
    if (auto* system = BVBSystem::Instance()) system->SaveGameLevel(_level.currentLevel);
}

void BlockGameController::AttackBlock(BlockItem& blockItem, int attack) {
    // Several balls can touch a block in the same moment. Once it is dead, further hits must not
    // score or kill it again.
    if (blockItem.isDead) return;
    const int hp = blockItem.HP();
    // The damage is held between 0 and the remaining points: 3 points hit by 5 lose 3 and end at
    // 0, and an attack of -2 takes nothing.
    blockItem.SetHP(hp - std::min(hp, std::max(attack, 0)));
    // Copies the new points into the level record, since that record is what SaveLevel stores.
    _level.SyncBlockHp(blockItem.Positions(), blockItem.HP());
    // The special level's hit reward.
    if (_level.currentLevel.isSpecial && dynamic_cast<BrickItem*>(&blockItem))
        _special.OnBrickHit(blockItem.blockData().brickType, blockItem.transform().position());
    // The audio manager keeps the same spacing; checking here spares it the request.
    const double now = Engine::Time::realtimeSinceStartup();
    // A negative time means no hit sound has played yet. After a sound at 10.00 s, a hit at 10.01
    // s is silent and one at 10.03 s plays.
    if (_lastHitSoundTime < 0 || now - _lastHitSoundTime >= kHitSoundSpacing) {
        _lastHitSoundTime = now;
        if (auto* audio = Orrin::AudioMgr())
            audio->PlaySound("Common/Audios/block_hit", kHitSoundSpacing);
    }
    // The clamp above stops at 0, so an equality test catches every fatal hit.
    if (blockItem.HP() == 0) KillBlock(blockItem);
}

void BlockGameController::KillBlock(BlockItem& blockItem) {
    // RemoveBlock drops the field's reference, yet AddScores still reads the block afterwards, so
    // it is held here.
    auto keep = blockItem.self<BlockItem>();
    // Marked before the callback and the event, so an attack set off by either of them returns at
    // once.
    blockItem.isDead = true;
    blockItem.OnBlockDead();
    if (Orrin::EventMgr()) Orrin::PublishEvent("OnBlockDead", {std::any(keep)});
    // The order matters from here: the target count is taken from the field and the save from the
    // level record, so both must have lost the block first.
    RemoveBlock(blockItem);
    RefreshTargetCount();
    AddScores(blockItem);
    SaveLevel();
    // With no bricks left the balls are called back. The last one to arrive ends the round through
    // RemoveBall, and FinishRound then decides about the level.
    if (_level.targetBlockCount.Value() == 0) RemoveAllBalls();
}

void BlockGameController::RemoveBlock(BlockItem& blockItem) {
    // The field clears the object and its cells and hands back the record; the level then drops
    // its own entry by those positions. Doing only one would let the save and the field disagree.
    const BlockData data = _field.RemoveBlock(blockItem);
    _level.RemoveBlockData(data.positions);
}

Engine::Task<void> BlockGameController::EndLevel(bool isFinished) {
    co_await Engine::OwnedBy(*this);
    // Input stays masked until the next level has been built, including any transition panel. With
    // isFinished false only the field is cleared and no level follows.
    SetActive(_inputMask, true);
    _field.ReturnAll();
    onLevelEnded.Invoke(_level.currentLevel.isSpecial);  // the play analytics log "game_end"
    if (isFinished) co_await CreateNextLevel();
    SetActive(_inputMask, false);
}

Engine::Task<void> BlockGameController::CreateNextLevel() {
    co_await Engine::OwnedBy(*this);
    // A full star bar leads to the special level; anything less leads to a normal one.
    if (_level.stars.Value() < GetFullStarCount())
        co_await CreateNextNormalLevel();
    else
        co_await CreateSpecialLevel();
}

Engine::Task<void> BlockGameController::CreateSpecialLevel() {
    co_await Engine::OwnedBy(*this);
    auto enter = _special.CreateSpecialLevel();
    const bool entered = co_await enter;
    // If the special level is not entered, a normal level takes its place, so play does not stop
    // on an empty field.
    if (!entered) co_await CreateNextNormalLevel();
}

Engine::Task<void> BlockGameController::FinishSpecialLevel() {
    return _special.FinishSpecialLevel();
}

Engine::Task<void> BlockGameController::ShowRoundLuckyRewards() {
    return _lucky.ShowRoundLuckyRewards();
}

Engine::CancellationToken BlockGameController::LifeToken() const {
    return GetCancellationTokenOnDestroy();
}

// Gathers the references the special level works with. They come from the controller's own fields
// and from both wiring structs.
BonusLevelScene BlockGameController::Scene() const {
    return {gameObjectPtr(),
            _specialLoading,
            _tutorialWiring.starsGroup,
            _hudWiring.starsTriangle,
            _specialMask,
            _hudWiring.specialCashText,
            _hudWiring.specialCoinText,
            _rewardContainer};
}

void BlockGameController::RefreshStarGroup() {
    _hud.RefreshStarBar(_level.stars.Value());
}

// Opens a round without firing, hiding the line or calling the level's own BeginRound; StartRound
// does those for a shot by the player.
void BlockGameController::BeginRound() {
    SetStatus(GameStatus::InRound);
    _level.singleRoundBreakCount = 0;
    onRoundStarted.Invoke();  // the play analytics log "round_start" here
}

Engine::Task<void> BlockGameController::CreateNextNormalLevel() {
    co_await Engine::OwnedBy(*this);
    // Read before CreateLevel replaces currentLevel, since it also decides whether the panel
    // slides back afterwards.
    const bool wasSpecial = _level.hasLevel && _level.currentLevel.isSpecial;
    auto panelObject = _specialLoading.Get();
    auto panel = panelObject ? Engine::RectTransform::Find(*panelObject) : nullptr;
    // The resting height is noted before the first slide, so the second one can put the panel back
    // exactly there.
    const float panelY = panel ? panel->anchoredPosition().y : 0.0f;
    if (wasSpecial && panel) {
        if (auto* text = panel->transform().Find("Text"))
            if (auto t = text->gameObject().GetComponent<Engine::UI::Text>())
                t->SetText("NORMAL LEVEL");
        // The slide takes one second and the delay matches it, so the level is exchanged once the
        // panel has arrived. Change both durations together.
        Engine::UI::DOAnchorPosY(*panel, 0, 1);
        auto wait = Engine::Delay(1.0);
        co_await wait;
    }
    CreateLevel(GetNextNormalGameLevel());
    if (wasSpecial && panel) {
        Engine::UI::DOAnchorPosY(*panel, panelY, 1);
        auto wait = Engine::Delay(1.0);
        co_await wait;
    }
    if (auto effect = _levelStartEffect.Get()) {
        // Resets the pose and the tracks, so the effect starts clean even if an earlier run was
        // cut short.
        effect->SetToSetupPose();
        effect->ClearTracks();
        SetActive(_levelStartEffect, true);
        if (auto entry = effect->SetAnimation(0, "clean all bricks", false)) {
            // The callback keeps a Ref and not the shared pointer, so a pending animation does not
            // hold the effect alive.
            Engine::Ref<Engine::SkeletonAnimation> ref = effect;
            entry->Complete.Add([ref] { SetActive(ref, false); });
        } else {
            // Without a track entry no completion would come to hide the effect, so it is hidden
            // at once.
            SetActive(_levelStartEffect, false);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The round

void BlockGameController::SetStatus(GameStatus status) {
    // A repeated status does nothing, so the tutorial hand is neither stopped nor requested twice.
    if (_level.status == status) return;
    // Leaving Wait by any path ends the tutorial hand, which belongs to the time before a shot.
    if (_level.status == GameStatus::Wait) StopShowOrWaitForTutorialHand();
    _level.status = status;
    if (status == GameStatus::Wait)
        _tutorial.WaitForShowTutorialHand(PlayerLevel() <= 1 &&
                                          _level.currentLevel.roundCount <= 0);
}

void BlockGameController::StartRound() {
    SetStatus(GameStatus::InRound);
    _level.BeginRound();
    HideLine();
    onRoundStarted.Invoke();  // the play analytics log "round_start" here
    // Each round gets a new source, because one cancelled by StopRoutines stays cancelled and
    // would end the next volley at its first gap.
    _fireCts = Engine::CancellationTokenSource();
    Fire(_fireCts.Token()).Forget();
}

Engine::Task<void> BlockGameController::Fire(Engine::CancellationToken token) {
    co_await Engine::OwnedBy(*this);
    _aim.PlayFreed();
    // Taken once, because FireBall lowers the live count. With 10 balls, a loop testing that count
    // would stop at i = 5 with 5 left.
    const int n = _level.ballCount.Value();
    const double space = Cfg::GlobalCfg::FireTimeSpace();
    for (int i = 0; i < n; ++i) {
        FireBall();
        // The gap carries the token, so this is where StopRoutines interrupts a volley. It also
        // follows the last ball: 10 balls at 0.1 s take about 1 s before the gun gives way to the
        // collect button.
        auto wait = Engine::Delay(space, Engine::DelayType::DeltaTime,
                                  Engine::PlayerLoopTiming::Update, token);
        co_await wait;
    }
    _hud.SwapGunAndCollect(true);
    // The speed-up delay is counted from the end of the volley, not from the first shot.
    _speedUpCts = Engine::CancellationTokenSource();
    WaitForSpeedUp(_speedUpCts.Token()).Forget();
}

std::shared_ptr<Ball> BlockGameController::FireBall() {
    if (auto ani = _gunAni.Get()) ani->Play("FireAni");
    auto ball = CreateBall();
    // A failed creation leaves the ball count as it was, since it is lowered only once a ball
    // exists.
    if (!ball) return nullptr;
    _level.ballCount.SetValue(_level.ballCount.Value() - 1);
    ball->Attack = BallAttack;
    const Vector3 p = FirePosition();
    // A ball with a physics body is placed through that body; the transform is used only when
    // there is none.
    if (auto* body = ball->Body())
        body->SetPosition({p.x, p.y});
    else
        ball->transform().SetPosition(p);
    ball->SetVelocity(FireDirection() * Cfg::GlobalCfg::BallSpeed());
    return ball;
}

std::shared_ptr<Ball> BlockGameController::CreateBall(
    const std::function<void(const std::shared_ptr<Ball>&)>& onGet) {
    auto pool = GameObjectPool::Instance();
    if (!pool) return nullptr;
    auto ball = pool->Get<Ball>([this] { return NewBall(); });
    if (!ball) return nullptr;
    ball->host = _host;
    // Lets the caller adjust the ball before it is prepared, given a parent and added to the list.
    if (onGet) onGet(ball);
    ball->PrepareForPlay();
    ball->transform().SetParent(TransformOf(_ballContainer), false);
    ball->transform().SetLocalScale({1, 1, 1});
    _ballList.push_back(ball);
    // The new ball is kept and the oldest goes: with a limit of 100, the 101st ball pushes out the
    // front one.
    if (static_cast<int>(_ballList.size()) > _level.maxBallCount) RemoveBall(_ballList.front());
    return ball;
}

void BlockGameController::RemoveBall(const std::shared_ptr<Ball>& ball) {
    auto it = std::find(_ballList.begin(), _ballList.end(), ball);
    if (it == _ballList.end()) return;  // already out of play
    // The argument may refer to the list element itself, as it does from CreateBall, so the
    // pointer is copied first and the argument is not read after the erase.
    auto keep = *it;
    _ballList.erase(it);
    ReturnBall(keep, false);
    // This is how a round ends: the last ball leaves while the status is InRound. In any other
    // status an empty list has no effect.
    if (_level.status == GameStatus::InRound && _ballList.empty()) FinishRound();
}

// Pass true for isDisabledPhysics only if the ball's physics is already off; otherwise it is
// switched off here before pooling.
void BlockGameController::ReturnBall(const std::shared_ptr<Ball>& ball, bool isDisabledPhysics) {
    if (!ball) return;
    if (!isDisabledPhysics) ball->DisablePhysics();
    // Tags belong to one flight, so the next user of this pooled ball must not inherit them.
    ball->tags.clear();
    if (auto pool = GameObjectPool::Instance()) pool->Return<Ball>(ball);
}

Engine::Task<void> BlockGameController::WaitForSpeedUp(Engine::CancellationToken token) {
    co_await Engine::OwnedBy(*this);
    auto wait = Engine::Delay(Cfg::GlobalCfg::BallSpeedUpDelay(), Engine::DelayType::DeltaTime,
                              Engine::PlayerLoopTiming::Update, token);
    co_await wait;
    // The boosted speed is built from the configured one and not from the current _ballSpeed, so
    // repeated boosts do not multiply.
    _ballSpeed = Cfg::GlobalCfg::BallSpeed() * Cfg::GlobalCfg::BallSpeedUp();
    SetActive(_speedUpAni, true);
    for (auto& ball : _ballList) {
        const Vector2 v = ball->Velocity();
        // Keeps the direction and replaces the speed: velocity (3, 4) at a speed of 20 becomes
        // (12, 16). A resting ball has no direction to keep and is left alone.
        if (v.x != 0 || v.y != 0) ball->SetVelocity(v.normalized() * _ballSpeed);
    }
}

// Stops a running volley as well as a pending speed-up, so no new ball appears while the others
// are being collected or the round is closing.
void BlockGameController::StopRoutines() {
    _fireCts.Cancel();
    _speedUpCts.Cancel();
    SetActive(_speedUpAni, false);
}

void BlockGameController::OnCollectClick() {
    if (_level.status == GameStatus::InRound) RemoveAllBalls();
}

void BlockGameController::RemoveAllBalls() {
    // The flag stays up until the last ball has arrived, so a second click or a last brick
    // breaking meanwhile does not start another set of tweens.
    if (_isRemoving) return;
    StopRoutines();
    _isRemoving = true;
    _removeSnapshot = _ballList;
    if (_removeSnapshot.empty()) {
        // With nothing to collect no tween would run to lower the flag, so it is lowered here.
        _isRemoving = false;
        return;
    }
    // Set to the full number before the first tween is made, since each completion counts it down
    // by one.
    _removingLeft = static_cast<int>(_removeSnapshot.size());
    const Vector3 target = FirePosition();
    // Weak: a collection cut short by the content's end must not call into it.
    const Engine::Ref<BlockGameController> owner(self<BlockGameController>());
    for (auto& ball : _removeSnapshot) {
        // A ball flying home must not hit blocks or the recycle frame on its way.
        ball->DisablePhysics();
        BallPtr b = ball;
        Engine::Tween::Move(ball->transform(), target, kCollectSeconds)->OnComplete([owner, b] {
            auto controller = owner.Get();
            if (!controller) return;
            // The ball is removed before the countdown, so the last one ends the round while the
            // flag is still up. A ball that has already left play is ignored by RemoveBall but
            // still counted, so the flag comes down.
            controller->RemoveBall(b);
            if (--controller->_removingLeft <= 0) controller->_isRemoving = false;
        });
    }
    // Lets go of the balls and keeps the vector's storage for the next collection; each callback
    // holds its own pointer.
    _removeSnapshot.clear();
}

void BlockGameController::FinishRound() {
    const bool special = _level.currentLevel.isSpecial;
    const int balls = BallsInPlay();
    // A normal level resets the speed and refills the gun for the next round. A special level
    // skips this and leaves its routines and ball count alone.
    if (!special) {
        StopRoutines();
        _ballSpeed = Cfg::GlobalCfg::BallSpeed();
        _level.ballCount.SetValue(Cfg::GlobalCfg::FireCount());
        // The praise effect is for rounds after which the level goes on; a finishing round goes
        // straight to the level's end.
        if (!_level.IsLevelShouldFinish(balls)) ShowScoreVFX();
    }
    ShowLine();
    _hud.SwapGunAndCollect(false);
    onRoundFinished.Invoke(_level.singleRoundBreakCount);  // "round_end" is logged here
    // Checked after the listeners have run, with the balls counted afresh in case one of them
    // changed what is in play.
    if (_level.IsLevelShouldFinish(BallsInPlay())) {
        FinishLevel();
        return;
    }
    // Back to Wait before the rewards start; that routine is not awaited here.
    SetStatus(GameStatus::Wait);
    ShowRoundLuckyRewards().Forget();
}

void BlockGameController::FinishLevel() {
    // Set before the triggers are removed, so nothing that follows counts as part of a round.
    SetStatus(GameStatus::End);
    const bool special = _level.currentLevel.isSpecial;
    if (!special)  // the play analytics log "level_" + level here
        onLevelWon.Invoke(PlayerLevel(), _level.score.Value(), GetCurrentLevelStar(),
                          _level.currentLevel.roundCount);
    // Leftover triggers are taken out without a kill, so they bring no score and no OnBlockDead
    // event.
    for (auto& t : _field.Triggers()) RemoveBlock(*t);
    HideLine();
    if (special)
        FinishSpecialLevel().Forget();
    else
        FinishNormalLevel().Forget();
    if (Orrin::EventMgr()) Orrin::PublishEvent("OnLevelFinished");
    // Saves in play reach the disk at most once a second; a finished level is worth a flush.
    OFramework::DataBase::SyncToDisk();
}

Engine::Task<void> BlockGameController::FinishNormalLevel() {
    co_await Engine::OwnedBy(*this);
    // The level number rises only after the rewards have been shown. It has to rise before the
    // next level is chosen, because GetNextNormalGameLevel reads it: a player who finishes level 5
    // gets the level for 6.
    co_await ShowLevelRewards();
    if (auto* gs = Game::GameSystem::Instance()) gs->SetLevel(gs->Level() + 1);
    OFramework::Orrin::PagePtr page;
    if (Orrin::PageMgr()) {
        Orrin::Objects args{std::any(self<BlockGameController>())};
        // A popup that throws is treated like one that returned no page, so a failed load cannot
        // leave the player on the finished level.
        try {
            auto open = Orrin::OpenPageAsync(std::string(SuccessPopupPath), std::move(args));
            page = co_await open;
        } catch (const std::exception&) {
            page = nullptr;
        }
    }
    if (!page) {
        OFramework::PDebug::LogWarning("Cannot open {0}; the next level follows",
                                       std::string(SuccessPopupPath));
        // Without the popup this routine moves on to the next level itself. With it, the page
        // receives the controller as its argument and this routine only waits for it to close.
        co_await EndLevel(true);
    } else {
        co_await page->WaitForClose();
    }
    co_await _tutorial.ShowStarsTutorial();
}

void BlockGameController::AddSpecialReward(int id, int count, Vector3 vfxPosition) {
    _special.AddSpecialReward(id, count, vfxPosition);
}

// ---------------------------------------------------------------------------------------------
// Scoring

void BlockGameController::AddScores(BlockItem& blockItem) {
    // Special levels pay through their hit rewards instead of points, and a block that dies
    // outside a round scores nothing.
    if (_level.currentLevel.isSpecial || _level.status != GameStatus::InRound) return;
    // Triggers are blocks too, but only bricks score.
    if (!dynamic_cast<BrickItem*>(&blockItem)) return;
    // AddBreak updates the level's score and returns the points for this break, which the effect
    // then shows at the block's place.
    const int points = _level.AddBreak(Cfg::GlobalCfg::SingleBlockBaseScore());
    VFX::VFXScores::ShowVFX(points, TransformOf(_encourageContainer),
                            blockItem.transform().position());
}

void BlockGameController::ShowScoreVFX() {
    // The type follows from the level's total targets and the bricks broken in this round; 0 or
    // less means no effect is shown.
    const int type =
        EncourageTypeFor(_level.currentLevel.totalTargetCount, _level.singleRoundBreakCount);
    if (type > 0)
        VFX::VFXEncourage::ShowVFX(static_cast<VFX::EncourageType>(type),
                                   TransformOf(_encourageContainer));
}

Engine::Task<void> BlockGameController::ShowLevelRewards() {
    auto show =
        Game::RewardsPopup::ShowReward(Game::GameUtils::GetCashReward(), "rv_level_money_show", 2,
                                       Cfg::GlobalCfg::CashRewardMultiple());
    co_await show;
}

// ---------------------------------------------------------------------------------------------
// Aiming

void BlockGameController::OnPointerDown(const Engine::EventSystems::PointerEventData& data) {
    // A second touch during a drag is ignored, so it cannot restart the aim or disturb the first
    // finger.
    if (_aim.IsDragging()) return;
    // The player has taken over, so the tutorial hand goes before the aim begins; otherwise Update
    // would keep turning the gun towards it.
    StopShowOrWaitForTutorialHand();
    _aim.OnPointerDown(data, _level.status, _level.currentLevel.isSpecial);
}

void BlockGameController::OnPointerDrag(const Engine::EventSystems::PointerEventData& data) {
    _aim.OnPointerDrag(data);
}

void BlockGameController::OnPointerUp(const Engine::EventSystems::PointerEventData& data) {
    // The aim judges from the status and the level type whether this release is a shot; a round
    // starts only if it returns true.
    if (_aim.OnPointerUp(data, _level.status, _level.currentLevel.isSpecial)) StartRound();
}

}  // namespace Game::BVB
