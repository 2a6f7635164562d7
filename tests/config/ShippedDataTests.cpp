// The data the game ships: every table asset has the shape of its row type, the tuning values
// are usable, the level layouts fit the grid, every picture and template a row names exists,
// the texts the code asks for are there and take its arguments, and the language overlays
// line up with their tables.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "platform/Application.h"
#include "platform/Assets.h"
#include "platform/ComponentRegistry.h"
#include "platform/EngineComponents.h"
#include "platform/Sprite.h"
#include "platform/Template.h"
#include "platform/TextFormat.h"
#include "platform/UI/UIComponents.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

// IsKind turns each value into a check on one JSON cell. The scalar kinds come first, then the
// kinds whose cell is a list with one element kind throughout. A new value needs its own case in
// IsKind, or its columns are rejected there.
enum class Kind { Int, Float, Bool, String, IntArray, FloatArray, StringArray };

// One column of a row type. The name points at a string literal, so it stays valid for the whole
// run, and it is compared letter for letter with the member name in the asset.
struct Field {
    const char* name;
    Kind kind;
};

// The row types' fields in declaration order, which is the column order of the sheets.
const std::map<std::string, std::vector<Field>>& Schemas() {
    using K = Kind;
    // The map is built on the first call and shared afterwards. A key serves as the file stem, as
    // the sheet name and, with .csv added, as the Excel file name, so a new table asset needs an
    // entry here before the shape test accepts it. Within an entry the order counts, because that
    // test compares column i with member i. Spellings such as _reawrd must stay as they are in the
    // assets.
    static const std::map<std::string, std::vector<Field>> schemas = {
        {"GlobalCfg",
         {{"_id", K::String},
          {"_intValue", K::Int},
          {"_intArrayValue", K::IntArray},
          {"_stringValue", K::String},
          {"_stringArrayValue", K::StringArray},
          {"_floatValue", K::Float},
          {"_floatArrayValue", K::FloatArray}}},
        {"ItemCfg",
         {{"_id", K::Int},
          {"_initCount", K::Int},
          {"_maxCount", K::Int},
          {"_iconSmall", K::String},
          {"_iconBig", K::String},
          {"_iconReward", K::String},
          {"_textColor", K::String},
          {"_unit", K::Int}}},
        {"GameLevelCfg",
         {{"_id", K::Int},
          {"_level", K::String},
          {"_icon", K::String},
          {"_iconGray", K::String},
          {"_weight", K::Int},
          {"_isSpecial", K::Bool}}},
        {"BallSkinCfg",
         {{"_id", K::Int}, {"_prefab", K::String}, {"_icon", K::String}, {"_price", K::Int}}},
        {"CashLevelCfg", {{"_id", K::Int}, {"_level", K::Int}, {"_cash", K::Int}}},
        {"TreasureCfg",
         {{"_id", K::Int},
          {"_day", K::Int},
          {"_hP", K::IntArray},
          {"_reawrd", K::IntArray},
          {"_rewardCount", K::IntArray}}},
        {"PuzzleCfg",
         {{"_id", K::Int},
          {"_name", K::String},
          {"_img", K::String},
          {"_puzzleCountGroup", K::IntArray},
          {"_groupCount", K::IntArray},
          {"_groupWeights", K::IntArray},
          {"_totalCount", K::Int},
          {"_targetCount", K::Int},
          {"_isShowable", K::Bool}}},
        {"PuzzleCfg_English", {{"_id", K::Int}, {"_name", K::String}}},
        {"PuzzleCfg_Japanese", {{"_id", K::Int}, {"_name", K::String}}},
        {"LocalCfg", {{"_id", K::String}, {"_text", K::String}}},
        {"LocalCfg_English", {{"_id", K::String}, {"_text", K::String}}},
        {"CashLevelCfg_English", {{"_id", K::Int}}},
        {"TreasureCfg_English", {{"_id", K::Int}}},
        {"SlotsCfg_English", {{"_id", K::Int}}},
        {"TaskCfg_English", {{"_id", K::Int}}},
        {"LuckyLevelCfg_English", {{"_id", K::Int}}},
        {"GlobalCfg_English", {{"_id", K::String}}},
        {"ItemCfg_English", {{"_id", K::Int}}},
        {"GameLevelCfg_English", {{"_id", K::Int}}},
        {"BallSkinCfg_English", {{"_id", K::Int}}},
        {"SlotsCfg",
         {{"_id", K::Int},
          {"_weights", K::IntArray},
          {"_rewardId", K::Int},
          {"_rewardCount", K::Int},
          {"_icon", K::String}}},
        {"TaskCfg",
         {{"_id", K::Int},
          {"_taskType", K::Int},
          {"_isInitTask", K::Bool},
          {"_region", K::Int},
          {"_rewardCounts", K::IntArray},
          {"_weights", K::IntArray},
          {"_targetCounts", K::IntArray},
          {"_targetBlockShapes", K::IntArray}}},
        {"LuckyLevelCfg",
         {{"_id", K::Int},
          {"_dropType", K::Int},
          {"_dropIcon", K::String},
          {"_rewardId", K::Int},
          {"_rewardCount", K::Int},
          {"_dropSpeed", K::Float},
          {"_weights", K::IntArray}}},
    };
    return schemas;
}

