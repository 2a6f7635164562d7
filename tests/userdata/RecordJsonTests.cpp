/*
 * Pins down the JSON text of the user data records and the date-time text used inside them. Sample
 * records are written and compared with exact strings, then those strings are read and written
 * again, so both directions must agree on member names, order and number forms. Separate tests
 * cover missing and null members, wrong shapes, which must raise RecordFormatError, and very deep
 * nesting. The tables of cases feed parameterized tests, so a new record or bad input usually
 * needs just one more entry. Changing an expected string here means changing the stored format.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/TestSupport.h"
#include "userdata/AbGroup.h"
#include "userdata/AttributionData.h"
#include "userdata/ThirdPartyUser.h"
#include "userdata/UserAppData.h"
#include "userdata/UserAsset.h"
#include "userdata/UserBehaviour.h"
#include "userdata/UserTag.h"

namespace Assets = Tessik::App::Assets;
namespace Users = Tessik::App::Users;
using nlohmann::ordered_json;
using Tessik::App::RecordFormatError;
using Tessik::App::Json::ToText;

namespace {

// Writes a sample of a record, checks the exact text, reads the text back into a new record
// and checks that it writes the same text again.
struct TextCase {
    // Becomes part of the test name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* name;
    std::function<std::string()> writeSample;
    // Parses the given text into a new record of the case's type and returns what that record
    // writes.
    std::function<std::string(const std::string&)> readAndWrite;
    std::string expected;
};

// Hides the record type inside two closures, so cases of different types fit in one vector.
// Callers have to name T themselves, because it can't be deduced from a lambda passed as a
// std::function.
template <class T>
TextCase Case(const char* name, std::function<T()> make, std::string expected) {
    // ordered_json keeps members in the order they are written, which an exact text comparison
    // depends on.
    return {name, [make] { return ToText(make()); },
            [](const std::string& text) { return ToText(ordered_json::parse(text).get<T>()); },
            std::move(expected)};
}

// A record with every part filled in, shared by the text case and the read-back test.
Assets::UserAsset SampleUserAsset() {
    Assets::UserAsset a;
    a.UserId = "u1";
    // 9007199254740993 is 2^53 + 1, the first whole number a double can't hold. A value that
    // passed through a double on the way would come back changed. The second entry covers a
    // negative balance.
    a.Assets = {{"coin", 9007199254740993}, {"cash", -2}};
    Assets::UserPeriodicAsset p;
    p.AccountId = "acc";
    p.PeriodCode = "day";
    p.StartTime = 1;
    p.EndTime = 2;
    p.AssetCode = "coin";
    p.Income = 30;
    p.Consumption = 10;
    // Agrees with the figures above it: 30 - 10 = 20.
    p.AssetDeltaValue = 20;
    p.IsPeriodEnded = true;
    a.PeriodicAssets = {p};
    a.Records.push_back({"f", "u1", "coin", 0, 1, "", "", 5});  // never written
    return a;
}

// Cases whose name starts with New write an untouched record, which fixes the default of each
// member as well as its name.
std::vector<TextCase> TextCases() {
    using std::numeric_limits;
    return {
        Case<Assets::Asset>(
            "Asset",
            [] {
                return Assets::Asset{"coin", 5};
            },
            R"({"code":"coin","value":5})"),
        Case<Assets::Asset>(
            "AssetLimits",
            [] {
                // The lowest 64-bit value has no positive counterpart, so code that handles the
                // sign apart from the digits would fail on it.
                return Assets::Asset{"x", numeric_limits<std::int64_t>::min()};
            },
            R"({"code":"x","value":-9223372036854775808})"),
        Case<Assets::UserAsset>(
            "UserAsset", SampleUserAsset,
            R"({"userId":"u1","assets":[{"code":"coin","value":9007199254740993},)"
            R"({"code":"cash","value":-2}],"periodicAssets":[{"accountId":"acc","periodCode":"day",)"
            R"("startTime":1,"endTime":2,"assetCode":"coin","income":30,"consumption":10,)"
            R"("assetDeltaValue":20,"isPeriodEnded":true}]})"),
        Case<Assets::UserAsset>(
            "NewUserAsset", [] { return Assets::UserAsset{}; },
            R"({"userId":"","assets":[],"periodicAssets":[]})"),
        Case<Assets::UserPeriodicAsset>(
            "NewUserPeriodicAsset", [] { return Assets::UserPeriodicAsset{}; },
            R"({"accountId":"","periodCode":"","startTime":0,"endTime":0,"assetCode":"",)"
            R"("income":0,"consumption":0,"assetDeltaValue":0,"isPeriodEnded":false})"),
        Case<Assets::UserAssetRecord>(
            "UserAssetRecord",
            [] {
                // The values follow the member order of the struct, which is also the order in the
                // text. The two numbers after the code are the balance before the change and the
                // change itself.
                return Assets::UserAssetRecord{"6f1c2b7e-0000-4000-8000-000000000001",
                                               "u",
                                               "coin",
                                               10,
                                               -3,
                                               "shop",
                                               "s1",
                                               1767225600000};
            },
            R"({"flowId":"6f1c2b7e-0000-4000-8000-000000000001","userId":"u","code":"coin",)"
            R"("valueOfBefore":10,"value":-3,"source":"shop","sourceId":"s1",)"
            R"("time":1767225600000})"),
        Case<Users::UserAppData>(
            "UserAppData",
            [] {
                Users::UserAppData d;
                d.UserId = "u2";
                d.AppDatas = {{"lv", 4}};
                // Unlike UserAsset, this record does write its change log, so the entry appears in
                // the expected text.
                d.Records = {{"id", "u2", "lv", 3, 4, "s", "i", 7}};
                return d;
            },
            R"({"userId":"u2","appDatas":[{"code":"lv","value":4}],"records":[{"flowId":"id",)"
            R"("userId":"u2","code":"lv","valueOfBefore":3,"value":4,"source":"s",)"
            R"("sourceId":"i","time":7}]})"),
        Case<Users::UserBehaviour>(
            "UserBehaviour",
            [] {
                Users::UserBehaviour b;
                b.UserId = "u3";
                // An entry whose value is zero is still written, and the entries keep their list
                // order.
                b.Behaviours = {{"open", 2}, {"ad", 0}};
                return b;
            },
            R"({"userId":"u3","behaviours":[{"code":"open","value":2},{"code":"ad","value":0}]})"),
        Case<Users::UserTag>(
            "NewUserTag", [] { return Users::UserTag{}; },
            R"({"name":"","value":"","lastModifiedTime":"0001-01-01T00:00:00"})"),
        Case<Users::UserTag>(
            "UserTag",
            [] {
                using namespace std::chrono;
                Users::UserTag t{"vip", "gold", {}};
                // The 80 milliseconds come out as ".08": zeros at the end of the fraction are
                // dropped. A set time ends in Z, while the default time of a new tag is written
                // without it.
                t.LastModifiedTime = Users::DateTime(sys_days{2026y / 3 / 4}) + hours{5} +
                                     minutes{6} + seconds{7} + milliseconds{80};
                return t;
            },
            R"({"name":"vip","value":"gold","lastModifiedTime":"2026-03-04T05:06:07.08Z"})"),
        Case<Users::AttributionData>(
            "NewAttributionData", [] { return Users::AttributionData{}; },
            R"({"isOrganic":true,"lastModifiedTime":0,"mediaSource":"","invitationCode":"",)"
            R"("upperInvitationCode":""})"),
        Case<Users::AttributionData>(
            "AttributionData",
            [] {
                // IsOrganic is false here because true is the default, so a member that was lost
                // in reading would show.
                return Users::AttributionData{false, 1767225600000, "fb", "INV", "UP"};
            },
            R"({"isOrganic":false,"lastModifiedTime":1767225600000,"mediaSource":"fb",)"
            R"("invitationCode":"INV","upperInvitationCode":"UP"})"),
        Case<Users::ThirdPartyUser>(
            "ThirdPartyUser",
            [] {
                return Users::ThirdPartyUser{"Device", "Others", "d1", "x"};
            },
            R"({"type":"Device","appId":"Others","userId":"d1","userId2":"x"})"),
        Case<Users::AbGroup>(
            "AbGroup",
            [] {
                return Users::AbGroup{"exp", "B"};
            },
            R"({"name":"exp","value":"B"})"),
    };
}

class RecordTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(RecordTextTest, WritesExactTextAndReadsItBack) {
    const auto& c = GetParam();
    EXPECT_EQ(c.writeSample(), c.expected);
    // Reading starts from the expected text and not from what the writer just produced, so a fault
    // in the writer can't hide one in the reader.
    EXPECT_EQ(c.readAndWrite(c.expected), c.expected);
}

// Names each test after its case, so a failure shows the record and not an index.
INSTANTIATE_TEST_SUITE_P(Records, RecordTextTest, ::testing::ValuesIn(TextCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The change log lives only in memory: everything else survives a round trip, while the log comes
// back empty.
TEST(RecordJson, UserAssetReadBackHasAnEmptyChangeLogAndEqualData) {
    Assets::UserAsset original = SampleUserAsset();
    auto back = ordered_json::parse(ToText(original)).get<Assets::UserAsset>();
    EXPECT_TRUE(back.Records.empty());
    EXPECT_EQ(back.UserId, original.UserId);
    EXPECT_EQ(back.Assets, original.Assets);
    EXPECT_EQ(back.PeriodicAssets, original.PeriodicAssets);

    // Reading "records" that someone stored anyway does not revive a change log.
    auto withRecords = ordered_json::parse(R"({"records":[{"code":"x"}]})");
    // Starts from a filled record on purpose, to show that reading replaces the old contents.
    Assets::UserAsset target = SampleUserAsset();
    withRecords.get_to(target);
    EXPECT_TRUE(target.Records.empty());
    // The text has no "assets", and the sample's balances are gone as well: a missing member
    // resets to its default and does not keep the earlier value.
    EXPECT_TRUE(target.Assets.empty());
}

TEST(RecordJson, MissingAndNullMembersKeepTheDefaultsOfANewRecord) {
    // Covers both ways a value can be absent: userId and assets are null, periodicAssets is not
    // there at all.
    auto a = nlohmann::json::parse(R"({"userId":null,"assets":null})").get<Assets::UserAsset>();
    EXPECT_EQ(a.UserId, "");
    EXPECT_TRUE(a.Assets.empty());
    EXPECT_TRUE(a.PeriodicAssets.empty());

    auto attribution =
        nlohmann::json::parse(R"({"mediaSource":"g"})").get<Users::AttributionData>();
    // The default of this member is true, so filling missing members with plain zero values would
    // be wrong.
    EXPECT_TRUE(attribution.IsOrganic);
    EXPECT_EQ(attribution.MediaSource, "g");

    auto tag = nlohmann::json::parse(R"({"lastModifiedTime":null})").get<Users::UserTag>();
    // A null time reads as the smallest date-time, the same value a new tag has.
    EXPECT_EQ(tag.LastModifiedTime, Users::MinDateTime());

    // Members not in the record are ignored.
    auto asset =
        nlohmann::json::parse(R"({"code":"c","value":1,"extra":[1,2]})").get<Assets::Asset>();
    EXPECT_EQ(asset, (Assets::Asset{"c", 1}));
}

TEST(RecordJson, SortedJsonFlavourWritesTheSameMembers) {
    nlohmann::json j = Users::AbGroup{"n", "v"};
    // nlohmann::json sorts members by name. For this record the sorted order equals the written
    // one, so the text can be compared directly.
    EXPECT_EQ(j.dump(), R"({"name":"n","value":"v"})");
    nlohmann::json a = Users::AttributionData{};
    // Compared as values, not as text, because sorting would put invitationCode ahead of
    // isOrganic.
    EXPECT_EQ(a.get<Users::AttributionData>(), Users::AttributionData{});
}

TEST(RecordJson, WholeFloatsAreAcceptedAsIntegers) {
    // 5.0 is parsed as a floating-point number but has no fraction, so it may stand for an
    // integer; 1.5 is refused in the bad cases below.
    auto a = nlohmann::json::parse(R"({"value":5.0})").get<Assets::Asset>();
    EXPECT_EQ(a.Value, 5);
    // The largest value that fits must arrive exactly. Going through a double would round it up to
    // 2^63, which is out of range.
    auto big = nlohmann::json::parse(R"({"value":9223372036854775807})").get<Assets::Asset>();
    EXPECT_EQ(big.Value, std::numeric_limits<std::int64_t>::max());
}

// Wrong shapes: each throws RecordFormatError naming the member.
struct BadCase {
    const char* name;
    std::function<void(const nlohmann::json&)> read;
    // Has to be valid JSON, since a case is about the wrong shape and not about broken syntax.
    const char* json;
    // A piece of the expected message, not all of it, so the wording around it may change.
    const char* mentions;
};

std::vector<BadCase> BadCases() {
    // The readers throw away the record, as only the exception matters; each fixes the type that
    // its cases are read as.
    auto asUserAsset = [](const nlohmann::json& j) { (void)j.get<Assets::UserAsset>(); };
    auto asAsset = [](const nlohmann::json& j) { (void)j.get<Assets::Asset>(); };
    auto asAttribution = [](const nlohmann::json& j) { (void)j.get<Users::AttributionData>(); };
    auto asTag = [](const nlohmann::json& j) { (void)j.get<Users::UserTag>(); };
    auto asAppData = [](const nlohmann::json& j) { (void)j.get<Users::UserAppData>(); };
    // Null is accepted for a member but not for a whole record or a list element, and elements are
    // counted from zero. The two huge values fail in different ways: 18446744073709551615 fits an
    // unsigned 64-bit integer but not a signed one, and 1e30 is a whole number far beyond both.
    return {
        {"NotAnObject", asUserAsset, R"([1,2])", "expected a JSON object"},
        {"NullRecord", asUserAsset, R"(null)", "expected a JSON object"},
        {"StringForString", asUserAsset, R"({"userId":7})", "\"userId\" must be a string"},
        {"ListNotArray", asUserAsset, R"({"assets":{"code":"a"}})", "\"assets\" must be an array"},
        {"NullElement", asUserAsset, R"({"assets":[{"code":"a"},null]})", "element 1"},
        {"NestedWrongType", asUserAsset, R"({"periodicAssets":[{"isPeriodEnded":"yes"}]})",
         "\"isPeriodEnded\" must be a boolean"},
        {"StringForInteger", asAsset, R"({"value":"12"})", "\"value\" must be a 64-bit integer"},
        {"FractionalInteger", asAsset, R"({"value":1.5})", "\"value\" must be a 64-bit integer"},
        {"HugeUnsigned", asAsset, R"({"value":18446744073709551615})", "64-bit integer"},
        {"HugeFloat", asAsset, R"({"value":1e30})", "64-bit integer"},
        {"IntegerForBool", asAttribution, R"({"isOrganic":1})", "\"isOrganic\" must be a boolean"},
        {"BadDateTime", asTag, R"({"lastModifiedTime":"yesterday"})", "\"lastModifiedTime\""},
        {"NumberDateTime", asTag, R"({"lastModifiedTime":5})", "\"lastModifiedTime\""},
        {"RecordElement", asAppData, R"({"records":[{"time":"x"}]})", "\"records\" element 0"},
    };
}

class RecordBadJsonTest : public ::testing::TestWithParam<BadCase> {};

TEST_P(RecordBadJsonTest, ThrowsAClearFormatError) {
    const auto& c = GetParam();
    // Parsed outside the try block, so a syntax error in the table fails the test by itself and is
    // not taken for the expected error.
    auto j = nlohmann::json::parse(c.json);
    try {
        c.read(j);
        // Reached only when the read did not throw. FAIL records the failure and returns from the
        // test.
        FAIL() << "no error for " << c.json;
    } catch (const RecordFormatError& e) {
        // Only RecordFormatError is caught, so an error of another type also fails the test. The
        // message is printed if the fragment is not in it.
        EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Records, RecordBadJsonTest, ::testing::ValuesIn(BadCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RecordJson, DeeplyNestedInputDoesNotExhaustTheStack) {
    // Deep enough that a reader calling itself once for each level would be likely to run out of
    // stack.
    constexpr int kDepth = 200000;
    std::string nested = std::string(kDepth, '[') + std::string(kDepth, ']');

    // Where a list of records is expected, the first element is the wrong shape.
    auto inList = nlohmann::json::parse(R"({"assets":)" + nested + "}");
    // "assets" is an array as it should be, but its element 0 is another array and not an object,
    // so the read stops there without going deeper.
    EXPECT_THROW((void)inList.get<Assets::UserAsset>(), RecordFormatError);

    // A member the record does not know is never walked.
    auto unknown = nlohmann::json::parse(R"({"userId":"u","junk":)" + nested + "}");
    EXPECT_EQ(unknown.get<Assets::UserAsset>().UserId, "u");
}

// ---------------------------------------------------------------- date-time text

struct DateTimeCase {
    // Parsed, checked against the instant, then formatted, so one row covers both directions.
    const char* text;
    std::int64_t unixMilliseconds;  // of the parsed value
    const char* written;            // the text written back
};

TEST(DateTimeText, ParsesAndWritesTheStandardForm) {
    using namespace std::chrono;
    // The first four rows are one instant in different spellings: no zone counts as UTC, 02:30 at
    // +02:30 is midnight UTC, and 23:00 at -01:00 is midnight of the next day. Fractions keep
    // seven digits, so .123456789 is cut to .1234567. The last rows cover a time before 1970,
    // which counts as negative, and a leap day.
    const std::vector<DateTimeCase> cases = {
        {"2026-01-01T00:00:00Z", 1767225600000, "2026-01-01T00:00:00Z"},
        {"2026-01-01T00:00:00", 1767225600000, "2026-01-01T00:00:00Z"},
        {"2026-01-01T02:30:00+02:30", 1767225600000, "2026-01-01T00:00:00Z"},
        {"2025-12-31T23:00:00-01:00", 1767225600000, "2026-01-01T00:00:00Z"},
        {"2026-01-01T00:00:00.5Z", 1767225600500, "2026-01-01T00:00:00.5Z"},
        {"2026-01-01T00:00:00.123456789Z", 1767225600123, "2026-01-01T00:00:00.1234567Z"},
        {"1969-12-31T23:59:59Z", -1000, "1969-12-31T23:59:59Z"},
        {"2024-02-29T12:00:00Z", 1709208000000, "2024-02-29T12:00:00Z"},
    };
    for (const auto& c : cases) {
        auto parsed = Users::ParseDateTime(c.text);
        // An assert and not an expect, because the lines below dereference the optional.
        ASSERT_TRUE(parsed.has_value()) << c.text;
        // floor drops the part below a millisecond: 123.4567 counts as 123.
        EXPECT_EQ(floor<milliseconds>(parsed->time_since_epoch()).count(), c.unixMilliseconds)
            << c.text;
        EXPECT_EQ(Users::FormatDateTime(*parsed), c.written) << c.text;
    }
    // The smallest date-time is the exception to the form above: it is written without a Z, and
    // the text without one reads back to the same value.
    EXPECT_EQ(Users::FormatDateTime(Users::MinDateTime()), "0001-01-01T00:00:00");
    EXPECT_EQ(Users::ParseDateTime("0001-01-01T00:00:00"), Users::MinDateTime());
    EXPECT_EQ(Users::FormatDateTime(Users::MaxDateTime()), "9999-12-31T23:59:59.9999999Z");
    // A time beyond year 9999 does not fit the four-digit form, so it is written as the largest
    // date-time.
    EXPECT_EQ(Users::FormatDateTime(Users::MaxDateTime() + years{5}),
              "9999-12-31T23:59:59.9999999Z");
}

// Each text breaks one rule, such as a missing time part, a day that is not in the calendar, hour
// 24, a space for the T, a dot without digits, text after the Z or an offset without its colon.
// "0001-01-01T00:00:00+01:00" is well formed, but in UTC it falls an hour before the smallest
// date-time.
TEST(DateTimeText, RejectsOtherText) {
    for (const char* text :
         {"", "2026-01-01", "2026-13-01T00:00:00Z", "2026-02-30T00:00:00Z", "2026-01-01T24:00:00Z",
          "2026-01-01 00:00:00Z", "2026-01-01T00:00:00.Z", "2026-01-01T00:00:00ZZ",
          "2026-01-01T00:00:00+0100", "0000-01-01T00:00:00", "0001-01-01T00:00:00+01:00",
          "abcd-01-01T00:00:00Z"}) {
        EXPECT_FALSE(Users::ParseDateTime(text).has_value()) << text;
    }
}

}  // namespace
