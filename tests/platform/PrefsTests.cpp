/*
 * Exercises the PlayerPrefs key-value store against a real prefs.json in a temporary folder: exact
 * round trips, typed entries, write timing, damaged files and failed writes. The fixture points
 * the engine's data path at a fresh folder and calls Reload, which drops what is in memory so that
 * the next access reads from that folder. Changes reach the disk through Save, at the end of a
 * Runtime's frame, or on a clean process exit, and WriteCount shows how many writes took place.
 * Because the store is reached through static calls, tests share it and depend on the fixture's
 * reset between them.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/Application.h"
#include "platform/Debug.h"
#include "platform/FileUtil.h"
#include "platform/PlayerPrefs.h"
#include "platform/Runtime.h"

using namespace Engine;
namespace fs = std::filesystem;

namespace {

// Returns a new, empty folder. The process id separates concurrent runs and the counter separates
// calls within one run. A folder left by an earlier process with the same id is removed first.
fs::path MakeTempDir(const char* tag) {
    static int counter = 0;
    fs::path dir =
        fs::temp_directory_path() / (std::string("bvb-") + tag + "-" + std::to_string(::getpid()) +
                                     "-" + std::to_string(counter++));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// Compares floats by representation, because == would treat -0.0 and 0.0 as equal and NaN as
// different from itself.
std::uint32_t Bits(float f) {
    return std::bit_cast<std::uint32_t>(f);
}

class PrefsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Debug::SetStderrEnabled(false);
        dir_ = MakeTempDir("prefs");
        // The path must be set before Reload, so that the next lookup loads from this test's
        // folder and not from the previous one.
        Application::SetPersistentDataPath(dir_);
        PlayerPrefs::Reload();
    }
    void TearDown() override {
        // Drops unsaved changes first, so that nothing stays pending to be written once the path
        // has been reset and the folder deleted.
        PlayerPrefs::Reload();
        Application::SetPersistentDataPath({});
        fs::remove_all(dir_);
        Debug::SetStderrEnabled(true);
    }

    fs::path File() const { return dir_ / "prefs.json"; }
    nlohmann::json FileJson() const {
        auto text = FileUtil::ReadFile(File());
        EXPECT_TRUE(text.has_value());
        // If the file is missing, the expectation above records the failure and parsing "null"
        // gives a JSON null instead of throwing. Text that is not JSON does throw, which also
        // fails the test.
        return nlohmann::json::parse(text.value_or("null"));
    }
    std::vector<std::string> FolderNames() const {
        std::vector<std::string> names;
        // Directory order is unspecified, so the result can be compared directly only when a
        // single name is expected.
        for (auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
        return names;
    }

    fs::path dir_;
    LogCapture log_;
};

TEST_F(PrefsTest, ValuesRoundTripExactlyAcrossReload) {
    // Infinity and NaN have no JSON number form, and -0.0 and the smallest denormal are easily
    // lost in text conversion, so these values test the file encoding as well as the in-memory
    // store.
    const std::vector<float> floats = {0.1f,
                                       -0.0f,
                                       1.0f / 3.0f,
                                       std::numeric_limits<float>::denorm_min(),
                                       std::numeric_limits<float>::min(),
                                       std::numeric_limits<float>::max(),
                                       std::numeric_limits<float>::lowest(),
                                       std::numeric_limits<float>::infinity(),
                                       -std::numeric_limits<float>::infinity(),
                                       std::numeric_limits<float>::quiet_NaN()};
    // 2147483600 is not representable as a float: it would round to 2147483648, so an integer that
    // passed through a float would come back changed.
    const std::vector<int> ints = {0, -1, INT_MIN, INT_MAX, 2147483600};
    // The explicit length of 10 keeps the text after the embedded nul; without it the string would
    // end at "nul". The last entry is not valid UTF-8, which JSON text cannot hold directly, yet
    // it must come back byte for byte.
    const std::vector<std::string> strings = {"",
                                              "plain",
                                              "{\"json\": [1, 2]}",
                                              "\xe4\xbd\xa0\xe5\xa5\xbd \xf0\x9f\x8e\xb2",
                                              std::string("nul\0inside", 10),
                                              "\xff\xfe not UTF-8 \xc0\x80"};
    for (size_t i = 0; i < floats.size(); ++i)
        PlayerPrefs::SetFloat("f" + std::to_string(i), floats[i]);
    for (size_t i = 0; i < ints.size(); ++i) PlayerPrefs::SetInt("i" + std::to_string(i), ints[i]);
    for (size_t i = 0; i < strings.size(); ++i)
        PlayerPrefs::SetString("s" + std::to_string(i), strings[i]);
    PlayerPrefs::SetInt("", 7);  // the empty key is a key like any other
    PlayerPrefs::Save();
    PlayerPrefs::Reload();

    // The defaults used here (99 and "?") do not occur in the lists, so a lost entry shows up as a
    // mismatch.
    for (size_t i = 0; i < floats.size(); ++i)
        EXPECT_EQ(Bits(PlayerPrefs::GetFloat("f" + std::to_string(i), 99.f)), Bits(floats[i]))
            << "float " << i;
    for (size_t i = 0; i < ints.size(); ++i)
        EXPECT_EQ(PlayerPrefs::GetInt("i" + std::to_string(i), 99), ints[i]);
    for (size_t i = 0; i < strings.size(); ++i)
        EXPECT_EQ(PlayerPrefs::GetString("s" + std::to_string(i), "?"), strings[i]);
    EXPECT_EQ(PlayerPrefs::GetInt("", 0), 7);
    EXPECT_TRUE(log_.Entries().empty());
}

TEST_F(PrefsTest, EntriesAreTyped) {
    EXPECT_EQ(PlayerPrefs::GetInt("missing"), 0);
    EXPECT_EQ(PlayerPrefs::GetInt("missing", 5), 5);
    EXPECT_EQ(PlayerPrefs::GetFloat("missing", 2.5f), 2.5f);
    EXPECT_EQ(PlayerPrefs::GetString("missing"), "");
    EXPECT_EQ(PlayerPrefs::GetString("missing", "d"), "d");
    EXPECT_FALSE(PlayerPrefs::HasKey("missing"));

    PlayerPrefs::SetString("k", "5");
    EXPECT_TRUE(PlayerPrefs::HasKey("k"));
    // No conversion takes place: the text "5" is not read as the number 5, and a getter of another
    // type returns its default as if the key were missing.
    EXPECT_EQ(PlayerPrefs::GetInt("k", 7), 7);
    EXPECT_EQ(PlayerPrefs::GetFloat("k", 7.f), 7.f);
    EXPECT_EQ(PlayerPrefs::GetString("k"), "5");

    // Setting another type replaces the entry, type and all.
    PlayerPrefs::SetInt("k", 3);
    EXPECT_EQ(PlayerPrefs::GetString("k", "none"), "none");
    EXPECT_EQ(PlayerPrefs::GetInt("k"), 3);
    PlayerPrefs::SetFloat("k", 1.5f);
    EXPECT_EQ(PlayerPrefs::GetInt("k", -1), -1);
    EXPECT_EQ(PlayerPrefs::GetFloat("k"), 1.5f);

    PlayerPrefs::Save();
    PlayerPrefs::Reload();
    EXPECT_EQ(PlayerPrefs::GetFloat("k"), 1.5f);  // the type survives the file
    EXPECT_EQ(PlayerPrefs::GetInt("k", -1), -1);

    PlayerPrefs::SetInt("other", 1);
    PlayerPrefs::DeleteKey("k");
    // Deleting an absent key does nothing and leaves other entries alone.
    PlayerPrefs::DeleteKey("never-there");
    EXPECT_FALSE(PlayerPrefs::HasKey("k"));
    EXPECT_TRUE(PlayerPrefs::HasKey("other"));
    PlayerPrefs::DeleteAll();
    EXPECT_FALSE(PlayerPrefs::HasKey("other"));
    PlayerPrefs::Save();
    PlayerPrefs::Reload();
    EXPECT_FALSE(PlayerPrefs::HasKey("other"));
}

TEST_F(PrefsTest, LoadsLazilyFromTheDataFolderAndSavesOnlyChanges) {
    EXPECT_EQ(PlayerPrefs::FilePath(), File());
    // The file is written after the fixture's Reload and before the first lookup. Finding its
    // values shows that Reload itself read nothing and that the first getter does the loading.
    FileUtil::WriteFile(File(), R"({"version":1,"entries":{"a":{"int":4},"b":{"string":"x"}}})");
    EXPECT_EQ(PlayerPrefs::GetInt("a"), 4);
    EXPECT_EQ(PlayerPrefs::GetString("b"), "x");

    // Counts are compared with a starting value, so writes made earlier in the process do not
    // matter.
    const long long before = PlayerPrefs::WriteCount();
    PlayerPrefs::Save();          // nothing changed
    PlayerPrefs::SetInt("a", 4);  // same value: no change
    PlayerPrefs::Save();
    EXPECT_EQ(PlayerPrefs::WriteCount(), before);

    PlayerPrefs::SetInt("a", 5);
    EXPECT_EQ(PlayerPrefs::WriteCount(), before);  // setters do not write by themselves
    PlayerPrefs::Save();
    EXPECT_EQ(PlayerPrefs::WriteCount(), before + 1);
    EXPECT_EQ(FileJson()["entries"]["a"]["int"], 5);
    // The file is written as a whole, so the untouched entry loaded earlier has to be there again.
    EXPECT_EQ(FileJson()["entries"]["b"]["string"], "x");
}

TEST_F(PrefsTest, ChangesInAFrameAreWrittenOnceAtItsEnd) {
    Runtime rt(std::make_shared<ManualClock>());
    const long long before = PlayerPrefs::WriteCount();
    PlayerPrefs::SetInt("a", 1);
    PlayerPrefs::SetFloat("b", 2.f);
    PlayerPrefs::SetString("c", "3");
    PlayerPrefs::DeleteKey("b");
    // Four changes, the deletion included, are only pending until the frame ends, and then cost
    // one write.
    EXPECT_EQ(PlayerPrefs::WriteCount(), before);
    rt.Step(0.016);
    EXPECT_EQ(PlayerPrefs::WriteCount(), before + 1);
    auto json = FileJson();
    // Only "a" and "c" remain, since "b" was set and deleted before anything was written.
    EXPECT_EQ(json["entries"].size(), 2u);
    EXPECT_EQ(json["entries"]["a"]["int"], 1);

    rt.StepFrames(3);  // quiet frames write nothing
    EXPECT_EQ(PlayerPrefs::WriteCount(), before + 1);

    // A change made during a frame is on disk when that frame ends.
    int id = rt.loop().AddHook(PlayerLoopTiming::Update, [] { PlayerPrefs::SetInt("a", 2); });
    rt.Step(0.016);
    rt.loop().RemoveHook(id);
    EXPECT_EQ(PlayerPrefs::WriteCount(), before + 2);
    EXPECT_EQ(FileJson()["entries"]["a"]["int"], 2);

    PlayerPrefs::SetInt("a", 3);
    PlayerPrefs::Save();  // an explicit save leaves nothing for the frame end
    rt.Step(0.016);
    // The third write came from Save; the frame that followed found nothing pending and added
    // none.
    EXPECT_EQ(PlayerPrefs::WriteCount(), before + 3);
}

TEST_F(PrefsTest, EachNewRuntimeGetsTheEndOfFrameWrite) {
    // The same storage for each Runtime, so a re-created one sits at the same address.
    std::optional<Runtime> rt;
    for (int round = 0; round < 3; ++round) {
        // A store that recognised its Runtime by address alone would take the second one for the
        // first and never attach its end-of-frame write to it.
        rt.emplace(std::make_shared<ManualClock>());
        const long long before = PlayerPrefs::WriteCount();
        // In round 0 the value equals GetInt's usual default, but the key is new, so it still
        // counts as a change and is written.
        PlayerPrefs::SetInt("round", round);
        rt->Step(0.016);
        EXPECT_EQ(PlayerPrefs::WriteCount(), before + 1) << "round " << round;
        EXPECT_EQ(FileJson()["entries"]["round"]["int"], round);
        // Ends this Runtime before the next is built in the same storage, and leaves none alive
        // after the last round.
        rt.reset();
    }
    // With no Runtime, changes wait for Save().
    const long long before = PlayerPrefs::WriteCount();
    PlayerPrefs::SetInt("round", 99);
    EXPECT_EQ(PlayerPrefs::WriteCount(), before);
    PlayerPrefs::Save();
    EXPECT_EQ(PlayerPrefs::WriteCount(), before + 1);
}

TEST_F(PrefsTest, ReloadDropsUnsavedChanges) {
    PlayerPrefs::SetInt("kept", 1);
    PlayerPrefs::Save();
    PlayerPrefs::SetInt("lost", 2);
    // Discards the pending change and lets the next lookup read the file again, where only "kept"
    // was saved.
    PlayerPrefs::Reload();
    EXPECT_EQ(PlayerPrefs::GetInt("kept"), 1);
    EXPECT_FALSE(PlayerPrefs::HasKey("lost"));
}

using PrefsDeathTest = PrefsTest;

TEST_F(PrefsDeathTest, ACleanExitWritesPendingChanges) {
    // The fast style forks, so the child keeps this test's folder and store. The threadsafe style
    // would start the program anew, and the child would then make a folder under its own process
    // id, where the parent would not look.
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(
        {
            PlayerPrefs::SetInt("at_exit", 42);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    // The child's change never existed in the parent's memory, so the value can only come from the
    // file that the child wrote while exiting.
    PlayerPrefs::Reload();
    EXPECT_EQ(PlayerPrefs::GetInt("at_exit"), 42);
}

// The content is a std::string rather than a C string because one case consists of nul bytes.
struct CorruptCase {
    const char* name;
    std::string content;
};

TEST_F(PrefsTest, ADamagedFileIsSetAsideAndTheStoreStartsEmpty) {
    // One bad part condemns the whole file: the truncated case holds a complete entry "a", yet the
    // lookup below must not find it. The limits are strict too: 2147483648 is one above INT_MAX,
    // and 1e300 is far beyond the largest float, about 3.4e38.
    const std::vector<CorruptCase> cases = {
        {"garbage", "this is not json at all"},
        {"truncated", R"({"version":1,"entries":{"a":{"int":4},"b":{"str)"},
        {"empty", ""},
        {"top level array", R"([1,2,3])"},
        {"no version", R"({"entries":{"a":{"int":1}}})"},
        {"unknown version", R"({"version":7,"entries":{"a":{"int":1}}})"},
        {"entries not an object", R"({"version":1,"entries":[]})"},
        {"int as text", R"({"version":1,"entries":{"a":{"int":"4"}}})"},
        {"int with a fraction", R"({"version":1,"entries":{"a":{"int":4.5}}})"},
        {"int out of range", R"({"version":1,"entries":{"a":{"int":2147483648}}})"},
        {"float as bool", R"({"version":1,"entries":{"a":{"float":true}}})"},
        {"float past float range", R"({"version":1,"entries":{"a":{"float":1e300}}})"},
        {"string as number", R"({"version":1,"entries":{"a":{"string":3}}})"},
        {"bytes not base64", R"({"version":1,"entries":{"a":{"bytes":"%%"}}})"},
        {"unknown type", R"({"version":1,"entries":{"a":{"long":3}}})"},
        {"two members", R"({"version":1,"entries":{"a":{"int":3,"float":1}}})"},
        {"invalid UTF-8", "{\"version\":1,\"entries\":{\"a\":{\"string\":\"\xff\xfe\"}}}"},
        {"nul bytes", std::string(64, '\0')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FileUtil::WriteFile(File(), c.content);
        PlayerPrefs::Reload();
        // Clearing after Reload loses nothing, because the file is read, and the warning logged,
        // only at the lookup that follows.
        log_.Clear();
        EXPECT_FALSE(PlayerPrefs::HasKey("a"));
        EXPECT_EQ(log_.Count(LogType::Warning, "damaged"), 1);
        EXPECT_FALSE(fs::exists(File()));
        // The damaged bytes are kept unchanged under a second name. Each case must replace the
        // copy left by the previous one for this comparison to hold.
        EXPECT_EQ(FileUtil::ReadFile(dir_ / "prefs.json.corrupt"), c.content);

        PlayerPrefs::SetInt("fresh", 1);  // the store works on
        PlayerPrefs::Save();
        PlayerPrefs::Reload();
        EXPECT_EQ(PlayerPrefs::GetInt("fresh"), 1);
        EXPECT_FALSE(log_.Contains(LogType::Error, ""));
    }
}

TEST_F(PrefsTest, AHugeFileOrAFolderInItsPlaceIsSetAside) {
    {
        FileUtil::WriteFile(File(), "{");
        // 64 << 20 is 67108864 bytes, or 64 MiB, and the added byte takes the file just past that
        // size.
        fs::resize_file(File(), (64u << 20) + 1);  // sparse: cheap to make
        PlayerPrefs::Reload();
        EXPECT_FALSE(PlayerPrefs::HasKey("a"));
        EXPECT_TRUE(log_.Contains(LogType::Warning, "too large"));
        EXPECT_TRUE(fs::exists(dir_ / "prefs.json.corrupt"));
    }
    {
        log_.Clear();
        // The name is free because the oversized file was moved aside in the block above. Its copy
        // is still there as a regular file, so setting the folder aside also has to replace that
        // copy; a plain rename of a folder onto a file fails on POSIX systems.
        fs::create_directory(File());
        PlayerPrefs::Reload();
        EXPECT_FALSE(PlayerPrefs::HasKey("a"));
        EXPECT_TRUE(log_.Contains(LogType::Warning, "damaged"));
        EXPECT_TRUE(fs::is_directory(dir_ / "prefs.json.corrupt"));
        PlayerPrefs::SetInt("a", 1);
        PlayerPrefs::Save();
        // With the folder out of the way, saving can create an ordinary file under the same name.
        EXPECT_TRUE(fs::is_regular_file(File()));
    }
}

TEST_F(PrefsTest, ReadersNeverSeeAHalfWrittenFile) {
    // Creates the file before the reader starts, so the reader has something to open from the
    // beginning.
    PlayerPrefs::SetString("big", "");
    PlayerPrefs::Save();
    // Shared between the two threads, hence atomic. The reader tallies failures in bad, and the
    // main thread checks the totals after joining.
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0}, bad{0};
    std::thread reader([&] {
        while (!stop.load()) {
            auto text = FileUtil::ReadFile(File());
            if (!text) continue;
            if (!nlohmann::json::accept(*text)) ++bad;
            ++reads;
        }
    });
    for (int i = 0; i < 40; ++i) {
        // Length and letter change each round, from 50000 characters up to 88883 at i = 39. Files
        // this large would give an unfinished write a chance to be seen, and cut-off JSON does not
        // parse.
        PlayerPrefs::SetString("big",
                               std::string(static_cast<size_t>(50000 + i * 997), 'a' + i % 26));
        PlayerPrefs::SetInt("i", i);
        PlayerPrefs::Save();
        auto json = FileJson();
        ASSERT_EQ(json["entries"]["i"]["int"], i);
    }
    // Must come before join, since the reader loops until it sees the flag.
    stop = true;
    reader.join();
    EXPECT_EQ(bad.load(), 0);
    // Guards against an empty success: without a single completed read, the zero above would prove
    // nothing.
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"prefs.json"});  // no temporary files left
}

TEST_F(PrefsTest, AFailedWriteIsLoggedOnceAndRetriedLater) {
    // A regular file stands where a parent folder is needed, so the data folder below it cannot be
    // created and writing fails.
    FileUtil::WriteFile(dir_ / "blocker", "a file where the folder should be");
    Application::SetPersistentDataPath(dir_ / "blocker" / "data");
    PlayerPrefs::Reload();
    const long long before = PlayerPrefs::WriteCount();
    PlayerPrefs::SetInt("a", 1);
    PlayerPrefs::Save();
    PlayerPrefs::SetInt("a", 2);
    PlayerPrefs::Save();
    // Failed attempts are not counted as writes, and two failures in a row give one error entry
    // rather than two.
    EXPECT_EQ(PlayerPrefs::WriteCount(), before);
    EXPECT_EQ(log_.Count(LogType::Error, "PlayerPrefs: cannot write"), 1);
    EXPECT_EQ(PlayerPrefs::GetInt("a"), 2);  // memory keeps the value

    fs::remove(dir_ / "blocker");  // the disk recovers
    // No setter runs in between, so this write shows that the change stayed pending after the
    // failures. The missing folders are created on the way.
    PlayerPrefs::Save();
    EXPECT_EQ(PlayerPrefs::WriteCount(), before + 1);
    PlayerPrefs::Reload();
    EXPECT_EQ(PlayerPrefs::GetInt("a"), 2);
}

TEST_F(PrefsTest, AKeyThatIsNotUtf8IsRefused) {
    // Only keys are restricted like this: a string value with invalid UTF-8 is stored, as the
    // round-trip test shows. The refused call logs an error and adds no entry.
    PlayerPrefs::SetInt("bad\xff", 1);
    EXPECT_FALSE(PlayerPrefs::HasKey("bad\xff"));
    EXPECT_TRUE(log_.Contains(LogType::Error, "not valid UTF-8"));
}

}  // namespace
