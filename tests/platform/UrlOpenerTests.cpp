// The URL opener: which addresses it accepts, and that accepted ones are logged and handed on.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/UrlOpener.h"
#include "support/TestSupport.h"

using Engine::UrlOpener;

namespace {

// Routes each accepted address into a list through the opener's hook, so a test can compare what
// was handed on with what it passed in. The quiet log of the base class supplies the log checks.
class UrlOpenerTest : public TestSupport::QuietLogTest {
protected:
    void SetUp() override {
        QuietLogTest::SetUp();
        // The hook captures this fixture, so it must be gone before the fixture is; TearDown
        // replaces it with an empty function for that reason.
        UrlOpener::SetHook([this](const std::string& url) { opened.push_back(url); });
    }
    void TearDown() override {
        UrlOpener::SetHook({});
        QuietLogTest::TearDown();
    }
    std::vector<std::string> opened;
};

TEST_F(UrlOpenerTest, AcceptedSchemesAreLoggedAndHandedOn) {
    const std::vector<std::string> urls = {"https://example.com/privacy",
                                           "http://example.com/terms?a=1&b=2",
                                           "mailto:help@example.com?subject=Ball%20vs%20Blocks",
                                           "market://details?id=com.a.b", "HTTPS://EXAMPLE.COM/"};
    for (const auto& url : urls) EXPECT_TRUE(UrlOpener::OpenURL(url)) << url;
    // Comparing whole lists checks order and spelling too: the upper-case address must arrive
    // unchanged, although its scheme is matched without regard to case.
    EXPECT_EQ(opened, urls);
    EXPECT_TRUE(log.Contains(Engine::LogType::Log, "OpenURL: https://example.com/privacy"));
    EXPECT_TRUE(log.Contains(Engine::LogType::Log, "OpenURL: market://details?id=com.a.b"));
}

TEST_F(UrlOpenerTest, RefusesOtherSchemesControlCharactersAndEmptyAddresses) {
    // The NUL case needs an explicit length, since a plain literal would stop at the NUL: 20
    // characters of address, the NUL and the x make 22.
    const std::vector<std::string> refused = {
        "",
        "file:///etc/passwd",
        "javascript:alert(1)",
        "ftp://example.com/",
        "/usr/bin/xterm",
        "-e https://example.com",
        "https:",
        "ht tp://example.com",
        "1http://example.com",
        "https://example.com/\n--help",
        "https://example.com/\t",
        std::string("https://example.com/\0x", 22),
        "mailto:a@b.c\x7f",
        "market:\r",
    };
    for (const auto& url : refused) {
        EXPECT_FALSE(UrlOpener::IsAllowed(url)) << url;
        EXPECT_FALSE(UrlOpener::OpenURL(url)) << url;
    }
    EXPECT_TRUE(opened.empty());
    // Each address went through both IsAllowed and OpenURL, yet one warning per address is
    // expected, so the check alone must not log a refusal.
    EXPECT_EQ(log.Count(Engine::LogType::Warning, "OpenURL refused"),
              static_cast<int>(refused.size()));
    // The refused address is echoed without its control characters.
    for (const auto& message : log.Messages(Engine::LogType::Warning))
        for (char c : message) EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20) << message;
}

TEST_F(UrlOpenerTest, OpenTellsWhetherAnythingWasStarted) {
    EXPECT_EQ(UrlOpener::Open("https://example.com/a"), UrlOpener::OpenResult::Opened);  // hook
    EXPECT_EQ(UrlOpener::Open("file:///x"), UrlOpener::OpenResult::Refused);

    // Without a display nothing can show the address, whatever the scheme.
    UrlOpener::SetHook({});
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    // The value is copied because setenv may invalidate the pointer getenv returned. Afterwards
    // driver is just tested for null, which tells an unset variable from an empty one when
    // restoring.
    const std::string saved = driver ? driver : "";
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    for (const char* url : {"https://example.com/b", "mailto:a@example.com", "market://x"})
        EXPECT_EQ(UrlOpener::Open(url), UrlOpener::OpenResult::NotOpened) << url;
    if (driver)
        ::setenv("SDL_VIDEODRIVER", saved.c_str(), 1);
    else
        ::unsetenv("SDL_VIDEODRIVER");
    // An accepted address is logged even when nothing could be started for it.
    EXPECT_TRUE(log.Contains(Engine::LogType::Log, "OpenURL: https://example.com/b"));
}

TEST(UrlOpenerScheme, SchemeOfLowerCasesAndRejectsMalformedSchemes) {
    // An empty result stands for no valid scheme: a missing colon, nothing before it, a leading
    // digit or a space. Digits, plus, minus and dot are not letters, but the latter three pass
    // after the first letter.
    const std::vector<std::pair<std::string, std::string>> cases = {{"HTTPS://x", "https"},
                                                                    {"mailto:x", "mailto"},
                                                                    {"a+b-c.d:x", "a+b-c.d"},
                                                                    {"no-colon", ""},
                                                                    {":x", ""},
                                                                    {"9a:x", ""},
                                                                    {"a b:x", ""}};
    for (const auto& [url, scheme] : cases) EXPECT_EQ(UrlOpener::SchemeOf(url), scheme) << url;
}

}  // namespace
