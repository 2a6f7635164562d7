/*
 * Hands out puzzle pieces through bubbles and turns reached targets into coins. GetBubbleIds fills
 * the bubble slots, OpenBubble pays one out and draws its successor, and OpenMysteryBubble adds
 * pieces directly to a puzzle drawn by weight. The saved data owns the PuzzleData objects;
 * `_ordered` and `_puzzles` only point into its vector, so OnSystemInit must run before any lookup
 * and the vector must not grow afterwards. Two replaceable static hooks decide how coins and
 * pieces are presented.
 */
#include "progression/Puzzle/PuzzleSystem.h"

#include <algorithm>

#include "framework/Orrin.h"
#include "framework/PDebug.h"
#include "platform/Random.h"
#include "progression/GameSystem/GameSystem.h"
#include "progression/GameUtils.h"
#include "progression/Rewards/RewardsPopup.h"
#include "progression/ToastPopup.h"
#include "progression/UI/PageOpener.h"

namespace Game::Puzzle {

namespace {

// A function-local static is built on first use, so a sender can be set before any PuzzleSystem
// exists, and it outlives the system.
PuzzleSystem::RewardSender& Sender() {
    static PuzzleSystem::RewardSender sender;
    return sender;
}

PuzzleSystem::PieceRewardShower& Shower() {
    static PuzzleSystem::PieceRewardShower shower;
    return shower;
}

}  // namespace

void PuzzleSystem::SetRewardSender(RewardSender sender) {
    Sender() = std::move(sender);
}

void PuzzleSystem::SendThroughRewardsPopup(const std::vector<Reward>& rewards,
                                           std::string_view placement, int title) {
    RewardsPopup::ShowRewards(rewards, std::string(placement), title, std::nullopt).Forget();
}

void PuzzleSystem::SetPieceRewardShower(PieceRewardShower shower) {
    Shower() = std::move(shower);
}

void PuzzleSystem::OnSystemInit() {
    // The window and the headless run both start here, so both pay redeems through the popup.
    if (!Sender()) Sender() = &SendThroughRewardsPopup;
    _data = OFramework::Orrin::LoadData<PuzzleSystemData>();
    _puzzleCfg = OFramework::Orrin::GetCfg<Cfg::PuzzleCfg>();
    // Only a first run builds the list: puzzles added to the table later stay out of it.
    if (_data->puzzles.empty() && _puzzleCfg) {
        for (const auto& row : _puzzleCfg->EntryList()) _data->puzzles.emplace_back(row.Id());
    }
    // The pointers are taken only once the list is complete, because a growing vector moves its
    // elements and would leave them dangling. Clearing first drops pointers from an earlier init.
    _ordered.clear();
    _puzzles.clear();
    for (auto& puzzle : _data->puzzles) {
        if (!_puzzles.emplace(puzzle.Id(), &puzzle).second) continue;  // a repeated id counts once
        _ordered.push_back(&puzzle);
    }
    Save();
}

void PuzzleSystem::Save() {
    _data->Save();
}

PuzzleData* PuzzleSystem::GetPuzzle(int id) const {
    auto it = _puzzles.find(id);
    return it == _puzzles.end() ? nullptr : it->second;
}

std::vector<PuzzleData*> PuzzleSystem::GetValidPuzzles() const {
    std::vector<PuzzleData*> valid;
    // A puzzle whose row left the table can take no pieces.
    for (auto* p : _ordered)
        if (!p->IsFull() && p->CfgEntry()) valid.push_back(p);
    return valid;
}

PuzzleData* PuzzleSystem::RandomAValidPuzzle() const {
    auto valid = GetValidPuzzles();
    if (valid.empty()) return nullptr;
    std::vector<int> weights;
    weights.reserve(valid.size());
    // Weights are pushed in the order of `valid`, so the drawn index fits both lists. A puzzle
    // that is not full but has no piece size left weighs 0.
    for (auto* p : valid) weights.push_back(p->GetNextWeight());
    return valid[static_cast<size_t>(GameUtils::RandomWeight(weights))];
}

std::vector<PuzzleData*> PuzzleSystem::BubbleCandidates() const {
    auto candidates = GetValidPuzzles();
    // Only owned units count against the limit: a puzzle with 2 units still qualifies, one with 3
    // does not.
    std::erase_if(candidates,
                  [](PuzzleData* p) { return p->HasBubble() || p->Count() > BubbleCountLimit; });
    return candidates;
}

// Each pass removes the drawn puzzle from the caller's list, showable or not, so the loop ends and
// repeated calls with the same list cannot return a puzzle twice. The row is dereferenced
// unchecked because GetValidPuzzles lets through only puzzles that have one.
PuzzleData* PuzzleSystem::BubbleOneOf(std::vector<PuzzleData*>& candidates) {
    while (!candidates.empty()) {
        const int pick = Engine::Random::Range(0, static_cast<int>(candidates.size()));
        PuzzleData* p = candidates[static_cast<size_t>(pick)];
        candidates.erase(candidates.begin() + pick);
        if (p->CfgEntry()->IsShowable()) {
            p->SetAsBubble();
            return p;
        }
    }
    return nullptr;
}

std::vector<int> PuzzleSystem::GetBubbleIds() {
    std::vector<PuzzleData*> bubbles;
    // Bubbles still waiting from earlier come first and are kept. With three of them only one more
    // is drawn; when candidates run out the result is shorter than PuzzleBubbleMax.
    for (auto* p : _ordered)
        if (p->HasBubble()) bubbles.push_back(p);
    if (static_cast<int>(bubbles.size()) < PuzzleBubbleMax) {
        auto candidates = BubbleCandidates();
        while (static_cast<int>(bubbles.size()) < PuzzleBubbleMax) {
            PuzzleData* p = BubbleOneOf(candidates);
            if (!p) break;
            bubbles.push_back(p);
        }
        Save();
    }
    std::vector<int> ids;
    ids.reserve(bubbles.size());
    for (auto* p : bubbles) ids.push_back(p->Id());
    return ids;
}

int PuzzleSystem::OpenBubble(int id) {
    PuzzleData* puzzle = GetPuzzle(id);
    if (!puzzle) {
        OpenMysteryBubble();
        Save();
        return 0;
    }
    // Read the units before ReciveBubble, which sets them to 0; the reward display needs the
    // amount.
    const int units = puzzle->BubbleCount();
    puzzle->ReciveBubble();
    ShowPieceReward(id, units);
    // Drawn after the units were received, so the same puzzle may get the next bubble: one that
    // had nothing and received 2 units is still within the limit.
    auto candidates = BubbleCandidates();
    PuzzleData* next = BubbleOneOf(candidates);
    Save();
    return next ? next->Id() : 0;
}

PuzzleReward PuzzleSystem::OpenMysteryBubble() {
    PuzzleData* puzzle = nullptr;
    // The counter is 0 and 1 for the two guided openings. If that puzzle is unknown, full or
    // without a row, the weighted draw takes over.
    if (_data->mysteryRecieved < FirstMysteryBubbles) {
        if (auto* first = GetPuzzle(FirstMysteryPuzzleId);
            first && !first->IsFull() && first->CfgEntry())
            puzzle = first;
    }
    if (!puzzle) puzzle = RandomAValidPuzzle();
    if (!puzzle) {
        // Every puzzle is full: nothing to hand out, and the player is told so.
        OFramework::PDebug::Log("Every puzzle is full: the mystery bubble opens nothing");
        if (OFramework::Orrin::PageMgr()) ToastPopup::Show(AllFullToastKey);
        return {};
    }
    const int units = puzzle->AddNext();
    ShowPieceReward(puzzle->Id(), units);
    ++_data->mysteryRecieved;
    Save();
    return {puzzle->Id(), units};
}

void PuzzleSystem::SendReward(int id) {
    if (PuzzleData* puzzle = GetPuzzle(id)) {
        // Takes the target off without checking it, so callers must make sure it is reached;
        // PuzzleItem::OnClick does so through its `_isRedeemable` flag.
        puzzle->RecieveReward();
        const std::vector<Reward> rewards{Reward(RedeemCoinId, RedeemCoinCount)};
        // Either the sender or GameSystem gets the coins, never both, so one redeem is not paid
        // twice.
        if (Sender()) {
            Sender()(rewards, RedeemPlacement, RedeemTitle);
        } else if (auto* game = GameSystem::Instance()) {
            game->AddRewards(rewards);
        }
    }
    Save();
}

void PuzzleSystem::ShowPieceReward(int puzzleId, int units) const {
    if (Shower()) {
        Shower()(puzzleId, units);
        return;
    }
    // RewardPuzzlePopup reads these by position as ints: id at 0, units at 1.
    OpenShippedPage(RewardPopupPath, {std::any(puzzleId), std::any(units)});
}

}  // namespace Game::Puzzle
