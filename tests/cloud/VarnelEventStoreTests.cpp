// The offline store of waiting event records on its own: lines, limits, torn writes.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cloud/VarnelEventStore.h"
#include "platform/FileUtil.h"

using Tessik::App::Cloud::LogEventDto;
using Tessik::App::Cloud::VarnelEventStore;

namespace {

// Derives the fields from i, so that records differ and can be predicted: i = 3 gives "e3", "id-3"
// and the times 1003 and 2003. The padding goes into the parameters and sets how many bytes a
// record takes.
LogEventDto Record(int i, std::size_t padding = 0) {
    LogEventDto r;
    r.AppId = "7300000000000000001";
    r.AccountId = "acc-1";
    r.EventName = "e" + std::to_string(i);
    r.ParametersJson = "{\"pad\":\"" + std::string(padding, 'p') + "\"}";
    r.EventTime = 1000 + i;
    r.LocalTime = 2000 + i;
    r.Id = "id-" + std::to_string(i);
    return r;
}

std::vector<std::string> Names(const std::vector<LogEventDto>& records) {
    std::vector<std::string> names;
    for (const auto& r : records) names.push_back(r.EventName);
    return names;
}

// Gives each test a directory of its own, named after the process and the test, and removes it
// before and after. SetUp does not create it, so the first Append has to.
class VarnelEventStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("bvb-event-store-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::filesystem::path File() const { return dir_ / VarnelEventStore::kFileName; }
    std::filesystem::path dir_;
};

}  // namespace

TEST_F(VarnelEventStoreTest, TheLimitsDropTheOldestByCountAndByBytes) {
    const struct {
        const char* what;
        std::size_t maxRecords, maxBytes;
        std::vector<std::string> kept;
    } cases[] = {
        {"within both", 10, 1 << 20, {"e0", "e1", "e2", "e3"}},
        {"by count", 2, 1 << 20, {"e2", "e3"}},
        // Each record takes a little over 1 000 bytes: two fit in 2 500.
        {"by bytes", 10, 2500, {"e2", "e3"}},
        {"one larger than the limit", 10, 100, {}},
    };
    // Trim takes the byte total by reference and lowers it with each record it drops. In the last
    // case even the newest record is over 100 bytes, so the list ends up empty and all 4 count as
    // dropped.
    for (const auto& c : cases) {
        std::vector<LogEventDto> records;
        std::size_t bytes = 0;
        for (int i = 0; i < 4; ++i) {
            records.push_back(Record(i, 1000));
            bytes += VarnelEventStore::RecordBytes(records.back());
        }
        const std::size_t dropped =
            VarnelEventStore::Trim(records, bytes, {c.maxRecords, c.maxBytes});
        EXPECT_EQ(Names(records), c.kept) << c.what;
        EXPECT_EQ(dropped, 4 - c.kept.size()) << c.what;
        std::size_t left = 0;
        // Adding up the remaining records afresh catches a total that has drifted from the list,
        // which would make later trims drop too much or too little.
        for (const auto& r : records) left += VarnelEventStore::RecordBytes(r);
        EXPECT_EQ(bytes, left) << c.what << ": the byte count kept in step";
    }
}

TEST_F(VarnelEventStoreTest, AppendsReadBackAndATornTailNeverSpoilsTheNextRecord) {
    VarnelEventStore store(File(), {100, 1 << 20});
    store.Append({Record(0), Record(1)});
    store.Append({Record(2)});
    EXPECT_EQ(Names(store.Load().records), (std::vector<std::string>{"e0", "e1", "e2"}));
    EXPECT_EQ(store.FileLines(), 3u);

    // A write cut short: half of a fourth line, no line feed.
    const std::string line = VarnelEventStore::Line(Record(3));
    // Keeps the first half of the line and no line feed, so the file ends in text that does not
    // parse.
    std::string text = *Engine::FileUtil::ReadFile(File()) + line.substr(0, line.size() / 2);
    Engine::FileUtil::WriteFile(File(), text);
    VarnelEventStore reopened(File(), {100, 1 << 20});
    auto loaded = reopened.Load();
    EXPECT_EQ(loaded.damagedLines, 1u);
    EXPECT_EQ(Names(loaded.records), (std::vector<std::string>{"e0", "e1", "e2"}));
    // The append has to end the torn line first. Otherwise e4 would be joined to the half line and
    // lost with it.
    reopened.Append({Record(4)});
    loaded = VarnelEventStore(File(), {100, 1 << 20}).Load();
    EXPECT_EQ(Names(loaded.records), (std::vector<std::string>{"e0", "e1", "e2", "e4"}));
    // The torn line is still in the file after a load and an append, so it is counted again.
    // Rewrite, further down, is what brings the count to 0.
    EXPECT_EQ(loaded.damagedLines, 1u) << "only the torn line itself";

    // A repeated id (a record appended again before a compaction) reads once.
    reopened.Append({Record(0)});
    // Five whole lines are in the file, e0, e1, e2, e4 and e0 again. The repeated id is skipped,
    // which leaves 4 records.
    EXPECT_EQ(VarnelEventStore(File(), {100, 1 << 20}).Load().records.size(), 4u);
    reopened.Rewrite({Record(7)});
    loaded = VarnelEventStore(File(), {100, 1 << 20}).Load();
    EXPECT_EQ(Names(loaded.records), std::vector<std::string>{"e7"});
    EXPECT_EQ(loaded.damagedLines, 0u);
}

