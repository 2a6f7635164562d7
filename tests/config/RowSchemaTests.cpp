/*
 * Checks the column descriptions of row types, which serve JSON reading, key lookup and field
 * comments alike, together with the table's load steps and the workbook helpers. Small row types
 * defined here describe their own fields through DescribeFields and stand beside real game rows.
 * Most tests build rows in memory with FromJson, Read or AddEntry and need no framework; the one
 * that goes through Orrin::GetCfg uses the fixture and Start.
 */
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "CfgTestSupport.h"
#include "config/CfgBase.h"
#include "config/EEUtility.h"
#include "config/GameCfgs.h"

using namespace OFramework::Cfg;
using OFramework::Orrin;

namespace {

/// A row type with a hook and a comment, to see what the framework does with them.
class NoLocal : public EERowData {};

// Counts its OnEntryLoad calls. _loads is not described as a field, so it is no column and starts
// at 0 for a row read from JSON.
class CountedEntry : public CfgRow<CountedEntry> {
public:
    using LocalEntry = NoLocal;
    const std::string& Id() const { return _id; }
    int Loads() const { return _loads; }
    void OnEntryLoad() override { ++_loads; }
    // Empty because the row has nothing to translate; applying an overlay would change nothing.
    void ChangeLocalProperties(const LocalEntry&) {}
    static void DescribeFields(RowSchemaBuilder<CountedEntry>& f) {
        // _id is marked as the key. _hP has two comments to settle which one is reported, and
        // _tags has none.
        f.Field("_id", &CountedEntry::_id, EEKeyPropertyAttribute{})
            .Field("_hP", &CountedEntry::_hP, EECommentAttribute{"hit points"},
                   EECommentAttribute{"second"})
            .Field("_tags", &CountedEntry::_tags);
    }

private:
    std::string _id;
    int _hP = 0;
    std::vector<std::string> _tags;
    int _loads = 0;
};

class CountedCfg : public CfgTable<CountedCfg, CountedEntry> {
public:
    // The asset is looked up under the last piece of this name, CountedCfg.
    static constexpr std::string_view TypeName = "Tests.Cfg.CountedCfg";
};

// Marks no field as its key, to show what the key functions answer for such a row.
class KeylessEntry : public CfgRow<KeylessEntry> {
public:
    static void DescribeFields(RowSchemaBuilder<KeylessEntry>& f) {
        f.Field("_value", &KeylessEntry::_value);
    }

private:
    float _value = 0;
};

using RowSchemaTest = CfgTests::CfgTest;

TEST(RowSchema, DescribesEveryColumn) {
    const RowSchema& schema = Game::Cfg::TreasureCfgEntry::RowFields();
    // Asserted first because the checks below index into the list.
    ASSERT_EQ(schema.fields().size(), 5u);
    // The property name is the column name without its underscore and with a capital first letter:
    // _hP becomes HP and _reawrd becomes Reawrd.
    EXPECT_EQ(schema.fields()[2].name, "_hP");
    EXPECT_EQ(schema.fields()[2].property, "HP");
    EXPECT_EQ(schema.fields()[3].property, "Reawrd");
    EXPECT_EQ(FieldTypeName(schema.fields()[2].type), "int[]");
    ASSERT_NE(schema.KeyField(), nullptr);
    EXPECT_EQ(schema.KeyField()->name, "_id");
    EXPECT_EQ(FieldTypeName(Game::Cfg::GlobalCfgEntry::RowFields().fields()[4].type), "string[]");
}

TEST(RowSchema, KeyPropertyValueIsTheKeyColumnOrNothing) {
    Game::Cfg::ItemCfg items;
    nlohmann::ordered_json json =
        nlohmann::ordered_json::parse(R"({"_entryList": [{"_id": 3001}]})");
    std::string error;
    ASSERT_TRUE(items.FromJson(json, error)) << error;
    // The value keeps the type of the key column, an int here and a string for CountedEntry. Rows
    // without a key column hold monostate, so callers must test for it before using the value.
    EXPECT_EQ(items.EntryList()[0].GetKeyProtertyValue(), KeyValue{3001});

    CountedEntry counted;
    ASSERT_TRUE(CountedEntry::RowFields().Read(
        counted, nlohmann::ordered_json::parse(R"({"_id": "k"})"), error));
    EXPECT_EQ(counted.GetKeyProtertyValue(), KeyValue{std::string("k")});
    EXPECT_TRUE(std::holds_alternative<std::monostate>(KeylessEntry().GetKeyProtertyValue()));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(NoLocal().GetKeyProtertyValue()));
}

