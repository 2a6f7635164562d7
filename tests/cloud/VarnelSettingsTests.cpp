/*
 * Checks how cloud settings are filled from the shipped record, from environment variables and
 * from command-line options, and how each source treats a value it cannot use. The record and the
 * environment log the problem and carry on, while the command line throws. Refused values must not
 * show up in the log or in the exception text, so the tests search both. Settings are mostly local
 * objects here; the last test instead changes the shared one behind Current(), which the fixture
 * drops after each test.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "cloud/VarnelSettings.h"
#include "platform/FileUtil.h"
#include "platform/Application.h"
#include "platform/Debug.h"
#include "support/TestSupport.h"

using Tessik::App::Cloud::VarnelSettings;

namespace {

class VarnelSettingsTest : public TestSupport::QuietLogTest {
protected:
    // Current() keeps its object between calls, so a change made by one test would still be there
    // for the next one in the same process. It is dropped before the base fixture is torn down.
    void TearDown() override {
        VarnelSettings::ResetForTests();
        QuietLogTest::TearDown();
    }
    // Substring search over the captured messages. It serves both ways: to require a warning, and
    // to require that a secret or a refused value was not written.
    bool Logged(const std::string& text) const {
        for (const auto& e : log.Entries())
            if (e.message.find(text) != std::string::npos) return true;
        return false;
    }
};

}  // namespace

TEST_F(VarnelSettingsTest, TheShippedRecordPointsAtTheLocalBackend) {
    auto s = VarnelSettings::FromRecord();
    EXPECT_EQ(s.Url, "http://127.0.0.1:8787/");
    EXPECT_EQ(s.BaseUrl(), "http://127.0.0.1:8787/");
    EXPECT_TRUE(s.IsSandbox);
    EXPECT_EQ(s.AppId.size(), 19u);
    // Three groups of dashes and digits add up as 12+1+4+1+4+1+12 = 35, which puts the dashes at
    // 12, 17 and 22. The size is asserted first because the loop relies on it.
    ASSERT_EQ(s.AppKey.size(), 35u);
    // Hexadecimal groups of 12-4-4-12, as the deployment's key has.
    for (std::size_t i = 0; i < s.AppKey.size(); ++i) {
        const char c = s.AppKey[i];
        if (i == 12 || i == 17 || i == 22) {
            EXPECT_EQ(c, '-') << i;
        } else {
            // The cast is needed because isxdigit is undefined for a negative char.
            EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(c))) << i;
        }
    }
    EXPECT_TRUE(VarnelSettings::IsValidKeyPrefix(s.KeyPrefix));
}

TEST_F(VarnelSettingsTest, TheDocumentedDevelopmentValuesAreTheShippedOnes) {
    // The shipped record is the one source; the pages that tell how to start the local backend
    // repeat its values and must not drift from it.
    const auto s = VarnelSettings::FromRecord();
    const auto root = Engine::Application::assetsPath().parent_path();
    for (const char* page : {"README.md", "docs/CLOUD-DEV.md"}) {
        const auto text = Engine::FileUtil::ReadFile(root / page);
        // Must be an ASSERT, since the text is dereferenced below.
        ASSERT_TRUE(text) << page;
        int found = 0;
        for (const auto& [variable, value] :
             {std::pair{std::string("BVB_CLOUD_APP_KEY="), s.AppKey},
              std::pair{std::string("BVB_CLOUD_KEY_PREFIX="), s.KeyPrefix}}) {
            for (auto at = text->find("export " + variable); at != std::string::npos;
                 at = text->find("export " + variable, at + 1)) {
                // 7 is the length of "export ", so start is the first character after the equals
                // sign.
                const auto start = at + 7 + variable.size();
                // The value ends at a space or newline. If it ends the file, end is npos and
                // substr takes the rest.
                const auto end = text->find_first_of(" \n", start);
                EXPECT_EQ(text->substr(start, end - start), value) << page << ": " << variable;
                ++found;
            }
        }
        // Without this count a page that lost its export lines would pass, as the loop would
        // compare nothing. The count covers both variables together.
        EXPECT_GE(found, 2) << page;
    }
}

// Each refused member fails for its own reason: a scheme other than http, a string for a boolean,
// a number for a string, and six letters in lower case. The sandbox URL is accepted and gains a
// trailing slash.
TEST_F(VarnelSettingsTest, BadRecordMembersAreLoggedWithoutSecretsAndLeftUnset) {
    auto s = VarnelSettings::FromJson(nlohmann::ordered_json::parse(
        R"({"url":"ftp://x/","sandboxUrl":"https://sand.example/Prod","isSandbox":"yes",
            "appId":7,"appKey":"k-secret-1","keyPrefix":"lowerx"})"));
    EXPECT_EQ(s.Url, "");
    EXPECT_EQ(s.SandboxUrl, "https://sand.example/Prod/");
    EXPECT_FALSE(s.IsSandbox);
    EXPECT_EQ(s.AppId, "");
    EXPECT_EQ(s.AppKey, "k-secret-1");
    EXPECT_EQ(s.KeyPrefix, "");
    // The quotes are part of the search, so the message has to name the member exactly.
    for (const char* member : {"\"url\"", "\"isSandbox\"", "\"appId\"", "\"keyPrefix\""})
        EXPECT_TRUE(Logged(member)) << member;
    EXPECT_FALSE(Logged("lowerx"));
    EXPECT_FALSE(Logged("k-secret-1"));
    EXPECT_EQ(s.Describe().find("k-secret-1"), std::string::npos);
    EXPECT_NE(s.Describe().find("appKey set"), std::string::npos);
}

TEST_F(VarnelSettingsTest, EnvironmentOverridesTheRecord) {
    std::map<std::string, std::string> env = {{"BVB_CLOUD_URL", "http://10.0.0.2:9000"},
                                              {"BVB_CLOUD_APP_ID", "1234567890123456789"},
                                              {"BVB_CLOUD_APP_KEY", "env-secret"},
                                              {"BVB_CLOUD_KEY_PREFIX", "bad1"},
                                              {"BVB_CLOUD_SANDBOX", "off"}};
    VarnelSettings s;
    // Both start out different from what the environment says, so the flag must change to false
    // and the prefix must survive the bad override.
    s.IsSandbox = true;
    s.KeyPrefix = "ABCDEF";
    // The lookup works like getenv and returns null for an unset name. The pointers stay valid
    // because the map is not changed during the call.
    s.ApplyEnvironment([&](const char* name) -> const char* {
        auto it = env.find(name);
        return it == env.end() ? nullptr : it->second.c_str();
    });
    EXPECT_EQ(s.Url, "http://10.0.0.2:9000/");
    EXPECT_EQ(s.SandboxUrl, "http://10.0.0.2:9000/") << "one URL override serves both";
    EXPECT_FALSE(s.IsSandbox);
    EXPECT_EQ(s.AppId, "1234567890123456789");
    EXPECT_EQ(s.AppKey, "env-secret");
    EXPECT_EQ(s.KeyPrefix, "ABCDEF") << "a bad prefix is ignored";
    EXPECT_TRUE(Logged("BVB_CLOUD_KEY_PREFIX must be six letters A-Z"));
    EXPECT_FALSE(Logged("bad1"));
}

TEST_F(VarnelSettingsTest, CommandLineOptionsAreTakenAndTheRestReturned) {
    VarnelSettings s;
    // Both spellings, "--name value" and "--name=value", are taken out. The unknown "--frames"
    // stays, with its value and in its place.
    auto rest = s.ApplyArguments({"sim", "--cloud-url", "https://cloud.example/v1", "--frames",
                                  "10", "--cloud-app-key=arg-secret", "--cloud-sandbox", "true",
                                  "--cloud-key-prefix", "QWERTY", "--cloud-app-id=42"});
    EXPECT_EQ(rest, (std::vector<std::string>{"sim", "--frames", "10"}));
    EXPECT_EQ(s.Url, "https://cloud.example/v1/");
    EXPECT_EQ(s.AppKey, "arg-secret");
    EXPECT_TRUE(s.IsSandbox);
    EXPECT_EQ(s.KeyPrefix, "QWERTY");
    EXPECT_EQ(s.AppId, "42");

    struct Bad {
        std::vector<std::string> args;
        std::string message;
    };
    for (const auto& bad : {Bad{{"--cloud-url"}, "--cloud-url needs a value"},
                            Bad{{"--cloud-url", "javascript:x"}, "not an http or https URL"},
                            Bad{{"--cloud-sandbox=maybe"}, "must be true or false"},
                            Bad{{"--cloud-key-prefix", "secretish"}, "six letters"},
                            Bad{{"--cloud-app-key="}, "--cloud-app-key is empty"}}) {
        VarnelSettings t;
        try {
            t.ApplyArguments(bad.args);
            // Reached when nothing was thrown. An exception of another type leaves the try block
            // and fails the test as well.
            ADD_FAILURE() << bad.message;
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(bad.message), std::string::npos) << e.what();
            // The refused prefix may be a mistyped secret, so the error states the rule without
            // repeating the value.
            EXPECT_EQ(std::string(e.what()).find("secretish"), std::string::npos);
        }
    }
}

TEST_F(VarnelSettingsTest, OnlyHttpUrlsWithAHostAreAccepted) {
    struct Case {
        const char* in;
        // Null means that the URL must be refused.
        const char* out;
    };
    for (const auto& c : {Case{"http://127.0.0.1:8787", "http://127.0.0.1:8787/"},
                          Case{"HTTPS://cloud.example/Prod/", "HTTPS://cloud.example/Prod/"},
                          Case{"https://", nullptr}, Case{"file:///etc/passwd", nullptr},
                          Case{"https://user@host/", nullptr}, Case{"https://h/a b", nullptr},
                          Case{"https://h/?q=1", nullptr}, Case{"", nullptr}}) {
        auto url = VarnelSettings::NormalizeUrl(c.in);
        if (c.out) {
            // Comparing optionals makes a refused URL an ordinary mismatch, with no dereference of
            // an empty one.
            EXPECT_EQ(url, std::optional<std::string>(c.out)) << c.in;
        } else {
            EXPECT_FALSE(url) << c.in;
        }
    }
}

TEST_F(VarnelSettingsTest, CurrentReadsTheRecordOnceUntilReset) {
    // Has to be a reference: a change to a copy would not be seen by the next call to Current().
    auto& first = VarnelSettings::Current();
    first.AppId = "changed";
    EXPECT_EQ(VarnelSettings::Current().AppId, "changed");
    VarnelSettings::ResetForTests();
    EXPECT_NE(VarnelSettings::Current().AppId, "changed");
}
