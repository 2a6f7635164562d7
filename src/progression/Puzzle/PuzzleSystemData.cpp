/*
 * Keeps one puzzle's units and decides which piece size it gives next. GetValidGroupIndex is the
 * core: AddNext, SetAsBubble and GetNextWeight all act on the index it finds. A use is counted
 * when a size is handed out or reserved, so opening the bubble later only moves units.
 */
#include "progression/Puzzle/PuzzleSystemData.h"

#include <algorithm>

#include "framework/Orrin.h"

namespace Game::Puzzle {

// A failed lookup is not remembered and is tried again on the next call. The returned pointer is
// kept alive by the shared pointer held here.
const Cfg::PuzzleCfgEntry* PuzzleData::CfgEntry() const {
    if (!_cfgEntry) {
        if (auto table = OFramework::Orrin::GetCfg<Cfg::PuzzleCfg>())
            _cfgEntry = table->GetEntryByKey(_id);
    }
    return _cfgEntry.get();
}

bool PuzzleData::IsFull() const {
    const auto* row = CfgEntry();
    // Waiting units count too: with a total of 100, 95 owned and 5 in the bubble is full.
    return row && row->TotalCount() > 0 && TotalCount() >= row->TotalCount();
}

int PuzzleData::GetValidGroupIndex() const {
    const auto* row = CfgEntry();
    if (!row || IsFull()) return -1;
    const auto& sizes = row->PuzzleCountGroup();
    const auto& limits = row->GroupCount();
    for (size_t i = 0; i < sizes.size() && i < limits.size(); ++i) {
        auto group = std::find_if(_groups.begin(), _groups.end(),
                                  [&](const GroupData& g) { return g.puzzleCount == sizes[i]; });
        // The first size with uses left wins, so table order matters: sizes 5, 3 with limits 2, -1
        // give 5 twice and then 3 without end.
        if (group == _groups.end() || limits[i] < 0 || group->useCount < limits[i])
            return static_cast<int>(i);
    }
    return -1;
}

int PuzzleData::GetNextWeight() const {
    const int i = GetValidGroupIndex();
    const auto* row = CfgEntry();
    if (i < 0 || !row || i >= static_cast<int>(row->GroupWeights().size())) return 0;
    return row->GroupWeights()[static_cast<size_t>(i)];
}

// The reference points into `_groups` and is good only until the next entry is added.
GroupData& PuzzleData::GroupOf(int puzzleCount) {
    auto group = std::find_if(_groups.begin(), _groups.end(),
                              [&](const GroupData& g) { return g.puzzleCount == puzzleCount; });
    if (group != _groups.end()) return *group;
    _groups.push_back({puzzleCount, 0});
    return _groups.back();
}

int PuzzleData::AddNext() {
    const int i = GetValidGroupIndex();
    if (i < 0) return 0;
    GroupData& group = GroupOf(CfgEntry()->PuzzleCountGroup()[static_cast<size_t>(i)]);
    ++group.useCount;
    _count.SetValue(Count() + group.puzzleCount);
    return group.puzzleCount;
}

void PuzzleData::SetAsBubble() {
    if (IsFull() || HasBubble()) return;
    const int i = GetValidGroupIndex();
    if (i < 0) return;
    // The piece size is reserved now, not when the bubble is opened.
    GroupData& group = GroupOf(CfgEntry()->PuzzleCountGroup()[static_cast<size_t>(i)]);
    ++group.useCount;
    _bubbleCount.SetValue(group.puzzleCount);
}

void PuzzleData::ReciveBubble() {
    _count.SetValue(Count() + BubbleCount());
    _bubbleCount.SetValue(0);
}

void PuzzleData::RecieveReward() {
    // Units above the target are kept: 130 owned with a target of 100 leaves 30.
    if (const auto* row = CfgEntry()) _count.SetValue(Count() - row->TargetCount());
}

}  // namespace Game::Puzzle
