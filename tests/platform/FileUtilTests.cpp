/*
 * Checks the file helpers against real files and folders: creating and emptying folders, plain and
 * atomic writes, reads, and how each fails. The fixture gives each test a fresh folder under the
 * system's temporary path and deletes it afterwards, so tests build paths from dir_ and can
 * compare whole listings. Writers and CreateDirectory are expected to fail with std::system_error,
 * PrepareWritableDirectory with a text, and ReadFile with an empty optional. One test forks a
 * child and kills it while it writes, which needs a POSIX system.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <system_error>

#include "platform/FileUtil.h"

using namespace Engine;
namespace fs = std::filesystem;

namespace {

class FileUtilTest : public ::testing::Test {
protected:
    void SetUp() override {
        static int counter = 0;
        // The process id keeps test programs running side by side apart; the counter does the same
        // for tests within one process.
        dir_ = fs::temp_directory_path() /
               ("bvb-fileutil-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        // An earlier run that died may have had the same process id and left its folder; its files
        // would upset the listing checks.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::set<std::string> Names(const fs::path& folder) const {
        std::set<std::string> names;
        // Looks at direct children only and keeps the last path component; the set makes
        // comparisons independent of the order the file system lists them in.
        for (auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
        return names;
    }

    fs::path dir_;
};

TEST_F(FileUtilTest, CreateDirectoryMakesMissingParentsAndLeavesExistingFolders) {
    fs::path nested = dir_ / "a" / "b" / "c";
    FileUtil::CreateDirectory(nested);
    EXPECT_TRUE(fs::is_directory(nested));
    FileUtil::WriteFile(nested / "keep", "x");
    FileUtil::CreateDirectory(nested);  // already there: untouched
    EXPECT_EQ(FileUtil::ReadFile(nested / "keep"), "x");

    FileUtil::WriteFile(dir_ / "file", "");
    // A plain file in the way must be refused both as the folder itself and as a parent of it.
    EXPECT_THROW(FileUtil::CreateDirectory(dir_ / "file"), std::system_error);
    EXPECT_THROW(FileUtil::CreateDirectory(dir_ / "file" / "below"), std::system_error);
}

TEST_F(FileUtilTest, PrepareWritableDirectoryCreatesTheFolderOrSaysWhyItCannot) {
    std::string error;
    EXPECT_TRUE(FileUtil::PrepareWritableDirectory(dir_ / "a" / "b", error)) << error;
    EXPECT_TRUE(fs::is_directory(dir_ / "a" / "b"));
    EXPECT_TRUE(Names(dir_ / "a" / "b").empty());  // the probe file is gone
    EXPECT_TRUE(FileUtil::PrepareWritableDirectory(dir_ / "a" / "b", error)) << error;

    FileUtil::WriteFile(dir_ / "file", "x");
    // Each path is paired with a phrase its message must contain, so the three causes stay
    // distinguishable for the reader of the error.
    const struct {
        fs::path path;
        const char* why;
    } cases[] = {
        {dir_ / "file", "is a file"},
        {dir_ / "file" / "sub", "cannot be created"},
        {"/proc/self", "nothing can be written"},  // refuses files even to root
    };
    for (const auto& c : cases) {
        // Cleared so that a phrase left over from the previous case cannot satisfy the search.
        error.clear();
        EXPECT_FALSE(FileUtil::PrepareWritableDirectory(c.path, error)) << c.path;
        EXPECT_NE(error.find(c.why), std::string::npos) << c.path << ": " << error;
    }
    EXPECT_EQ(FileUtil::ReadFile(dir_ / "file"), "x");
}

TEST_F(FileUtilTest, ClearDirectoryEmptiesTheFolderButKeepsIt) {
    fs::path outside = dir_ / "outside";
    FileUtil::CreateDirectory(outside);
    FileUtil::WriteFile(outside / "precious", "keep me");

    fs::path target = dir_ / "target";
    FileUtil::CreateDirectory(target / "sub" / "deeper");
    FileUtil::WriteFile(target / "one", "1");
    FileUtil::WriteFile(target / ".hidden", "2");
    FileUtil::WriteFile(target / "sub" / "two", "3");
    FileUtil::WriteFile(target / "sub" / "deeper" / "three", "4");
    // Both links lead out of the target, so a clear that followed them would destroy "precious".
    fs::create_directory_symlink(outside, target / "link-to-folder");
    fs::create_symlink(outside / "precious", target / "link-to-file");

    FileUtil::ClearDirectory(target);
    EXPECT_TRUE(fs::is_directory(target));
    EXPECT_TRUE(Names(target).empty());
    // Links are removed, never followed.
    EXPECT_EQ(FileUtil::ReadFile(outside / "precious"), "keep me");

    FileUtil::ClearDirectory(target);              // already empty
    FileUtil::ClearDirectory(dir_ / "not-there");  // missing: nothing to do
    EXPECT_FALSE(fs::exists(dir_ / "not-there"));
}

TEST_F(FileUtilTest, WriteFileCreatesOrTruncates) {
    fs::path file = dir_ / "f";
    // Long first, then short: without truncation the read would return "short" followed by 9995
    // leftover x's.
    FileUtil::WriteFile(file, std::string(10000, 'x'));
    FileUtil::WriteFile(file, "short");
    EXPECT_EQ(FileUtil::ReadFile(file), "short");
    // The explicit length of 4 keeps the bytes behind the embedded zero, where a C string would
    // end after "a".
    const std::string binary("a\0b\xff", 4);
    FileUtil::WriteFile(file, binary);
    EXPECT_EQ(FileUtil::ReadFile(file), binary);
    FileUtil::WriteFile(file, "");
    EXPECT_EQ(FileUtil::ReadFile(file), "");
    EXPECT_THROW(FileUtil::WriteFile(dir_ / "missing" / "f", "x"), std::system_error);
}

TEST_F(FileUtilTest, WriteFileAtomicReplacesContentAndLeavesNoTemporaryFiles) {
    fs::path file = dir_ / "data.json";
    FileUtil::WriteFile(dir_ / "neighbour", "n");
    for (int i = 0; i < 5; ++i) {
        // Sizes shrink from 5000 to 1000 while the letter runs from a to e, so a leftover tail or
        // a stale content shows up.
        std::string content(static_cast<size_t>(1000 * (5 - i)), static_cast<char>('a' + i));
        FileUtil::WriteFileAtomic(file, content);
        EXPECT_EQ(FileUtil::ReadFile(file), content);
    }
    EXPECT_EQ(Names(dir_), (std::set<std::string>{"data.json", "neighbour"}));

    // Failures throw and leave the folder as it was.
    FileUtil::CreateDirectory(dir_ / "a-folder");
    // One target is an existing folder, the other lies in a missing one; the listings below would
    // reveal a temporary file left by either attempt.
    EXPECT_THROW(FileUtil::WriteFileAtomic(dir_ / "a-folder", "x"), std::system_error);
    EXPECT_THROW(FileUtil::WriteFileAtomic(dir_ / "missing" / "f", "x"), std::system_error);
    EXPECT_EQ(Names(dir_), (std::set<std::string>{"a-folder", "data.json", "neighbour"}));
    EXPECT_TRUE(Names(dir_ / "a-folder").empty());
}

// Both flush modes replace the file atomically: a process killed in the middle of writing
// leaves the old content or the new one, never a mix.
TEST_F(FileUtilTest, AKilledWriterLeavesOneOfTheTwoContentsInEitherFlushMode) {
    for (auto flush : {FileUtil::Flush::Durable, FileUtil::Flush::Deferred}) {
        SCOPED_TRACE(flush == FileUtil::Flush::Durable ? "durable" : "deferred");
        const fs::path file = dir_ / "save.json";
        // Letters and lengths both differ, so a mixed or cut-off file equals neither content.
        const std::string a(200000, 'a');
        const std::string b(150000, 'b');
        FileUtil::WriteFileAtomic(file, a);
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(fds[0]);
            // Starting at 1 makes the first write put b over the a already there. The high limit
            // keeps the child writing until it is killed.
            for (int i = 1; i < 1000000; ++i) {
                FileUtil::WriteFileAtomic(file, i % 2 ? b : a, flush);
                // One byte after the twentieth write tells the parent that replacing is well under
                // way. _exit skips the exit handlers the child inherited from the test program.
                if (i == 20 && ::write(fds[1], "N", 1) != 1) ::_exit(3);
            }
            ::_exit(0);
        }
        ::close(fds[1]);
        pollfd p{fds[0], POLLIN, 0};
        char got = 0;
        // Waits at most ten seconds. If the child dies early, its pipe end closes, poll returns
        // and read yields 0, so reported stays false; this works only because the parent has
        // closed its own write end.
        const bool reported = ::poll(&p, 1, 10000) == 1 && ::read(fds[0], &got, 1) == 1;
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ::close(fds[0]);
        // Asserted only after the child is killed and reaped, since a failing ASSERT leaves the
        // test at once and would leave the child running.
        ASSERT_TRUE(reported);
        const auto onDisk = FileUtil::ReadFile(file);
        ASSERT_TRUE(onDisk);
        EXPECT_TRUE(*onDisk == a || *onDisk == b);
        FileUtil::SyncToDisk(file);
        // The kill may have left a half-written temporary file, so the next flush mode starts from
        // an empty folder.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    EXPECT_THROW(FileUtil::SyncToDisk(dir_ / "missing"), std::system_error);
}

TEST_F(FileUtilTest, ReadFileGivesNothingForWhatIsNotAReadableFile) {
    EXPECT_FALSE(FileUtil::ReadFile(dir_ / "missing").has_value());
    EXPECT_FALSE(FileUtil::ReadFile(dir_).has_value());
    std::string big(300000, 'z');
    // The zero byte in the middle shows that reading goes by size and does not stop as a C string
    // would.
    big[12345] = '\0';
    FileUtil::WriteFile(dir_ / "big", big);
    EXPECT_EQ(FileUtil::ReadFile(dir_ / "big"), big);
}

}  // namespace