// The unsigned case is tested first, because a large unsigned value read as int64 could wrap:
// 18446744073709551615 would come out as -1 and pass. Here it fails, as does 2147483648, while
// 2147483647 and -2147483648 are still accepted. A number parsed as floating point, such as 1.0,
// is not an integer and is refused.
bool IsInt32(const Json& v) {
    if (v.is_number_unsigned()) return v.get<std::uint64_t>() <= 2147483647u;
    if (!v.is_number_integer()) return false;
    const auto i = v.get<std::int64_t>();
    return i >= -2147483648LL && i <= 2147483647LL;
}

// Array kinds go through the local helper, which asks is_array first, so a scalar or an object
// cannot pass on the strength of its elements. An empty array passes, which rows rely on for
// columns they do not use. Float also takes a whole number such as 3, whereas Int does not take
// 3.0.
bool IsKind(const Json& v, Kind kind) {
    auto all = [&](auto pred) { return v.is_array() && std::all_of(v.begin(), v.end(), pred); };
    switch (kind) {
        case Kind::Int:
            return IsInt32(v);
        case Kind::Float:
            return v.is_number() && std::isfinite(v.get<double>());
        case Kind::Bool:
            return v.is_boolean();
        case Kind::String:
            return v.is_string();
        case Kind::IntArray:
            return all(IsInt32);
        case Kind::FloatArray:
            return all([](const Json& e) { return e.is_number(); });
        case Kind::StringArray:
            return all([](const Json& e) { return e.is_string(); });
    }
    // Reached only if the kind is none of the enumerators; such a value counts as a mismatch.
    return false;
}

// The GlobalCfg keys in the order of their accessors, with the column each one reads.
const std::vector<std::pair<std::string, std::string>>& GlobalKeys() {
    // The column named here is what TuningValuesAreInRange and the other tests rely on when they
    // read a key, and it is the one column of the row that may hold a value. Changing an accessor
    // to another column therefore means changing its pair here and moving the value in the asset.
    static const std::vector<std::pair<std::string, std::string>> keys = {
        {"level_row", "_intValue"},
        {"level_column", "_intValue"},
        {"gird_width", "_intValue"},
        {"block_hp", "_intValue"},
        {"block_extra_hp_arg", "_intValue"},
        {"energy_restore_seconds", "_intValue"},
        {"energy_start_restore_count", "_intValue"},
        {"max_fire_angle", "_floatValue"},
        {"fire_angle_move_speed", "_floatValue"},
        {"fire_count", "_intValue"},
        {"fire_time_space", "_floatValue"},
        {"ball_speed", "_floatValue"},
        {"ball_speed_up", "_floatValue"},
        {"ball_speed_up_delay", "_floatValue"},
        {"level_min_block_count", "_intValue"},
        {"max_redeem_coin", "_intValue"},
        {"max_redeem_cash", "_intValue"},
        {"currency_split_count", "_intValue"},
        {"block_hit_cash", "_intValue"},
        {"block_hit_coin", "_intValue"},
        {"max_block_hp", "_intValue"},
        {"slots_no_reward_weights", "_intArrayValue"},
        {"slots_block_hp", "_intValue"},
        {"lucky_level_seconds", "_intValue"},
        {"lucky_level_drop_space", "_floatValue"},
        {"recycle_ball_coin_reward", "_intValue"},
        {"block_game_reward_control_space", "_intValue"},
        {"rv_energy_count", "_intValue"},
        {"daily_max_rv_energy_times", "_intValue"},
        {"single_block_base_score", "_intValue"},
        {"add_energy_seconds", "_intValue"},
        {"rv_add_energy", "_intValue"},
        {"stars_2_special_level", "_intArrayValue"},
        {"max_treasure_level", "_intValue"},
        {"min_cash_reward_count", "_intValue"},
        {"cash_level_reward_rate", "_floatArrayValue"},
        {"lucky_reward_rate", "_floatValue"},
        {"int_start_level", "_intValue"},
        {"cash_reward_multiple", "_intArrayValue"},
        {"special_cash_reward_multiple", "_intArrayValue"},
        {"int_rate", "_floatValue"},
        {"rv_cd", "_intValue"},
        {"int_cd", "_intValue"},
        {"light_attack", "_intValue"},
        {"light_trigger_cd", "_floatValue"},
        {"level_max_lucky_count", "_intValue"},
    };
    return keys;
}

