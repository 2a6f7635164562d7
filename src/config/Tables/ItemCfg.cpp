/*
 * Binds the columns of an item row and offers direct access to the cash and coin rows. Both
 * shortcuts go through Item, which asks Orrin for the table on every call and keeps nothing
 * between calls.
 */
#include "config/Tables/ItemCfg.h"

namespace Game::Cfg {

void ItemCfgEntry::DescribeFields(OFramework::Cfg::RowSchemaBuilder<ItemCfgEntry>& f) {
    f.Field("_id", &ItemCfgEntry::_id, OFramework::Cfg::EEKeyPropertyAttribute{})
        .Field("_initCount", &ItemCfgEntry::_initCount)
        .Field("_maxCount", &ItemCfgEntry::_maxCount)
        .Field("_iconSmall", &ItemCfgEntry::_iconSmall)
        .Field("_iconBig", &ItemCfgEntry::_iconBig)
        .Field("_iconReward", &ItemCfgEntry::_iconReward)
        .Field("_textColor", &ItemCfgEntry::_textColor)
        .Field("_unit", &ItemCfgEntry::_unit);
}

namespace {

// Null covers both a table that could not be obtained and an id without a row, so callers have to
// test the result before using it.
std::shared_ptr<const ItemCfgEntry> Item(int id) {
    auto table = OFramework::Orrin::GetCfg<ItemCfg>();
    return table ? table->GetEntryByKey(id) : nullptr;
}

}  // namespace

std::shared_ptr<const ItemCfgEntry> ItemCfg::CashEntry() {
    return Item(CashId);
}

std::shared_ptr<const ItemCfgEntry> ItemCfg::CoinEntry() {
    return Item(CoinId);
}

}  // namespace Game::Cfg
