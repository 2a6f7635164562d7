/*
 * Carries a bonus level from the choice of its table row to the payout. CreateSpecialLevel loads
 * the level first, then hands its building to the loading animation as a callback, and on return
 * starts the ball stream without waiting for it. Hits during the stream add to one map of item id
 * to count, which feeds the counters and is later read by FinishSpecialLevel. That map is emptied
 * only when the next bonus level is built, so the payout has to come before that. The flows take
 * the host's life token at their start, because the play can go away during any wait.
 */
#include "play/BVB/BonusLevel.h"

#include <string>
#include <vector>

#include "config/Tables/GameLevelCfg.h"
#include "config/Tables/GlobalCfg.h"
#include "framework/Orrin.h"
#include "framework/PDebug.h"
#include "platform/ClipAnimation.h"
#include "platform/GameObject.h"
#include "platform/PlayerLoop.h"
#include "platform/Transform.h"
#include "platform/Tween.h"
#include "platform/UI/Canvas.h"
#include "platform/UI/Layout.h"
#include "platform/UI/RectTransform.h"
#include "platform/UI/Text.h"
#include "platform/UI/UITweens.h"
#include "play/BVB/BVBSystem.h"
#include "play/UI/NewGraphPopup.h"
#include "play/VFX/VFXReward.h"
#include "progression/GameSystem/GameSystem.h"
#include "progression/GameUtils.h"
#include "progression/Rewards/RewardsPopup.h"

