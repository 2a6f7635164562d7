/*
 * Pins down the text that FormatArgs, Format and ToText produce, using tables of std::any
 * arguments and expected strings. The composite format tests cover placeholders, alignment, number
 * formats and the formats that must throw. The last test covers how plain numbers print without a
 * format.
 */
#include <gtest/gtest.h>

#include <any>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/TextFormat.h"

using namespace Engine;

namespace {
// The type stored in each std::any selects the formatting, so strings are wrapped in std::string
// explicitly. The expected text is left empty where a throw is expected.
struct Case {
    const char* format;
    std::vector<std::any> args;
    const char* expected;
};
}  // namespace

TEST(FormatTest, CompositeFormatting) {
    // Doubled braces are read from the left: "{{{0}}}" is a literal brace, the placeholder and
    // another literal brace. A width pads but does not cut, so "1,234.5" stays 7 characters at
    // width 6. Halves round away from zero, as in 2.5 to 3. The 64-bit limits must keep all their
    // digits, which a detour through double would lose.
    const Case cases[] = {
        {"{0}", {std::string("a")}, "a"},
        {"{1} {0}", {1, 2}, "2 1"},
        {"{0}{0}", {7}, "77"},
        {"{{0}}", {5}, "{0}"},
        {"{{{0}}}", {5}, "{5}"},
        {"no placeholders", {}, "no placeholders"},
        {"[{0,5}]", {42}, "[   42]"},
        {"[{0,-5}]", {42}, "[42   ]"},
        {"[{0, 6:N1}]", {1234.5}, "[1,234.5]"},
        {"[{0,8:N1}]", {1234.5}, "[ 1,234.5]"},
        {"[{0,2}]", {std::string("long")}, "[long]"},
        {"{0:N}", {1234.5}, "1,234.50"},
        {"{0:N0}", {1234567}, "1,234,567"},
        {"{0:N0}", {1234.5}, "1,235"},
        {"{0:N0}", {-1234.5}, "-1,235"},
        {"{0:N2}", {999999.999}, "1,000,000.00"},
        {"{0:n2}", {12}, "12.00"},
        {"{0:N0}", {static_cast<size_t>(9876543210u)}, "9,876,543,210"},
        {"{0:N0}", {LLONG_MIN}, "-9,223,372,036,854,775,808"},
        {"{0:N0}", {ULLONG_MAX}, "18,446,744,073,709,551,615"},
        {"{0:F}", {3.14159}, "3.14"},
        {"{0:F0}", {2.5}, "3"},
        {"{0:F3}", {7}, "7.000"},
        {"{0:F10}", {0.25f}, "0.2500000000"},
        {"{0:D}", {42}, "42"},
        {"{0:D5}", {42}, "00042"},
        {"{0:D5}", {-42}, "-00042"},
        {"{0:P1}", {0.125}, "12.5 %"},
        {"{0:N2}", {std::string("text")}, "text"},  // formats apply to numbers only
        {"{0:yyyy}", {std::string("2026")}, "2026"},
        {"{0} {1} {2}", {true, false, 'x'}, "True False x"},
        {"{0}", {std::any()}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatArgs(c.format, c.args), c.expected) << c.format;
    EXPECT_EQ(Format("{0} has {1:N0} coins", "Ann", 12000), "Ann has 12,000 coins");
}

TEST(FormatTest, MalformedFormatsThrow) {
    // In "{{0}" the first two braces form a literal, which leaves the closing one without a
    // partner. D refuses 1.5 because it takes integers, and the huge width must be refused rather
    // than padded.
    const Case cases[] = {
        {"{1}", {0}, ""},         {"{0} {2}", {0, 1}, ""}, {"{0", {0}, ""},
        {"0}", {0}, ""},          {"{}", {0}, ""},         {"{-1}", {0}, ""},
        {"{x}", {0}, ""},         {"{0,}", {0}, ""},       {"{0,5x}", {0}, ""},
        {"{{0}", {0}, ""},        {"{0:D}", {1.5}, ""},    {"{0:N2x}", {1.5}, ""},
        {"{0,1000000}", {0}, ""},
    };
    for (const auto& c : cases)
        EXPECT_THROW(FormatArgs(c.format, c.args), FormatException) << c.format;
}

TEST(FormatTest, NumbersPrintAsTheShortestTextThatReadsBack) {
    struct Text {
        std::any value;
        const char* expected;
    };
    // Doubles switch to an exponent between 123456789012345 and 1E+15, and below 0.0001. The
    // exponent has at least two digits, as in 1E-05. An unsigned char prints as a number, although
    // a char prints as a character in the table above.
    const Text cases[] = {
        {0.1, "0.1"},
        {1.5f, "1.5"},
        {100000.0, "100000"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1E+15"},
        {1.5e300, "1.5E+300"},
        {0.0001, "0.0001"},
        {0.00001, "1E-05"},
        {-2.5e-7, "-2.5E-07"},
        {1e7f, "1E+07"},
        {16777216.0f, "16777216"},
        {0.0, "0"},
        {-3, "-3"},
        {static_cast<std::int64_t>(1) << 62, "4611686018427387904"},
        {static_cast<unsigned char>(200), "200"},
        {std::string("s"), "s"},
    };
    for (const auto& c : cases) EXPECT_EQ(ToText(c.value), c.expected) << c.expected;
}
