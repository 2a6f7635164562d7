/*
 * Binds the columns of a treasure row and finds the row for a given day.
 */
#include "config/Tables/TreasureCfg.h"

namespace Game::Cfg {

void TreasureCfgEntry::DescribeFields(OFramework::Cfg::RowSchemaBuilder<TreasureCfgEntry>& f) {
    f.Field("_id", &TreasureCfgEntry::_id, OFramework::Cfg::EEKeyPropertyAttribute{})
        .Field("_day", &TreasureCfgEntry::_day)
        .Field("_hP", &TreasureCfgEntry::_hP)
        .Field("_reawrd", &TreasureCfgEntry::_reawrd)
        .Field("_rewardCount", &TreasureCfgEntry::_rewardCount);
}

std::shared_ptr<const TreasureCfgEntry> TreasureCfg::GetEntryByDay(int day) const {
    const auto& rows = EntryList();
    // Without this check the fallback would ask for index -1.
    if (rows.empty()) return nullptr;
    // Scans in table order: with days 1, 2, 3, day 2 returns index 1, while day 9 matches nothing
    // and falls through to index 2, the last row.
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].Day() == day) return GetEntryByIndex(static_cast<int>(i));
    return GetEntryByIndex(static_cast<int>(rows.size()) - 1);
}

}  // namespace Game::Cfg