TEST_F(RowSchemaTest, MainRowsGetOnEntryLoadOnceAfterIndexing) {
    WriteTable("CountedCfg", R"({"_id": "a", "_hP": 3}, {"_id": "b", "_tags": ["x"]})");
    Start();
    auto table = Orrin::GetCfg<CountedCfg>();
    ASSERT_TRUE(table);
    EXPECT_EQ(table->GetEntryByKey("a")->Loads(), 1);
    EXPECT_EQ(table->GetEntryByKey("b")->Loads(), 1);
    // The cached table is returned, so the rows are not loaded again and the count stays at 1.
    EXPECT_EQ(Orrin::GetCfg<CountedCfg>()->GetEntryByKey("a")->Loads(), 1);
}

TEST(RowSchema, AddEntryAppendsRowsOfTheTablesTypeOnly) {
    Game::Cfg::SlotsCfg slots;
    nlohmann::ordered_json json = nlohmann::ordered_json::parse(R"({"_id": 4})");
    Game::Cfg::SlotsCfgEntry row;
    std::string error;
    ASSERT_TRUE(Game::Cfg::SlotsCfgEntry::RowFields().Read(row, json, error));
    slots.AddEntry(row);
    // Stands in for the manager, which is not involved here. Rows added by hand need this call
    // before they are looked up by key.
    slots.OnCfgLoad();
    EXPECT_EQ(slots.GetEntryCount(), 1);
    EXPECT_EQ(slots.GetEntryByKey(4)->Id(), 4);
    // AddEntry accepts any row type at compile time, so a row of another table is refused at run
    // time by an exception.
    EXPECT_THROW(slots.AddEntry(Game::Cfg::TaskCfgEntry()), std::invalid_argument);
}

TEST(EEUtility, WorkbookFilesAreRecognisedByExtension) {
    // Case does not matter in the extension, and only the last part of the path counts, so
    // Tables.xlsx/Item is no workbook. Names starting with ~$ are the lock files Excel keeps
    // beside an open workbook.
    const std::pair<const char*, bool> cases[] = {
        {"", false},         {"Tables/Item.xlsx", true},    {"Tables/Item.XLS", true},
        {"Item.xlsm", true}, {"Tables/~$Item.xlsx", false}, {"Item.csv", false},
        {"Item", false},     {"Tables.xlsx/Item", false},
    };
    for (auto [path, expected] : cases)
        EXPECT_EQ(EEUtility::IsExcelFileSupported(path), expected) << path;
}

TEST(EEUtility, FieldCommentAndKeyPropertyComeFromTheFieldTable) {
    // The first of the two comments is the one reported. A field without a comment and a field
    // that does not exist both give nullopt, so the result cannot tell them apart.
    EXPECT_EQ(EEUtility::GetFieldComment<CountedEntry>("_hP"), "hit points");
    EXPECT_EQ(EEUtility::GetFieldComment<CountedEntry>("_tags"), std::nullopt);
    EXPECT_EQ(EEUtility::GetFieldComment<CountedEntry>("_nope"), std::nullopt);
    EXPECT_EQ(EEUtility::GetRowDataKeyProperty<CountedEntry>()->property, "Id");
    EXPECT_EQ(EEUtility::GetRowDataKeyProperty<KeylessEntry>(), nullptr);
}

}  // namespace
