/*
 * Binds the columns of a level row and, at load, runs each row through a replaceable check. That
 * check sits in one static that SetLayoutCheck() overwrites and OnCfgLoad() reads, so it has to be
 * set before the table loads.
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

namespace {

GameLevelCfg::LayoutCheck& Check() {
    static GameLevelCfg::LayoutCheck check;
    return check;
}

}  // namespace

void GameLevelCfg::SetLayoutCheck(LayoutCheck check) {
    Check() = std::move(check);
}

void GameLevelCfg::OnCfgLoad() {
    CfgTable::OnCfgLoad();
    const auto& check = Check();
    // Without a check, the rows stay as read.
    if (!check) return;
    for (const auto& row : EntryList()) {
        try {
            check(row);
        } catch (const std::exception& e) {
            // A failure "bad size" in row 7 becomes "level 7: bad size".
            throw OFramework::Cfg::CfgLoadError("level " + std::to_string(row.Id()) + ": " +
                                                e.what());
        }
    }
}

}  // namespace Game::Cfg
