#include "play/BVB/BlockGameController.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "cloud/Varnel.h"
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
#include "platform/PlayerPrefs.h"
#include "platform/Template.h"
#include "platform/Time.h"
#include "platform/Transform.h"
#include "platform/UI/Button.h"
#include "platform/UI/Canvas.h"
#include "platform/UI/Image.h"
#include "platform/UI/PointerEventData.h"
#include "platform/UI/RectTransform.h"
#include "platform/UI/RectTransformUtility.h"
#include "platform/UI/Text.h"
#include "platform/UI/UITweens.h"
#include "play/Aim/AimMath.h"
#include "play/Aim/AnimateLine.h"
#include "play/Aim/FireLine.h"
#include "play/Attackers/Ball.h"
#include "play/Attackers/LightBeam.h"
#include "play/BVB/BVBSystem.h"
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
using Blocks::TriggerItem;
using Engine::Vector2;
using Engine::Vector3;
using OFramework::Orrin;
using OFramework::Res::GameObjectPool;

namespace {

BlockGameController* g_instance = nullptr;

constexpr float kGunSwapSeconds = 0.3f;
constexpr float kCollectSeconds = 0.5f;
constexpr float kHitSoundSpacing = 0.02f;
constexpr float kHandWaitSeconds = 5.0f;
constexpr float kHandMaxAngle = 50.0f;
constexpr int kStarsTutorialSortingOrder = 51;
/// Where the skills bubble goes (in the mask's units, from the content's centre): the grid's
/// middle, and the bubble's places below and above it.
constexpr float kSkillsBubbleSplitY = 15;
constexpr float kSkillsBubbleLowY = -230;
constexpr float kSkillsBubbleHighY = 300;

template <class T>
void SetActive(const Engine::Ref<T>& ref, bool active) {
    if constexpr (std::is_same_v<T, Engine::GameObject>) {
        if (auto go = ref.Get(); go && go->activeSelf() != active) go->SetActive(active);
    } else {
        if (auto c = ref.Get(); c && c->gameObject().activeSelf() != active)
            c->gameObject().SetActive(active);
    }
}

Engine::Transform* TransformOf(const Engine::Ref<Engine::GameObject>& ref) {
    auto go = ref.Get();
    return go ? &go->transform() : nullptr;
}

void SetText(const Engine::Ref<Engine::UI::Text>& ref, std::string text) {
    if (auto t = ref.Get(); t && t->text() != text) t->SetText(std::move(text));
}

/// A fill that rises over 0.3 s and falls at once; the running fill stops first.
void AnimateFill(Engine::Tween::Ptr& running, const Engine::Ref<Engine::UI::Image>& ref,
                 float target) {
    if (running) {
        running->Kill();
        running.reset();
    }
    auto img = ref.Get();
    if (!img) return;
    target = std::clamp(target, 0.0f, 1.0f);
    if (target > img->fillAmount())
        running = Engine::UI::DOFillAmount(*img, target, 0.3f);
    else
        img->SetFillAmount(target);
}

void LogPlayEvent(std::string name) {
    Tessik::App::Cloud::Varnel::Application()->LogEvent(std::move(name), {}).Forget();
}

/// Sends `name` the first time only; the preference of the same name remembers it.
void LogOnce(const std::string& name) {
    if (Engine::PlayerPrefs::GetInt(name, 0) != 0) return;
    Engine::PlayerPrefs::SetInt(name, 1);
    LogPlayEvent(name);
}

bool LaunchPageOpen() {
    auto* pages = Orrin::PageMgr();
    if (!pages) return false;
    return pages->FindPage(BlockGameController::LaunchPageName) != nullptr ||
           !pages->OpenPages(BlockGameController::LaunchPageName).empty();
}

int PlayerLevel() {
    auto* gs = Game::GameSystem::Instance();
    return gs ? gs->Level() : 1;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Registration and queries

void BlockGameController::Reflect(Engine::TypeBuilder<BlockGameController>& t) {
    using C = BlockGameController;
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
        .Field("_background", &C::_background)
        .Field("_targetCountText", &C::_targetCountText)
        .Field("_ballCountText", &C::_ballCountText)
        .Field("_scoreText", &C::_scoreText)
        .Field("_starsText", &C::_starsText)
        .Field("_specialCashText", &C::_specialCashText)
        .Field("_specialCoinText", &C::_specialCoinText)
        .Field("_levelText", &C::_levelText)
        .Field("_scoreProgress", &C::_scoreProgress)
        .Field("_starProgress", &C::_starProgress)
        .Field("_starMarkers", &C::_starMarkers)
        .Field("_scoresGroup", &C::_scoresGroup)
        .Field("_starsGroup", &C::_starsGroup)
        .Field("_starsTriangle", &C::_starsTriangle)
        .Field("_specialLoading", &C::_specialLoading)
        .Field("_tutorialButtons", &C::_tutorialButtons)
        .Field("_lightTutorial", &C::_lightTutorial)
        .Field("_tutorialHand", &C::_tutorialHand)
        .Field("_probeBall", &C::_probeBall)
        .Field("_reflectBallImg", &C::_reflectBallImg)
        .Field("_fireLineObject", &C::_fireLineObject);
}

BlockGameController* BlockGameController::Instance() {
    return g_instance;
}

bool BlockGameController::HasCurrentLevel() const {
    return _hasLevel;
}
const OFramework::Cfg::ReactiveProperty<int>& BlockGameController::Score() const {
    return _score;
}
OFramework::Cfg::ReactiveProperty<int>& BlockGameController::Stars() {
    return _stars;
}
GameStatus BlockGameController::Status() const {
    return _status;
}
float BlockGameController::BallSpeed() const {
    return _ballSpeed;
}
bool BlockGameController::IsLoadInitialized() const {
    return _isLoadInitialized;
}
int BlockGameController::SingleRoundBreakCount() const {
    return _singleRoundBreakCount;
}
Vector2 BlockGameController::FireDirection() const {
    return _fireDirection;
}
bool BlockGameController::IsDragging() const {
    return _isDragging;
}
int BlockGameController::BallsInPlay() const {
    return static_cast<int>(_ballList.size());
}
int BlockGameController::TargetBlockCount() const {
    return _targetBlockCount.Value();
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
Vector3 BlockGameController::FirePosition() const {
    auto* t = TransformOf(_firePos);
    return t ? t->position() : transform().position();
}

BlockItem* BlockGameController::BlockAt(int x, int y) const {
    if (y < 0 || y >= static_cast<int>(_blockItems.size())) return nullptr;
    const auto& row = _blockItems[static_cast<size_t>(y)];
    if (x < 0 || x >= static_cast<int>(row.size())) return nullptr;
    return row[static_cast<size_t>(x)];
}

GameLevel BlockGameController::GetNextNormalGameLevel() {
    auto table = Orrin::GetCfg<Cfg::GameLevelCfg>();
    if (!table) throw std::out_of_range("the level table is missing");
    return GameLevel::NextNormalLevel(*table, PlayerLevel());
}

bool BlockGameController::IsLevelShouldRestore() {
    auto* system = BVBSystem::Instance();
    return system && GameLevel::ShouldRestore(system->CurrentLevel());
}

Vector2 BlockGameController::GetBlockLocalPos(const BlockData& blockData) const {
    return BlockLocalPos(blockData, Cfg::GlobalCfg::LevelColumn(), Cfg::GlobalCfg::LevelRow(),
                         static_cast<float>(Cfg::GlobalCfg::GridWidth()));
}

float BlockGameController::CanvasScale() const {
    if (!Orrin::PageMgr()) return 1;
    auto canvas = Orrin::GetCanvas(OFramework::Page::E_PageLayer::Default);
    return canvas ? canvas->transform().lossyScale().x : 1.0f;
}

float BlockGameController::CanvasHeight() const {
    if (Orrin::PageMgr())
        if (auto canvas = Orrin::GetCanvas(OFramework::Page::E_PageLayer::Default))
            if (auto rect = Engine::RectTransform::Find(canvas->gameObject()))
                return rect->rect().height;
    return 1280;
}

// ---------------------------------------------------------------------------------------------
// Start-up and shutdown

void BlockGameController::Awake() {
    g_instance = this;
    HideTutorialMasks();
    SetActive(_lightTutorial, false);
    SetActive(_reflectBallImg, false);
    SetActive(_fireEffect, false);
    SetActive(_inputMask, false);
    SetActive(_levelStartEffect, false);
    SetActive(_speedUpAni, false);
    _fireDirection = Aim::Up();
    _ballList.reserve(kNormalMaxBallCount + 8);
    _removeSnapshot.reserve(kNormalMaxBallCount + 8);

    // The preview line: the template's own, else one made here.
    if (auto go = _fireLineObject.Get()) {
        auto line = go->GetComponent<AnimateLine>();
        if (!line) {
            line = go->AddComponent<AnimateLine>();
            line->_sprite =
                Orrin::ResMgr() ? Orrin::LoadSync<Engine::Sprite>("BVB/Sprites/UI/Dash") : nullptr;
            line->_space = 12;
            line->SetColor({0.004f, 0.043f, 0.243f, 0.55f});
            line->SetRaycastTarget(false);
        }
        _fireLine = line;
    }

    _subscriptions.push_back(_ballCount.Subscribe(
        [this](const int& v) { SetText(_ballCountText, "x" + std::to_string(v)); }));
    _ballSpeed = Cfg::GlobalCfg::BallSpeed();
    if (auto button = _collectButton.Get())
        _subscriptions.push_back(OFramework::UIExtensions::AddButtonClick(
            *button, [this] { OnCollectClick(); }, *this));

    _subscriptions.push_back(_targetBlockCount.Subscribe(
        [this](const int& v) { SetText(_targetCountText, std::to_string(v)); }));
    _subscriptions.push_back(_score.Subscribe([this](const int& v) {
        if (!_hasLevel) return;
        currentLevel.score = v;
        RefreshScoreBar();
    }));
    if (auto* system = BVBSystem::Instance()) _stars.SetValue(system->Stars());
    _subscriptions.push_back(_stars.Subscribe([this](const int& v) {
        if (auto* system = BVBSystem::Instance(); system && system->Stars() != v)
            system->SetStars(v);
        RefreshStarBar(v);
    }));

    ShowStartTutorial();
    PreLoad().Forget();
    StartUp().Forget();
}

void BlockGameController::OnDestroy() {
    if (g_instance == this) g_instance = nullptr;
    _fireCts.Cancel();
    _speedUpCts.Cancel();
    _handCts.Cancel();
    for (auto* t : {&_gunSwap, &_scoreFill, &_starFill, &_handTween})
        if (*t) (*t)->Kill();
    for (auto& s : _subscriptions) s->Dispose();
    _subscriptions.clear();
    if (Orrin::EventMgr()) Orrin::UnregisterAll(this);
}

Engine::Task<void> BlockGameController::StartUp() {
    auto keep = self<BlockGameController>();
    co_await InitializeBlocks();
    if (!Alive()) co_return;
    auto wait = Engine::WaitWhile([] { return LaunchPageOpen(); }, Engine::PlayerLoopTiming::Update,
                                  GetCancellationTokenOnDestroy());
    co_await wait;
    if (!Alive()) co_return;
    co_await InitializeLevel();
}

Engine::Task<void> BlockGameController::PreLoad() {
    auto keep = self<BlockGameController>();
    auto vertical = Attackers::LightVertical::PreCreate(200);
    auto horizontal = Attackers::LightHorizontal::PreCreate(200);
    VFX::VFXReward::PreCreate(500);
    auto load = Orrin::LoadAsync<Engine::Prefab>(std::string(Ball::PrefabPath));
    _ballPrefab = co_await load;
    if (!Alive()) co_return;
    if (auto pool = GameObjectPool::Instance(); pool && _ballPrefab)
        pool->PreCreate<Ball>([this] { return NewBall(); }, 200);
    co_await vertical;
    co_await horizontal;
    if (!Alive()) co_return;
    _isLoadInitialized = true;
}

std::shared_ptr<Ball> BlockGameController::NewBall() {
    if (!_ballPrefab) return nullptr;
    auto go = _ballPrefab->Instantiate();
    return go ? go->GetComponent<Ball>() : nullptr;
}

std::shared_ptr<Engine::GameObject> BlockGameController::NewBlock(const std::string& name) {
    auto it = _blockPrefabs.find(name);
    if (it == _blockPrefabs.end() || !it->second) {
        OFramework::PDebug::LogError("No block template {0}", name);
        return nullptr;
    }
    return it->second->Instantiate();
}

Engine::Task<void> BlockGameController::InitializeBlocks() {
    auto keep = self<BlockGameController>();
    const int rows = Cfg::GlobalCfg::LevelRow();
    const int columns = Cfg::GlobalCfg::LevelColumn();
    _blockStartPos = GridStart(columns, rows, static_cast<float>(Cfg::GlobalCfg::GridWidth()));
    _blockItems.assign(static_cast<size_t>(std::max(rows, 0)),
                       std::vector<BlockItem*>(static_cast<size_t>(std::max(columns, 0)), nullptr));
    std::vector<std::string> names;
    for (int s = 1; s <= 5; ++s)
        names.emplace_back(Game::BVB::ToString(static_cast<BrickShape>(s)));
    for (int t = 1; t <= 4; ++t)
        names.emplace_back(Game::BVB::ToString(static_cast<TriggerType>(t)));
    std::vector<Engine::Task<std::shared_ptr<Engine::Prefab>>> loads;
    for (const auto& name : names)
        loads.push_back(Orrin::LoadAsync<Engine::Prefab>(std::string(BlockPrefabFolder) + name));
    for (size_t i = 0; i < names.size(); ++i) {
        auto prefab = co_await loads[i];
        if (!Alive()) co_return;
        _blockPrefabs[names[i]] = prefab;
    }
}

Engine::Task<void> BlockGameController::InitializeLevel() {
    auto keep = self<BlockGameController>();
    if (IsLevelShouldRestore())
        CreateLevel(*BVBSystem::Instance()->CurrentLevel());
    else
        co_await CreateNextLevel();
}

// ---------------------------------------------------------------------------------------------
// Levels

void BlockGameController::CreateLevel(GameLevel gameLevel) {
    _ballCount.SetValue(Cfg::GlobalCfg::FireCount());
    currentLevel = std::move(gameLevel);
    _hasLevel = true;
    _score.SetValue(currentLevel.score);
    const std::vector<BlockData> blocks = currentLevel.blocks;
    for (const auto& data : blocks) CreateBlock(data);
    SetStatus(GameStatus::Wait);
    WaitForShowTutorialHand();
    ChangeFireDirection(Aim::Up());
    RefreshTargetCount();
    RefreshScores();
    RefreshLevelLabel();
    _maxBallCount = currentLevel.isSpecial ? kSpecialMaxBallCount : kNormalMaxBallCount;
    OnLevelCreate();
    onLevelCreated.Invoke();
}

void BlockGameController::RefreshLevelLabel() {
    const bool special = currentLevel.isSpecial;
    if (auto label = _levelText.Get()) {
        if (special) {
            label->SetText("BONUS LEVEL");
            label->SetColor({1, 1, 1, 0.7f});
        } else {
            label->SetText("LEVEL " + std::to_string(PlayerLevel()));
            label->SetColor({1.0f / 255, 11.0f / 255, 62.0f / 255, 0.7f});
        }
    }
    if (special) {
        SetActive(_ballCountText, false);
        _specialLevelRewards.clear();
    } else {
        ShowLine();
        SetActive(_ballCountText, true);
        RefreshStarBar(_stars.Value());
    }
    // Day and night: the background turns over for a bonus level.
    if (auto bg = _background.Get()) {
        bg->transform().SetLocalEulerAngles({0, 0, special ? 180.0f : 0.0f});
        if (auto img = bg->GetComponent<Engine::UI::Image>())
            img->SetColor(special ? Engine::Color{0.10f, 0.11f, 0.27f, 1}
                                  : Engine::Color{0.87f, 0.93f, 1.0f, 1});
    }
    SetActive(_scoresGroup, !special);
}

std::shared_ptr<BlockItem> BlockGameController::CreateBlock(const BlockData& blockData) {
    const std::string name(BlockItem::TemplateName(blockData));
    auto pool = GameObjectPool::Instance();
    if (!pool) return nullptr;
    auto go = pool->Get(name, [this, &name] { return NewBlock(name); });
    if (!go) return nullptr;
    auto item = go->GetComponent<BlockItem>();
    if (!item) {
        OFramework::PDebug::LogError("Block template {0} has no block", name);
        return nullptr;
    }
    go->transform().SetParent(TransformOf(_levelContainer), false);
    const Vector2 p = GetBlockLocalPos(blockData);
    go->transform().SetLocalPosition({p.x, p.y, 0});
    go->transform().SetLocalScale({1, 1, 1});
    go->transform().SetLocalRotation(Engine::Quaternion{});
    item->isDead = false;
    for (const auto& cell : blockData.positions) {
        if (cell.y < 0 || cell.y >= static_cast<int>(_blockItems.size())) continue;
        auto& row = _blockItems[static_cast<size_t>(cell.y)];
        if (cell.x < 0 || cell.x >= static_cast<int>(row.size())) continue;
        row[static_cast<size_t>(cell.x)] = item.get();
    }
    _blockSet.push_back(item);
    item->SetBlockData(blockData);
    return item;
}

void BlockGameController::RefreshTargetCount() {
    int bricks = 0;
    for (const auto& b : _blockSet)
        if (dynamic_cast<BrickItem*>(b.get())) ++bricks;
    _targetBlockCount.SetValue(bricks);
}

void BlockGameController::SyncBlockData(const BlockItem& item) {
    const auto& positions = item.Positions();
    for (auto& data : currentLevel.blocks)
        if (data.positions == positions) {
            data.hp = item.HP();
            return;
        }
}

void BlockGameController::SaveLevel() {
    // Before the first level is built there is nothing to save: an empty save would replace
    // the level the player left.
    if (!_hasLevel) return;
    if (auto* system = BVBSystem::Instance()) system->SaveGameLevel(currentLevel);
}

void BlockGameController::AttackBlock(BlockItem& blockItem, int attack) {
    if (blockItem.isDead) return;
    const int hp = blockItem.HP();
    blockItem.SetHP(hp - std::min(hp, std::max(attack, 0)));
    SyncBlockData(blockItem);
    if (dynamic_cast<BrickItem*>(&blockItem) && currentLevel.isSpecial)
        AddSpecialReward(3001, Cfg::GlobalCfg::BlockHitCash(), blockItem.transform().position());
    // The audio manager keeps the same spacing; checking here spares it the request.
    const double now = Engine::Time::realtimeSinceStartup();
    if (_lastHitSoundTime < 0 || now - _lastHitSoundTime >= kHitSoundSpacing) {
        _lastHitSoundTime = now;
        if (auto* audio = Orrin::AudioMgr())
            audio->PlaySound("Common/Audios/block_hit", kHitSoundSpacing);
    }
    if (blockItem.HP() == 0) KillBlock(blockItem);
}

void BlockGameController::KillBlock(BlockItem& blockItem) {
    auto keep = blockItem.self<BlockItem>();
    blockItem.isDead = true;
    blockItem.OnBlockDead();
    if (Orrin::EventMgr()) Orrin::PublishEvent("OnBlockDead", {std::any(keep)});
    RemoveBlock(blockItem);
    RefreshTargetCount();
    AddScores(blockItem);
    SaveLevel();
    if (_targetBlockCount.Value() == 0) RemoveAllBalls();
}

void BlockGameController::RemoveBlock(BlockItem& blockItem) {
    auto keep = blockItem.self<BlockItem>();
    const BlockData data = blockItem.blockData();
    blockItem.OnReturn();
    if (auto pool = GameObjectPool::Instance())
        pool->Return(BlockItem::TemplateName(data), blockItem.gameObjectPtr());
    for (const auto& cell : data.positions)
        if (BlockAt(cell.x, cell.y) == &blockItem)
            _blockItems[static_cast<size_t>(cell.y)][static_cast<size_t>(cell.x)] = nullptr;
    std::erase(_blockSet, keep);
    auto it = std::find_if(currentLevel.blocks.begin(), currentLevel.blocks.end(),
                           [&](const BlockData& b) { return b.positions == data.positions; });
    if (it != currentLevel.blocks.end()) currentLevel.blocks.erase(it);
}

Engine::Task<void> BlockGameController::EndLevel(bool isFinished) {
    auto keep = self<BlockGameController>();
    SetActive(_inputMask, true);
    for (auto& b : _blockSet) b->isDead = true;
    auto pool = GameObjectPool::Instance();
    for (auto& b : _blockSet) {
        b->OnReturn();
        if (pool) pool->Return(BlockItem::TemplateName(b->blockData()), b->gameObjectPtr());
    }
    for (auto& row : _blockItems) std::fill(row.begin(), row.end(), nullptr);
    _blockSet.clear();
    OnLevelEnd();
    if (isFinished) co_await CreateNextLevel();
    if (!Alive()) co_return;
    SetActive(_inputMask, false);
}

Engine::Task<void> BlockGameController::CreateNextLevel() {
    auto keep = self<BlockGameController>();
    if (_stars.Value() < GetFullStarCount())
        co_await CreateNextNormalLevel();
    else
        co_await CreateSpecialLevel();
}

Engine::Task<void> BlockGameController::CreateSpecialLevel() {
    // Bonus levels need the automatic stream of balls, which is not there yet: count the bonus
    // level and empty the star bar as entering one does, then play on with a normal level.
    OFramework::PDebug::LogWarning("Bonus levels are not playable yet; building a normal level");
    if (auto* system = BVBSystem::Instance()) system->SetSpecialLevel(system->SpecialLevel() + 1);
    Stars().SetValue(0);
    co_await CreateNextNormalLevel();
}

Engine::Task<void> BlockGameController::CreateNextNormalLevel() {
    auto keep = self<BlockGameController>();
    const bool wasSpecial = _hasLevel && currentLevel.isSpecial;
    auto panelObject = _specialLoading.Get();
    auto panel = panelObject ? Engine::RectTransform::Find(*panelObject) : nullptr;
    const float panelY = panel ? panel->anchoredPosition().y : 0.0f;
    if (wasSpecial && panel) {
        if (auto* text = panel->transform().Find("Text"))
            if (auto t = text->gameObject().GetComponent<Engine::UI::Text>())
                t->SetText("NORMAL LEVEL");
        Engine::UI::DOAnchorPosY(*panel, 0, 1);
        auto wait = Engine::Delay(1.0);
        co_await wait;
        if (!Alive()) co_return;
    }
    CreateLevel(GetNextNormalGameLevel());
    if (wasSpecial && panel) {
        Engine::UI::DOAnchorPosY(*panel, panelY, 1);
        auto wait = Engine::Delay(1.0);
        co_await wait;
        if (!Alive()) co_return;
    }
    if (auto effect = _levelStartEffect.Get()) {
        effect->SetToSetupPose();
        effect->ClearTracks();
        SetActive(_levelStartEffect, true);
        if (auto entry = effect->SetAnimation(0, "clean all bricks", false)) {
            Engine::Ref<Engine::SkeletonAnimation> ref = effect;
            entry->Complete.Add([ref] { SetActive(ref, false); });
        } else {
            SetActive(_levelStartEffect, false);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The round

void BlockGameController::SetStatus(GameStatus status) {
    if (_status == status) return;
    if (_status == GameStatus::Wait) StopShowOrWaitForTutorialHand();
    _status = status;
    if (status == GameStatus::Wait) WaitForShowTutorialHand();
}

void BlockGameController::StartRound() {
    SetStatus(GameStatus::InRound);
    currentLevel.roundCount += 1;
    OnRoundStart();
    _singleRoundBreakCount = 0;
    HideLine();
    onRoundStarted.Invoke();
    _fireCts = Engine::CancellationTokenSource();
    Fire(_fireCts.Token()).Forget();
}

Engine::Task<void> BlockGameController::Fire(Engine::CancellationToken token) {
    auto keep = self<BlockGameController>();
    if (auto effect = _fireEffect.Get()) {
        SetActive(_fireEffect, true);
        if (auto entry = effect->SetAnimation(0, "freed", false)) {
            Engine::Ref<Engine::SkeletonAnimation> ref = effect;
            entry->Complete.Add([ref] { SetActive(ref, false); });
        }
    }
    const int n = _ballCount.Value();
    const double space = Cfg::GlobalCfg::FireTimeSpace();
    for (int i = 0; i < n; ++i) {
        FireBall();
        auto wait = Engine::Delay(space, Engine::DelayType::DeltaTime,
                                  Engine::PlayerLoopTiming::Update, token);
        co_await wait;
        if (!Alive() || token.IsCancellationRequested()) co_return;
    }
    SwapGunAndCollect(true);
    _speedUpCts = Engine::CancellationTokenSource();
    WaitForSpeedUp(_speedUpCts.Token()).Forget();
}

std::shared_ptr<Ball> BlockGameController::FireBall() {
    if (auto ani = _gunAni.Get()) ani->Play("FireAni");
    auto ball = CreateBall();
    if (!ball) return nullptr;
    _ballCount.SetValue(_ballCount.Value() - 1);
    ball->Attack = BallAttack;
    const Vector3 p = FirePosition();
    if (auto* body = ball->Body())
        body->SetPosition({p.x, p.y});
    else
        ball->transform().SetPosition(p);
    ball->SetVelocity(_fireDirection * Cfg::GlobalCfg::BallSpeed());
    return ball;
}

std::shared_ptr<Ball> BlockGameController::CreateBall(
    const std::function<void(const std::shared_ptr<Ball>&)>& onGet) {
    auto pool = GameObjectPool::Instance();
    if (!pool) return nullptr;
    auto ball = pool->Get<Ball>([this] { return NewBall(); });
    if (!ball) return nullptr;
    if (onGet) onGet(ball);
    ball->PrepareForPlay();
    ball->transform().SetParent(TransformOf(_ballContainer), false);
    ball->transform().SetLocalScale({1, 1, 1});
    _ballList.push_back(ball);
    if (static_cast<int>(_ballList.size()) > _maxBallCount) RemoveBall(_ballList.front());
    return ball;
}

void BlockGameController::RemoveBall(const std::shared_ptr<Ball>& ball) {
    auto it = std::find(_ballList.begin(), _ballList.end(), ball);
    if (it == _ballList.end()) return;  // already out of play
    auto keep = *it;
    _ballList.erase(it);
    ReturnBall(keep, false);
    if (_status == GameStatus::InRound && _ballList.empty()) FinishRound();
}

void BlockGameController::ReturnBall(const std::shared_ptr<Ball>& ball, bool isDisabledPhysics) {
    if (!ball) return;
    if (!isDisabledPhysics) ball->DisablePhysics();
    ball->tags.clear();
    if (auto pool = GameObjectPool::Instance()) pool->Return<Ball>(ball);
}

Engine::Task<void> BlockGameController::WaitForSpeedUp(Engine::CancellationToken token) {
    auto keep = self<BlockGameController>();
    auto wait = Engine::Delay(Cfg::GlobalCfg::BallSpeedUpDelay(), Engine::DelayType::DeltaTime,
                              Engine::PlayerLoopTiming::Update, token);
    co_await wait;
    if (!Alive() || token.IsCancellationRequested()) co_return;
    _ballSpeed = Cfg::GlobalCfg::BallSpeed() * Cfg::GlobalCfg::BallSpeedUp();
    SetActive(_speedUpAni, true);
    for (auto& ball : _ballList) {
        const Vector2 v = ball->Velocity();
        if (v.x != 0 || v.y != 0) ball->SetVelocity(v.normalized() * _ballSpeed);
    }
}

void BlockGameController::StopRoutines() {
    _fireCts.Cancel();
    _speedUpCts.Cancel();
    SetActive(_speedUpAni, false);
}

void BlockGameController::SwapGunAndCollect(bool showCollect) {
    if (_gunSwap) {
        _gunSwap->Kill();
        _gunSwap.reset();
    }
    auto gun = _gun.Get();
    auto button = _collectButton.Get();
    std::shared_ptr<Engine::GameObject> from = gun, to = button ? button->gameObjectPtr() : nullptr;
    if (!showCollect) std::swap(from, to);
    if (!from || !to) {
        if (from) from->SetActive(false);
        if (to) to->SetActive(true);
        return;
    }
    auto seq = Engine::Sequence::Create();
    seq->Append(Engine::Tween::Scale(from->transform(), 0.0f, kGunSwapSeconds));
    Engine::Ref<Engine::GameObject> fromRef = from, toRef = to;
    seq->AppendCallback([fromRef, toRef] {
        if (auto f = fromRef.Get()) f->SetActive(false);
        if (auto t = toRef.Get()) {
            t->transform().SetLocalScale({0, 0, 1});
            t->SetActive(true);
        }
    });
    seq->Append(Engine::Tween::Scale(to->transform(), 1.0f, kGunSwapSeconds));
    _gunSwap = seq;
}

void BlockGameController::OnCollectClick() {
    if (_status == GameStatus::InRound) RemoveAllBalls();
}

void BlockGameController::RemoveAllBalls() {
    if (_isRemoving) return;
    StopRoutines();
    _isRemoving = true;
    _removeSnapshot = _ballList;
    if (_removeSnapshot.empty()) {
        _isRemoving = false;
        return;
    }
    _removingLeft = static_cast<int>(_removeSnapshot.size());
    const Vector3 target = FirePosition();
    for (auto& ball : _removeSnapshot) {
        ball->DisablePhysics();
        BallPtr b = ball;
        Engine::Tween::Move(ball->transform(), target, kCollectSeconds)->OnComplete([this, b] {
            RemoveBall(b);
            if (--_removingLeft <= 0) _isRemoving = false;
        });
    }
    _removeSnapshot.clear();
}

void BlockGameController::FinishRound() {
    const bool special = currentLevel.isSpecial;
    if (!special) {
        StopRoutines();
        _ballSpeed = Cfg::GlobalCfg::BallSpeed();
        _ballCount.SetValue(Cfg::GlobalCfg::FireCount());
        if (!IsLevelShouldFinish()) ShowScoreVFX();
    }
    ShowLine();
    SwapGunAndCollect(false);
    OnRoundFinished();
    onRoundFinished.Invoke(_singleRoundBreakCount);
    if (IsLevelShouldFinish()) {
        FinishLevel();
        return;
    }
    SetStatus(GameStatus::Wait);
    // The lucky round offer joins here with the bonus features.
}

bool BlockGameController::IsLevelShouldFinish() const {
    if (_targetBlockCount.Value() == 0) return true;
    return currentLevel.isSpecial && _ballList.empty() && _ballCount.Value() == 0;
}

void BlockGameController::FinishLevel() {
    SetStatus(GameStatus::End);
    const bool special = currentLevel.isSpecial;
    if (!special) {
        OnLevelFinished();
        onLevelWon.Invoke(PlayerLevel(), _score.Value(), GetCurrentLevelStar(),
                          currentLevel.roundCount);
    }
    std::vector<std::shared_ptr<BlockItem>> triggers;
    for (auto& b : _blockSet)
        if (dynamic_cast<TriggerItem*>(b.get())) triggers.push_back(b);
    for (auto& t : triggers) RemoveBlock(*t);
    HideLine();
    if (special)
        EndLevel(true).Forget();  // the bonus finish flow joins here
    else
        FinishNormalLevel().Forget();
    if (Orrin::EventMgr()) Orrin::PublishEvent("OnLevelFinished");
    // Saves in play reach the disk at most once a second; a finished level is worth a flush.
    OFramework::DataBase::SyncToDisk();
}

Engine::Task<void> BlockGameController::FinishNormalLevel() {
    auto keep = self<BlockGameController>();
    co_await ShowLevelRewards();
    if (!Alive()) co_return;
    if (auto* gs = Game::GameSystem::Instance()) gs->SetLevel(gs->Level() + 1);
    OFramework::Orrin::PagePtr page;
    if (Orrin::PageMgr()) {
        Orrin::Objects args{std::any(keep)};
        try {
            auto open = Orrin::OpenPageAsync(std::string(SuccessPopupPath), std::move(args));
            page = co_await open;
        } catch (const std::exception&) {
            page = nullptr;
        }
    }
    if (!Alive()) co_return;
    if (!page) {
        OFramework::PDebug::LogWarning("Cannot open {0}; the next level follows",
                                       std::string(SuccessPopupPath));
        co_await EndLevel(true);
    } else {
        co_await page->WaitForClose();
    }
    if (!Alive()) co_return;
    co_await ShowStarsTutorial();
}

void BlockGameController::AddSpecialReward(int id, int count, Vector3 vfxPosition) {
    _specialLevelRewards[id] += count;
    VFX::VFXReward::ShowVFX(id, count, TransformOf(_rewardContainer), vfxPosition, true);
}

// ---------------------------------------------------------------------------------------------
// Scoring

void BlockGameController::AddScores(BlockItem& blockItem) {
    if (currentLevel.isSpecial || _status != GameStatus::InRound) return;
    if (!dynamic_cast<BrickItem*>(&blockItem)) return;
    const int k = ++_singleRoundBreakCount;
    const int points = k * Cfg::GlobalCfg::SingleBlockBaseScore();
    _score.SetValue(_score.Value() + points);
    VFX::VFXScores::ShowVFX(points, TransformOf(_encourageContainer),
                            blockItem.transform().position());
}

void BlockGameController::RefreshScores() {
    _scoreArray = GetScoreArray(currentLevel, Cfg::GlobalCfg::SingleBlockBaseScore());
    const float full = static_cast<float>(GetFullScore());
    for (size_t i = 0; i < _starMarkers.size() && i < _scoreArray.size(); ++i) {
        auto marker = _starMarkers[i].Get();
        if (!marker) continue;
        auto& rect = marker->rectTransform();
        const auto* parent = rect.parentRect();
        const float w = parent ? parent->rect().width : 0.0f;
        rect.SetAnchoredPosition({full > 0 ? w * static_cast<float>(_scoreArray[i]) / full : 0, 0});
    }
    RefreshScoreBar();
}

void BlockGameController::RefreshScoreBar() {
    const int score = _score.Value();
    SetText(_scoreText, "SCORE:" + std::to_string(score));
    const int full = GetFullScore();
    AnimateFill(_scoreFill, _scoreProgress,
                full > 0 ? static_cast<float>(score) / static_cast<float>(full) : 0);
    const int stars = GetCurrentLevelStar();
    for (size_t i = 0; i < _starMarkers.size(); ++i) {
        auto marker = _starMarkers[i].Get();
        if (!marker || marker->transform().childCount() == 0) continue;
        auto& lit = marker->transform().GetChild(0).gameObject();
        const bool on = stars >= static_cast<int>(i) + 1;
        if (lit.activeSelf() != on) lit.SetActive(on);
    }
}

int BlockGameController::GetCurrentLevelStar() const {
    return StarsForScore(_scoreArray, _score.Value());
}

int BlockGameController::GetFullScore() const {
    return _scoreArray[2];
}

int BlockGameController::GetFullStarCount() const {
    const auto list = Cfg::GlobalCfg::Stars2SpecialLevel();
    if (list.empty()) return std::numeric_limits<int>::max();
    auto* system = BVBSystem::Instance();
    const int index = system ? system->SpecialLevel() : 0;
    if (index < 0) return list.front();
    return index < static_cast<int>(list.size()) ? list[static_cast<size_t>(index)] : list.back();
}

void BlockGameController::RefreshStarBar(int stars) {
    const int full = GetFullStarCount();
    SetText(_starsText, std::to_string(stars) + "/" + std::to_string(full));
    AnimateFill(_starFill, _starProgress,
                full > 0 ? static_cast<float>(stars) / static_cast<float>(full) : 0);
    const bool special = _hasLevel && currentLevel.isSpecial;
    SetActive(_starsTriangle, !special);
    SetActive(_starsText, !special);
    if (special) {
        SetText(_specialCashText, "0");
        SetText(_specialCoinText, "0");
    }
    SetActive(_specialCashText, false);
    SetActive(_specialCoinText, false);
}

void BlockGameController::ShowScoreVFX() {
    const int type = EncourageTypeFor(currentLevel.totalTargetCount, _singleRoundBreakCount);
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

void BlockGameController::ChangeFireDirection(Vector2 direction) {
    const auto aim = Aim::ClampAim(direction, Cfg::GlobalCfg::MaxFireAngle());
    _fireDirection = aim.direction;
    if (auto gun = _gun.Get()) gun->transform().SetLocalEulerAngles({0, 0, aim.angle});
}

void BlockGameController::OnPointer(const Engine::EventSystems::PointerEventData& data) {
    auto rect = Engine::RectTransform::Find(gameObject());
    auto gun = _gun.Get();
    if (!rect || !gun) return;
    auto camera = Orrin::PageMgr() ? Orrin::UICamera() : nullptr;
    Vector3 world;
    if (!Engine::RectTransformUtility::ScreenPointToWorldPointInRectangle(*rect, data.position(),
                                                                          camera.get(), world))
        return;
    const Vector3 g = gun->transform().position();
    ChangeFireDirection({world.x - g.x, world.y - g.y});
}

void BlockGameController::ShowFireEffect(bool show) {
    SetActive(_fireEffect, show);
}

void BlockGameController::OnPointerDown(const Engine::EventSystems::PointerEventData& data) {
    if (_isDragging) return;
    StopShowOrWaitForTutorialHand();
    if (currentLevel.isSpecial) {
        if (_status == GameStatus::InRound) {
            _isDragging = true;
            OnPointer(data);
            return;
        }
    } else if (_status != GameStatus::Wait) {
        // A round is running, or the level is over and its finish flow runs.
        return;
    }
    _isDragging = true;
    OnPointer(data);
    if (auto effect = _fireEffect.Get()) {
        ShowFireEffect(true);
        effect->SetAnimation(0, "accumulate", true);
    }
}

void BlockGameController::OnPointerDrag(const Engine::EventSystems::PointerEventData& data) {
    if (_isDragging) OnPointer(data);
}

void BlockGameController::OnPointerUp(const Engine::EventSystems::PointerEventData& data) {
    if (!_isDragging) return;
    _isDragging = false;
    if (_status == GameStatus::InRound || currentLevel.isSpecial) return;
    auto rect = Engine::RectTransform::Find(gameObject());
    auto gun = _gun.Get();
    if (rect && gun) {
        auto camera = Orrin::PageMgr() ? Orrin::UICamera() : nullptr;
        Vector3 world;
        if (Engine::RectTransformUtility::ScreenPointToWorldPointInRectangle(*rect, data.position(),
                                                                             camera.get(), world)) {
            const Vector3 g = gun->transform().position();
            const float max = Cfg::GlobalCfg::MaxFireAngle();
            const float b = Aim::SignedAngle({world.x - g.x, world.y - g.y}, Aim::Up());
            if (b >= -max && b <= max) {
                if (_status == GameStatus::Wait) StartRound();
                return;
            }
        }
    }
    ShowFireEffect(false);
}

void BlockGameController::ShowLine() {
    SetActive(_fireLineObject, true);
    SetActive(_reflectBallImg, true);
}

void BlockGameController::HideLine() {
    SetActive(_fireLineObject, false);
    SetActive(_reflectBallImg, false);
}

void BlockGameController::DrawFireLine() {
    auto line = _fireLine.Get();
    if (!line) return;
    Aim::FireLineInput in;
    const Vector3 o = FirePosition();
    in.origin = {o.x, o.y};
    in.direction = _fireDirection;
    in.maxFireAngle = Cfg::GlobalCfg::MaxFireAngle();
    in.canvasScale = CanvasScale();
    in.canvasHeight = CanvasHeight();
    auto probe = _probeBall.Get();
    in.probe = probe.get();
    in.tutorialLight = IsTutorialHandShown();
    const Aim::FireLine result = Aim::ComputeFireLine(in, _hits);
    if (line->positionCount() != result.pointCount) line->SetPositionCount(result.pointCount);
    for (int i = 0; i < result.pointCount; ++i)
        line->SetPosition(i, result.points[static_cast<size_t>(i)]);
    if (auto marker = _reflectBallImg.Get()) {
        if (marker->enabled() != result.markerEnabled) marker->SetEnabled(result.markerEnabled);
        if (result.markerEnabled)
            marker->transform().SetPosition({result.marker.x, result.marker.y, 0});
    }
}

void BlockGameController::Update() {
    _saveElapsed += static_cast<float>(Engine::Time::deltaTime());
    if (_saveElapsed >= kSaveInterval) {
        _saveElapsed = 0;
        SaveLevel();
    }
    if (IsTutorialHandShown()) {
        if (auto hand = _tutorialHand.Get()) {
            const Vector3 h = hand->transform().position();
            const Vector3 f = FirePosition();
            ChangeFireDirection({h.x - f.x, h.y - f.y});
        }
    }
    // During a round the preview is hidden: casting it would draw nothing.
    if (auto line = _fireLineObject.Get(); !line || line->activeInHierarchy()) DrawFireLine();
}

// ---------------------------------------------------------------------------------------------
// Tutorials

void BlockGameController::HideTutorialMasks() {
    for (auto& b : _tutorialButtons) SetActive(b, false);
}

Engine::Task<void> BlockGameController::ShowTutorialMask(int index) {
    auto keep = self<BlockGameController>();
    if (index < 0 || index >= static_cast<int>(_tutorialButtons.size())) co_return;
    for (size_t i = 0; i < _tutorialButtons.size(); ++i)
        SetActive(_tutorialButtons[i], static_cast<int>(i) == index);
    auto button = _tutorialButtons[static_cast<size_t>(index)].Get();
    if (!button) co_return;
    Engine::TaskCompletionSource<void> clicked;
    auto subscription = OFramework::UIExtensions::AddButtonClick(
        *button, [clicked]() mutable { clicked.TrySetResult(); }, *this);
    auto task = clicked.GetTask();
    auto closed =
        Engine::WaitUntil([task, keep] { return task.IsCompleted() || keep->IsDestroyed(); });
    co_await closed;
    subscription->Dispose();
    if (!Alive()) co_return;
    SetActive(_tutorialButtons[static_cast<size_t>(index)], false);
}

void BlockGameController::ShowStartTutorial() {
    static const std::string key = "is_should_show_start_tutorial";
    if (Game::GameSystem::IsOrganic() || Engine::PlayerPrefs::GetInt(key, 0) != 0) return;
    Engine::PlayerPrefs::SetInt(key, 1);
    ShowTutorialMask(0).Forget();
}

void BlockGameController::ShowSkillTutorial() {
    static const std::string key = "is_should_show_skills_tutorial";
    if (Engine::PlayerPrefs::GetInt(key, 0) != 0) return;
    const bool hasTrigger = std::any_of(_blockSet.begin(), _blockSet.end(), [](const auto& b) {
        return dynamic_cast<TriggerItem*>(b.get()) != nullptr;
    });
    if (!hasTrigger) return;
    Engine::PlayerPrefs::SetInt(key, 1);
    PlaceSkillsBubble();
    ShowTutorialMask(2).Forget();
}

void BlockGameController::PlaceSkillsBubble() {
    // The bubble explains the skill blocks, so it must not hide them: it goes to the half of
    // the screen that has fewer of them.
    auto* mask = transform().Find("TutorialMasks/Skills");
    auto* panel = mask ? mask->Find("Panel") : nullptr;
    auto bubble = panel ? Engine::RectTransform::Find(panel->gameObject()) : nullptr;
    if (!bubble) return;
    int above = 0, below = 0;
    for (const auto& b : _blockSet) {
        if (!dynamic_cast<TriggerItem*>(b.get())) continue;
        const float y = mask->InverseTransformPoint(b->transform().position()).y;
        ++(y > kSkillsBubbleSplitY ? above : below);
    }
    const float y = above > below ? kSkillsBubbleLowY : kSkillsBubbleHighY;
    bubble->SetAnchoredPosition({bubble->anchoredPosition().x, y});
}

Engine::Task<void> BlockGameController::ShowStarsTutorial() {
    static const std::string key = "is_should_show_stars_tutorial";
    auto keep = self<BlockGameController>();
    if (Engine::PlayerPrefs::GetInt(key, 0) != 0) co_return;
    Engine::PlayerPrefs::SetInt(key, 1);
    auto group = _starsGroup.Get();
    auto canvas = group ? group->GetComponent<Engine::UI::Canvas>() : nullptr;
    const int order = canvas ? canvas->sortingOrder() : 0;
    const bool overrides = canvas ? canvas->overrideSorting() : false;
    if (canvas) {
        canvas->SetOverrideSorting(true);
        canvas->SetSortingOrder(kStarsTutorialSortingOrder);
    }
    co_await ShowTutorialMask(1);
    if (canvas && !canvas->IsDestroyed()) {
        canvas->SetSortingOrder(order);
        canvas->SetOverrideSorting(overrides);
    }
}

void BlockGameController::WaitForShowTutorialHand() {
    _handCts.Cancel();
    _handCts = Engine::CancellationTokenSource();
    WaitForTutorialHand(_handCts.Token()).Forget();
}

Engine::Task<void> BlockGameController::WaitForTutorialHand(Engine::CancellationToken token) {
    auto keep = self<BlockGameController>();
    if (PlayerLevel() > 1 || currentLevel.roundCount > 0) {
        auto wait = Engine::Delay(kHandWaitSeconds, Engine::DelayType::DeltaTime,
                                  Engine::PlayerLoopTiming::Update, token);
        co_await wait;
    }
    if (!Alive() || token.IsCancellationRequested()) co_return;
    ShowTutorialHand();
}

bool BlockGameController::IsTutorialHandShown() const {
    auto light = _lightTutorial.Get();
    return light && light->activeSelf();
}

void BlockGameController::ShowTutorialHand() {
    const float theta = Aim::UnsignedAngle(Aim::Up(), _fireDirection);
    if (theta > kHandMaxAngle) return;
    auto handObject = _tutorialHand.Get();
    auto hand = handObject ? Engine::RectTransform::Find(*handObject) : nullptr;
    SetActive(_lightTutorial, true);
    if (_handTween) {
        _handTween->Kill();
        _handTween.reset();
    }
    if (!hand) return;
    const float s = CanvasScale();
    const Vector3 f = FirePosition();
    const Vector2 d = _fireDirection.normalized() * (250 * s / std::cos(theta * Aim::kDegToRad));
    hand->transform().SetPosition({f.x + d.x, f.y + d.y, hand->transform().position().z});
    const float x = hand->anchoredPosition().x;
    auto seq = Engine::Sequence::Create();
    seq->Append(Engine::UI::DOAnchorPosX(*hand, -100, std::max(0.0f, (x + 100) / 100)));
    auto loop = Engine::Sequence::Create();
    loop->Append(Engine::UI::DOAnchorPosX(*hand, 100, 2))
        ->Append(Engine::UI::DOAnchorPosX(*hand, -100, 2));
    loop->SetLoops(-1);
    loop->Pause();
    seq->OnComplete([this, loop] {
        _handTween = loop;
        loop->Play();
    });
    _handTween = seq;
}

void BlockGameController::StopShowOrWaitForTutorialHand() {
    SetActive(_lightTutorial, false);
    _handCts.Cancel();
    if (_handTween) {
        _handTween->Kill();
        _handTween.reset();
    }
}

// ---------------------------------------------------------------------------------------------
// Analytics

void BlockGameController::OnLevelCreate() {
    LogOnce("first_game_start");
    LogPlayEvent("game_start");
    if (currentLevel.isSpecial) LogOnce("first_spe_start");
    ShowSkillTutorial();
}

void BlockGameController::OnRoundStart() {
    LogPlayEvent("round_start");
}

void BlockGameController::OnRoundFinished() {
    LogPlayEvent("round_end");
}

void BlockGameController::OnLevelFinished() {
    LogPlayEvent("level_" + std::to_string(PlayerLevel()));
    LogOnce("first_level_success");
}

void BlockGameController::OnLevelEnd() {
    LogOnce("first_level_finish");
    if (currentLevel.isSpecial) LogOnce("first_spe_end");
    LogPlayEvent("game_end");
}

}  // namespace Game::BVB
