#pragma once
/// The puzzle collection's saved progress. Amounts are in tenths of a piece (10 units = one
/// piece). A puzzle's units move from its bubble (`_bubbleCount`) to owned (`_count`) when the
/// bubble is opened, and owned units drop by the row's TargetCount per redeem.

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "config/ReactiveProperty.h"
#include "config/Tables/PuzzleCfg.h"
#include "framework/Data/DataBase.h"
#include "framework/Data/DataFields.h"
#include "platform/Disposable.h"

namespace Game::Puzzle {

/// An observable int, saved as {"value": n}. A copy is a new property with the same value (its
/// observers stay with the original).
class IntReactiveProperty {
public:
    explicit IntReactiveProperty(int value = 0)
        : _property(std::make_shared<OFramework::Cfg::ReactiveProperty<int>>(value)) {}
    IntReactiveProperty(const IntReactiveProperty& other) : IntReactiveProperty(other.Value()) {}
    IntReactiveProperty& operator=(const IntReactiveProperty& other) {
        SetValue(other.Value());
        return *this;
    }
    IntReactiveProperty(IntReactiveProperty&&) = default;
    IntReactiveProperty& operator=(IntReactiveProperty&&) = default;

    int Value() const { return _property->Value(); }
    void SetValue(int value) { _property->SetValue(value); }
    /// Delivers the current value at once, then every change.
    std::shared_ptr<Engine::IDisposable> Subscribe(std::function<void(const int&)> observer) {
        return _property->Subscribe(std::move(observer));
    }

    void Fields(OFramework::DataFields& f) {
        int value = Value();
        f("value", value);
        if (f.IsReading()) SetValue(value);
    }

private:
    std::shared_ptr<OFramework::Cfg::ReactiveProperty<int>> _property;
};

/// How often one piece size has been handed out.
struct GroupData {
    int puzzleCount = 0;
    int useCount = 0;
    void Fields(OFramework::DataFields& f) { f("puzzleCount", puzzleCount)("useCount", useCount); }
};

/// The result of opening a mystery bubble (puzzle id 0: nothing was opened).
struct PuzzleReward {
    int puzzleId = 0;
    int puzzleCount = 0;
};

/// Progress of one puzzle.
class PuzzleData {
public:
    PuzzleData() = default;
    explicit PuzzleData(int id) : _id(id) {}

    int _id = 0;
    /// Units owned and not yet redeemed.
    IntReactiveProperty _count;
    std::vector<GroupData> _groups;
    /// Units waiting in this puzzle's bubble; 0: no bubble.
    IntReactiveProperty _bubbleCount;

    void Fields(OFramework::DataFields& f) {
        f("_id", _id)("_count", _count)("_groups", _groups)("_bubbleCount", _bubbleCount);
    }

    int Id() const { return _id; }
    int Count() const { return _count.Value(); }
    int BubbleCount() const { return _bubbleCount.Value(); }
    bool HasBubble() const { return BubbleCount() > 0; }
    int TotalCount() const { return Count() + BubbleCount(); }
    /// The row's TotalCount is positive and owned plus waiting units reach it.
    bool IsFull() const;

    /// The PuzzleCfg row (looked up on first use and kept); null when the table has none.
    const Cfg::PuzzleCfgEntry* CfgEntry() const;

    /// The group index whose piece size is handed out next; −1 when full or used up.
    int GetValidGroupIndex() const;
    /// The puzzle's weight in random draws: GroupWeights at the valid index, else 0.
    int GetNextWeight() const;
    /// Hands out the next piece into the owned units; returns the units added (0: none).
    int AddNext();
    /// Reserves the next piece size as this puzzle's bubble (nothing when full or bubbled).
    void SetAsBubble();
    /// The bubble's units become owned.
    void ReciveBubble();
    /// One redeem: owned units drop by the row's TargetCount.
    void RecieveReward();

private:
    GroupData& GroupOf(int puzzleCount);

    mutable std::shared_ptr<const Cfg::PuzzleCfgEntry> _cfgEntry;
};

class PuzzleSystemData : public OFramework::DataBase {
public:
    static constexpr std::string_view TypeName = "Game.Puzzle.PuzzleSystemData";
    PuzzleSystemData() : DataBase(TypeName) {}

    std::vector<PuzzleData> puzzles;
    /// Mystery bubbles opened so far.
    int mysteryRecieved = 0;

    void Fields(OFramework::DataFields& f) override {
        f("puzzles", puzzles)("mysteryRecieved", mysteryRecieved);
    }
};

}  // namespace Game::Puzzle
