/*
 * Binds each column name of a task row to the private member that stores it.
 */
#include "config/Tables/TaskCfg.h"

namespace Game::Cfg {

void TaskCfgEntry::DescribeFields(OFramework::Cfg::RowSchemaBuilder<TaskCfgEntry>& f) {
    // _id carries the key attribute; a member added to the row needs its own Field call here to be
    // described.
    f.Field("_id", &TaskCfgEntry::_id, OFramework::Cfg::EEKeyPropertyAttribute{})
        .Field("_taskType", &TaskCfgEntry::_taskType)
        .Field("_isInitTask", &TaskCfgEntry::_isInitTask)
        .Field("_region", &TaskCfgEntry::_region)
        .Field("_rewardCounts", &TaskCfgEntry::_rewardCounts)
        .Field("_weights", &TaskCfgEntry::_weights)
        .Field("_targetCounts", &TaskCfgEntry::_targetCounts)
        .Field("_targetBlockShapes", &TaskCfgEntry::_targetBlockShapes);
}

}  // namespace Game::Cfg
