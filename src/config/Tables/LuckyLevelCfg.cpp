/*
 * Binds the columns of a lucky level drop row to its members; _id is the key, _dropSpeed is a
 * float and _weights a list of ints, so column and member types have to change together.
 */
#include "config/Tables/LuckyLevelCfg.h"

namespace Game::Cfg {

void LuckyLevelCfgEntry::DescribeFields(OFramework::Cfg::RowSchemaBuilder<LuckyLevelCfgEntry>& f) {
    f.Field("_id", &LuckyLevelCfgEntry::_id, OFramework::Cfg::EEKeyPropertyAttribute{})
        .Field("_dropType", &LuckyLevelCfgEntry::_dropType)
        .Field("_dropIcon", &LuckyLevelCfgEntry::_dropIcon)
        .Field("_rewardId", &LuckyLevelCfgEntry::_rewardId)
        .Field("_rewardCount", &LuckyLevelCfgEntry::_rewardCount)
        .Field("_dropSpeed", &LuckyLevelCfgEntry::_dropSpeed)
        .Field("_weights", &LuckyLevelCfgEntry::_weights);
}

}  // namespace Game::Cfg
