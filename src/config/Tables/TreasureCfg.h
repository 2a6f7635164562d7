#pragma once
/// TreasureCfg: treasure block hit points by day. Key: Id (int).

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "config/CfgBase.h"
#include "config/CfgManager.h"

namespace Game::Cfg {

/// Overlay row base of TreasureCfg (no localized columns).
class TreasureCfgLocalBaseEntry : public OFramework::Cfg::EERowData {
protected:
    TreasureCfgLocalBaseEntry() = default;
};

class TreasureCfgLocalBase : public OFramework::Cfg::CfgLocalBase<TreasureCfgLocalBaseEntry> {};

class TreasureCfgEntry : public OFramework::Cfg::CfgRow<TreasureCfgEntry> {
public:
    using LocalEntry = TreasureCfgLocalBaseEntry;

    int Id() const { return _id; }
    int Day() const { return _day; }
    const std::vector<int>& HP() const { return _hP; }
    const std::vector<int>& Reawrd() const { return _reawrd; }
    const std::vector<int>& RewardCount() const { return _rewardCount; }

    void ChangeLocalProperties(const LocalEntry&) {}
    static void DescribeFields(OFramework::Cfg::RowSchemaBuilder<TreasureCfgEntry>& f);

private:
    int _id = 0;
    int _day = 0;
    std::vector<int> _hP;
    std::vector<int> _reawrd;
    std::vector<int> _rewardCount;
};

/// The English overlay: the keys only, as the table has no localized columns.
using TreasureCfg_English = OFramework::Cfg::KeyOnlyEnglishOverlay<int, TreasureCfgLocalBase,
                                                                   "Game.Cfg.TreasureCfg_English">;

class TreasureCfg
    : public OFramework::Cfg::CfgTable<TreasureCfg, TreasureCfgEntry, TreasureCfg_English> {
public:
    static constexpr std::string_view TypeName = "Game.Cfg.TreasureCfg";

    /// The first row whose Day is `day`, else the last row; null for an empty table.
    std::shared_ptr<const TreasureCfgEntry> GetEntryByDay(int day) const;
};

}  // namespace Game::Cfg
