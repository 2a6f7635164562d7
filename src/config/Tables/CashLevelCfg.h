#pragma once
/// CashLevelCfg: cash goal per player level, read by position. Key: Id (int).

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "config/CfgBase.h"
#include "config/CfgManager.h"

namespace Game::Cfg {

/// Overlay row base of CashLevelCfg (no localized columns).
class CashLevelCfgLocalBaseEntry : public OFramework::Cfg::EERowData {
protected:
    CashLevelCfgLocalBaseEntry() = default;
};

class CashLevelCfgLocalBase : public OFramework::Cfg::CfgLocalBase<CashLevelCfgLocalBaseEntry> {};

class CashLevelCfgEntry : public OFramework::Cfg::CfgRow<CashLevelCfgEntry> {
public:
    using LocalEntry = CashLevelCfgLocalBaseEntry;

    int Id() const { return _id; }
    int Level() const { return _level; }
    int Cash() const { return _cash; }

    void ChangeLocalProperties(const LocalEntry&) {}
    static void DescribeFields(OFramework::Cfg::RowSchemaBuilder<CashLevelCfgEntry>& f);

private:
    int _id = 0;
    int _level = 0;
    int _cash = 0;
};

/// The English overlay: the keys only, as the table has no localized columns.
using CashLevelCfg_English =
    OFramework::Cfg::KeyOnlyEnglishOverlay<int, CashLevelCfgLocalBase,
                                           "Game.Cfg.CashLevelCfg_English">;

class CashLevelCfg
    : public OFramework::Cfg::CfgTable<CashLevelCfg, CashLevelCfgEntry, CashLevelCfg_English> {
public:
    static constexpr std::string_view TypeName = "Game.Cfg.CashLevelCfg";

    /// The row of player level `playerLevel`, by position: row n−1 for level n, the last row
    /// beyond the table, the first below level 1; null for an empty table.
    std::shared_ptr<const CashLevelCfgEntry> GetEntryByLevel(int playerLevel) const;
};

}  // namespace Game::Cfg
