/*
 * Binds six column names to the private members of a level row; _id is the key, and _level goes to
 * a string member, not a number.
 */
#include "config/Tables/GameLevelCfg.h"

namespace Game::Cfg {

void GameLevelCfgEntry::DescribeFields(OFramework::Cfg::RowSchemaBuilder<GameLevelCfgEntry>& f) {
    f.Field("_id", &GameLevelCfgEntry::_id, OFramework::Cfg::EEKeyPropertyAttribute{})
        .Field("_level", &GameLevelCfgEntry::_level)
        .Field("_icon", &GameLevelCfgEntry::_icon)
        .Field("_iconGray", &GameLevelCfgEntry::_iconGray)
        .Field("_weight", &GameLevelCfgEntry::_weight)
        .Field("_isSpecial", &GameLevelCfgEntry::_isSpecial);
}

}  // namespace Game::Cfg
