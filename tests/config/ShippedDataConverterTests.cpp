// The sheet converter: CSV reading, cell types, the asset text it writes, the faults it names,
// and the folder modes (write only what changed; check).

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "cfgsheet/Convert.h"
#include "cfgsheet/Csv.h"
#include "cfgsheet/Sheet.h"

namespace fs = std::filesystem;
using CfgSheet::ConvertSheet;
using CfgSheet::SheetError;
using nlohmann::json;

namespace {

// Converts the sheet under the table name T and keeps its row array alone. A fault leaves as
// SheetError and fails the calling test, so this suits sheets that are meant to convert. The json
// type sorts members by name, so column order can't be seen through it.
json Rows(const std::string& csv) {
    return json::parse(ConvertSheet("T", csv))["_entryList"];
}

// Turns either outcome into text to search. A sheet that converts although it shouldn't gives the
// marker, which matches none of the expected messages. Exceptions of other types are not caught
// and fail the test.
std::string ErrorOf(const std::string& csv) {
    try {
        ConvertSheet("T", csv);
    } catch (const SheetError& e) {
        return e.what();
    }
    return "(no error)";
}

}  // namespace

TEST(ShippedDataConverter, WritesOneRowPerLineWithTheAuthoringStrings) {
    const std::string asset = ConvertSheet("GlobalCfg",
                                           "_id:string,_intValue:int,_floatArrayValue:float[]\n"
                                           "level_row,9,\n"
                                           "cash_level_reward_rate,,0.06;0.12\n");
    // Compares the complete text because spacing, column order and the final newline are lost once
    // JSON is parsed. The empty array cell becomes [], the empty int cell 0.
    EXPECT_EQ(asset,
              "{\n"
              "  \"ExcelFileName\": \"GlobalCfg.csv\",\n"
              "  \"ExcelSheetName\": \"GlobalCfg\",\n"
              "  \"KeyFieldName\": \"Id\",\n"
              "  \"_entryList\": [\n"
              "    { \"_id\": \"level_row\", \"_intValue\": 9, \"_floatArrayValue\": [] },\n"
              "    { \"_id\": \"cash_level_reward_rate\", \"_intValue\": 0, "
              "\"_floatArrayValue\": [0.06, 0.12] }\n"
              "  ]\n"
              "}\n");
    EXPECT_EQ(ConvertSheet("Empty", "_id:int\n"),
              "{\n  \"ExcelFileName\": \"Empty.csv\",\n  \"ExcelSheetName\": \"Empty\",\n"
              "  \"KeyFieldName\": \"Id\",\n  \"_entryList\": []\n}\n");
}

TEST(ShippedDataConverter, TypesAndZeroValues) {
    // The first row has spaces around a number and TRUE in capitals, both accepted, while string
    // array elements keep their spaces: " a b;c" splits into " a b" and "c". The second has a key
    // with a plus sign and seven empty cells, the third both ends of the 32-bit integer range.
    const json rows = Rows(
        "_id:int,_i:int,_f:float,_b:bool,_s:string,_ia:int[],_fa:float[],_sa:string[]\n"
        "1, -7 ,2,TRUE,text,1;2;3,0.5;-1e3, a b;c\n"
        "+2,,,,,,,\n"
        "3,2147483647,0.1,false,,-2147483648,3.25,x\n");
    ASSERT_EQ(rows.size(), 3u);
    // Numbers compare by value, so 2 would equal 2.0 here. The type checks at the end of the test
    // tell them apart.
    EXPECT_EQ(rows[0], json::parse(R"({"_id":1,"_i":-7,"_f":2.0,"_b":true,"_s":"text",
        "_ia":[1,2,3],"_fa":[0.5,-1000.0],"_sa":[" a b","c"]})"));
    EXPECT_EQ(rows[1], json::parse(R"({"_id":2,"_i":0,"_f":0.0,"_b":false,"_s":"",
        "_ia":[],"_fa":[],"_sa":[]})"));
    EXPECT_EQ(rows[2]["_i"], 2147483647);
    EXPECT_EQ(rows[2]["_ia"], json::parse("[-2147483648]"));
    // Floats keep a decimal point and are the shortest text of the single-precision value.
    const std::string text = ConvertSheet("T", "_id:int,_f:float\n1,0.1\n2,3\n3,16777217\n");
    // The space after the number is part of the search, so a longer text such as 0.10000000149
    // would not match.
    EXPECT_NE(text.find("\"_f\": 0.1 "), std::string::npos) << text;
    EXPECT_NE(text.find("\"_f\": 3.0 "), std::string::npos) << text;
    // 16777217 is 2^24 + 1, the first whole number single precision cannot hold; it rounds to
    // 16777216.
    EXPECT_NE(text.find("\"_f\": 16777216.0 "), std::string::npos) << text;
    EXPECT_TRUE(rows[0]["_f"].is_number_float());
    EXPECT_TRUE(rows[1]["_i"].is_number_integer());
}

