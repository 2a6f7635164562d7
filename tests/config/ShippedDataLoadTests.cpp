// The shipped tables loaded the way the game loads them: through the configuration manager and
// the table classes, with the shipped configuration settings.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "CfgTestSupport.h"
#include "config/GameCfgs.h"
#include "platform/Debug.h"

namespace fs = std::filesystem;
using namespace Game::Cfg;
using Engine::LogType;
using OFramework::Orrin;
using OFramework::Cfg::GameLanguage;

namespace {

// Runs the table classes against a copy of the real tables, so a test can't alter them. The
// assertions are about the data as much as the code: an edited table can fail them.
class ShippedDataLoad : public CfgTests::CfgTest {
protected:
    void SetUp() override {
        // Must come first: it records the original asset root in _oldAssets and creates the
        // temporary folders that the copies below go into.
        CfgTest::SetUp();
        // The shipped tables and configuration settings, under the test's own framework start.
        fs::copy(_oldAssets / "Orrin" / "Cfgs", _assets / "Orrin" / "Cfgs",
                 fs::copy_options::overwrite_existing | fs::copy_options::recursive);
        // Replaces the settings record the base fixture wrote. Its OrrinSettings record stays, so
        // the managers are those the fixture names.
        fs::copy_file(_oldAssets / "Orrin" / "Settings" / "CfgSettings.json",
                      _assets / "Orrin" / "Settings" / "CfgSettings.json",
                      fs::copy_options::overwrite_existing);
        // Drops whatever the caches hold from before the copy, so that Start and the later lookups
        // read the copied files.
        Reload();
        Start();
    }

    // Counts the rows by parsing the file directly, so the expected number doesn't come from the
    // loader under test. A missing or malformed file makes parse throw, which fails the test.
    int AssetRows(const std::string& table) {
        std::ifstream in(_assets / "Orrin" / "Cfgs" / (table + ".json"));
        return int(nlohmann::json::parse(in)["_entryList"].size());
    }

    /// Loads table T and checks it holds every row of its asset.
    template <class T>
    void ExpectLoads(const std::string& name) {
        auto table = Orrin::GetCfg<T>();
        // A failed ASSERT leaves only this helper, so the remaining tables are still tried.
        ASSERT_TRUE(table) << name;
        // A row that the loader left out would make the counts differ.
        EXPECT_EQ(table->GetEntryCount(), AssetRows(name)) << name;
    }

    // A member, so it is in place before SetUp runs and also records what the framework start
    // logs.
    Engine::LogCapture log;
};

}  // namespace

TEST_F(ShippedDataLoad, EveryTableLoadsWithItsEnglishOverlayAndNoWarning) {
    ExpectLoads<GlobalCfg>("GlobalCfg");
    ExpectLoads<ItemCfg>("ItemCfg");
    ExpectLoads<GameLevelCfg>("GameLevelCfg");
    ExpectLoads<BallSkinCfg>("BallSkinCfg");
    ExpectLoads<CashLevelCfg>("CashLevelCfg");
    ExpectLoads<TreasureCfg>("TreasureCfg");
    ExpectLoads<PuzzleCfg>("PuzzleCfg");
    ExpectLoads<LocalCfg>("LocalCfg");
    ExpectLoads<SlotsCfg>("SlotsCfg");
    ExpectLoads<TaskCfg>("TaskCfg");
    ExpectLoads<LuckyLevelCfg>("LuckyLevelCfg");

    // Compared as lists, so a failure prints the messages instead of a count.
    EXPECT_EQ(log.Messages(LogType::Error), std::vector<std::string>{});
    // Every table ships its English overlay, so loading warns of nothing.
    EXPECT_EQ(log.Messages(LogType::Warning), std::vector<std::string>{});
}