TEST_F(VarnelEventStoreTest, ALoadRemovesTheTemporaryFilesOfCompactionsCutShort) {
    VarnelEventStore store(File(), {100, 1 << 20});
    store.Append({Record(0)});
    // A compaction of a process that died mid-write (no process has the id 0x7ffffff0).
    auto stale = File();
    // The suffix is ".tmp", a process id and a further number; 2147483632 is 0x7ffffff0 in
    // decimal.
    stale += ".tmp2147483632-1";
    Engine::FileUtil::WriteFile(stale, "{");
    EXPECT_EQ(Names(VarnelEventStore(File(), {100, 1 << 20}).Load().records),
              (std::vector<std::string>{"e0"}));
    EXPECT_FALSE(std::filesystem::exists(stale));
}

TEST_F(VarnelEventStoreTest, ALoadKeepsTheNewestWithinTheLimits) {
    VarnelEventStore store(File(), {3, 1 << 20});
    std::vector<LogEventDto> many;
    for (int i = 0; i < 10; ++i) many.push_back(Record(i));
    // Ten records go to a store limited to three. Append writes them all, and the limit takes
    // effect in Load, which therefore reports 10 - 3 = 7 dropped.
    store.Append(many);
    const auto loaded = store.Load();
    EXPECT_EQ(Names(loaded.records), (std::vector<std::string>{"e7", "e8", "e9"}));
    EXPECT_EQ(loaded.droppedRecords, 7u);
    // A missing file reads as an empty store and not as an error, which is what a first start
    // meets.
    EXPECT_TRUE(VarnelEventStore(dir_ / "missing").Load().records.empty());
}

TEST(VarnelEventStoreLineTest, ALineIsTheTextOfTheRecordsJson) {
    // The line is written without a JSON tree; it must stay the very text older versions wrote
    // and the backend reads, escapes and replaced bytes included.
    const std::vector<std::string> texts = {
        "",
        "plain",
        "quote \" and backslash \\",
        "controls \b\f\n\r\t \x01\x1f and \x7f",
        "{\"level\":\"12\",\"name\":\"a \\\"b\\\"\"}",
        "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb2",
        "bad \xff byte and \xc3 cut",
        std::string("nul \0 inside", 12),
    };
    for (const auto& text : texts) {
        for (const bool unset : {false, true}) {
            LogEventDto r = Record(7);
            // The same text goes into the name, the parameters and the id, so the escaping is
            // checked in several fields of one line.
            r.EventName = text;
            r.ParametersJson = text;
            r.Id = text;
            r.EventTime = -42;
            // This is 2^53 + 1, the first whole number a double cannot hold. Passing it through a
            // double would change its last digit.
            r.LocalTime = 9007199254740993;
            if (unset) {
                r.AppId.reset();
                r.AccountId.reset();
            } else {
                r.AccountId = text;
            }
            // ordered_json keeps the order of the fields, and the dump is compact with UTF-8 left
            // unescaped. The replace handler turns invalid bytes into U+FFFD, where the default
            // would throw.
            const std::string expected = nlohmann::ordered_json(r).dump(
                -1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
            EXPECT_EQ(VarnelEventStore::Line(r), expected) << text;
            // The extra byte is the line feed that ends each line in the file.
            EXPECT_EQ(VarnelEventStore::RecordBytes(r), expected.size() + 1) << text;
        }
    }
}