TEST(ShippedDataConverter, QuotingCommentsAndBlankLines) {
    // The input starts with a UTF-8 byte order mark, which must not hide the comment sign. The
    // comment holds quotes, which would be a fault in an unquoted cell. The blank line, the
    // comment row and the row of empty cells yield nothing, leaving a, b, c and d; the last line
    // has no newline.
    const json rows = Rows(
        "\xEF\xBB\xBF# a comment before the header, with \"quotes\"\r\n"
        "_id:string,_text:string\r\n"
        "\r\n"
        "a,\"one, two\"\r\n"
        "# a comment row,ignored\r\n"
        ",,\r\n"
        "b,\"say \"\"hi\"\"\"\r\n"
        "\"c\",\"line 1\r\nline 2\"\r\n"
        "d,");
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0]["_text"], "one, two");
    EXPECT_EQ(rows[1]["_text"], "say \"hi\"");
    EXPECT_EQ(rows[2]["_id"], "c");
    EXPECT_EQ(rows[2]["_text"], "line 1\nline 2");
    EXPECT_EQ(rows[3]["_text"], "");
    // UTF-8 stays readable in the asset.
    const std::string text = ConvertSheet("T", "_id:int,_name:string\n1,星降る夜\n");
    EXPECT_NE(text.find("\"星降る夜\""), std::string::npos);
}

TEST(ShippedDataConverter, FaultsNameTheSheetRowAndColumn) {
    const struct {
        const char* csv;
        const char* message;
    } cases[] = {
        {"_id:int,_n:int\n1,2\n2,abc\n", "T.csv, row 3, column 2 (_n): \"abc\" is not an integer"},
        {"_id:int,_n:int\n1,2147483648\n", "row 2, column 2 (_n): \"2147483648\" is outside"},
        {"_id:int,_n:int\n1,1.5\n", "row 2, column 2 (_n): \"1.5\" is not an integer"},
        {"_id:int,_f:float\n1,1.2.3\n", "row 2, column 2 (_f): \"1.2.3\" is not a number"},
        {"_id:int,_f:float\n1,nan\n", "row 2, column 2 (_f): \"nan\" is not a finite number"},
        {"_id:int,_f:float\n1,1e39\n", "row 2, column 2 (_f): \"1e39\" is outside"},
        {"_id:int,_b:bool\n1,yes\n", "row 2, column 2 (_b): \"yes\" is not true or false"},
        {"_id:int,_a:int[]\n1,1;;2\n", "row 2, column 2 (_a): element 2 of the array is empty"},
        {"_id:int,_a:int[]\n1,1;x\n", "row 2, column 2 (_a): element 2: \"x\" is not an integer"},
        {"_id:int,_a:string[]\n1,a;\n", "row 2, column 2 (_a): element 2 of the array is empty"},
        {"_id:int\n1\n# c\n1\n", "T.csv, row 4, column 1 (_id): key 1 is already used by row 2"},
        {"_id:string\nk\nk\n", "row 3, column 1 (_id): key \"k\" is already used by row 2"},
        {"_id:int,_n:int\n,5\n", "row 2, column 1 (_id): the key is empty"},
        {"_id:int,_n:integer\n", "T.csv, row 1, column 2: unknown type \"integer\""},
        {"_id:int,_n\n", "row 1, column 2: header cell \"_n\" is not name:type"},
        {"_id:int,n:int\n", "row 1, column 2: \"n\" is not a field name"},
        {"_id:int,_n:int,_n:float\n", "row 1, column 3: column \"_n\" is declared twice"},
        {"_key:int\n", "row 1, column 1: the first column must be the key"},
        {"_id:float\n", "row 1, column 1: the first column must be the key"},
        {"_id:int,_s:string\n1,a\"b\n", "T.csv, row 2: a quote inside unquoted cell 2"},
        {"_id:int,_s:string\n1,\"ab\"c\n", "T.csv, row 2: text after the closing quote of cell 2"},
        {"_id:int,_s:string\n1,\"open\n2,x\n", "T.csv, row 2: a quoted cell is not closed"},
        {"_id:int,_s:string\n1,a,b\n", "row 2, column 3: a value beyond the last column"},
        {"_id:int,_s:string\n1,\"two\nlines\"\n2,x,y\n", "T.csv, row 3 (line 4), column 3"},
        {"_id:int,_s:string\n1,\xC3\x28\n", "row 2, column 2 (_s): the text is not valid UTF-8"},
        {"# only a comment\n\n", "T.csv: no header row"},
    };
    for (const auto& c : cases) {
        const std::string error = ErrorOf(c.csv);
        EXPECT_NE(error.find(c.message), std::string::npos) << "sheet:\n"
                                                            << c.csv << "\nerror: " << error;
    }
}