TEST_F(ShippedDataLoad, EveryGlobalAccessorReadsItsKey) {
    std::ifstream in(_assets / "Orrin" / "Cfgs" / "GlobalCfg.json");
    const nlohmann::json rows = nlohmann::json::parse(in)["_entryList"];
    // Finds the first row with the key and returns a copy of one column. An unknown key gives a
    // null value, and get on that throws, so a misspelt key in the list below fails instead of
    // matching a default.
    auto value = [&](const std::string& key, const char* column) {
        for (const auto& row : rows)
            if (row["_id"] == key) return row[column];
        return nlohmann::json();
    };
    // Each entry names the column its accessor should read. The lambdas capture nothing, so they
    // convert to plain function pointers, and double gives int and float accessors one common
    // type.
    const struct {
        const char* key;
        const char* column;
        double (*read)();
    } scalars[] = {
        {"level_row", "_intValue", [] { return double(GlobalCfg::LevelRow()); }},
        {"level_column", "_intValue", [] { return double(GlobalCfg::LevelColumn()); }},
        {"gird_width", "_intValue", [] { return double(GlobalCfg::GridWidth()); }},
        {"block_hp", "_intValue", [] { return double(GlobalCfg::BlockHP()); }},
        {"block_extra_hp_arg", "_intValue", [] { return double(GlobalCfg::BlockExtraHpArg()); }},
        {"energy_restore_seconds", "_intValue",
         [] { return double(GlobalCfg::EnergyRestoreSeconds()); }},
        {"energy_start_restore_count", "_intValue",
         [] { return double(GlobalCfg::EnergyStartRestoreCount()); }},
        {"max_fire_angle", "_floatValue", [] { return double(GlobalCfg::MaxFireAngle()); }},
        {"fire_angle_move_speed", "_floatValue",
         [] { return double(GlobalCfg::FireAngleMoveSpeed()); }},
        {"fire_count", "_intValue", [] { return double(GlobalCfg::FireCount()); }},
        {"fire_time_space", "_floatValue", [] { return double(GlobalCfg::FireTimeSpace()); }},
        {"ball_speed", "_floatValue", [] { return double(GlobalCfg::BallSpeed()); }},
        {"ball_speed_up", "_floatValue", [] { return double(GlobalCfg::BallSpeedUp()); }},
        {"ball_speed_up_delay", "_floatValue",
         [] { return double(GlobalCfg::BallSpeedUpDelay()); }},
        {"level_min_block_count", "_intValue",
         [] { return double(GlobalCfg::LevelMinBlockCount()); }},
        {"max_redeem_coin", "_intValue", [] { return double(GlobalCfg::MaxRedeemCoin()); }},
        {"max_redeem_cash", "_intValue", [] { return double(GlobalCfg::MaxRedeemCash()); }},
        {"currency_split_count", "_intValue",
         [] { return double(GlobalCfg::CurrencySplitCount()); }},
        {"block_hit_cash", "_intValue", [] { return double(GlobalCfg::BlockHitCash()); }},
        {"block_hit_coin", "_intValue", [] { return double(GlobalCfg::BlockHitCoin()); }},
        {"max_block_hp", "_intValue", [] { return double(GlobalCfg::MaxBlockHP()); }},
        {"slots_block_hp", "_intValue", [] { return double(GlobalCfg::SlotsBlockHp()); }},
        {"lucky_level_seconds", "_intValue", [] { return double(GlobalCfg::LuckyLevelSeconds()); }},
        {"lucky_level_drop_space", "_floatValue",
         [] { return double(GlobalCfg::LuckyLevelDropSpace()); }},
        {"recycle_ball_coin_reward", "_intValue",
         [] { return double(GlobalCfg::RecycleBallCoinReward()); }},
        {"block_game_reward_control_space", "_intValue",
         [] { return double(GlobalCfg::BlockGameRewardControlSpace()); }},
        {"rv_energy_count", "_intValue", [] { return double(GlobalCfg::RvEnergyCount()); }},
        {"daily_max_rv_energy_times", "_intValue",
         [] { return double(GlobalCfg::DailyMaxRvEnergyTimes()); }},
        {"single_block_base_score", "_intValue",
         [] { return double(GlobalCfg::SingleBlockBaseScore()); }},
        {"add_energy_seconds", "_intValue", [] { return double(GlobalCfg::AddEnergySeconds()); }},
        {"rv_add_energy", "_intValue", [] { return double(GlobalCfg::RVAddEnergy()); }},
        {"max_treasure_level", "_intValue", [] { return double(GlobalCfg::MaxTreasureLevel()); }},
        {"min_cash_reward_count", "_intValue",
         [] { return double(GlobalCfg::MinCashRewardCount()); }},
        {"lucky_reward_rate", "_floatValue", [] { return double(GlobalCfg::LuckyRewardRate()); }},
        {"int_start_level", "_intValue", [] { return double(GlobalCfg::IntStartLevel()); }},
        {"int_rate", "_floatValue", [] { return double(GlobalCfg::IntRate()); }},
        {"rv_cd", "_intValue", [] { return double(GlobalCfg::RvCd()); }},
        {"int_cd", "_intValue", [] { return double(GlobalCfg::IntCd()); }},
        {"light_attack", "_intValue", [] { return double(GlobalCfg::LightAttack()); }},
        {"light_trigger_cd", "_floatValue", [] { return double(GlobalCfg::LightTriggerCd()); }},
        {"level_max_lucky_count", "_intValue",
         [] { return double(GlobalCfg::LevelMaxLuckyCount()); }},
    };
    // Compared as float because the file's decimals parse as double: 0.06 as a double differs from
    // 0.06f, though both mean the same setting. Integers above 16777216 would be matched only to
    // float precision.
    for (const auto& s : scalars)
        EXPECT_FLOAT_EQ(float(s.read()), value(s.key, s.column).get<float>()) << s.key;
    EXPECT_EQ(GlobalCfg::SlotsNoRewardWeights(),
              value("slots_no_reward_weights", "_intArrayValue").get<std::vector<int>>());
    // These two lists are written out, so retuning them in the table means changing them here too;
    // the lists around them are compared with the file.
    EXPECT_EQ(GlobalCfg::Stars2SpecialLevel(), (std::vector<int>{4, 6, 9}));
    EXPECT_EQ(GlobalCfg::CashLevelRewardRate(), (std::vector<float>{0.06f, 0.12f}));
    EXPECT_EQ(GlobalCfg::CashRewardMultiple(),
              value("cash_reward_multiple", "_intArrayValue").get<std::vector<int>>());
    EXPECT_EQ(GlobalCfg::SpecialCashRewardMultiple(),
              value("special_cash_reward_multiple", "_intArrayValue").get<std::vector<int>>());
    // An accessor whose key is missing logs an error, so an empty list means that the keys read
    // above were found.
    EXPECT_EQ(log.Messages(LogType::Error), std::vector<std::string>{});
}

