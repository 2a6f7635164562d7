#pragma once
/// ItemCfg: items: currencies and other countable goods. Key: Id (int).

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "config/CfgBase.h"
#include "config/CfgManager.h"

namespace Game::Cfg {

/// Overlay row base of ItemCfg (no localized columns).
class ItemCfgLocalBaseEntry : public OFramework::Cfg::EERowData {
protected:
    ItemCfgLocalBaseEntry() = default;
};

class ItemCfgLocalBase : public OFramework::Cfg::CfgLocalBase<ItemCfgLocalBaseEntry> {};

class ItemCfgEntry : public OFramework::Cfg::CfgRow<ItemCfgEntry> {
public:
    using LocalEntry = ItemCfgLocalBaseEntry;

    int Id() const { return _id; }
    int InitCount() const { return _initCount; }
    int MaxCount() const { return _maxCount; }
    const std::string& IconSmall() const { return _iconSmall; }
    const std::string& IconBig() const { return _iconBig; }
    const std::string& IconReward() const { return _iconReward; }
    const std::string& TextColor() const { return _textColor; }
    int Unit() const { return _unit; }

    void ChangeLocalProperties(const LocalEntry&) {}
    static void DescribeFields(OFramework::Cfg::RowSchemaBuilder<ItemCfgEntry>& f);

private:
    int _id = 0;
    int _initCount = 0;
    int _maxCount = 0;
    std::string _iconSmall;
    std::string _iconBig;
    std::string _iconReward;
    std::string _textColor;
    int _unit = 0;
};

/// The English overlay: the keys only, as the table has no localized columns.
using ItemCfg_English =
    OFramework::Cfg::KeyOnlyEnglishOverlay<int, ItemCfgLocalBase, "Game.Cfg.ItemCfg_English">;

class ItemCfg : public OFramework::Cfg::CfgTable<ItemCfg, ItemCfgEntry, ItemCfg_English> {
public:
    static constexpr std::string_view TypeName = "Game.Cfg.ItemCfg";

    /// Cash.
    static constexpr int CashId = 3001;
    /// Coins.
    static constexpr int CoinId = 3002;

    /// The rows CashId and CoinId of the loaded table; null when missing.
    static std::shared_ptr<const ItemCfgEntry> CashEntry();
    static std::shared_ptr<const ItemCfgEntry> CoinEntry();
};

}  // namespace Game::Cfg