// Texts the code asks for, with the number of arguments it passes.
const std::map<std::string, int>& CodeTextKeys() {
    // A key with 0 is still listed, because being listed is what makes its presence in LocalCfg
    // compulsory. Texts that are not listed are formatted with no arguments.
    static const std::map<std::string, int> keys = {
        {"puzzle_detail_des", 2},
        {"puzzle_rules_feedback", 1},
        {"puzzle_count", 1},
        {"puzzle_have_not_redeem", 0},
        {"collect_graph_first", 0},
        {"redeem_coin_not_enough", 1},
        {"redeem_cash_not_enough", 0},
        {"unlock_graphics_toast", 0},
        {"bonus_level_toast", 0},
        {"rewarded_video_not_ready", 0},
        {"settings_link_not_opened", 1},
        {"settings_mail_not_opened", 1},
        {"puzzle_all_full", 0},
        {"shop_not_enough_coins", 1},
    };
    return keys;
}

// Sprite names in the tables carry no atlas path, so each column is looked up in a fixed atlas:
// item, slot and lucky drop icons in the first, special level icons in the second and puzzle
// images in the third.
constexpr const char* kItemAtlas = "Common/Atlas/Items";
constexpr const char* kGraphAtlas = "BVB/Atlas/Graphs";
constexpr const char* kPuzzleAtlas = "PuzzleTextures/Puzzles";

// Read-only helpers over the asset folder. Table loads a file, Rows takes its row list, Row finds
// one row and Global picks one cell of GlobalCfg. All of them are static and share the cache
// inside Table, so the tests must not change what they get back.
class ShippedData : public TestSupport::QuietLogTest {
protected:
    static fs::path CfgDir() { return Engine::Application::assetsPath() / "Orrin" / "Cfgs"; }

    // Each file is read at most once per process. Failures are cached as well: a file that cannot
    // be opened becomes null and a malformed one becomes a discarded value, neither of which is an
    // object. Callers may hold references to several tables at once, since inserting into a
    // std::map does not move the entries already there.
    static const Json& Table(const std::string& name) {
        static std::map<std::string, Json> cache;
        auto it = cache.find(name);
        if (it == cache.end()) {
            std::ifstream in(CfgDir() / (name + ".json"));
            // The false argument turns off parse exceptions, so bad JSON shows up as a failed
            // check on the table instead of a throw from this helper.
            Json json = in ? Json::parse(in, nullptr, false) : Json();
            it = cache.emplace(name, std::move(json)).first;
        }
        return it->second;
    }
    // Falls back to an empty array when the table did not load or has no row list, so loops simply
    // do nothing. Most tests would then pass without looking at a row, which is why the shape test
    // insists that each table has rows.
    static const Json& Rows(const std::string& name) {
        static const Json empty = Json::array();
        const Json& t = Table(name);
        // Both branches are const lvalues, so the result is a reference into the cache or to the
        // shared empty array. A fallback built in place would force a copy and leave the caller
        // with a dangling reference.
        return t.is_object() && t.contains("_entryList") ? t["_entryList"] : empty;
    }
    // Linear search that returns the first match, or null. The key keeps its JSON type, so the
    // number 3001 finds an item while the string "3001" does not. The pointer leads into the
    // cached table and stays valid between calls.
    static const Json* Row(const std::string& table, const Json& key) {
        for (const Json& row : Rows(table))
            if (row["_id"] == key) return &row;
        return nullptr;
    }
    // An unknown key yields JSON null, and reading a number or a vector from null throws, which
    // fails the calling test. The column has to be one the row really has, because the const
    // operator[] offers no fallback.
    static const Json& Global(const std::string& key, const std::string& column) {
        static const Json none;
        const Json* row = Row("GlobalCfg", key);
        return row ? (*row)[column] : none;
    }

    // An atlas that does not load gives an empty set. The caller asserts on that, so a missing
    // atlas is reported once by its path and not again for each icon in it.
    static std::set<std::string> AtlasSprites(const std::string& path) {
        std::set<std::string> names;
        if (auto atlas = Engine::Assets::Load<Engine::SpriteAtlas>(path))
            for (const auto& sprite : atlas->sprites()) names.insert(sprite->name());
        return names;
    }
    /// The file in the first asset root that holds it, or an empty path.
    static fs::path FindFile(const std::string& relative) {
        for (const auto& root : Engine::Application::assetRoots())
            if (fs::is_regular_file(root / relative)) return root / relative;
        return {};
    }
};

// A layout cell as the level reader sees it: every backslash-n pair removed first.
Json ParseLayout(std::string text) {
    // The search is for two characters, a backslash and an n, not for a line break: a cell holding
    // {\n"level":[]} becomes {"level":[]}. Outside a string a backslash is not valid JSON, so the
    // pairs must go before parsing. Each search starts from the front again, so a pair that forms
    // when another is removed goes too. A text that still does not parse gives a discarded value.
    for (size_t at; (at = text.find("\\n")) != std::string::npos;) text.erase(at, 2);
    return Json::parse(text, nullptr, false);
}

}  // namespace

