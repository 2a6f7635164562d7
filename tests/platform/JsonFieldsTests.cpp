/*
 * Pins down which JSON values the JsonFields readers accept and which JsonRead answer a refusal
 * gives: WrongType for another kind, OutOfRange for a number the target cannot hold, NotWhole for
 * a float without a whole value where whole floats are accepted. Numbers are covered by tables of
 * cases that run one value against several target types. Lists and objects build on the scalar
 * readers, so the refusal of one element becomes the answer for the whole list. A refused read is
 * expected to leave the caller's variable as it was.
 */
#include "platform/JsonFields.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

using Engine::JsonFields::JsonRead;
using Engine::JsonFields::WholeFloats;
namespace JF = Engine::JsonFields;
using OJson = nlohmann::ordered_json;

/// JSON text, or "inf", "-inf", "nan": the parser refuses those, but a value built in code or
/// converted from a float can hold them.
OJson Parse(const std::string& text) {
    if (text == "inf") return OJson(std::numeric_limits<double>::infinity());
    if (text == "-inf") return OJson(-std::numeric_limits<double>::infinity());
    if (text == "nan") return OJson(std::numeric_limits<double>::quiet_NaN());
    // Malformed text makes the parser throw, which fails the test that passed it in.
    return OJson::parse(text);
}

// One JSON text with the expected answers for three target types. The int32 value counts only
// where asInt32 is Ok; in the other rows it is an unused 0.
struct IntegerCase {
    const char* json;
    WholeFloats whole;
    JsonRead asInt32;
    int int32;
    JsonRead asUint8;
    JsonRead asInt64;
};

TEST(JsonFieldsTest, ReadsIntegersWithinTheTargetRange) {
    constexpr auto R = WholeFloats::Refused;
    constexpr auto A = WholeFloats::Accepted;
    // The kind is judged before the value: "inf" is WrongType while floats are refused and
    // NotWhole once they are accepted. 18446744073709551615 is 2^64 - 1 and must not wrap to -1 in
    // an int64. As floats, 3e9 exceeds int32 but fits int64, -9223372036854775808.0 is exactly the
    // lowest int64, and 1e19 is above the highest, about 9.22e18.
    const IntegerCase cases[] = {
        {"7", R, JsonRead::Ok, 7, JsonRead::Ok, JsonRead::Ok},
        {"-1", R, JsonRead::Ok, -1, JsonRead::OutOfRange, JsonRead::Ok},
        {"2147483647", R, JsonRead::Ok, 2147483647, JsonRead::OutOfRange, JsonRead::Ok},
        {"2147483648", R, JsonRead::OutOfRange, 0, JsonRead::OutOfRange, JsonRead::Ok},
        {"-2147483649", R, JsonRead::OutOfRange, 0, JsonRead::OutOfRange, JsonRead::Ok},
        {"18446744073709551615", R, JsonRead::OutOfRange, 0, JsonRead::OutOfRange,
         JsonRead::OutOfRange},
        {"3.0", R, JsonRead::WrongType, 0, JsonRead::WrongType, JsonRead::WrongType},
        {"3.0", A, JsonRead::Ok, 3, JsonRead::Ok, JsonRead::Ok},
        {"-0.0", A, JsonRead::Ok, 0, JsonRead::Ok, JsonRead::Ok},
        {"3.5", A, JsonRead::NotWhole, 0, JsonRead::NotWhole, JsonRead::NotWhole},
        {"inf", A, JsonRead::NotWhole, 0, JsonRead::NotWhole, JsonRead::NotWhole},
        {"nan", A, JsonRead::NotWhole, 0, JsonRead::NotWhole, JsonRead::NotWhole},
        {"inf", R, JsonRead::WrongType, 0, JsonRead::WrongType, JsonRead::WrongType},
        {"3e9", A, JsonRead::OutOfRange, 0, JsonRead::OutOfRange, JsonRead::Ok},
        {"1e19", A, JsonRead::OutOfRange, 0, JsonRead::OutOfRange, JsonRead::OutOfRange},
        {"-9223372036854775808.0", A, JsonRead::OutOfRange, 0, JsonRead::OutOfRange, JsonRead::Ok},
        {"-1e19", A, JsonRead::OutOfRange, 0, JsonRead::OutOfRange, JsonRead::OutOfRange},
        {"\"7\"", A, JsonRead::WrongType, 0, JsonRead::WrongType, JsonRead::WrongType},
        {"true", A, JsonRead::WrongType, 0, JsonRead::WrongType, JsonRead::WrongType},
        {"null", A, JsonRead::WrongType, 0, JsonRead::WrongType, JsonRead::WrongType},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.json) + (c.whole == A ? " (whole floats accepted)" : ""));
        const auto j = Parse(c.json);
        // No row expects -99, so it exposes both a missing write and an unwanted one.
        int i32 = -99;
        EXPECT_EQ(JF::ReadInteger(j, i32, c.whole), c.asInt32);
        EXPECT_EQ(i32, c.asInt32 == JsonRead::Ok ? c.int32 : -99);  // untouched when refused
        std::uint8_t u8 = 0;
        EXPECT_EQ(JF::ReadInteger(j, u8, c.whole), c.asUint8);
        std::int64_t i64 = 0;
        // Converting to plain nlohmann::json here shows that the reader takes that type as well as
        // the ordered one.
        EXPECT_EQ(JF::ReadInteger(nlohmann::json(j), i64, c.whole), c.asInt64);
    }
}