TEST_F(ShippedDataLoad, TextsFormatAndPuzzleNamesFollowTheLanguage) {
    // The number comes out grouped in thousands, 6000000 as 6,000,000.
    EXPECT_EQ(LocalCfg::GetText("redeem_coin_not_enough", {6000000}),
              "You need 6,000,000 more coins.");
    EXPECT_EQ(LocalCfg::GetText("puzzle_detail_des", {5, std::string("Sunny Meadow")}),
              "Collect 5 pieces of Sunny Meadow to redeem it for coins.");
    EXPECT_EQ(Orrin::GetCfg<PuzzleCfg>()->GetEntryByKey(120002)->Name(), "Starry Night");

    // Leaves only the messages of the language change for the counts below.
    log.Clear();
    Orrin::Language().SetValue(GameLanguage::Japanese);
    EXPECT_EQ(Orrin::GetCfg<PuzzleCfg>()->GetEntryByKey(120002)->Name(), "星降る夜");
    EXPECT_EQ(LocalCfg::GetText("button_claim"), "Claim") << "no Japanese texts: English stays";
    // PuzzleCfg has a Japanese overlay and LocalCfg has none. The missing overlay is a warning,
    // given once, and the English texts stay in use.
    EXPECT_EQ(log.Count(LogType::Warning, "Load LocalCfg Asset Error LocalCfg_Japanese"), 1);
    EXPECT_EQ(log.Count(LogType::Error), 0);
}