TEST_F(ShippedData, EveryTableHasTheShapeOfItsRowType) {
    // The two sets are compared as a whole, so a table without a file and a file without a schema
    // both fail. Only files directly in the folder are listed, and other extensions are ignored.
    std::set<std::string> shipped;
    for (const auto& entry : fs::directory_iterator(CfgDir()))
        if (entry.path().extension() == ".json") shipped.insert(entry.path().stem().string());
    std::set<std::string> expected;
    for (const auto& [name, fields] : Schemas()) expected.insert(name);
    EXPECT_EQ(shipped, expected) << "every asset in Orrin/Cfgs is one of the game's tables";

    for (const auto& [name, fields] : Schemas()) {
        SCOPED_TRACE(name);
        const Json& table = Table(name);
        // A fatal check, since the value() calls that follow throw on anything but an object.
        ASSERT_TRUE(table.is_object());
        EXPECT_EQ(table.value("ExcelFileName", ""), name + ".csv");
        EXPECT_EQ(table.value("ExcelSheetName", ""), name);
        EXPECT_EQ(table.value("KeyFieldName", ""), "Id");
        ASSERT_TRUE(table["_entryList"].is_array());
        EXPECT_FALSE(Rows(name).empty());

        std::set<std::string> keys;
        int index = 0;
        for (const Json& row : Rows(name)) {
            SCOPED_TRACE("row " + std::to_string(index++));
            ASSERT_TRUE(row.is_object());
            std::vector<std::string> members;
            // This relies on ordered_json, which keeps members in file order. The plain json type
            // would sort them by name, and the comparison with the declaration order would fail on
            // correct tables.
            for (const auto& [member, value] : row.items()) members.push_back(member);
            // Must be fatal: the loop below indexes members by the field count.
            ASSERT_EQ(members.size(), fields.size()) << "every column, in declaration order";
            for (size_t i = 0; i < fields.size(); ++i) {
                EXPECT_EQ(members[i], fields[i].name);
                EXPECT_TRUE(IsKind(row[members[i]], fields[i].kind))
                    << members[i] << " = " << row[members[i]].dump();
            }
            // Keys are compared in dumped form, so one set serves both integer and string ids. The
            // quotes stay in the dump, which keeps the string "1" apart from the number 1.
            EXPECT_TRUE(keys.insert(row["_id"].dump()).second) << "duplicate key " << row["_id"];
        }
    }
}

TEST_F(ShippedData, GlobalCfgHoldsEveryKeyInTheColumnItsAccessorReads) {
    const auto& rows = Rows("GlobalCfg");
    // Equal sizes together with the lookups below leave no room for extra keys, given that the
    // shape test rejects duplicate ids.
    EXPECT_EQ(rows.size(), GlobalKeys().size());
    for (const auto& [key, column] : GlobalKeys()) {
        SCOPED_TRACE(key);
        const Json* row = Row("GlobalCfg", key);
        ASSERT_NE(row, nullptr);
        // A value in another column would read as zero through the accessor.
        for (const auto& [member, value] : row->items()) {
            if (member == "_id" || member == column) continue;
            // What counts as unset depends on the type: an empty list, an empty string or the
            // number 0. For level_row, which is read from _intValue, _floatValue must be 0 and the
            // string and list columns must be empty. The accessor's own column is skipped, so a 0
            // there is not an error.
            const bool empty = value.is_array()    ? value.empty()
                               : value.is_string() ? value.get<std::string>().empty()
                                                   : value.get<double>() == 0;
            EXPECT_TRUE(empty) << member << " is set, but the accessor reads " << column;
        }
    }
    // Guards the spelling that the lookups depend on; a second row under the other spelling would
    // be tuned without any effect on a reader of gird_width.
    EXPECT_EQ(Row("GlobalCfg", "grid_width"), nullptr) << "the key is spelled gird_width";
}

