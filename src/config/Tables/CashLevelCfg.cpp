/*
 * Binds the columns of a cash level row and picks the row for a player level by position, without
 * reading _level.
 */
#include "config/Tables/CashLevelCfg.h"

namespace Game::Cfg {

void CashLevelCfgEntry::DescribeFields(OFramework::Cfg::RowSchemaBuilder<CashLevelCfgEntry>& f) {
    f.Field("_id", &CashLevelCfgEntry::_id, OFramework::Cfg::EEKeyPropertyAttribute{})
        .Field("_level", &CashLevelCfgEntry::_level)
        .Field("_cash", &CashLevelCfgEntry::_cash);
}

std::shared_ptr<const CashLevelCfgEntry> CashLevelCfg::GetEntryByLevel(int playerLevel) const {
    const int count = GetEntryCount();
    // Has to precede the clamping, which would turn a count of 0 into index -1.
    if (count == 0) return nullptr;
    // With 3 rows, level 2 gives index 1, level 0 gives -1 raised to 0, and level 9 gives 8
    // lowered to 2.
    int index = playerLevel - 1;
    if (index < 0) index = 0;
    if (index >= count) index = count - 1;
    return GetEntryByIndex(index);
}

}  // namespace Game::Cfg
