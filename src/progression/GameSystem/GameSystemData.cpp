/*
 * Completes the item list from the config table and keeps a map from id to entry. Find sees only
 * what Complete last put in that map, so Complete has to run after every change to the list.
 */
#include "progression/GameSystem/GameSystemData.h"

#include <algorithm>

#include "config/Tables/ItemCfg.h"
#include "framework/Orrin.h"

namespace Game {

Item* ItemBag::Find(int id) {
    auto it = items.find(id);
    return it == items.end() ? nullptr : it->second;
}

void ItemBag::Complete() {
    if (auto table = OFramework::Orrin::GetCfg<Cfg::ItemCfg>()) {
        for (const auto& row : table->EntryList()) {
            const int id = row.Id();
            const bool owned = std::any_of(_items.begin(), _items.end(),
                                           [id](const Item& i) { return i.id == id; });
            if (!owned) _items.push_back({id, row.InitCount()});
        }
    }
    std::stable_sort(_items.begin(), _items.end(),
                     [](const Item& a, const Item& b) { return a.id < b.id; });
    // The map is filled last, because appending and sorting move entries and would leave earlier
    // pointers at the wrong items.
    items.clear();
    for (Item& item : _items) items.emplace(item.id, &item);
}

}  // namespace Game