TEST_F(ShippedData, TuningValuesAreInRange) {
    // Both bounds are inclusive, and integer and float columns are read as double so that one loop
    // can handle them. Each column has to agree with GlobalKeys, or the check looks at an unused
    // 0.
    const struct {
        const char* key;
        const char* column;
        double low, high;
    } scalars[] = {
        {"level_row", "_intValue", 6, 12},
        {"level_column", "_intValue", 5, 9},
        {"gird_width", "_intValue", 60, 140},
        {"max_fire_angle", "_floatValue", 45, 89},
        {"fire_count", "_intValue", 5, 60},
        {"fire_time_space", "_floatValue", 0.02, 0.3},
        {"ball_speed", "_floatValue", 500, 4000},
        {"ball_speed_up", "_floatValue", 1, 4},
        {"ball_speed_up_delay", "_floatValue", 1, 30},
        {"block_hit_cash", "_intValue", 1, 1000},
        {"block_hit_coin", "_intValue", 1, 1000},
        {"single_block_base_score", "_intValue", 1, 1000},
        {"max_treasure_level", "_intValue", 1, 20},
        {"min_cash_reward_count", "_intValue", 1, 100000},
        {"lucky_reward_rate", "_floatValue", 0.01, 1},
        {"int_start_level", "_intValue", 1, 20},
        {"int_rate", "_floatValue", 0, 1},
        {"rv_cd", "_intValue", 0, 600},
        {"int_cd", "_intValue", 0, 600},
        {"light_attack", "_intValue", 1, 99},
        {"light_trigger_cd", "_floatValue", 0.05, 2},
        {"level_max_lucky_count", "_intValue", 1, 10},
    };
    for (const auto& s : scalars) {
        const double v = Global(s.key, s.column).get<double>();
        EXPECT_GE(v, s.low) << s.key;
        EXPECT_LE(v, s.high) << s.key;
    }
    // The grid fits the 720 layout units of the portrait screen's width.
    EXPECT_LE(Global("level_column", "_intValue").get<int>() *
                  Global("gird_width", "_intValue").get<int>(),
              720);
    // A ball crosses a field of about 1100 units in well under a second.
    EXPECT_LT(1100 / Global("ball_speed", "_floatValue").get<double>(), 0.8);

    const auto stars = Global("stars_2_special_level", "_intArrayValue").get<std::vector<int>>();
    // Fatal because front() on an empty vector is undefined. Since the list is in ascending order,
    // with equal neighbours allowed, testing the first value against 1 covers the rest.
    ASSERT_FALSE(stars.empty());
    EXPECT_TRUE(std::is_sorted(stars.begin(), stars.end()));
    EXPECT_GE(stars.front(), 1);
    const auto rate =
        Global("cash_level_reward_rate", "_floatArrayValue").get<std::vector<double>>();
    // The size is settled before the two values are indexed. They form a lower and an upper rate:
    // 0.2 and 0.5 pass, 0.5 and 0.2 do not, and two equal rates are fine.
    ASSERT_EQ(rate.size(), 2u);
    EXPECT_TRUE(0 < rate[0] && rate[0] <= rate[1] && rate[1] <= 1);
    for (const char* key : {"cash_reward_multiple", "special_cash_reward_multiple"}) {
        const auto slots = Global(key, "_intArrayValue").get<std::vector<int>>();
        EXPECT_EQ(slots.size(), 5u) << key << ": one value per slot of the rewards popup";
        for (int percent : slots) EXPECT_GE(percent, 100) << key;
    }
}

