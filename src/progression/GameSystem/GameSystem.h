#pragma once
/// The player's progress outside a running level: item amounts, ball skins, graphs, player level,
/// the mute switch and the daily rewarded-ad counter. The only writer of these values; changes
/// are announced on the event bus ("OnItemUpdate", "OnSkinUpdate", "OnSkinInUse", "OnGraphAdd").
/// Item amounts and the skin in use are saved by a 0.2 s periodic save when they changed; the
/// other changes save at once. Both go to the background writer (the file is replaced whole,
/// so a killed process leaves the old or the new text); the other changes also ask it for a
/// flush to disk. Main thread only.

#include <memory>
#include <string_view>
#include <vector>

#include "framework/GameSystem/GameSystemBase.h"
#include "progression/GameSystem/GameSystemData.h"
#include "progression/GameSystem/Reward.h"

namespace Game {

class GameSystem : public Marrowby::GameSystemBase<GameSystem> {
public:
    static constexpr std::string_view TypeName = "Game.GameSystem";
    static constexpr float kSaveInterval = 0.2f;

    int GetItem(int id) const;
    /// Adds up to the item's MaxCount (when it has one); publishes "OnItemUpdate" (id, before,
    /// after) unless the cap cut the amount to nothing.
    void AddItem(int id, int count);
    /// Removes, never below 0; ignores count <= 0; publishes "OnItemUpdate".
    void SubItem(int id, int count);
    void AddReward(const Reward& reward);
    void AddRewards(const std::vector<Reward>& rewards);

    std::vector<int> GetBallSkinList() const;
    void AddBallSkin(int id);
    void SubBallSkin(int id);
    bool HasBallSkin(int id) const;
    /// The skin in use, or the first ball skin row's id when none is set.
    int GetBallSkin() const;
    void UseSkin(int id);

    /// False when already collected; else records, saves, publishes "OnGraphAdd".
    bool AddGraph(int id);
    bool IsGraphExist(int id) const;
    int GetGraphsCount() const;

    int Level() const;
    void SetLevel(int level);
    bool IsMute() const;
    void SetIsMute(bool mute);
    int TodayRvEnergyTimes() const;
    void SetTodayRvEnergyTimes(int times);

    /// Whether the install is organic: the cloud client's attribution record, read afresh on
    /// every call (a fresh install is organic).
    static bool IsOrganic();

    const GameSystemData& systemData() const { return *_systemData; }

protected:
    void OnSystemInit() override;

private:
    void Save();

    std::shared_ptr<GameSystemData> _systemData = std::make_shared<GameSystemData>();
    std::shared_ptr<RvEnergyData> _rvEnergyData;
    std::vector<int> _graphsSet;
};

}  // namespace Game
