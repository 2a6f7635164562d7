#pragma once
/// SlotsCfg: slot rewards. Key: Id (int).

#include <string>
#include <string_view>
#include <vector>

#include "config/CfgBase.h"
#include "config/CfgManager.h"

namespace Game::Cfg {

/// Overlay row base of SlotsCfg (no localized columns).
class SlotsCfgLocalBaseEntry : public OFramework::Cfg::EERowData {
protected:
    SlotsCfgLocalBaseEntry() = default;
};

class SlotsCfgLocalBase : public OFramework::Cfg::CfgLocalBase<SlotsCfgLocalBaseEntry> {};

class SlotsCfgEntry : public OFramework::Cfg::CfgRow<SlotsCfgEntry> {
public:
    using LocalEntry = SlotsCfgLocalBaseEntry;

    int Id() const { return _id; }
    const std::vector<int>& Weights() const { return _weights; }
    int RewardId() const { return _rewardId; }
    int RewardCount() const { return _rewardCount; }
    const std::string& Icon() const { return _icon; }

    // Empty because the overlay base has no columns to copy; a localized column added there would
    // have to be copied here.
    void ChangeLocalProperties(const LocalEntry&) {}
    static void DescribeFields(OFramework::Cfg::RowSchemaBuilder<SlotsCfgEntry>& f);

private:
    int _id = 0;
    std::vector<int> _weights;
    int _rewardId = 0;
    int _rewardCount = 0;
    std::string _icon;
};

/// The English overlay: the keys only, as the table has no localized columns.
using SlotsCfg_English =
    OFramework::Cfg::KeyOnlyEnglishOverlay<int, SlotsCfgLocalBase, "Game.Cfg.SlotsCfg_English">;

class SlotsCfg : public OFramework::Cfg::CfgTable<SlotsCfg, SlotsCfgEntry, SlotsCfg_English> {
public:
    static constexpr std::string_view TypeName = "Game.Cfg.SlotsCfg";
};

}  // namespace Game::Cfg