TEST_F(ShippedData, LevelLayoutsFitTheGridAndTeachEveryBlock) {
    const int columns = Global("level_column", "_intValue").get<int>();
    const int rows = Global("level_row", "_intValue").get<int>();
    // A closed list, because the reads below use defaults: a misspelled member would otherwise go
    // unnoticed and the block would quietly take the default value.
    const std::set<std::string> members = {"positions", "blockType", "triggerType", "brickShape",
                                           "brickType", "hp",        "maxHp"};
    // Level counts and coverage gathered over the whole table and judged after the loop. A random
    // level is also counted as normal. Shapes, triggers and twoCell are filled from normal levels
    // only, so a block that appears just in a special level does not count as played.
    int normal = 0, special = 0, random = 0;
    std::set<int> shapes, triggers;
    bool twoCell = false;

    for (const Json& row : Rows("GameLevelCfg")) {
        const int id = row["_id"].get<int>();
        const bool isSpecial = row["_isSpecial"].get<bool>();
        SCOPED_TRACE("level " + std::to_string(id));
        (isSpecial ? special : normal) += 1;
        // Special levels need a positive weight and both icons. Ordinary levels may leave these
        // unset, so they are not looked at here.
        if (isSpecial) {
            EXPECT_GT(row["_weight"].get<int>(), 0);
            EXPECT_FALSE(row["_icon"].get<std::string>().empty());
            EXPECT_FALSE(row["_iconGray"].get<std::string>().empty());
        }

        const Json layout = ParseLayout(row["_level"].get<std::string>());
        ASSERT_TRUE(layout.is_object() && layout.contains("level") && layout["level"].is_array())
            << row["_level"];
        // Cells taken so far in this level, shared by bricks and triggers. A cell listed twice
        // fails whether the repeat is in one block or across two.
        std::set<std::pair<int, int>> used;
        int bricks = 0;
        for (const Json& block : layout["level"]) {
            for (const auto& [member, value] : block.items())
                EXPECT_TRUE(members.count(member)) << "unknown member " << member;
            // A block without blockType is a brick (0); 1 marks a trigger. Any other type ends the
            // test, since the rest of the loop knows just these two.
            const int type = block.value("blockType", 0);
            ASSERT_TRUE(type == 0 || type == 1) << block;
            const Json& positions = block["positions"];
            ASSERT_TRUE(positions.is_array() && !positions.empty()) << block;
            for (const Json& p : positions) {
                const int x = p["x"].get<int>(), y = p["y"].get<int>();
                // Coordinates count from 1, so with 7 columns x runs from 1 to 7 and a 0 is
                // outside the grid.
                EXPECT_TRUE(x >= 1 && x <= columns && y >= 1 && y <= rows) << block;
                EXPECT_TRUE(used.insert({x, y}).second) << "cell taken twice: " << block;
            }
            if (type == 1) {
                // A missing triggerType means 1, just as a missing brickShape further down means
                // shape 1.
                const int trigger = block.value("triggerType", 1);
                EXPECT_TRUE(trigger >= 1 && trigger <= 4) << block;
                EXPECT_EQ(positions.size(), 1u) << "a trigger is one cell: " << block;
                if (!isSpecial) triggers.insert(trigger);
                // Leaving here keeps triggers out of the brick count, so a level made of nothing
                // but triggers fails the check for something to break.
                continue;
            }
            ++bricks;
            const int shape = block.value("brickShape", 1);
            EXPECT_TRUE(shape >= 1 && shape <= 5) << block;
            // The default of 0 is below the limit on purpose: a brick that leaves maxHp out fails
            // like one that sets it to 0.
            EXPECT_GE(block.value("maxHp", 0), 1) << "a brick without hit points: " << block;
            if (positions.size() > 1) {
                // Several cells: a straight run of neighbours, drawn between the first and last.
                EXPECT_EQ(shape, 1) << block;
                // Compares each cell with the one listed before it, so list order matters. From
                // (2,3) to (3,3) the distance is 1 + 0 = 1 and passes; a diagonal step to (3,4)
                // gives 2 and fails, and so does listing (1,1), (3,1), (2,1).
                for (size_t i = 1; i < positions.size(); ++i) {
                    const int dx = positions[i]["x"].get<int>() - positions[i - 1]["x"].get<int>();
                    const int dy = positions[i]["y"].get<int>() - positions[i - 1]["y"].get<int>();
                    EXPECT_EQ(std::abs(dx) + std::abs(dy), 1) << block;
                }
                if (!isSpecial) twoCell = true;
            }
            if (!isSpecial) shapes.insert(shape);
        }
        // An empty list is accepted for a normal level only. An empty special level falls into the
        // other branch and fails there with 0 bricks.
        if (layout["level"].empty() && !isSpecial)
            ++random;  // a random level, built anew each time it is played
        else
            EXPECT_GE(bricks, 1) << "a level with nothing to break";
    }
    // The counts are lower limits, so levels can be added freely. The shape and trigger sets below
    // must match exactly, so removing the last normal level that uses one of them fails here.
    EXPECT_GE(normal, 30);
    EXPECT_GE(special, 6);
    EXPECT_GE(random, 1);
    EXPECT_EQ(shapes, (std::set<int>{1, 2, 3, 4, 5})) << "every brick shape is played";
    EXPECT_EQ(triggers, (std::set<int>{1, 2, 3, 4})) << "every trigger is played";
    EXPECT_TRUE(twoCell) << "two-cell bricks are played";
}

