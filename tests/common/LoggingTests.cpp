/*
 * Checks the logging classes at two points. A recording subclass shows which calls pass the level
 * threshold and what they carry before any formatting, while the engine-backed logger is judged by
 * the entries that end up in the captured engine log, with their type and final text. A shared
 * helper sends one message per level, lowest first, so the order of the results is known in
 * advance. A last test covers the logger that discards everything.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/Logging.h"
#include "platform/Debug.h"
#include "support/TestSupport.h"

using namespace Tessik::Common;
using Engine::LogType;

namespace {

class LoggingTest : public TestSupport::QuietLogTest {};

// Records what reaches the overridable operations.
class RecordingLogger : public LoggerAbstract {
public:
    // One entry per call that passed the threshold, in call order, as level|tag|format|argument
    // count.
    std::vector<std::string> calls;

protected:
    // Keeps the format as given, before any substitution, and only the number of arguments. A
    // warning with two arguments becomes "W|Owner|a {0} b {1}|2".
    void Record(const char* level, const std::string& tag, std::string_view format,
                const LogArguments& args) {
        calls.push_back(std::string(level) + "|" + tag + "|" + std::string(format) + "|" +
                        std::to_string(args.size()));
    }
    // This and the overrides below each pass a distinct one-letter level, which Levels relies on
    // to tell them apart.
    void LogTraceInternal(const std::string& t, std::string_view f,
                          const LogArguments& a) override {
        Record("T", t, f, a);
    }
    void LogDebugInternal(const std::string& t, std::string_view f,
                          const LogArguments& a) override {
        Record("D", t, f, a);
    }
    void LogInformationInternal(const std::string& t, std::string_view f,
                                const LogArguments& a) override {
        Record("I", t, f, a);
    }
    void LogWarningInternal(const std::string& t, std::string_view f,
                            const LogArguments& a) override {
        Record("W", t, f, a);
    }
    void LogErrorInternal(const std::string& t, std::string_view f,
                          const LogArguments& a) override {
        Record("E", t, f, a);
    }
    void LogCriticalInternal(const std::string& t, std::string_view f,
                             const LogArguments& a) override {
        Record("C", t, f, a);
    }
};

// The order from lowest to highest matters: the expected strings and the expected type array are
// written in the same order.
void LogAllLevels(ILogger& logger) {
    logger.LogTrace("m");
    logger.LogDebug("m");
    logger.LogInformation("m");
    logger.LogWarning("m");
    logger.LogError("m");
    logger.LogCritical("m");
}

// Joins the first character of each entry, so entries starting with "W|", "E|" and "C|" give
// "WEC".
std::string Levels(const RecordingLogger& logger) {
    std::string out;
    for (auto& call : logger.calls) out += call[0];
    return out;
}

// Calls at or above the threshold pass and lower ones are dropped, both through the named methods
// and through Log with a level argument.
TEST_F(LoggingTest, ThresholdDropsLowerLevels) {
    struct Case {
        LogLevel threshold;
        const char* direct;  // LogTrace … LogCritical
        const char* viaLog;  // Log(Trace) … Log(Critical), Log(None)
    };
    // Since Log(None) counts as a trace, it adds a final T only at the Trace threshold; from Debug
    // upward it is dropped like any other trace. A threshold of None lets nothing through.
    const Case cases[] = {
        {LogLevel::Trace, "TDIWEC", "TDIWECT"},  // Log(None) is a trace
        {LogLevel::Debug, "DIWEC", "DIWEC"},    {LogLevel::Warning, "WEC", "WEC"},
        {LogLevel::Critical, "C", "C"},         {LogLevel::None, "", ""},
    };
    for (const auto& c : cases) {
        // Separate loggers keep the two call lists apart.
        RecordingLogger direct;
        direct.SetEnableLogLevel(c.threshold);
        LogAllLevels(direct);
        EXPECT_EQ(Levels(direct), c.direct) << static_cast<int>(c.threshold);

        RecordingLogger viaLog;
        viaLog.SetEnableLogLevel(c.threshold);
        // Walks the levels by number, which needs the enumerators to run without gaps from Trace
        // at 0 to None as the highest.
        for (int level = 0; level <= static_cast<int>(LogLevel::None); ++level)
            viaLog.Log(static_cast<LogLevel>(level), "m");
        EXPECT_EQ(Levels(viaLog), c.viaLog) << static_cast<int>(c.threshold);
    }
}

TEST_F(LoggingTest, InternalOperationsReceiveTagFormatAndArguments) {
    RecordingLogger logger;
    logger.SetTag("Owner");
    logger.LogWarning("a {0} b {1}", 1, "x");
    LogArguments boxed{std::string("only")};
    logger.LogError("{0}", boxed);  // an argument list is passed through, not boxed again
    // The placeholders are still in the recorded formats, which shows that substitution is left to
    // the subclass.
    EXPECT_EQ(logger.calls, (std::vector<std::string>{"W|Owner|a {0} b {1}|2", "E|Owner|{0}|1"}));
}

TEST_F(LoggingTest, WarningThresholdWritesOneErrorEntryForLogError) {
    EngineLogger logger;
    logger.SetEnableLogLevel(LogLevel::Warning);
    logger.LogInformation("hello");
    logger.LogError("broken {0}", 7);
    // The information message is below the threshold, so the error is the only entry, and its
    // argument has been filled in.
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].type, LogType::Error);
    EXPECT_EQ(log.Entries()[0].message, "broken 7");
}

TEST_F(LoggingTest, NoneWritesNothing) {
    EngineLogger logger;
    logger.SetEnableLogLevel(LogLevel::None);
    LogAllLevels(logger);
    // Log(None) is tried as well because it is treated as a message of its own and not simply
    // ignored.
    logger.Log(LogLevel::None, "m");
    EXPECT_TRUE(log.Entries().empty());
}

// Six levels map onto three engine types: the first three become Log, and error and critical share
// Error. No threshold is set here, so the default must let even a trace through.
TEST_F(LoggingTest, EngineLoggerMapsLevelsAndPrefixesTag) {
    EngineLogger logger;
    logger.SetTag("Varnel");
    LogAllLevels(logger);
    auto entries = log.Entries();
    ASSERT_EQ(entries.size(), 6u);
    const LogType expected[] = {LogType::Log,     LogType::Log,   LogType::Log,
                                LogType::Warning, LogType::Error, LogType::Error};
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].type, expected[i]) << i;
        EXPECT_EQ(entries[i].message, "[Varnel] m");
    }
}

// Text is formatted only when there are arguments, and a format that cannot be applied is written
// unchanged instead of throwing or losing the message.
TEST_F(LoggingTest, EngineLoggerText) {
    struct Case {
        const char* tag;
        const char* format;
        LogArguments args;
        const char* expected;
    };
    // In the last case the argument is 5. If the tag were joined to the format before
    // substitution, the result would be "[5] x 5".
    const std::vector<Case> cases = {
        {"", "plain", {}, "plain"},               // empty tag: no brackets
        {"T", "value {0}", {}, "[T] value {0}"},  // no arguments: not formatted
        {"T", "unbalanced { and }", {}, "[T] unbalanced { and }"},
        {"T", "{0}+{1}", {1, std::string("b")}, "[T] 1+b"},
        {"T", "missing {3}", {1}, "[T] missing {3}"},  // bad index: message kept
        {"T", "broken {0", {1}, "[T] broken {0"},      // malformed: message kept
        {"{0}", "x {0}", {5}, "[{0}] x 5"},            // a tag is never a format
    };
    for (const auto& c : cases) {
        // Each case expects exactly one entry, so those of the previous case have to go first.
        log.Clear();
        EngineLogger logger;
        logger.SetTag(c.tag);
        logger.LogInformation(c.format, c.args);
        // Guards the access to the first entry on the next line.
        ASSERT_EQ(log.Entries().size(), 1u) << c.format;
        EXPECT_EQ(log.Entries()[0].message, c.expected);
    }
}

TEST_F(LoggingTest, EmptyLoggerIsSharedAndSilent) {
    // Compares the instances themselves: both calls must return the same object.
    EXPECT_EQ(EmptyLogger::Instance(), EmptyLogger::Instance());
    LogAllLevels(*EmptyLogger::Instance());
    EXPECT_TRUE(log.Entries().empty());
}

}  // namespace
