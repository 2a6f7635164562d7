/*
 * Tests how JSON table assets become typed, cached tables through Orrin::GetCfg, including
 * lookups, failed loads, language overlays, settings and the manager's lifetime. A test writes its
 * assets, calls Start and then asks for a table, which is read at the first GetCfg for it. Log
 * expectations are gathered by a LogCapture, placed after Start where start-up messages should not
 * count. The framework behind Orrin is global state, so a test that starts it twice has to call
 * Orrin::Reset and register the configuration managers again in between.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "CfgTestSupport.h"
#include "config/GameCfgs.h"
#include "platform/Object.h"

using namespace Game::Cfg;
using Engine::LogCapture;
using Engine::LogType;
using OFramework::Orrin;
using OFramework::Cfg::GameLanguage;

namespace {

using CfgManagerTest = CfgTests::CfgTest;

constexpr std::string_view kOverlayWarning = "Load LocalCfg Asset Error ";

// Goes through CfgMgr(), which is null until Start, so this may be called only in a started
// framework. The names are the short ones, such as ItemCfg, without the namespace.
std::vector<std::string> Cached() {
    return Orrin::CfgMgr()->CachedNames();
}

TEST_F(CfgManagerTest, SameTableUntilClearAllThenLoadedAnew) {
    WriteTable("ItemCfg", R"({"_id": 3001, "_initCount": 5}, {"_id": 3002, "_unit": 1})");
    Start();

    auto first = Orrin::GetCfg<ItemCfg>();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->GetEntryCount(), 2);
    EXPECT_EQ(first->GetEntryByKey(3001)->InitCount(), 5);
    EXPECT_EQ(first->GetEntryByIndex(1)->Unit(), 1);
    EXPECT_EQ(first->ExcelFileName, "ItemCfg.csv");
    EXPECT_EQ(first->KeyFieldName, "Id");
    // Equal pointers show that the second call was answered from the cache with the same table
    // object.
    EXPECT_EQ(Orrin::GetCfg<ItemCfg>(), first);
    EXPECT_EQ(Cached(), std::vector<std::string>{"ItemCfg"});

    Orrin::ClearAll();
    EXPECT_TRUE(Cached().empty());
    // ClearAll drops only the manager's reference. As `first` is still held here, the new table
    // cannot be given the same address, which makes the pointer comparison below reliable.
    auto second = Orrin::GetCfg<ItemCfg>();
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    // The old table stays valid for whoever still holds it.
    EXPECT_EQ(first->GetEntryByKey(3001)->InitCount(), 5);
}

TEST_F(CfgManagerTest, RowHandleKeepsItsTableAlive) {
    WriteTable("BallSkinCfg", R"({"_id": 1, "_prefab": "BVB/Prefabs/Balls/Ball"})");
    Start();
    // The table handle is a temporary that ends with this statement, and ClearAll then drops the
    // cached one. The read after it works only because the row handle shares ownership of its
    // table; a plain pointer into the rows would dangle.
    auto row = Orrin::GetCfg<BallSkinCfg>()->GetEntryByKey(1);
    Orrin::ClearAll();
    EXPECT_EQ(row->Prefab(), "BVB/Prefabs/Balls/Ball");
}

TEST_F(CfgManagerTest, ZeroRowsLoadAndAnswerNothing) {
    // An empty list and an asset with no _entryList at all both count as a table of zero rows, not
    // as a failed load.
    for (std::string_view asset : {R"({"_entryList": []})", R"({"ExcelFileName": "x.csv"})"}) {
        WriteAsset("Orrin/Cfgs/TaskCfg", asset);
        Start();
        LogCapture log;
        auto table = Orrin::GetCfg<TaskCfg>();
        ASSERT_TRUE(table) << asset;
        EXPECT_EQ(table->GetEntryCount(), 0);
        EXPECT_TRUE(table->EntryList().empty());
        // An absent key gives null while an index outside the rows throws, so callers check the
        // result of the first and keep the second in range.
        EXPECT_EQ(table->GetEntryByKey(0), nullptr);
        EXPECT_THROW(table->GetEntryByIndex(0), std::out_of_range);
        EXPECT_EQ(log.Count(LogType::Error), 0);
        // SetUp runs once per test and not once per pass, so the loop itself goes back to a
        // registered but unstarted framework. Without this the second asset would meet the state
        // left by the first.
        Orrin::Reset();
        OFramework::Cfg::RegisterConfigManagers();
    }
}

TEST_F(CfgManagerTest, IndexOutsideTheRowsThrowsOutOfRange) {
    WriteTable("SlotsCfg", R"({"_id": 1}, {"_id": 2})");
    Start();
    auto table = Orrin::GetCfg<SlotsCfg>();
    EXPECT_EQ(table->GetEntryByIndex(1)->Id(), 2);
    // Two rows make 0 and 1 the valid indexes. 2 is the first one past the end, and -1 has to be
    // refused as well instead of wrapping to a huge unsigned index.
    EXPECT_THROW(table->GetEntryByIndex(2), std::out_of_range);
    EXPECT_THROW(table->GetEntryByIndex(-1), std::out_of_range);
}

TEST_F(CfgManagerTest, MissingAssetIsReportedWithTheFullNameAndTriedAgainLater) {
    Start();
    LogCapture log;

    EXPECT_EQ(Orrin::GetCfg<GlobalCfg>(), nullptr);
    // This error carries the full type name with its namespace, unlike the cached names and the
    // overlay warnings, which use the short one.
    EXPECT_EQ(log.Messages(LogType::Error),
              std::vector<std::string>{"No Cfg Asset of Game.Cfg.GlobalCfg"});
    EXPECT_TRUE(Cached().empty());

    // The failed load left no cache entry, so the next GetCfg tries again. WriteTable also clears
    // the resource caches, which keeps an earlier miss from hiding the new asset.
    WriteTable("GlobalCfg", R"({"_id": "fire_count", "_intValue": 20})");
    auto table = Orrin::GetCfg<GlobalCfg>();
    ASSERT_TRUE(table);
    EXPECT_EQ(table->GetEntryByKey("fire_count")->IntValue(), 20);
}

TEST_F(CfgManagerTest, FirstLoadWithoutOverlayWarnsOnceNamingTableAndLanguage) {
    WriteTable("CashLevelCfg", R"({"_id": 1, "_level": 1, "_cash": 100})");
    Start();
    LogCapture log;

    Orrin::GetCfg<CashLevelCfg>();
    Orrin::GetCfg<CashLevelCfg>();

    // Two GetCfg calls give one warning because the second is answered from the cache and looks
    // for no overlay. The suffix is the language current at load, which is English when nobody has
    // set another.
    EXPECT_EQ(log.Messages(LogType::Warning),
              std::vector<std::string>{"Load LocalCfg Asset Error CashLevelCfg_English"});
    EXPECT_EQ(log.Count(LogType::Error), 0);
}

// One malformed ItemCfg asset and the trace it must leave in the log. `what` also becomes the
// test's name, so two cases must still differ after their spaces are replaced by underscores.
struct BadAsset {
    const char* what;
    const char* asset;
    const char* needle;  // in the one error, besides the table name
};

// Joins the table fixture to googletest's parameters, so each bad asset runs with its own SetUp,
// temporary folder and empty cache.
class CfgBadAssetTest : public CfgTests::CfgTest, public ::testing::WithParamInterface<BadAsset> {};

TEST_P(CfgBadAssetTest, FailsTheLoadWithOneErrorAndCachesNothing) {
    const BadAsset& bad = GetParam();
    WriteAsset("Orrin/Cfgs/ItemCfg", bad.asset);
    Start();
    LogCapture log;

    EXPECT_EQ(Orrin::GetCfg<ItemCfg>(), nullptr);

    auto errors = log.Messages(LogType::Error);
    // Asserted and not merely expected, since errors[0] below would read past the end of an empty
    // list.
    ASSERT_EQ(errors.size(), 1u) << bad.what;
    EXPECT_NE(errors[0].find("ItemCfg"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find(bad.needle), std::string::npos) << errors[0];
    // A main table that loads without an ItemCfg_English asset would log a warning. None here
    // means that loading stopped at the main table.
    EXPECT_EQ(log.Count(LogType::Warning), 0) << "no overlay is looked for";
    EXPECT_TRUE(Cached().empty());
}

// Rows are counted from 0 in the messages, so the second row of the first case is row 1. One bad
// row fails the whole table, good rows included. Member names must match exactly: _initcount is
// unknown because the column is _initCount. 2147483648 is one more than the largest 32-bit int and
// is refused, not wrapped to a negative id.
INSTANTIATE_TEST_SUITE_P(
    Cases, CfgBadAssetTest,
    ::testing::Values(
        BadAsset{"string for an int", R"({"_entryList": [{"_id": 1}, {"_id": 2, "_unit": "1"}]})",
                 "row 1: member \"_unit\" is not an int"},
        BadAsset{"unknown member", R"({"_entryList": [{"_id": 1, "_initcount": 3}]})",
                 "row 0: unknown member \"_initcount\""},
        BadAsset{"int out of range", R"({"_entryList": [{"_id": 2147483648}]})",
                 "row 0: member \"_id\" is not an int"},
        BadAsset{"fraction for an int", R"({"_entryList": [{"_id": 1, "_maxCount": 1.5}]})",
                 "member \"_maxCount\""},
        BadAsset{"number for a string", R"({"_entryList": [{"_id": 1, "_iconBig": 7}]})",
                 "member \"_iconBig\" is not a string"},
        BadAsset{"row not an object", R"({"_entryList": [{"_id": 1}, 5]})", "row 1"},
        BadAsset{"list not an array", R"({"_entryList": {"_id": 1}})", "\"_entryList\""},
        BadAsset{"misspelt list", R"({"_entrylist": [{"_id": 1}]})",
                 "unknown member \"_entrylist\""},
        BadAsset{"duplicate key", R"({"_entryList": [{"_id": 7}, {"_id": 8}, {"_id": 7}]})",
                 "duplicate key \"7\""}),
    [](const auto& info) {
        // Googletest takes only letters, digits and underscores in these names, so "string for an
        // int" becomes string_for_an_int.
        std::string name = info.param.what;
        // The cast matters because isalnum is undefined for negative values, which a plain char
        // can hold.
        for (auto& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

TEST_F(CfgManagerTest, WrongTypesInArraysAndFloatsFailToo) {
    // A single string among the ints condemns the whole array, and the error names the array's
    // type, int[].
    WriteTable("LuckyLevelCfg", R"({"_id": 1, "_weights": [1, "2"]})");
    // 1e40 fits a double but lies beyond the largest float, about 3.4e38, so it is refused instead
    // of turning into infinity.
    WriteTable("GlobalCfg", R"({"_id": "a", "_floatValue": 1e40})");
    WriteTable("GameLevelCfg", R"({"_id": 1, "_isSpecial": 1})");
    Start();
    LogCapture log;
    EXPECT_EQ(Orrin::GetCfg<LuckyLevelCfg>(), nullptr);
    EXPECT_EQ(Orrin::GetCfg<GlobalCfg>(), nullptr);
    EXPECT_EQ(Orrin::GetCfg<GameLevelCfg>(), nullptr);
    EXPECT_EQ(log.Count(LogType::Error, "member \"_weights\" is not an int[]"), 1);
    EXPECT_EQ(log.Count(LogType::Error, "member \"_floatValue\" is not a float"), 1);
    EXPECT_EQ(log.Count(LogType::Error, "member \"_isSpecial\" is not a bool"), 1);
}

TEST_F(CfgManagerTest, MembersLeftOutTakeTheirZeroValueAndIntsReadAsFloats) {
    WriteTable("LuckyLevelCfg", R"({"_id": 4, "_dropSpeed": 3})");
    Start();
    auto row = Orrin::GetCfg<LuckyLevelCfg>()->GetEntryByKey(4);
    // The JSON integer 3 is accepted for a float column. The reverse is not: 1.5 for an int column
    // is one of the bad assets above.
    EXPECT_FLOAT_EQ(row->DropSpeed(), 3.0f);
    EXPECT_EQ(row->DropType(), 0);
    EXPECT_EQ(row->DropIcon(), "");
    EXPECT_TRUE(row->Weights().empty());
}

TEST_F(CfgManagerTest, OverlayAppliesByPositionEvenWhenItsKeysDiffer) {
    WriteTable("LocalCfg", R"({"_id": "hello", "_text": "main hello"},
                              {"_id": "bye", "_text": "main bye"})");
    // Main row i takes its text from overlay row i and the keys are not compared, so "hello" at
    // position 0 gets "Hello!" from "other". Lookup still goes by the main keys, and the third
    // overlay row has no main row to fill.
    WriteTable("LocalCfg_English", R"({"_id": "other", "_text": "Hello!"},
                                      {"_id": "keys", "_text": "Bye!"},
                                      {"_id": "extra", "_text": "unused"})");
    Start();
    LogCapture log;

    auto table = Orrin::GetCfg<LocalCfg>();

    ASSERT_TRUE(table);
    EXPECT_EQ(table->GetEntryByKey("hello")->Text(), "Hello!");
    EXPECT_EQ(table->GetEntryByKey("bye")->Text(), "Bye!");
    EXPECT_EQ(table->GetEntryByKey("other"), nullptr);
    // Neither the differing keys nor the surplus row is logged, so an overlay whose rows are out
    // of order shows up only as wrong texts.
    EXPECT_EQ(log.Entries().size(), 0u);
}

TEST_F(CfgManagerTest, OverlayWithTooFewRowsOrBadContentIsNotApplied) {
    WriteTable("LocalCfg", R"({"_id": "a", "_text": "A"}, {"_id": "b", "_text": "B"})");
    // One row too few, an unknown member in the second row, and a repeated key. The first overlay
    // row is good in each, yet "a" must still read "A", so an overlay has to be checked as a whole
    // before any of it is applied.
    for (std::string_view overlay : {R"({"_id": "a", "_text": "x"})",
                                     R"({"_id": "a", "_text": "x"}, {"_id": "b", "_txt": "y"})",
                                     R"({"_id": "a", "_text": "x"}, {"_id": "a", "_text": "y"})"}) {
        WriteTable("LocalCfg_English", overlay);
        Start();
        LogCapture log;
        auto table = Orrin::GetCfg<LocalCfg>();
        ASSERT_TRUE(table) << overlay;
        EXPECT_EQ(table->GetEntryByKey("a")->Text(), "A") << overlay;
        EXPECT_EQ(log.Count(LogType::Error, "LocalCfg_English"), 1) << overlay;
        // A rejected overlay gives the same warning as an absent one, on top of the error that
        // names it.
        EXPECT_EQ(log.Messages(LogType::Warning),
                  std::vector<std::string>{"Load LocalCfg Asset Error LocalCfg_English"});
        Orrin::Reset();
        OFramework::Cfg::RegisterConfigManagers();
    }
}

TEST_F(CfgManagerTest, JapaneseRenamesPuzzlesWhileLocalTextsStayEnglish) {
    WriteTable("PuzzleCfg",
               R"({"_id": 120001, "_name": "main-1"}, {"_id": 120002, "_name": "main-2"})");
    WriteTable("PuzzleCfg_English",
               R"({"_id": 120001, "_name": "Cat"}, {"_id": 120002, "_name": "Dog"})");
    WriteTable("PuzzleCfg_Japanese",
               R"({"_id": 120001, "_name": "ねこ"}, {"_id": 120002, "_name": "いぬ"})");
    WriteTable("LocalCfg", R"({"_id": "ok", "_text": "main"})");
    WriteTable("LocalCfg_English", R"({"_id": "ok", "_text": "OK"})");
    WriteTable("ItemCfg", R"({"_id": 3001})");
    Start();
    // Both tables are loaded before the switch because the language change must reach tables
    // already in the cache. The handles are not fetched again, so the new names have to appear in
    // these same objects.
    auto puzzles = Orrin::GetCfg<PuzzleCfg>();
    auto texts = Orrin::GetCfg<LocalCfg>();
    EXPECT_EQ(puzzles->GetEntryByIndex(0)->Name(), "Cat");
    // Capturing starts after the first loads, so only the messages of the switch itself are
    // counted.
    LogCapture log;

    Orrin::Language().SetValue(GameLanguage::Japanese);

    EXPECT_EQ(puzzles->GetEntryByKey(120001)->Name(), "ねこ");
    EXPECT_EQ(puzzles->GetEntryByKey(120002)->Name(), "いぬ");
    // Without a Japanese overlay the table keeps the texts applied last, the English "OK", and
    // does not return to the "main" of its own asset.
    EXPECT_EQ(texts->GetEntryByKey("ok")->Text(), "OK");
    EXPECT_EQ(log.Messages(LogType::Warning),
              std::vector<std::string>{"Load LocalCfg Asset Error LocalCfg_Japanese"});

    // A table loaded later gets the language current at its load.
    log.Clear();
    Orrin::GetCfg<ItemCfg>();
    EXPECT_EQ(log.Messages(LogType::Warning),
              std::vector<std::string>{"Load LocalCfg Asset Error ItemCfg_Japanese"});

    // Setting the same language again changes nothing.
    log.Clear();
    Orrin::Language().SetValue(GameLanguage::Japanese);
    EXPECT_EQ(log.Entries().size(), 0u);

    Orrin::Language().SetValue(GameLanguage::English);
    EXPECT_EQ(puzzles->GetEntryByKey(120001)->Name(), "Cat");
}

TEST_F(CfgManagerTest, LanguageDeliversItsCurrentValueOnSubscribeThenEachChange) {
    Start();
    std::vector<GameLanguage> seen;
    // Subscribing calls the handler at once with the current value, so English is recorded before
    // any SetValue. The lambda refers to `seen`, which therefore has to outlive the subscription.
    auto subscription = Orrin::Language().Subscribe([&](GameLanguage l) { seen.push_back(l); });
    Orrin::Language().SetValue(GameLanguage::Japanese);
    Orrin::Language().SetValue(GameLanguage::Japanese);
    subscription->Dispose();
    Orrin::Language().SetValue(GameLanguage::French);

    // Of the three SetValue calls only the first is recorded: the second repeats the current
    // value, and French comes after Dispose.
    EXPECT_EQ(seen, (std::vector<GameLanguage>{GameLanguage::English, GameLanguage::Japanese}));
}

TEST_F(CfgManagerTest, SettingsComeFromTheRecordOrTheDefaults) {
    // The path differs from the default Orrin/Cfgs, so SlotsCfg can be found below only if the
    // setting is really used.
    WriteAsset("Orrin/Settings/CfgSettings",
               R"({"cfgAssetsLoadPath": "Data/Tables", "localFontsLoadPath": "Fonts"})");
    WriteAsset("Data/Tables/SlotsCfg", R"({"_entryList": [{"_id": 9}]})");
    Start();
    EXPECT_EQ(Orrin::CfgMgr()->Settings()->localFontsLoadPath, "Fonts");
    EXPECT_EQ(Orrin::CfgMgr()->Settings()->SettingsName(), "游戏配置路径设置");
    EXPECT_EQ(Orrin::CfgMgr()->Settings()->PriotyInWindow(), 2);
    ASSERT_TRUE(Orrin::GetCfg<SlotsCfg>());
    Orrin::Reset();

    std::filesystem::remove(_assets / "Orrin/Settings/CfgSettings.json");
    // The file was removed directly and not through WriteAsset, so the caches are cleared by hand;
    // otherwise the deleted record could still be served from memory.
    Reload();
    OFramework::Cfg::RegisterConfigManagers();
    // Placed before Start because the settings are read, and their absence reported, during
    // start-up.
    LogCapture log;
    Start();
    EXPECT_EQ(log.Count(LogType::Error, "Orrin/Settings/CfgSettings"), 1);
    EXPECT_EQ(Orrin::CfgMgr()->Settings()->cfgAssetsLoadPath, "Orrin/Cfgs");
}

TEST_F(CfgManagerTest, WithoutTheManagerTheFamilyThrowsAndCfgMgrIsNull) {
    // SetUp registers the manager but does not start it. In that state CfgMgr can be tested for
    // null, while the calls that need the manager throw.
    EXPECT_EQ(Orrin::CfgMgr(), nullptr);
    EXPECT_THROW(Orrin::GetCfg<ItemCfg>(), Engine::NullReferenceException);
    EXPECT_THROW(Orrin::ClearAll(), Engine::NullReferenceException);
    EXPECT_THROW(Orrin::Language(), Engine::NullReferenceException);
}

TEST_F(CfgManagerTest, ManagerIsCreatedByItsFullName) {
    Start();
    ASSERT_NE(Orrin::CfgMgr(), nullptr);
    // The fixture's OrrinSettings asset lists this same name under otherManagers, so renaming the
    // type means changing the settings too.
    EXPECT_EQ(Orrin::CfgMgr()->ToString(), "OFramework.Cfg.CfgManager");
}

}  // namespace
