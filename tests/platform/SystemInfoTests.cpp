/*
 * Compares reported system facts with the running Linux machine, and checks locale parsing, the
 * stored device identifier and the overridable settings. Environment variables and the engine's
 * static settings are shared by the whole process, so each test or fixture that changes them puts
 * them back. The identifier goes through PlayerPrefs, whose storage is redirected to a temporary
 * folder for the duration of a test.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/Application.h"
#include "platform/PlayerPrefs.h"
#include "platform/SystemInfo.h"
#include "support/TestSupport.h"

using namespace Engine;
namespace fs = std::filesystem;

namespace {

TEST(SystemInfoTest, DescribesThisMachine) {
    EXPECT_EQ(SystemInfo::platformName(), "Linux");
    EXPECT_EQ(SystemInfo::deviceType(), "Desktop");
    // Only the prefix is fixed, since the text after "Linux " depends on the machine.
    EXPECT_EQ(SystemInfo::operatingSystem().rfind("Linux ", 0), 0u)
        << SystemInfo::operatingSystem();
    EXPECT_FALSE(SystemInfo::deviceModel().empty());
    char host[256] = {};
    // One byte less than the buffer is offered, so the zeroed last byte still terminates a name
    // that was cut off.
    ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
    EXPECT_EQ(SystemInfo::deviceName(), host);
    EXPECT_EQ(SystemInfo::advertisingIdentifier(), std::nullopt);
}

// Clears the locale variables before each test and restores them afterwards, so the developer's
// own locale cannot influence the results.
class LocaleTest : public ::testing::Test {
protected:
    // Listed from highest to lowest precedence. saved_ and the values array in the test are
    // indexed in parallel with this, so the orders must stay the same.
    static constexpr const char* kNames[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    void SetUp() override {
        for (const char* n : kNames) {
            const char* v = std::getenv(n);
            // Copies the text because the pointer from getenv may not survive the unsetenv below.
            // An absent variable is kept as nullopt, so that TearDown unsets it rather than
            // setting it to an empty value.
            saved_.push_back(v ? std::optional<std::string>(v) : std::nullopt);
            ::unsetenv(n);
        }
    }
    void TearDown() override {
        for (size_t i = 0; i < saved_.size(); ++i) {
            if (saved_[i])
                ::setenv(kNames[i], saved_[i]->c_str(), 1);
            else
                ::unsetenv(kNames[i]);
        }
    }
    std::vector<std::optional<std::string>> saved_;
};

TEST_F(LocaleTest, LanguageAndRegionComeFromTheLocaleSetting) {
    struct Case {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        const char* language;
        const char* region;
        const char* regionName;
    };
    // With all three set, LC_ALL wins: ja_JP beats fr_FR and en_US. Suffixes after a dot or @ are
    // ignored, and letter case does not matter, so EN_gb gives English and GB. A numeric area such
    // as 419 yields no region, and a region without a known name, such as YY, is named by its
    // code.
    const std::vector<Case> cases = {
        {nullptr, nullptr, "en_US.UTF-8", "English", "US", "United States"},
        {nullptr, nullptr, "zh_CN.UTF-8", "Chinese", "CN", "China"},
        {nullptr, nullptr, "zh_TW", "Chinese", "TW", "Taiwan"},
        {nullptr, nullptr, "pt_BR.utf8", "Portuguese", "BR", "Brazil"},
        {nullptr, nullptr, "de", "German", "", "Unknown"},
        {nullptr, nullptr, "es_419.UTF-8", "Spanish", "", "Unknown"},
        {nullptr, nullptr, "sr_RS@latin", "SerboCroatian", "RS", "RS"},
        {nullptr, nullptr, "xx_YY", "Unknown", "YY", "YY"},
        {nullptr, nullptr, "C", "Unknown", "", "Unknown"},
        {nullptr, nullptr, "POSIX", "Unknown", "", "Unknown"},
        {nullptr, nullptr, nullptr, "Unknown", "", "Unknown"},
        {nullptr, nullptr, "", "Unknown", "", "Unknown"},
        {"ja_JP.UTF-8", "fr_FR", "en_US", "Japanese", "JP", "Japan"},
        {"", "fr_FR@euro", "en_US", "French", "FR", "France"},
        {nullptr, "", "EN_gb", "English", "GB", "United Kingdom"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.lcAll ? c.lcAll : "-") + " " +
                     (c.lcMessages ? c.lcMessages : "-") + " " + (c.lang ? c.lang : "-"));
        const char* values[] = {c.lcAll, c.lcMessages, c.lang};
        for (int i = 0; i < 3; ++i) {
            if (values[i])
                ::setenv(kNames[i], values[i], 1);
            else
                ::unsetenv(kNames[i]);
        }
        // The variables change on every pass, so these calls must read the environment afresh and
        // not a cached answer.
        EXPECT_EQ(SystemInfo::systemLanguage(), c.language);
        EXPECT_EQ(SystemInfo::region(), c.region);
        EXPECT_EQ(SystemInfo::regionName(), c.regionName);
    }
}

// Gives each test an empty preference store of its own, so identifiers are neither read from nor
// written to the user's real data.
class DeviceIdTest : public TestSupport::QuietLogTest {
protected:
    void SetUp() override {
        QuietLogTest::SetUp();
        static int counter = 0;
        // The process id separates test processes running at the same time, and the counter
        // separates tests within one process.
        base_ = fs::temp_directory_path() /
                ("bvb-sysinfo-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        UseFolder("a");
    }
    void TearDown() override {
        PlayerPrefs::Reload();
        // The path is reset before the folder is deleted, so the engine no longer points at it
        // when it goes.
        Application::SetPersistentDataPath({});
        fs::remove_all(base_);
        QuietLogTest::TearDown();
    }
    // The reload is essential: without it PlayerPrefs would go on serving values read from the
    // previous folder. Calling this again with another name acts as a fresh installation.
    void UseFolder(const char* name) {
        fs::create_directories(base_ / name);
        Application::SetPersistentDataPath(base_ / name);
        PlayerPrefs::Reload();
    }
    fs::path base_;
};

TEST_F(DeviceIdTest, MadeOnceAndKeptInThePreferenceStore) {
    std::string id = SystemInfo::deviceUniqueIdentifier();
    // The format is exactly 32 lowercase hexadecimal digits, which the next check completes.
    ASSERT_EQ(id.size(), 32u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
    EXPECT_EQ(SystemInfo::deviceUniqueIdentifier(), id);
    EXPECT_EQ(PlayerPrefs::GetString("engine_device_unique_id"), id);

    PlayerPrefs::Reload();  // as after a restart: already on disk
    EXPECT_EQ(SystemInfo::deviceUniqueIdentifier(), id);

    UseFolder("b");  // another installation
    std::string other = SystemInfo::deviceUniqueIdentifier();
    EXPECT_NE(other, id);

    // A damaged stored value is replaced by a fresh identifier.
    for (const char* damaged : {"", "not an id", "0123456789ABCDEF0123456789ABCDEF"}) {
        // The last sample has the right length and differs from a valid identifier only by its
        // capitals, so checking the length alone would let it through.
        PlayerPrefs::SetString("engine_device_unique_id", damaged);
        std::string fresh = SystemInfo::deviceUniqueIdentifier();
        EXPECT_EQ(fresh.size(), 32u);
        EXPECT_EQ(fresh.find_first_not_of("0123456789abcdef"), std::string::npos);
    }
    // Neither creating nor replacing an identifier may log anything.
    EXPECT_TRUE(log.Entries().empty());
}

TEST(SystemInfoTest, ReachabilityCanBePinned) {
    for (auto v :
         {NetworkReachability::NotReachable, NetworkReachability::ReachableViaCarrierDataNetwork,
          NetworkReachability::ReachableViaLocalAreaNetwork}) {
        SystemInfo::SetInternetReachabilityOverride(v);
        EXPECT_EQ(SystemInfo::internetReachability(), v);
    }
    // Removing the override makes the next query look at the real network, and also leaves nothing
    // pinned for later tests.
    SystemInfo::SetInternetReachabilityOverride(std::nullopt);
    auto real = SystemInfo::internetReachability();  // whatever this machine has, but never carrier
    EXPECT_NE(real, NetworkReachability::ReachableViaCarrierDataNetwork);
    EXPECT_EQ(ToString(NetworkReachability::NotReachable), "NotReachable");
    EXPECT_EQ(ToString(NetworkReachability::ReachableViaCarrierDataNetwork),
              "ReachableViaCarrierDataNetwork");
    EXPECT_EQ(ToString(NetworkReachability::ReachableViaLocalAreaNetwork),
              "ReachableViaLocalAreaNetwork");
}

TEST(SystemInfoTest, VersionAndIdentifierAreSettings) {
    EXPECT_EQ(SystemInfo::applicationVersion(), "1.0.0");
    EXPECT_EQ(SystemInfo::applicationIdentifier(), "com.quennet.marrowby");
    SystemInfo::SetApplicationVersion("2.3.4");
    SystemInfo::SetApplicationIdentifier("com.example.other");
    EXPECT_EQ(SystemInfo::applicationVersion(), "2.3.4");
    EXPECT_EQ(SystemInfo::applicationIdentifier(), "com.example.other");
    // The settings are process-wide and the first two checks expect the defaults, so leaving them
    // changed would break a repeated run.
    SystemInfo::SetApplicationVersion("1.0.0");
    SystemInfo::SetApplicationIdentifier("com.quennet.marrowby");
}

}  // namespace