namespace Game::BVB {

using Engine::Vector3;
using OFramework::Orrin;

namespace {

// Accepts a reference to a game object or to a component, whose owning object is then switched. An
// empty reference is ignored, and an object already in the wanted state is left untouched.
template <class T>
void SetActive(const Engine::Ref<T>& ref, bool active) {
    std::shared_ptr<Engine::GameObject> go;
    if constexpr (std::is_same_v<T, Engine::GameObject>)
        go = ref.Get();
    else if (auto c = ref.Get())
        go = c->gameObjectPtr();
    if (go && go->activeSelf() != active) go->SetActive(active);
}

void SetText(const Engine::Ref<Engine::UI::Text>& ref, const std::string& text) {
    if (auto t = ref.Get(); t && t->text() != text) t->SetText(text);
}

// Factor from canvas units to world units, used to shift the star bar by part of its height. Falls
// back to 1 without a page manager or default canvas.
float DefaultCanvasScaleY() {
    if (!Orrin::PageMgr()) return 1;
    auto canvas = Orrin::GetCanvas(OFramework::Page::E_PageLayer::Default);
    return canvas ? canvas->transform().lossyScale().y : 1.0f;
}

/// The canvas of `go` and what its sorting was before the flight changed it.
struct SortingMemo {
    // Null when the star bar has no canvas of its own; then nothing is changed and nothing is
    // restored.
    std::shared_ptr<Engine::UI::Canvas> canvas;
    int order = 0;
    bool overrides = false;
};

}  // namespace

// Weights of zero or below add nothing to the total: {0, 3, -2} sums to 3 and goes on to the draw,
// while {0, -2} sums to 0 and yields nullopt. The sum is a long long so that many large int
// weights cannot overflow it.
std::optional<std::size_t> BonusLevel::PickByWeight(std::span<const int> weights) {
    long long total = 0;
    for (int w : weights) total += w > 0 ? w : 0;
    // Without a positive total the shared pick would always answer its first index.
    if (weights.empty() || total <= 0) return std::nullopt;
    const int index = GameUtils::RandomWeight(weights);
    // The drawn index is range-checked because ChooseSpecialRow uses it directly as a subscript.
    if (index < 0 || static_cast<std::size_t>(index) >= weights.size()) return std::nullopt;
    return static_cast<std::size_t>(index);
}

// The two vectors grow in step, so an index drawn from the weights names the matching row. The
// result points into the table, so the caller must keep the table alive while using it.
const Cfg::GameLevelCfgEntry* BonusLevel::ChooseSpecialRow(const Cfg::GameLevelCfg& table) {
    std::vector<const Cfg::GameLevelCfgEntry*> rows;
    std::vector<int> weights;
    for (const auto& row : table.EntryList()) {
        if (!row.IsSpecial()) continue;
        rows.push_back(&row);
        weights.push_back(row.Weight());
    }
    const auto pick = PickByWeight(weights);
    return pick ? rows[*pick] : nullptr;
}

void BonusLevel::ClearRewards() {
    _specialLevelRewards.clear();
    SetText(_host.Scene().cashText, "0");
    SetText(_host.Scene().coinText, "0");
    RefreshCounters();
}

Engine::Task<bool> BonusLevel::CreateSpecialLevel() {
    const auto token = _host.LifeToken();
    auto table = Orrin::GetCfg<Cfg::GameLevelCfg>();
    const Cfg::GameLevelCfgEntry* row = table ? ChooseSpecialRow(*table) : nullptr;
    if (!row) {
        // Without a bonus level to play, a full bar would ask for one after every level.
        OFramework::PDebug::LogError(
            "The level table has no bonus level with a weight; a normal level follows");
        _host.SetStars(0);
        co_return false;
    }
    GameLevel level;
    // The level is loaded before any animation starts, so a row that cannot be built ends here
    // with the screen unchanged and the caller free to build a normal level.
    try {
        level = GameLevel::LoadFromCfgEntry(*row);
    } catch (const std::exception& e) {
        OFramework::PDebug::LogError("Bonus level {0} cannot be built: {1}", row->Id(),
                                     std::string(e.what()));
        _host.SetStars(0);
        co_return false;
    }
    // Meant to run once, since it moves the level out of the closure. The rewards are emptied
    // before CreateLevel, so the new level starts with none from the last one.
    auto build = [this, level = std::move(level)]() mutable {
        if (auto* system = BVBSystem::Instance())
            system->SetSpecialLevel(system->SpecialLevel() + 1);
        _host.SetStars(0);
        ClearRewards();
        _host.CreateLevel(std::move(level));
    };
    auto loading = PlaySpecialLevelLoadingAnimation(std::move(build));
    co_await loading;
    // Still answers true when the play is gone, because false would ask the host for a normal
    // level.
    if (token.IsCancellationRequested()) co_return true;
    StartSpecialLevelRound().Forget();
    co_return true;
}

// Timeline: flight 1 s, pulse 0.5 s, then onMask at about 1.5 s, then 1 s back, about 2.5 s in
// all. A missing scene object only skips its own part; the waits and onMask still happen, so the
// level gets built regardless.
Engine::Task<void> BonusLevel::PlaySpecialLevelLoadingAnimation(std::function<void()> onMask) {
    const auto token = _host.LifeToken();
    const BonusLevelScene scene = _host.Scene();
    auto panelObject = scene.loading.Get();
    auto panel = panelObject ? Engine::RectTransform::Find(*panelObject) : nullptr;
    auto stars = scene.starsGroup.Get();
    auto content = scene.content.Get();

    const float panelY = panel ? panel->anchoredPosition().y : 0.0f;
    SortingMemo sorting;
    Vector3 starsPosition{};
    if (stars) {
        starsPosition = stars->transform().position();
        sorting.canvas = stars->GetComponent<Engine::UI::Canvas>();
        if (sorting.canvas) {
            sorting.order = sorting.canvas->sortingOrder();
            sorting.overrides = sorting.canvas->overrideSorting();
            auto panelCanvas =
                panelObject ? panelObject->GetComponent<Engine::UI::Canvas>() : nullptr;
            sorting.canvas->SetOverrideSorting(true);
            // One above the panel keeps the bar visible over it: a panel at order 10 gives 11, and
            // no panel canvas gives 1.
            sorting.canvas->SetSortingOrder((panelCanvas ? panelCanvas->sortingOrder() : 0) + 1);
        }
    }
    if (panel)
        if (auto* text = panel->transform().Find("Text"))
            if (auto t = text->gameObject().GetComponent<Engine::UI::Text>())
                t->SetText(std::string(LoadingText));

    if (stars) {
        const Vector3 centre = content ? content->transform().position() : starsPosition;
        auto rect = Engine::RectTransform::Find(*stars);
        const float height = rect ? rect->rect().height : 0.0f;
        // The target lies half the bar's unscaled height below the centre. With a height of 200
        // and a canvas scale of 0.01, that is 1 world unit lower.
        Engine::Tween::Move(stars->transform(),
                            {centre.x, centre.y - 0.5f * height * DefaultCanvasScaleY(), centre.z},
                            FlightSeconds);
        Engine::Tween::Scale(stars->transform(), FlightScale, FlightSeconds);
    }
    if (panel) Engine::UI::DOAnchorPosY(*panel, 0, FlightSeconds);
    auto flight = Engine::Delay(FlightSeconds, Engine::DelayType::DeltaTime,
                                Engine::PlayerLoopTiming::Update, token);
    co_await flight;

    if (auto triangle = scene.starsTriangle.Get()) {
        auto pulse = Engine::Sequence::Create();
        // Three equal steps fill exactly the wait below, and the last one ends at 1.0 so the
        // triangle is left at normal size.
        pulse->Append(Engine::Tween::Scale(triangle->transform(), 0.8f, PulseSeconds / 3))
            ->Append(Engine::Tween::Scale(triangle->transform(), 1.2f, PulseSeconds / 3))
            ->Append(Engine::Tween::Scale(triangle->transform(), 1.0f, PulseSeconds / 3));
    }
    auto pulseWait = Engine::Delay(PulseSeconds, Engine::DelayType::DeltaTime,
                                   Engine::PlayerLoopTiming::Update, token);
    co_await pulseWait;

    if (onMask) onMask();

    // The references are read again rather than reusing pointers taken before the waits and the
    // callback.
    stars = scene.starsGroup.Get();
    if (stars) {
        Engine::Tween::Move(stars->transform(), starsPosition, FlightSeconds);
        Engine::Tween::Scale(stars->transform(), 1.0f, FlightSeconds);
    }
    if (auto p = scene.loading.Get())
        if (auto r = Engine::RectTransform::Find(*p))
            Engine::UI::DOAnchorPosY(*r, panelY, FlightSeconds);
    auto back = Engine::Delay(FlightSeconds, Engine::DelayType::DeltaTime,
                              Engine::PlayerLoopTiming::Update, token);
    co_await back;

    // Sorting is put back only after the return flight, so the bar stays above the panel while
    // both move. The memo's pointer can outlive the canvas in the scene, hence the destroyed
    // check.
    if (sorting.canvas && !sorting.canvas->IsDestroyed()) {
        sorting.canvas->SetSortingOrder(sorting.order);
        sorting.canvas->SetOverrideSorting(sorting.overrides);
    }
    _host.RefreshStarGroup();
    RefreshCounters();
}

Engine::Task<void> BonusLevel::StartSpecialLevelRound() {
    const auto token = _host.LifeToken();
    _host.BeginRound();
    _host.SetBallCount(StreamBallCount);
    const BonusLevelScene scene = _host.Scene();
    SetActive(scene.specialMask, true);
    _host.HideLine();

    std::shared_ptr<Engine::LegacyAnimation> intro;
    if (auto mask = scene.specialMask.Get()) {
        intro = mask->GetComponent<Engine::LegacyAnimation>();
        // If the clip does not start, the animation is dropped and the round goes on without
        // waiting for it.
        if (intro && !intro->Play()) intro.reset();
    }
    if (intro) {
        // The wait holds a reference instead of an owning pointer and looks it up on each check,
        // so an animation that disappears ends the wait.
        Engine::Ref<Engine::LegacyAnimation> introRef = intro;
        intro.reset();
        auto playing = Engine::WaitWhile(
            [introRef] {
                auto a = introRef.Get();
                return a && a->IsPlaying();
            },
            Engine::PlayerLoopTiming::Update, token);
        co_await playing;
    }
    SetActive(_host.Scene().specialMask, false);

    // The stream runs until the field is clear; the first ball leaves after one period.
    _streaming = true;
    const double space = std::max(0.0f, Cfg::GlobalCfg::FireTimeSpace());
    while (_host.TargetBlockCount() > 0) {
        auto wait = Engine::Delay(space, Engine::DelayType::DeltaTime,
                                  Engine::PlayerLoopTiming::Update, token);
        co_await wait;  // throws once the play is gone, ending the stream with it
        // The last brick may break during the wait; without this second check one more ball would
        // leave for an empty field.
        if (_host.TargetBlockCount() <= 0) break;
        _host.FireStreamBall();
    }
    _streaming = false;
    _host.SwapGunAndCollect(true);
    _host.ClearDragging();
    // The stream ends by the field being clear, not by running out, so the huge count set at the
    // start has to be replaced by 0 here.
    _host.SetBallCount(0);
}

void BonusLevel::OnBrickHit(BrickType brickType, Vector3 position) {
    if (!_host.CurrentLevel().isSpecial) return;
    if (brickType == BrickType::CashBlock)
        AddSpecialReward(CashId, Cfg::GlobalCfg::BlockHitCash(), position);
    else if (brickType == BrickType::CoinClock)
        AddSpecialReward(CoinId, Cfg::GlobalCfg::BlockHitCoin(), position);
}

// Two hits of 5 leave 10 in the map, while each effect shows only its own 5. An id other than cash
// or coin is kept and paid out but has no counter. The counters are refreshed first so they are in
// place before the effect starts.
void BonusLevel::AddSpecialReward(int id, int count, Vector3 vfxPosition) {
    _specialLevelRewards[id] += count;
    RefreshCounters();
    auto container = _host.Scene().rewardContainer.Get();
    VFX::VFXReward::ShowVFX(id, count, container ? &container->transform() : nullptr, vfxPosition,
                            true);
}

void BonusLevel::RefreshCounters() {
    const BonusLevelScene scene = _host.Scene();
    bool shownChanged = false;
    const auto show = [&](const Engine::Ref<Engine::UI::Text>& text, int id) {
        // Presence in the map decides visibility, not the amount, so after ClearRewards both
        // counters are hidden.
        auto it = _specialLevelRewards.find(id);
        const bool held = it != _specialLevelRewards.end();
        if (held) SetText(text, GameUtils::ItemCountToString(id, it->second));
        // Must be read before SetActive below, which would erase the difference it looks for.
        if (auto t = text.Get(); t && t->gameObject().activeSelf() != held) shownChanged = true;
        SetActive(text, held);
    };
    show(scene.cashText, CashId);
    show(scene.coinText, CoinId);
    // Either counter will do, as both sit under the same parent row.
    auto text = scene.cashText.Get();
    if (!text) text = scene.coinText.Get();
    auto* parent = text ? text->transform().parent() : nullptr;
    auto rect = parent ? Engine::RectTransform::Find(parent->gameObject()) : nullptr;
    if (!rect) return;
    // A counter that appears moves the others at once (the bills fly to them); a new count only
    // needs the row laid out before the next drawing, once however many hits the frame had.
    if (shownChanged)
        Engine::UI::LayoutRebuilder::ForceRebuildImmediate(*rect);
    else
        Engine::UI::LayoutRebuilder::MarkLayoutForRebuild(*rect);
}

Engine::Task<void> BonusLevel::FinishSpecialLevel() {
    const auto token = _host.LifeToken();
    std::vector<Reward> rewards;
    rewards.reserve(_specialLevelRewards.size());
    for (const auto& [id, count] : _specialLevelRewards) rewards.emplace_back(id, count);
    // Copied before the first wait, so the graph check does not depend on the host's current level
    // staying the same while the popup is open.
    const int cfgId = _host.CurrentLevel().cfgId;
    auto payout =
        RewardsPopup::ShowRewards(std::move(rewards), std::string(PayoutPlacement), PayoutTitle,
                                  Cfg::GlobalCfg::SpecialCashRewardMultiple());
    co_await payout;
    if (token.IsCancellationRequested()) co_return;
    auto* game = GameSystem::Instance();
    // The graph popup is awaited before EndLevel, so the next level is not built until it is
    // finished.
    if (game && !game->IsGraphExist(cfgId)) {
        auto graph = NewGraphPopup::ShowIfNew(cfgId);
        co_await graph;
        if (token.IsCancellationRequested()) co_return;
    }
    auto end = _host.EndLevel(true);
    co_await end;
}

}  // namespace Game::BVB
