/*
 * Checks a key-value storage kept in PlayerPrefs by writing through one side and reading through
 * the other: values go in through the storage and raw entries are compared, or raw entries are
 * planted and read back through the storage. Objects travel as JSON through the to_json and
 * from_json pair below. The fixture installs a logger in the container, and the captured log then
 * shows whether a failed read was reported or silent. Two further suites cover a storage that
 * keeps nothing and the function that measures JSON nesting.
 */
#include <gtest/gtest.h>

#include <string>

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "CommonTestSupport.h"
#include "common/IocContainer.h"
#include "common/LocalStorage.h"
#include "common/Logging.h"
#include "common/PrefsLocalStorage.h"
#include "platform/Debug.h"
#include "platform/PlayerPrefs.h"

using namespace Tessik::Common;

namespace {

using Engine::LogType;
using Engine::PlayerPrefs;

// The defaulted equality lets a test compare a whole object after a round trip, including whether
// the optional is set.
struct Sample {
    int a = 0;
    std::string name;
    std::vector<std::int64_t> times;
    std::optional<std::string> note;
    friend bool operator==(const Sample&, const Sample&) = default;
};
// The "note" key is written even when the optional is empty, as null, because from_json looks it
// up with at(), which throws on an absent key.
void to_json(nlohmann::json& j, const Sample& s) {
    j = nlohmann::json{{"a", s.a}, {"name", s.name}, {"times", s.times}, {"note", nullptr}};
    if (s.note) j["note"] = *s.note;
}
// at() throws when a key is absent and get_to() throws on a wrong type. The unreadable-object
// cases depend on this: {"a":1} reads a, then fails on 'name'.
void from_json(const nlohmann::json& j, Sample& s) {
    j.at("a").get_to(s.a);
    j.at("name").get_to(s.name);
    j.at("times").get_to(s.times);
    s.note = j.at("note").is_null() ? std::nullopt : std::optional(j.at("note").get<std::string>());
}

class PrefsLocalStorageTest : public CommonTest::DataFolderTest {
protected:
    // The base set-up runs first. The new container has to be in place before Build and Register,
    // so that the logger lands in this test's container and not in one left by an earlier test.
    void SetUp() override {
        DataFolderTest::SetUp();
        Tessik::Common::IocContainer::SetContainer(std::make_shared<DiContainerAdapter>());
        IocContainer::Build();
        IocContainer::Register<ILogger, EngineLogger>(std::nullopt, LifeStyle::Transient);
    }
    // Built together with the fixture, before SetUp runs, so its construction cannot rely on the
    // logger registered there.
    PrefsLocalStorage storage;
};

// A 64-bit value is stored as its upper and lower 32 bits, each reinterpreted as a signed int. For
// 1700000000123 the upper half is 395; the remainder 3487918203 exceeds the int range and is kept
// as 3487918203 - 4294967296 = -807049093.
TEST_F(PrefsLocalStorageTest, LongsSplitIntoTwoIntegerEntries) {
    struct Case {
        std::int64_t value;
        int high;
        int low;
    };
    const Case cases[] = {
        {(std::int64_t{1} << 40) + (std::int64_t{1} << 31), 256, std::numeric_limits<int>::min()},
        {-1, -1, -1},
        {0, 0, 0},
        {std::numeric_limits<std::int64_t>::min(), std::numeric_limits<int>::min(), 0},
        {std::numeric_limits<std::int64_t>::max(), std::numeric_limits<int>::max(), -1},
        {1700000000123, 395, -807049093},
    };
    for (const auto& c : cases) {
        storage.SetLong("t", c.value).Result();
        EXPECT_EQ(PlayerPrefs::GetInt("HHHHHt"), c.high) << c.value;
        EXPECT_EQ(PlayerPrefs::GetInt("LLLLLt"), c.low) << c.value;
        // No case has the value 42, so a read that fell back to the default would show up here.
        EXPECT_EQ(storage.GetLong("t", 42).Result(), c.value);
    }
}

// Both halves must be present. With just one of them the value cannot be rebuilt, so the caller's
// default is returned instead of a number made from half the bits.
TEST_F(PrefsLocalStorageTest, HalfALongReadsAsTheDefault) {
    EXPECT_EQ(storage.GetLong("t").Result(), 0);
    PlayerPrefs::SetInt("HHHHHt", 1);
    EXPECT_EQ(storage.GetLong("t", 9).Result(), 9);
    // Removes the upper half so that the second check sees the lower half alone.
    PlayerPrefs::DeleteKey("HHHHHt");
    PlayerPrefs::SetInt("LLLLLt", 1);
    EXPECT_EQ(storage.GetLong("t", 9).Result(), 9);
}

TEST_F(PrefsLocalStorageTest, TypedValuesAndDefaults) {
    EXPECT_EQ(storage.GetInt("i", 3).Result(), 3);
    EXPECT_EQ(storage.GetFloat("f", 1.5f).Result(), 1.5f);
    EXPECT_EQ(storage.GetString("s", "d").Result(), "d");
    EXPECT_EQ(storage.GetString("s").Result(), "");
    storage.SetInt("i", -7).Result();
    storage.SetFloat("f", 0.25f).Result();
    storage.SetString("s", "text {0}").Result();
    EXPECT_EQ(storage.GetInt("i", 3).Result(), -7);
    // An int is stored directly under the caller's key, without the prefixes used for the two
    // halves of a long.
    EXPECT_EQ(PlayerPrefs::GetInt("i"), -7);
    EXPECT_EQ(storage.GetFloat("f").Result(), 0.25f);
    EXPECT_EQ(storage.GetString("s", "d").Result(), "text {0}");
}

TEST_F(PrefsLocalStorageTest, ObjectsRoundTripAsCompactJson) {
    // The quote needs escaping, the second time does not fit in 32 bits, and the empty optional
    // has to come back empty rather than as an empty string.
    Sample s{5, "n\"x", {1, -(std::int64_t{1} << 40)}, std::nullopt};
    storage.Set("obj", s).Result();
    // The keys come out in alphabetical order because nlohmann::json keeps object members in a
    // sorted map, so "note" precedes "times" although to_json lists them the other way round.
    EXPECT_EQ(PlayerPrefs::GetString("obj"),
              R"({"a":5,"name":"n\"x","note":null,"times":[1,-1099511627776]})");
    EXPECT_EQ(storage.Get<Sample>("obj").Result(), s);
    // An absent key is an ordinary result: it reads as none and, as the next check shows, leaves
    // no log entry.
    EXPECT_EQ(storage.Get<Sample>("missing").Result(), std::nullopt);
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(PrefsLocalStorageTest, SavePersistsAcrossReload) {
    storage.SetLong("t", -5).Result();
    storage.Set("obj", Sample{1, "a", {}, "b"}).Result();
    // Save has to come before Reload, since the reads below are meant to see what was persisted.
    storage.Save().Result();
    PlayerPrefs::Reload();
    EXPECT_EQ(storage.GetLong("t").Result(), -5);
    EXPECT_EQ(storage.Get<Sample>("obj").Result()->note, "b");
}

// Each stored text fails for a different reason, yet all give the same outcome: no object, and
// exactly one error naming the key, the text and the cause.
TEST_F(PrefsLocalStorageTest, UnreadableObjectsLogOnceAndReadAsNone) {
    struct Case {
        const char* name;
        std::string stored;
        const char* reason;  // part of the logged message
    };
    // The last two texts are well-formed JSON and are refused only for their limits: "huge" is two
    // brackets around kMaxObjectJsonBytes spaces, two bytes over the size limit, and "deep" is
    // 100000 balanced arrays.
    const std::vector<Case> cases = {
        {"not JSON", "hello {0}", "parse error"},
        {"wrong member type", R"({"a":"five","name":"","times":[],"note":null})", "type must be"},
        {"missing member", R"({"a":1})", "key 'name' not found"},
        {"truncated", R"({"a":1,"name":"x")", "parse error"},
        {"huge", "[" + std::string(ILocalStorage::kMaxObjectJsonBytes, ' ') + "]", "exceeds"},
        {"deep", std::string(100000, '[') + std::string(100000, ']'), "nests deeper"},
    };
    for (const auto& c : cases) {
        // Entries from the previous case would otherwise spoil the counts of one below.
        log.Clear();
        PlayerPrefs::SetString("k", c.stored);
        EXPECT_EQ(storage.Get<Sample>("k").Result(), std::nullopt) << c.name;
        auto errors = log.Messages(LogType::Error);
        // Stops the test here if nothing was logged, because the checks below index errors[0].
        ASSERT_EQ(errors.size(), 1u) << c.name;
        EXPECT_EQ(log.Entries().size(), 1u) << c.name;
        EXPECT_TRUE(errors[0].starts_with("[PrefsLocalStorage] Local storage error, key:k, json:"))
            << errors[0].substr(0, 200);
        EXPECT_NE(errors[0].find("\n error message:"), std::string::npos) << c.name;
        EXPECT_NE(errors[0].find(c.reason), std::string::npos)
            << c.name << ": " << errors[0].substr(0, 300);
        // Short texts may be quoted in full, so "hello {0}" allows 1000 + 9 characters. Texts of
        // 1000 characters or more add nothing to the allowance, so the message has to shorten
        // them.
        EXPECT_LT(errors[0].size(), 1000u + (c.stored.size() < 1000 ? c.stored.size() : 0))
            << c.name;
    }
    // The exact text for the plain case.
    log.Clear();
    PlayerPrefs::SetString("k", "oops");
    EXPECT_EQ(storage.Get<Sample>("k").Result(), std::nullopt);
    ASSERT_EQ(log.Messages(LogType::Error).size(), 1u);
    EXPECT_TRUE(log.Messages(LogType::Error)[0].starts_with(
        "[PrefsLocalStorage] Local storage error, key:k, json:oops\n error message:"));
}

TEST_F(PrefsLocalStorageTest, EmptyOrOtherTypedEntriesReadAsNoneSilently) {
    PlayerPrefs::SetString("k", "");
    EXPECT_EQ(storage.Get<Sample>("k").Result(), std::nullopt);
    // The same key now holds an int instead of text. Like the empty string, it counts as no object
    // and not as an error.
    PlayerPrefs::SetInt("k", 5);
    EXPECT_EQ(storage.Get<Sample>("k").Result(), std::nullopt);
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(PrefsLocalStorageTest, AnObjectThatCannotBeWrittenFailsTheTaskAndKeepsTheOldValue) {
    storage.Set("obj", Sample{1, "ok", {}, {}}).Result();
    // The byte 0xff is never valid in UTF-8, so the JSON library refuses to serialize the name.
    // The failure must arrive in the returned task, and before anything is written, or the earlier
    // object would be lost.
    auto task = storage.Set("obj", Sample{2, "bad\xff", {}, {}});
    EXPECT_TRUE(task.IsFaulted());
    EXPECT_EQ(storage.Get<Sample>("obj").Result()->name, "ok");
}

// Every getter returns the zero or empty value of its type, even when the caller passes a default
// such as 9 or "x" and a value was set before.
TEST(EmptyLocalStorageTest, StoresNothingAndIgnoresDefaults) {
    auto& s = *EmptyLocalStorage::Instance();
    s.SetInt("k", 5).Result();
    s.SetLong("k", 5).Result();
    s.SetFloat("k", 5).Result();
    s.SetString("k", "v").Result();
    s.Set("k", Sample{3, "", {}, {}}).Result();
    s.Save().Result();
    EXPECT_EQ(s.GetInt("k", 9).Result(), 0);
    EXPECT_EQ(s.GetLong("k", 9).Result(), 0);
    EXPECT_EQ(s.GetFloat("k", 9).Result(), 0.0f);
    EXPECT_EQ(s.GetString("k", "x").Result(), "");
    EXPECT_EQ(s.Get<Sample>("k").Result(), std::nullopt);
}

// The second text reaches depth 4: the outer object, the array in "a", the object inside it, and
// the array in "b". In the third, the brackets sit inside a string that continues past an escaped
// quote, so only the outer object counts.
TEST(JsonNestingTest, CountsBracketsOutsideStrings) {
    EXPECT_EQ(detail::JsonNestingDepth("{}", 10), 1);
    EXPECT_EQ(detail::JsonNestingDepth(R"({"a":[[1],{"b":[]}]})", 10), 4);
    EXPECT_EQ(detail::JsonNestingDepth(R"({"a":"[[[[\"[["})", 10), 1);
    EXPECT_EQ(detail::JsonNestingDepth(std::string(100, '['), 10), 11);  // stops past the limit
}

}  // namespace