TEST(JsonFieldsTest, ReadsOnlyFloatsThatAreFiniteInTheTargetType) {
    struct Case {
        const char* json;
        JsonRead asFloat;
        JsonRead asDouble;
    };
    // Only the range decides, not precision: 2^64 - 1 is Ok for a float although it has to be
    // rounded. 3.5e38 is beyond the largest float, about 3.4028235e38, yet an ordinary double.
    const Case cases[] = {
        {"0.1", JsonRead::Ok, JsonRead::Ok},
        {"3", JsonRead::Ok, JsonRead::Ok},
        {"18446744073709551615", JsonRead::Ok, JsonRead::Ok},
        {"3.4028235e38", JsonRead::Ok, JsonRead::Ok},  // FLT_MAX as written: rounds to it
        {"3.5e38", JsonRead::OutOfRange, JsonRead::Ok},
        {"-1e300", JsonRead::OutOfRange, JsonRead::Ok},
        {"inf", JsonRead::OutOfRange, JsonRead::OutOfRange},
        {"-inf", JsonRead::OutOfRange, JsonRead::OutOfRange},
        {"nan", JsonRead::OutOfRange, JsonRead::OutOfRange},
        {"\"NaN\"", JsonRead::WrongType, JsonRead::WrongType},
        {"null", JsonRead::WrongType, JsonRead::WrongType},
        {"[1]", JsonRead::WrongType, JsonRead::WrongType},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const auto j = Parse(c.json);
        float f = -1;
        EXPECT_EQ(JF::ReadFloat(j, f), c.asFloat);
        if (c.asFloat == JsonRead::Ok) {
            // The expected value is the double rounded to float, because 0.1 is exact in neither
            // type.
            EXPECT_EQ(f, static_cast<float>(j.get<double>()));
        } else {
            EXPECT_EQ(f, -1);
        }
        double d = -1;
        EXPECT_EQ(JF::ReadFloat(j, d), c.asDouble);
    }
    float f = 0;
    // As a double this number lies slightly above the exact FLT_MAX, so comparing it with the
    // maximum before rounding would wrongly refuse it.
    ASSERT_EQ(JF::ReadFloat(OJson::parse("3.4028235e38"), f), JsonRead::Ok);
    EXPECT_EQ(f, std::numeric_limits<float>::max());
}

// One byte wide, so 256 is the first number out of range; cut down to a byte it would become 0 and
// pass for Square.
enum class Shape : std::uint8_t { Square = 0, Circle = 2 };

TEST(JsonFieldsTest, ReadsBooleansStringsAndEnumsOnlyFromTheirOwnKind) {
    bool b = false;
    EXPECT_EQ(JF::ReadBool(OJson(true), b), JsonRead::Ok);
    EXPECT_TRUE(b);
    // Nothing is converted between kinds: neither the number 1 nor the text "true" counts as a
    // boolean.
    EXPECT_EQ(JF::ReadBool(OJson(1), b), JsonRead::WrongType);
    EXPECT_EQ(JF::ReadBool(OJson("true"), b), JsonRead::WrongType);

    std::string s = "kept";
    EXPECT_EQ(JF::ReadString(OJson(5), s), JsonRead::WrongType);
    EXPECT_EQ(s, "kept");
    EXPECT_EQ(JF::ReadString(OJson("grün"), s), JsonRead::Ok);
    EXPECT_EQ(s, "grün");

    Shape shape = Shape::Square;
    // Enums are read by number, never by name, and follow the integer rules: 2.0 is refused by
    // default, while 0.0 passes once whole floats are accepted.
    EXPECT_EQ(JF::ReadEnum(OJson(2), shape), JsonRead::Ok);
    EXPECT_EQ(shape, Shape::Circle);
    EXPECT_EQ(JF::ReadEnum(OJson(256), shape), JsonRead::OutOfRange);
    EXPECT_EQ(JF::ReadEnum(OJson(2.0), shape), JsonRead::WrongType);
    EXPECT_EQ(JF::ReadEnum(OJson(0.0), shape, WholeFloats::Accepted), JsonRead::Ok);
    EXPECT_EQ(shape, Shape::Square);
    EXPECT_EQ(JF::ReadEnum(OJson("Circle"), shape), JsonRead::WrongType);
}

