/*
 * Checks how asset names become files, using a throwaway folder tree for each test. The fixture
 * points Application at that tree and clears the Resources cache, both of which are shared by the
 * whole process, and undoes this afterwards. The tests then ask Resources for names and compare
 * the resolved path, the loaded content and the log. They cover names that must be refused, JSON
 * caching, error logging and the order of the shipped and generated folders.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/Application.h"
#include "platform/Debug.h"
#include "platform/Resources.h"

using namespace Engine;
namespace fs = std::filesystem;

namespace {

class ResourcesTest : public ::testing::Test {
protected:
    void SetUp() override {
        Debug::SetStderrEnabled(false);
        saved_ = Application::assetsPath();
        // The process id and the test's name make the folder unique, so tests running side by side
        // do not disturb each other. Leftovers under the same name are removed first.
        base_ = fs::temp_directory_path() /
                ("bvb-resources-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(base_);
        assets_ = base_ / "assets";
        // Folders come before the files in them, because Write does not create missing parents.
        fs::create_directories(assets_ / "Orrin" / "Settings");
        fs::create_directories(base_ / "outside");
        // Valid JSON outside the assets folder: a name that got through to it would load
        // successfully, so a null result shows that the name was refused.
        Write(base_ / "outside" / "secret.json", R"({"secret": true})");
        Write(base_ / "assets.json", R"({"sibling": true})");
        Write(assets_ / "Orrin" / "Settings" / "OrrinSettings.json", R"({"b": 1, "a": [1, 2]})");
        Write(assets_ / "Broken.json", R"({"open": )");
        fs::create_directory_symlink(base_ / "outside", assets_ / "Linked");
        fs::create_symlink(base_ / "outside" / "secret.json", assets_ / "Leak.json");
        fs::create_directories(assets_ / "Folder.json");
        Application::SetAssetsPath(assets_);
        // Entries cached under the previous assets folder would otherwise answer for the same
        // names in this one.
        Resources::ClearCache();
    }
    void TearDown() override {
        Application::SetAssetsPath(saved_);
        Resources::ClearCache();
        // Removes the symbolic links themselves without following them.
        fs::remove_all(base_);
        Debug::SetStderrEnabled(true);
    }
    // The temporary stream closes at the end of the statement, so the text is on file before the
    // next line reads it. Existing content is replaced.
    static void Write(const fs::path& p, const std::string& text) { std::ofstream(p) << text; }

    LogCapture log;
    fs::path saved_, base_, assets_;
};

}  // namespace

TEST_F(ResourcesTest, PathsThatCouldLeaveTheAssetsFolderAreRejected) {
    const std::string rejected[] = {
        "",
        "/etc/passwd",
        "../x",
        "../outside/secret",
        "a/../../x",
        "Orrin/../Orrin/Settings/OrrinSettings",
        "a\\b",
        "..\\outside\\secret",
        "a//b",
        "a/./b",
        ".",
        "..",
        "trailing/",
        "C:/windows",
        std::string("Orrin/Settings/OrrinSettings\0.txt", 33),
        "bad\nname",
        "bad\x7fname",
        "Linked/secret",  // a link inside the folder pointing out of it
        "Leak",
    };
    for (const auto& path : rejected) {
        SCOPED_TRACE(testing::Message() << '"' << path << '"');
        // A merely missing file still resolves to a path, so an empty result here means refusal
        // and not absence.
        EXPECT_FALSE(Resources::Resolve(path).has_value());
        EXPECT_EQ(Resources::LoadJson(path), nullptr);
        EXPECT_FALSE(Resources::LoadText(path).has_value());
    }
}

TEST_F(ResourcesTest, ValidPathLoadsOnceAndIsCached) {
    auto first = Resources::LoadJson("Orrin/Settings/OrrinSettings");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->dump(), R"({"b":1,"a":[1,2]})");  // member order kept
    // The cache answers even after the file changes, until cleared.
    Write(assets_ / "Orrin" / "Settings" / "OrrinSettings.json", R"({"changed": 1})");
    // Compares the returned pointers, so the second call has to give back the same object and not
    // just equal JSON.
    EXPECT_EQ(Resources::LoadJson("Orrin/Settings/OrrinSettings"), first);
    Resources::ClearCache();
    EXPECT_EQ(Resources::LoadJson("Orrin/Settings/OrrinSettings")->dump(), R"({"changed":1})");
    // LoadText returns the file's characters as written, including the space after the colon that
    // dump leaves out. It also sees the new content.
    EXPECT_EQ(Resources::LoadText("Orrin/Settings/OrrinSettings"), R"({"changed": 1})");
    EXPECT_TRUE(Resources::IsValidPath("Orrin/Settings/OrrinSettings"));
    EXPECT_EQ(log.Count(LogType::Error), 0);
}

TEST_F(ResourcesTest, MalformedJsonIsLoggedWithItsPathAndMissingIsSilent) {
    EXPECT_EQ(Resources::LoadJson("Broken"), nullptr);
    EXPECT_EQ(log.Count(LogType::Error, "\"Broken\""), 1);
    // Cleared so that the last check can demand an empty log, without entries of any kind.
    log.Clear();
    EXPECT_EQ(Resources::LoadJson("Nope/Missing"), nullptr);
    EXPECT_EQ(Resources::LoadJson("Folder"), nullptr);  // a directory is no asset
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(ResourcesTest, FilesAddedOrRemovedDuringTheRunAreFoundWithoutClearingTheCache) {
    const fs::path generated = base_ / "generated";
    // Resets the generated folder on leaving the test by whichever way; TearDown restores only the
    // assets path.
    struct Restore {
        ~Restore() { Application::SetGeneratedAssetsPath({}); }
    } restore;
    fs::create_directories(generated / "Data");
    const fs::path shipped = assets_ / "Data" / "Late.json",
                   built = generated / "Data" / "Late.json";
    // Not there yet: where the shipped folder would hold it.
    EXPECT_EQ(Resources::Resolve("Data/Late"), fs::weakly_canonical(shipped));
    // A change of folders is noticed by itself.
    Application::SetGeneratedAssetsPath(generated);
    Write(built, R"({"from": "generated"})");
    EXPECT_EQ(Resources::Resolve("Data/Late"), fs::canonical(built));
    // The shipped folder gains it and comes first; losing it, the generated one answers again.
    fs::create_directories(shipped.parent_path());
    Write(shipped, R"({"from": "shipped"})");
    EXPECT_EQ(Resources::Resolve("Data/Late"), fs::canonical(shipped));
    EXPECT_EQ(Resources::LoadText("Data/Late"), R"({"from": "shipped"})");
    fs::remove(shipped);
    EXPECT_EQ(Resources::LoadText("Data/Late"), R"({"from": "generated"})");
    fs::remove(built);
    // The file is gone but its folder remains, so the folder is made canonical and the name
    // appended. With no file in either place the answer falls back to the shipped location.
    EXPECT_EQ(Resources::Resolve("Data/Late"), fs::canonical(shipped.parent_path()) / "Late.json");
    EXPECT_FALSE(Resources::LoadText("Data/Late").has_value());
    // A link that leads out stays refused however often it is asked for.
    for (int i = 0; i < 2; ++i) EXPECT_FALSE(Resources::Resolve("Linked/secret").has_value());
}
