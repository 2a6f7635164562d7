/*
 * Declares the task row, its key-only overlay and the table that joins them. Scalars in a row
 * start at zero or false and lists start empty, and callers get read-only access to them. No text
 * depends on the language, so the overlay contributes keys alone.
 */
#pragma once
/// TaskCfg: tasks. Key: Id (int).

#include <string>
#include <string_view>
#include <vector>

#include "config/CfgBase.h"
#include "config/CfgManager.h"

namespace Game::Cfg {

/// Overlay row base of TaskCfg (no localized columns).
class TaskCfgLocalBaseEntry : public OFramework::Cfg::EERowData {
protected:
    TaskCfgLocalBaseEntry() = default;
};

class TaskCfgLocalBase : public OFramework::Cfg::CfgLocalBase<TaskCfgLocalBaseEntry> {};

class TaskCfgEntry : public OFramework::Cfg::CfgRow<TaskCfgEntry> {
public:
    using LocalEntry = TaskCfgLocalBaseEntry;

    int Id() const { return _id; }
    int TaskType() const { return _taskType; }
    bool IsInitTask() const { return _isInitTask; }
    int Region() const { return _region; }
    // The four lists are separate vectors and this class declares no check that their lengths
    // agree, so bound an index by the size of the list it is used on.
    const std::vector<int>& RewardCounts() const { return _rewardCounts; }
    const std::vector<int>& Weights() const { return _weights; }
    const std::vector<int>& TargetCounts() const { return _targetCounts; }
    const std::vector<int>& TargetBlockShapes() const { return _targetBlockShapes; }

    void ChangeLocalProperties(const LocalEntry&) {}
    // Static, so it needs no row to run; being a member, it can name the private fields.
    static void DescribeFields(OFramework::Cfg::RowSchemaBuilder<TaskCfgEntry>& f);

private:
    int _id = 0;
    int _taskType = 0;
    bool _isInitTask = false;
    int _region = 0;
    std::vector<int> _rewardCounts;
    std::vector<int> _weights;
    std::vector<int> _targetCounts;
    std::vector<int> _targetBlockShapes;
};

/// The English overlay: the keys only, as the table has no localized columns.
using TaskCfg_English =
    OFramework::Cfg::KeyOnlyEnglishOverlay<int, TaskCfgLocalBase, "Game.Cfg.TaskCfg_English">;

class TaskCfg : public OFramework::Cfg::CfgTable<TaskCfg, TaskCfgEntry, TaskCfg_English> {
public:
    static constexpr std::string_view TypeName = "Game.Cfg.TaskCfg";
};

}  // namespace Game::Cfg