TEST(JsonFieldsTest, ReadsAListWholeOrNotAtAll) {
    // Starts with a 9 to show that a successful read replaces the old elements instead of adding
    // to them.
    std::vector<int> ints = {9};
    EXPECT_EQ(JF::ReadList(OJson::parse("[1, 2, 3]"), ints), JsonRead::Ok);
    EXPECT_EQ(ints, (std::vector<int>{1, 2, 3}));
    // The leading 4 is valid, so a reader that filled the caller's list as it went would leave a 4
    // behind. The result may be handed over only after the last element has passed.
    EXPECT_EQ(JF::ReadList(OJson::parse("[4, 2.5]"), ints), JsonRead::WrongType);
    EXPECT_EQ(JF::ReadList(OJson::parse("[4, 2.5]"), ints, WholeFloats::Accepted),
              JsonRead::NotWhole);
    EXPECT_EQ(JF::ReadList(OJson::parse("[4, 3000000000]"), ints), JsonRead::OutOfRange);
    EXPECT_EQ(JF::ReadList(OJson::parse("{\"a\": 1}"), ints), JsonRead::WrongType);
    EXPECT_EQ(ints, (std::vector<int>{1, 2, 3}));  // untouched by every refusal
    EXPECT_EQ(JF::ReadList(OJson::parse("[]"), ints), JsonRead::Ok);
    EXPECT_TRUE(ints.empty());

    // Lists nest through the same call, and an empty inner list is a valid row.
    std::vector<std::vector<float>> rows;
    EXPECT_EQ(JF::ReadList(OJson::parse("[[1, 2.5], []]"), rows), JsonRead::Ok);
    EXPECT_EQ(rows, (std::vector<std::vector<float>>{{1, 2.5f}, {}}));
    // JSON text cannot spell infinity, so it is added to the second row after parsing. Its refusal
    // has to travel up through the row to the outer list.
    OJson badRow = OJson::parse("[[1], []]");
    badRow[1].push_back(std::numeric_limits<double>::infinity());
    EXPECT_EQ(JF::ReadList(badRow, rows), JsonRead::OutOfRange);

    // std::vector<bool> hands out proxies instead of bool references, so a reader that fills
    // elements in place needs to treat it separately.
    std::vector<bool> flags;
    EXPECT_EQ(JF::ReadList(OJson::parse("[true, false]"), flags), JsonRead::Ok);
    EXPECT_EQ(flags, (std::vector<bool>{true, false}));
}

TEST(JsonFieldsTest, ReadsNestedRecordsThroughTheCallersReader) {
    struct Item {
        int id = 0;
        std::string name;
    };
    // ReadList calls this for each element with the item to fill. ReadObject refuses whatever is
    // not an object, such as the bare 2 below; otherwise the inner function runs, and its first
    // answer other than Ok becomes the list's. An absent key is no error: the item keeps its
    // default.
    auto readItem = [](const OJson& element, std::size_t, Item& item) {
        return JF::ReadObject(element, [&](const OJson& object) {
            if (auto it = object.find("id"); it != object.end()) {
                if (auto r = JF::ReadInteger(*it, item.id); r != JsonRead::Ok) return r;
            }
            if (auto it = object.find("name"); it != object.end()) {
                if (auto r = JF::ReadString(*it, item.name); r != JsonRead::Ok) return r;
            }
            return JsonRead::Ok;
        });
    };
    std::vector<Item> items;
    ASSERT_EQ(JF::ReadList(OJson::parse(R"([{"id": 1, "name": "a"}, {"id": 2}])"), items, readItem),
              JsonRead::Ok);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1].id, 2);
    EXPECT_EQ(items[1].name, "");
    EXPECT_EQ(JF::ReadList(OJson::parse(R"([{"id": 1}, 2])"), items, readItem),
              JsonRead::WrongType);
    EXPECT_EQ(JF::ReadList(OJson::parse(R"([{"id": "1"}])"), items, readItem), JsonRead::WrongType);
    // Both refused lists left the two items of the first read in place, though the first of them
    // began with a valid element.
    EXPECT_EQ(items.size(), 2u);
}

}  // namespace
