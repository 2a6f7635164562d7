#pragma once
/// The player's saved progress: items, ball skins, graphs, level and the mute switch, and the
/// daily counter of rewarded ads watched for energy.

#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "framework/Data/DataBase.h"
#include "framework/Data/DataFields.h"
#include "progression/Data/DailyRestoreData.h"

namespace Game {

struct Item {
    int id = 0;
    int count = 0;
    void Fields(OFramework::DataFields& f) { f("id", id)("count", count); }
};

class ItemBag {
public:
    /// One entry per item id, ascending.
    std::vector<Item> _items;
    /// Owned skins in order of acquisition.
    std::vector<int> _skins;
    /// The skin in use; 0 means the default skin.
    int _skin = 0;

    void Fields(OFramework::DataFields& f) {
        f("_items", _items)("_skins", _skins)("_skin", _skin);
    }

    /// The entry of `id`, or null (points into _items; valid until the list changes).
    Item* Find(int id);
    /// Adds the missing item rows at their initial counts, sorts, rebuilds the id map.
    void Complete();

private:
    std::map<int, Item*> items;
};

class GameSystemData : public OFramework::DataBase {
public:
    static constexpr std::string_view TypeName = "Game.GameSystemData";
    /// Tracks its changes (GameSystem, its only writer, marks them): the periodic save of an
    /// unchanged record costs nothing.
    GameSystemData() : DataBase(TypeName) { TrackChanges(); }

    ItemBag itemBag;
    std::vector<int> graphs;
    /// The player level stays within 1 … kMaxLevel, so a level-up can never overflow it.
    static constexpr int kMaxLevel = 1'000'000'000;

    int level = 1;
    bool isMute = false;

    void Fields(OFramework::DataFields& f) override {
        f("itemBag", itemBag)("graphs", graphs)("level", level)("isMute", isMute);
        if (f.IsReading() && (level < 1 || level > kMaxLevel)) {
            f.RejectValue("level", "the player level " + std::to_string(level) +
                                       " is outside 1 … " + std::to_string(kMaxLevel));
            level = std::clamp(level, 1, kMaxLevel);
        }
    }

protected:
    void OnLoad() override { itemBag.Complete(); }
};

class RvEnergyData : public Marrowby::Data::DailyRestoreData {
public:
    static constexpr std::string_view TypeName = "Game.RvEnergyData";
    RvEnergyData() : DailyRestoreData(TypeName) { Init(); }

    int todayRvEnergyTimes = 0;

    void Fields(OFramework::DataFields& f) override {
        DailyRestoreData::Fields(f);
        f("todayRvEnergyTimes", todayRvEnergyTimes);
    }

protected:
    void OnDefault() override { todayRvEnergyTimes = 0; }
    void OnRestore() override { todayRvEnergyTimes = 0; }
};

}  // namespace Game
