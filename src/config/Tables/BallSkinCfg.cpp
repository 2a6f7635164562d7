/*
 * Binds the stored column names of a ball skin row to its private members, with _id as integer
 * key.
 */
#include "config/Tables/BallSkinCfg.h"

namespace Game::Cfg {

void BallSkinCfgEntry::DescribeFields(OFramework::Cfg::RowSchemaBuilder<BallSkinCfgEntry>& f) {
    f.Field("_id", &BallSkinCfgEntry::_id, OFramework::Cfg::EEKeyPropertyAttribute{})
        .Field("_prefab", &BallSkinCfgEntry::_prefab)
        .Field("_icon", &BallSkinCfgEntry::_icon)
        .Field("_price", &BallSkinCfgEntry::_price);
}

}  // namespace Game::Cfg