TEST_F(ShippedData, EveryPictureAndTemplateARowNamesExists) {
    // Registration comes before the registry lookup further down, which decides whether the ball
    // prefabs are loaded.
    Engine::RegisterEngineComponents();
    Engine::UI::RegisterUIComponents();
    const std::set<std::string> items = AtlasSprites(kItemAtlas);
    const std::set<std::string> graphs = AtlasSprites(kGraphAtlas);
    const std::set<std::string> puzzles = AtlasSprites(kPuzzleAtlas);
    ASSERT_FALSE(items.empty()) << kItemAtlas;
    ASSERT_FALSE(graphs.empty()) << kGraphAtlas;
    ASSERT_FALSE(puzzles.empty()) << kPuzzleAtlas;

    for (const Json& row : Rows("ItemCfg"))
        for (const char* column : {"_iconSmall", "_iconBig", "_iconReward"})
            EXPECT_TRUE(items.count(row[column].get<std::string>()))
                << "ItemCfg " << row["_id"] << " " << column << " " << row[column];
    for (const Json& row : Rows("SlotsCfg"))
        EXPECT_TRUE(items.count(row["_icon"].get<std::string>())) << "SlotsCfg " << row["_id"];
    for (const Json& row : Rows("LuckyLevelCfg"))
        EXPECT_TRUE(items.count(row["_dropIcon"].get<std::string>()))
            << "LuckyLevelCfg " << row["_id"];
    for (const Json& row : Rows("GameLevelCfg")) {
        // The icons of ordinary levels are not required to exist, so those rows are passed over.
        if (!row["_isSpecial"].get<bool>()) continue;
        EXPECT_TRUE(graphs.count(row["_icon"].get<std::string>())) << "level " << row["_id"];
        EXPECT_TRUE(graphs.count(row["_iconGray"].get<std::string>())) << "level " << row["_id"];
    }
    for (const Json& row : Rows("PuzzleCfg"))
        EXPECT_TRUE(puzzles.count(row["_img"].get<std::string>())) << "puzzle " << row["_id"];

    const bool imagesRegistered = Engine::ComponentRegistry::Find("Engine.UI.Image") != nullptr;
    for (const Json& row : Rows("BallSkinCfg")) {
        SCOPED_TRACE("skin " + row["_id"].dump());
        const std::string prefab = row["_prefab"].get<std::string>();
        const std::string icon = row["_icon"].get<std::string>();
        // Unlike the atlas icons above, this value is a full asset path and is loaded as a sprite
        // in its own right.
        EXPECT_NE(Engine::Assets::Load<Engine::Sprite>(icon), nullptr) << icon;
        const fs::path file = FindFile(prefab + ".prefab.json");
        ASSERT_FALSE(file.empty()) << prefab;
        // The template shows the skin's own sprite.
        std::ifstream in(file);
        const Json tmpl = Json::parse(in, nullptr, false);
        // The parsed template is dumped again without indentation, so the search does not depend
        // on how the file is laid out. For an icon A/b the dump must contain {"asset":"A/b"}, with
        // asset as the only member of that object. A template that did not parse contains no such
        // text and fails here.
        EXPECT_NE(tmpl.dump().find("{\"asset\":\"" + icon + "\"}"), std::string::npos) << prefab;
        // Without the image component the prefab is not loaded, and the checks on its file and
        // sprite reference are all that is made.
        if (imagesRegistered) {
            EXPECT_NE(Engine::Assets::Load<Engine::Prefab>(prefab), nullptr) << prefab;
        }
    }
}

TEST_F(ShippedData, TextsTheCodeAsksForTakeItsArguments) {
    // Looking in LocalCfg is enough, because the overlay test holds LocalCfg_English to the same
    // ids.
    for (const auto& [key, count] : CodeTextKeys())
        EXPECT_NE(Row("LocalCfg", key), nullptr) << "no text for " << key;
    for (const char* table : {"LocalCfg", "LocalCfg_English"}) {
        for (const Json& row : Rows(table)) {
            const std::string key = row["_id"].get<std::string>();
            const std::string text = row["_text"].get<std::string>();
            EXPECT_FALSE(text.empty()) << table << " " << key;
            // Texts on pages get no arguments; the code's own get as many as it passes.
            const auto it = CodeTextKeys().find(key);
            // Builds as many copies of one integer as the code passes: two for puzzle_detail_des,
            // one for puzzle_count, none for a key that is not listed. Raising a count in
            // CodeTextKeys therefore gives the text more to work with here, and it must match the
            // real call.
            const std::vector<std::any> args(it == CodeTextKeys().end() ? 0 : size_t(it->second),
                                             std::any(1234567));
            EXPECT_NO_THROW(Engine::FormatArgs(text, args)) << table << " " << key << ": " << text;
        }
    }
}

TEST_F(ShippedData, OverlaysListTheRowsOfTheirTablesInOrder) {
    const struct {
        const char* table;
        const char* overlay;
        const char* column;
        bool sameText;  // the overlay of the language the main table is written in
    } pairs[] = {{"LocalCfg", "LocalCfg_English", "_text", true},
                 {"PuzzleCfg", "PuzzleCfg_English", "_name", true},
                 {"PuzzleCfg", "PuzzleCfg_Japanese", "_name", false}};
    // Tables without localized columns ship an English overlay of their keys.
    for (const char* table : {"CashLevelCfg", "TreasureCfg", "SlotsCfg", "TaskCfg", "LuckyLevelCfg",
                              "GlobalCfg", "ItemCfg", "GameLevelCfg", "BallSkinCfg"}) {
        SCOPED_TRACE(table);
        const Json& main = Rows(table);
        const Json& overlay = Rows(std::string(table) + "_English");
        // Fatal because the loop pairs rows by index. Comparing position by position also means
        // that the same ids in another order fail.
        ASSERT_EQ(overlay.size(), main.size());
        for (size_t i = 0; i < main.size(); ++i)
            EXPECT_EQ(overlay[i]["_id"], main[i]["_id"]) << "row " << i;
    }
    for (const auto& p : pairs) {
        SCOPED_TRACE(p.overlay);
        const Json& main = Rows(p.table);
        const Json& overlay = Rows(p.overlay);
        ASSERT_EQ(overlay.size(), main.size());
        for (size_t i = 0; i < main.size(); ++i) {
            EXPECT_EQ(overlay[i]["_id"], main[i]["_id"]) << "row " << i;
            EXPECT_FALSE(overlay[i][p.column].get<std::string>().empty()) << "row " << i;
            if (p.sameText) {
                EXPECT_EQ(overlay[i][p.column], main[i][p.column]) << "row " << i;
            } else {
                // Applies to each row, so a name that is meant to read the same in both languages
                // also fails.
                EXPECT_NE(overlay[i][p.column], main[i][p.column]) << "untranslated row " << i;
            }
        }
    }
}

