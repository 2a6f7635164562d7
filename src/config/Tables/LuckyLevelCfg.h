/*
 * Declares the row type, the key-only overlay and the table of a config of weighted drops. A row
 * keeps its values in private fields that start at zero or empty, and callers read them through
 * const accessors. LocalEntry names the overlay row that goes with the row, and the table type
 * ties row and overlay together as template arguments.
 */
#pragma once
/// LuckyLevelCfg: lucky level drops. Key: Id (int).

#include <string>
#include <string_view>
#include <vector>

#include "config/CfgBase.h"
#include "config/CfgManager.h"

namespace Game::Cfg {

/// Overlay row base of LuckyLevelCfg (no localized columns).
class LuckyLevelCfgLocalBaseEntry : public OFramework::Cfg::EERowData {
protected:
    LuckyLevelCfgLocalBaseEntry() = default;
};

class LuckyLevelCfgLocalBase : public OFramework::Cfg::CfgLocalBase<LuckyLevelCfgLocalBaseEntry> {};

class LuckyLevelCfgEntry : public OFramework::Cfg::CfgRow<LuckyLevelCfgEntry> {
public:
    using LocalEntry = LuckyLevelCfgLocalBaseEntry;

    int Id() const { return _id; }
    int DropType() const { return _dropType; }
    const std::string& DropIcon() const { return _dropIcon; }
    int RewardId() const { return _rewardId; }
    int RewardCount() const { return _rewardCount; }
    float DropSpeed() const { return _dropSpeed; }
    // Refers to the row's own vector, so the reference must not outlive the row.
    const std::vector<int>& Weights() const { return _weights; }

    // Empty because LocalEntry has no column to copy; PuzzleCfgEntry has the same method with a
    // value to take.
    void ChangeLocalProperties(const LocalEntry&) {}
    static void DescribeFields(OFramework::Cfg::RowSchemaBuilder<LuckyLevelCfgEntry>& f);

private:
    int _id = 0;
    int _dropType = 0;
    std::string _dropIcon;
    int _rewardId = 0;
    int _rewardCount = 0;
    float _dropSpeed = 0;
    std::vector<int> _weights;
};

/// The English overlay: the keys only, as the table has no localized columns.
using LuckyLevelCfg_English =
    OFramework::Cfg::KeyOnlyEnglishOverlay<int, LuckyLevelCfgLocalBase,
                                           "Game.Cfg.LuckyLevelCfg_English">;

class LuckyLevelCfg
    : public OFramework::Cfg::CfgTable<LuckyLevelCfg, LuckyLevelCfgEntry, LuckyLevelCfg_English> {
public:
    static constexpr std::string_view TypeName = "Game.Cfg.LuckyLevelCfg";
};

}  // namespace Game::Cfg