TEST(ShippedDataConverter, TrailingEmptyCellsAreNotColumnsOrValues) {
    // Two spare commas end both lines. Empty header cells declare no columns and empty row cells
    // are no values, unlike the filled extra cell among the faults above.
    const json rows = Rows("_id:int,_n:int,,\n1,2,,\n");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], json::parse(R"({"_id":1,"_n":2})"));
}

// Gives each test its own scratch folder with sheets for input. The output folder is not created,
// so a test can see whether the converter made it.
class ShippedDataConverterFolder : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() /
                ("bvb-cfgsheet-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "sheets");
    }
    void TearDown() override { fs::remove_all(root_); }

    void Write(const fs::path& file, const std::string& text) {
        std::ofstream(root_ / file, std::ios::binary | std::ios::trunc) << text;
    }
    std::string Read(const fs::path& file) {
        std::ifstream in(root_ / file, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Empties both streams first, so each check sees the latest run alone. The tests expect 0 for
    // success, 1 for a check that finds differences and 2 for a bad sheet.
    int Run(CfgSheet::Mode mode) {
        out_.str("");
        err_.str("");
        return CfgSheet::ConvertFolder(root_ / "sheets", root_ / "out", mode, out_, err_);
    }

    fs::path root_;
    std::ostringstream out_, err_;
};

TEST_F(ShippedDataConverterFolder, WritesChangedAssetsAndChecksForDrift) {
    Write("sheets/ItemCfg.csv", "_id:int,_unit:int\n3001,100\n");
    Write("sheets/LocalCfg.csv", "_id:string,_text:string\nok,OK\n");

    EXPECT_EQ(Run(CfgSheet::Mode::Check), 1);
    EXPECT_NE(err_.str().find("ItemCfg.json is missing for ItemCfg.csv"), std::string::npos);
    EXPECT_FALSE(fs::exists(root_ / "out"));

    EXPECT_EQ(Run(CfgSheet::Mode::Write), 0);
    EXPECT_EQ(out_.str(), "updated ItemCfg.json\nupdated LocalCfg.json\n");
    EXPECT_EQ(Read("out/ItemCfg.json"), ConvertSheet("ItemCfg", "_id:int,_unit:int\n3001,100\n"));
    const auto stamp = fs::last_write_time(root_ / "out/ItemCfg.json");

    // The same input again: the unchanged time stamp shows the file was not rewritten with equal
    // content.
    EXPECT_EQ(Run(CfgSheet::Mode::Write), 0);
    EXPECT_EQ(out_.str(), "");  // nothing changed, nothing written
    EXPECT_EQ(fs::last_write_time(root_ / "out/ItemCfg.json"), stamp);
    EXPECT_EQ(Run(CfgSheet::Mode::Check), 0);
    EXPECT_EQ(err_.str(), "");

    // The unit falls from 100 to 1, so the asset on disk is out of date. LocalCfg is still in
    // step, so the report must not mention it.
    Write("sheets/ItemCfg.csv", "_id:int,_unit:int\n3001,1\n");
    Write("out/Orphan.json", "{}");
    EXPECT_EQ(Run(CfgSheet::Mode::Check), 1);
    EXPECT_NE(err_.str().find("ItemCfg.json differs from ItemCfg.csv"), std::string::npos);
    EXPECT_NE(err_.str().find("Orphan.json has no sheet"), std::string::npos);
    EXPECT_EQ(err_.str().find("LocalCfg"), std::string::npos);
}

TEST_F(ShippedDataConverterFolder, ABadSheetWritesNothing) {
    // A.csv is fine by itself, yet its asset must be missing after the run, so the whole folder
    // has to convert before the first write.
    Write("sheets/A.csv", "_id:int\n1\n");
    Write("sheets/B.csv", "_id:int,_n:int\n1,x\n");
    EXPECT_EQ(Run(CfgSheet::Mode::Write), 2);
    EXPECT_NE(err_.str().find("B.csv, row 2, column 2 (_n)"), std::string::npos);
    EXPECT_FALSE(fs::exists(root_ / "out/A.json"));

    // B.csv is repaired so that the file name is the one fault left: a hyphen cannot stand in a
    // class name.
    Write("sheets/B.csv", "_id:int\n1\n");
    Write("sheets/Bad-Name.csv", "_id:int\n1\n");
    EXPECT_EQ(Run(CfgSheet::Mode::Write), 2);
    EXPECT_NE(err_.str().find("Bad-Name.csv: a sheet's name is its table's class name"),
              std::string::npos);
}
