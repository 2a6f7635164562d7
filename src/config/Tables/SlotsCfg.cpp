/*
 * Binds each column name of a slot reward row to the member that stores it, with _id marked as the
 * key.
 */
#include "config/Tables/SlotsCfg.h"

namespace Game::Cfg {

void SlotsCfgEntry::DescribeFields(OFramework::Cfg::RowSchemaBuilder<SlotsCfgEntry>& f) {
    f.Field("_id", &SlotsCfgEntry::_id, OFramework::Cfg::EEKeyPropertyAttribute{})
        .Field("_weights", &SlotsCfgEntry::_weights)
        .Field("_rewardId", &SlotsCfgEntry::_rewardId)
        .Field("_rewardCount", &SlotsCfgEntry::_rewardCount)
        .Field("_icon", &SlotsCfgEntry::_icon);
}

}  // namespace Game::Cfg
