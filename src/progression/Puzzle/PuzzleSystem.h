#pragma once
/// PuzzleSystem: the puzzle collection's game system (registered third, after GameSystem and
/// BVBSystem). It owns the saved progress (PuzzleSystemData), hands out pieces through bubbles
/// (up to PuzzleBubbleMax puzzle bubbles at once, the others mystery bubbles drawn by weight)
/// and redeems full targets for coins. Every change is saved at once; these are click-paced
/// operations, never per frame. Main thread only.
///
/// When every puzzle is full a mystery bubble opens nothing: a toast ("puzzle_all_full") says so
/// and the reward names puzzle 0.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "config/Tables/PuzzleCfg.h"
#include "framework/GameSystem/GameSystemBase.h"
#include "progression/GameSystem/Reward.h"
#include "progression/Puzzle/PuzzleSystemData.h"

namespace Game::Puzzle {

class PuzzleSystem : public Marrowby::GameSystemBase<PuzzleSystem> {
public:
    static constexpr std::string_view TypeName = "Game.Puzzle.PuzzleSystem";
    /// Most puzzle bubbles shown at once.
    static constexpr int PuzzleBubbleMax = 4;
    /// A puzzle owning more units than this gets no bubble of its own.
    static constexpr int BubbleCountLimit = 2;
    /// The puzzle the first two mystery bubbles go to while it is not full.
    static constexpr int FirstMysteryPuzzleId = 120001;
    static constexpr int FirstMysteryBubbles = 2;
    /// One redeem pays this many coins.
    static constexpr int RedeemCoinId = 3002;
    static constexpr int RedeemCoinCount = 20000;
    static constexpr std::string_view RedeemPlacement = "puzzle";
    static constexpr int RedeemTitle = 0;
    static constexpr std::string_view AllFullToastKey = "puzzle_all_full";
    static constexpr std::string_view RewardPopupPath = "Puzzle/Prefabs/RewardPuzzlePopup";

    /// Shows a redeem's rewards (placement, title). The system installs the rewards popup when
    /// it starts without a sender; with none at all the rewards are granted through GameSystem.
    using RewardSender =
        std::function<void(const std::vector<Reward>&, std::string_view placement, int title)>;
    /// Shows the units a bubble gave a puzzle (puzzle id, units); by default the page
    /// "Puzzle/Prefabs/RewardPuzzlePopup" when it is shipped.
    using PieceRewardShower = std::function<void(int puzzleId, int units)>;

    static void SetRewardSender(RewardSender sender);
    /// The sender the system installs when it starts without one: the rewards popup with the
    /// popup's own multiplier slots.
    static void SendThroughRewardsPopup(const std::vector<Reward>& rewards,
                                        std::string_view placement, int title);
    static void SetPieceRewardShower(PieceRewardShower shower);

    bool IsPuzzleUnlocked() const { return true; }
    int MysteryRecieved() const { return _data->mysteryRecieved; }
    void SetMysteryRecieved(int value) { _data->mysteryRecieved = value; }

    /// The puzzles that are not full, in list order.
    std::vector<PuzzleData*> GetValidPuzzles() const;
    /// Every puzzle in list order.
    const std::vector<PuzzleData*>& Puzzles() const { return _ordered; }
    /// The puzzle of that id, or null.
    PuzzleData* GetPuzzle(int id) const;

    /// The ids of the puzzles with a bubble, first topping the bubbles up to PuzzleBubbleMax.
    std::vector<int> GetBubbleIds();
    /// Opens the bubble of puzzle `id` (a mystery bubble when `id` is no puzzle); returns the
    /// puzzle whose bubble takes its place, or 0 (a mystery bubble).
    int OpenBubble(int id);
    PuzzleReward OpenMysteryBubble();
    /// Redeems one target of puzzle `id` for 20 000 coins.
    void SendReward(int id);
    void Save();

    const PuzzleSystemData& Data() const { return *_data; }

protected:
    void OnSystemInit() override;

private:
    PuzzleData* RandomAValidPuzzle() const;
    /// Valid puzzles without a bubble and with at most BubbleCountLimit units.
    std::vector<PuzzleData*> BubbleCandidates() const;
    /// Draws candidates uniformly until one is showable; sets its bubble and removes it.
    PuzzleData* BubbleOneOf(std::vector<PuzzleData*>& candidates);
    void ShowPieceReward(int puzzleId, int units) const;

    std::shared_ptr<PuzzleSystemData> _data = std::make_shared<PuzzleSystemData>();
    std::shared_ptr<const Cfg::PuzzleCfg> _puzzleCfg;
    std::vector<PuzzleData*> _ordered;
    std::unordered_map<int, PuzzleData*> _puzzles;
};

}  // namespace Game::Puzzle