// The ids collected from ItemCfg at the start are used for the reward checks on the later tables,
// so the item loop has to stay first. The assertion on row 3001 must be fatal, because that row is
// dereferenced below for its unit.
TEST_F(ShippedData, EconomyTablesAreConsistent) {
    // Items: the two currencies, display units, colours the rewards popup can parse.
    ASSERT_NE(Row("ItemCfg", 3001), nullptr);
    ASSERT_NE(Row("ItemCfg", 3002), nullptr);
    std::set<int> items;
    for (const Json& row : Rows("ItemCfg")) {
        items.insert(row["_id"].get<int>());
        EXPECT_GE(row["_unit"].get<int>(), 1) << row["_id"];
        EXPECT_GE(row["_initCount"].get<int>(), 0) << row["_id"];
        const std::string colour = row["_textColor"].get<std::string>();
        // The form is # and six hex digits, in either case: #FFCC00 passes, #FFF fails on its
        // length. The search starts at index 1 so that the # itself is not taken for a bad digit.
        EXPECT_TRUE(colour.size() == 7 && colour[0] == '#' &&
                    colour.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos)
            << row["_id"] << " " << colour;
    }
    EXPECT_EQ((*Row("ItemCfg", 3001))["_unit"], 100) << "cash is counted in cents";

    // Cash goals: row n for player level n, rising.
    int previous = 0, position = 1;
    for (const Json& row : Rows("CashLevelCfg")) {
        EXPECT_EQ(row["_level"].get<int>(), position++);
        // The first row is held to at least 1, later ones to at least the goal before them: after
        // 500, a goal of 499 fails.
        EXPECT_GE(row["_cash"].get<int>(), std::max(previous, 1));
        previous = row["_cash"].get<int>();
    }

    const int treasureLevels = Global("max_treasure_level", "_intValue").get<int>();
    for (const Json& row : Rows("TreasureCfg")) {
        // There must be an entry for each treasure level, and extra ones do no harm. Raising
        // max_treasure_level in GlobalCfg thus calls for longer _hP lists in each row.
        EXPECT_GE(row["_hP"].size(), size_t(treasureLevels)) << "treasure " << row["_id"];
        // The two lists are parallel: entry i of one belongs to entry i of the other, so they are
        // edited together.
        EXPECT_EQ(row["_reawrd"].size(), row["_rewardCount"].size()) << "treasure " << row["_id"];
        for (const Json& id : row["_reawrd"]) EXPECT_TRUE(items.count(id.get<int>())) << id;
    }
    for (const char* table : {"SlotsCfg", "LuckyLevelCfg"})
        for (const Json& row : Rows(table))
            EXPECT_TRUE(items.count(row["_rewardId"].get<int>())) << table << " " << row["_id"];

    // Puzzles: ids above the id unit, the first one present, groups that line up.
    EXPECT_GE(Rows("PuzzleCfg").size(), 6u);
    EXPECT_NE(Row("PuzzleCfg", 120001), nullptr) << "the first mystery bubbles go to 120001";
    for (const Json& row : Rows("PuzzleCfg")) {
        SCOPED_TRACE("puzzle " + row["_id"].dump());
        EXPECT_GT(row["_id"].get<int>(), 120000);
        // The number of groups comes from _puzzleCountGroup, and the other two lists must have the
        // same length. Adding a group means adding an entry to all three.
        const size_t groups = row["_puzzleCountGroup"].size();
        EXPECT_GE(groups, 1u);
        EXPECT_EQ(row["_groupCount"].size(), groups);
        EXPECT_EQ(row["_groupWeights"].size(), groups);
        EXPECT_GT(row["_targetCount"].get<int>(), 0);
        // A negative count in the last entry is the mark for a group without a limit. With
        // _groupCount 3, 5, -1 the check passes; with 3, 5, 8 it fails.
        EXPECT_LT(row["_groupCount"].back().get<int>(), 0) << "the last group never runs out";
    }
    EXPECT_GE(Rows("BallSkinCfg").size(), 4u);
    // The default skin is the one every player owns; the shop sells the others for coins.
    EXPECT_EQ(Rows("BallSkinCfg").front()["_price"].get<int>(), 0);
    // Later rows may not have a negative price, though 0 is accepted for them too; only the first
    // row is required to be free.
    for (const Json& row : Rows("BallSkinCfg")) EXPECT_GE(row["_price"].get<int>(), 0);
}
