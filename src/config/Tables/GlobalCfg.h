#pragma once
/// GlobalCfg: global tuning values, one row per value; each row fills the column its key uses. Key:
/// Id (string).

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "config/CfgBase.h"
#include "config/CfgManager.h"

namespace Game::Cfg {

/// Overlay row base of GlobalCfg (no localized columns).
class GlobalCfgLocalBaseEntry : public OFramework::Cfg::EERowData {
protected:
    GlobalCfgLocalBaseEntry() = default;
};

class GlobalCfgLocalBase : public OFramework::Cfg::CfgLocalBase<GlobalCfgLocalBaseEntry> {};

class GlobalCfgEntry : public OFramework::Cfg::CfgRow<GlobalCfgEntry> {
public:
    using LocalEntry = GlobalCfgLocalBaseEntry;

    const std::string& Id() const { return _id; }
    int IntValue() const { return _intValue; }
    const std::vector<int>& IntArrayValue() const { return _intArrayValue; }
    const std::string& StringValue() const { return _stringValue; }
    const std::vector<std::string>& StringArrayValue() const { return _stringArrayValue; }
    float FloatValue() const { return _floatValue; }
    const std::vector<float>& FloatArrayValue() const { return _floatArrayValue; }

    void ChangeLocalProperties(const LocalEntry&) {}
    static void DescribeFields(OFramework::Cfg::RowSchemaBuilder<GlobalCfgEntry>& f);

private:
    std::string _id;
    int _intValue = 0;
    std::vector<int> _intArrayValue;
    std::string _stringValue;
    std::vector<std::string> _stringArrayValue;
    float _floatValue = 0;
    std::vector<float> _floatArrayValue;
};

/// The English overlay: the keys only, as the table has no localized columns.
using GlobalCfg_English = OFramework::Cfg::KeyOnlyEnglishOverlay<std::string, GlobalCfgLocalBase,
                                                                 "Game.Cfg.GlobalCfg_English">;

class GlobalCfg : public OFramework::Cfg::CfgTable<GlobalCfg, GlobalCfgEntry, GlobalCfg_English> {
public:
    static constexpr std::string_view TypeName = "Game.Cfg.GlobalCfg";

    /// The range each tuning value that shapes a level must lie in: outside it a level cannot
    /// be played to its end.
    struct Range {
        std::string_view key;
        double low, high;
        bool isInt;
    };
    static const std::vector<Range>& CheckedRanges();

    /// After the rows are read: a value outside its CheckedRanges() refuses the table
    /// (CfgLoadError naming the key). A key that is absent is left to its accessor.
    void OnCfgLoad() override;

    /// The loaded table, fetched through Orrin::GetCfg on first use and again once the cache
    /// has been emptied; null when it cannot be loaded.
    static std::shared_ptr<const GlobalCfg> Instance();

    // One accessor per key, reading the column named. A key missing from the table answers the
    // column's zero value and logs one error naming the key (once per key and loaded table).
    static int LevelRow();
    static int LevelColumn();
    static int GridWidth();
    static int BlockHP();
    static int BlockExtraHpArg();
    static int EnergyRestoreSeconds();
    static int EnergyStartRestoreCount();
    static float MaxFireAngle();
    static float FireAngleMoveSpeed();
    static int FireCount();
    static float FireTimeSpace();
    static float BallSpeed();
    static float BallSpeedUp();
    static float BallSpeedUpDelay();
    static float LevelMinBlockCount();
    static int MaxRedeemCoin();
    static int MaxRedeemCash();
    static int CurrencySplitCount();
    static int BlockHitCash();
    static int BlockHitCoin();
    static int MaxBlockHP();
    static std::vector<int> SlotsNoRewardWeights();
    static int SlotsBlockHp();
    static int LuckyLevelSeconds();
    static float LuckyLevelDropSpace();
    static int RecycleBallCoinReward();
    static int BlockGameRewardControlSpace();
    static int RvEnergyCount();
    static int DailyMaxRvEnergyTimes();
    static int SingleBlockBaseScore();
    static int AddEnergySeconds();
    static int RVAddEnergy();
    static std::vector<int> Stars2SpecialLevel();
    static int MaxTreasureLevel();
    static int MinCashRewardCount();
    static std::vector<float> CashLevelRewardRate();
    static float LuckyRewardRate();
    static int IntStartLevel();
    static std::vector<int> CashRewardMultiple();
    static std::vector<int> SpecialCashRewardMultiple();
    static float IntRate();
    static int RvCd();
    static int IntCd();
    static int LightAttack();
    static float LightTriggerCd();
    static int LevelMaxLuckyCount();

private:
    static int IntOf(std::string_view key);
    static float FloatOf(std::string_view key);
    static float IntAsFloatOf(std::string_view key);
    static std::vector<int> IntArrayOf(std::string_view key);
    static std::vector<float> FloatArrayOf(std::string_view key);
};

}  // namespace Game::Cfg
