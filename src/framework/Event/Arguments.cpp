/*
 * Converts one object held in a std::any to an arithmetic, character or enumeration value, with
 * checks and error texts modelled on the managed runtime. Each To function has Classify flatten
 * the stored type into a Scalar, then switches on its kind to range-check, parse or refuse.
 * Numeric text goes through ParseInteger or ParseFloating. Nothing here logs: failures leave as
 * types derived from std::exception, which Arguments::Get catches and turns into a warning and
 * T{}.
 */
#include "framework/Event/Arguments.h"

#include <cxxabi.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace OFramework::Event::detail {
namespace {

// The error kinds and texts of the managed runtime, so logs read the same as the original.
class InvalidCastException : public std::runtime_error {
    using std::runtime_error::runtime_error;
};
// For text that does not parse; a number that parses but does not fit raises OverflowException
// instead.
class FormatException : public std::runtime_error {
    using std::runtime_error::runtime_error;
};
class OverflowException : public std::runtime_error {
    using std::runtime_error::runtime_error;
};
// Raised only by ToEnumBits, whose texts for null and wrong types differ from those of ThrowCast.
class ArgumentException : public std::invalid_argument {
    using std::invalid_argument::invalid_argument;
};

constexpr const char* kBadFormat = "Input string was not in a correct format.";

/// One stored object, classified for conversion.
struct Scalar {
    // Tells which member holds the value: b for Bool, u for Char and Unsigned, i for Signed, d for
    // Floating, s for String. None and Other set no value.
    enum class Kind { None, Bool, Char, Signed, Unsigned, Floating, String, Other };
    Kind kind = Kind::Other;
    bool b = false;
    long long i = 0;
    unsigned long long u = 0;
    double d = 0;
    // Separates a stored float from a double or long double, for the name in error texts.
    bool single = false;
    // Borrows the characters from the std::any or the C string behind it, so a Scalar must not
    // outlive the value it was read from.
    std::string_view s;
};

// Fills `out` when the box holds exactly T and leaves it untouched otherwise, so Classify can
// chain calls with ||. Bool and characters are tested before signedness because they are integral
// types too and would otherwise be classified as numbers.
template <class T>
bool Read(const std::any& v, Scalar& out) {
    const T* p = std::any_cast<T>(&v);
    if (!p) return false;
    if constexpr (std::is_same_v<T, bool>) {
        out.kind = Scalar::Kind::Bool;
        out.b = *p;
    } else if constexpr (kIsCharacter<T>) {
        out.kind = Scalar::Kind::Char;
        // Goes through the unsigned type of the same width, so a signed char type holding -23
        // yields code 233 and not a huge 64-bit number.
        out.u = static_cast<std::make_unsigned_t<T>>(*p);
    } else if constexpr (std::is_floating_point_v<T>) {
        out.kind = Scalar::Kind::Floating;
        out.d = static_cast<double>(*p);
        out.single = sizeof(T) == sizeof(float);
    } else if constexpr (std::is_signed_v<T>) {
        out.kind = Scalar::Kind::Signed;
        out.i = *p;
    } else {
        out.kind = Scalar::Kind::Unsigned;
        out.u = *p;
    }
    return true;
}

// Null C strings are turned away before a string_view is built from them, which would be undefined
// behaviour.
bool ReadText(const std::any& v, Scalar& out) {
    if (const auto* s = std::any_cast<std::string>(&v)) {
        out.s = *s;
    } else if (const auto* sv = std::any_cast<std::string_view>(&v)) {
        out.s = *sv;
    } else if (const auto* c = std::any_cast<const char*>(&v)) {
        if (!*c) return false;
        out.s = *c;
    } else if (const auto* m = std::any_cast<char*>(&v)) {
        if (!*m) return false;
        out.s = *m;
    } else {
        return false;
    }
    out.kind = Scalar::Kind::String;
    return true;
}

// any_cast matches the exact type only, so long and long long are listed separately even where
// they have the same width. A box holds one type, so the order of the reads affects speed alone.
// IsNone must come first, or null C strings would end as Other.
Scalar Classify(const std::any& v) {
    Scalar out;
    if (IsNone(v)) {
        out.kind = Scalar::Kind::None;
        return out;
    }
    // Most likely first.
    if (Read<int>(v, out) || Read<float>(v, out) || Read<double>(v, out) || ReadText(v, out) ||
        Read<bool>(v, out) || Read<long long>(v, out) || Read<long>(v, out) ||
        Read<unsigned>(v, out) || Read<unsigned long>(v, out) || Read<unsigned long long>(v, out) ||
        Read<short>(v, out) || Read<unsigned short>(v, out) || Read<signed char>(v, out) ||
        Read<unsigned char>(v, out) || Read<char>(v, out) || Read<wchar_t>(v, out) ||
        Read<char8_t>(v, out) || Read<char16_t>(v, out) || Read<char32_t>(v, out) ||
        Read<long double>(v, out)) {
        return out;
    }
    return out;  // Kind::Other
}

// __cxa_demangle allocates its result with malloc, hence the deleter std::free. If demangling
// fails, the mangled name is returned.
std::string Demangle(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

/// The managed name for the types conversions know, else the C++ name.
std::string DisplayName(const std::type_info& type) {
    if (type == typeid(std::string) || type == typeid(const char*) || type == typeid(char*) ||
        type == typeid(std::string_view)) {
        return "String";
    }
    if (type == typeid(bool)) return "Boolean";
    if (type == typeid(char) || type == typeid(wchar_t) || type == typeid(char8_t) ||
        type == typeid(char16_t) || type == typeid(char32_t)) {
        return "Char";
    }
    if (type == typeid(float)) return "Single";
    if (type == typeid(double) || type == typeid(long double)) return "Double";
    if (type == typeid(signed char)) return "SByte";
    if (type == typeid(unsigned char)) return "Byte";
    if (type == typeid(short)) return "Int16";
    if (type == typeid(unsigned short)) return "UInt16";
    if (type == typeid(int)) return "Int32";
    if (type == typeid(unsigned)) return "UInt32";
    if (type == typeid(long) || type == typeid(long long)) return "Int64";
    if (type == typeid(unsigned long) || type == typeid(unsigned long long)) return "UInt64";
    return Demangle(type);
}

// Integers need no name here: each conversion that can end in ThrowCast handles Signed and
// Unsigned itself.
const char* SourceName(const Scalar& s) {
    switch (s.kind) {
        case Scalar::Kind::Bool:
            return "Boolean";
        case Scalar::Kind::Char:
            return "Char";
        case Scalar::Kind::Floating:
            return s.single ? "Single" : "Double";
        case Scalar::Kind::String:
            return "String";
        default:
            return "Object";
    }
}

// The first letter picks the article, "an Int32" but "a UInt32", so `typeName` must not be empty.
[[noreturn]] void ThrowOverflow(std::string_view typeName) {
    std::string what;
    if (typeName == "Byte") {
        what = "an unsigned byte";
    } else if (typeName == "SByte") {
        what = "a signed byte";
    } else if (typeName == "Char") {
        what = "a character";
    } else {
        what = (typeName.front() == 'I' ? "an " : "a ") + std::string(typeName);
    }
    throw OverflowException("Value was either too large or too small for " + what + ".");
}

// `from` must be the classification of `value`. For Other the name comes from the box's own type,
// so a class object is reported by its C++ name.
[[noreturn]] void ThrowCast(const Scalar& from, const std::any& value, const char* to) {
    if (from.kind == Scalar::Kind::None) {
        throw InvalidCastException("Null object cannot be converted to a value type.");
    }
    std::string name =
        from.kind == Scalar::Kind::Other ? DisplayName(value.type()) : SourceName(from);
    throw InvalidCastException("Invalid cast from '" + name + "' to '" + to + "'.");
}

// Space and codes 9 to 13, compared directly so that the C locale has no influence, as it would
// with std::isspace.
bool IsWhite(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Strips zero bytes along with white space at both ends. The result still points into the caller's
// text.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (IsWhite(s.front()) || s.front() == '\0')) s.remove_prefix(1);
    while (!s.empty() && (IsWhite(s.back()) || s.back() == '\0')) s.remove_suffix(1);
    return s;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Folds ASCII letters only; other bytes must match exactly.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t k = 0; k < a.size(); ++k) {
        char x = a[k], y = b[k];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

/// Integer text: [white][sign]digits[white]. Returns the magnitude and whether it is negative;
/// a magnitude past 64 bits is an overflow of `typeName`.
std::pair<unsigned long long, bool> ParseInteger(std::string_view text, const char* typeName) {
    std::string_view s = Trim(text);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    // Reached by empty text, blank text and a lone sign.
    if (s.empty()) throw FormatException(kBadFormat);
    unsigned long long magnitude = 0;
    bool overflow = false;
    for (char c : s) {
        if (!IsDigit(c)) throw FormatException(kBadFormat);
        unsigned digit = static_cast<unsigned>(c - '0');
        // Tests magnitude * 10 + digit against the maximum without computing it, since it could
        // wrap. At 1844674407370955161 a next digit of 5 still fits, giving 18446744073709551615,
        // and a 6 does not.
        if (magnitude > (std::numeric_limits<unsigned long long>::max() - digit) / 10) {
            // The scan goes on after an overflow, so a stray character further along is still
            // reported as a bad format.
            overflow = true;
        } else {
            magnitude = magnitude * 10 + digit;
        }
    }
    if (overflow) ThrowOverflow(typeName);
    // The sign is returned apart because the callers' limits differ for negative values; "-0"
    // comes back as zero and negative.
    return {magnitude, negative};
}

/// Floating text: [white][sign]digits[,digits…][.digits][e[sign]digits][white], or the
/// invariant symbols "Infinity", "-Infinity", "NaN".
double ParseFloating(std::string_view text, bool single) {
    const char* typeName = single ? "Single" : "Double";
    std::string_view s = Trim(text);
    {
        // The symbols are matched first because the digit scan below would refuse their letters. A
        // sign before NaN is accepted and ignored.
        std::string_view body = s;
        bool negative = false;
        if (!body.empty() && (body.front() == '+' || body.front() == '-')) {
            negative = body.front() == '-';
            body.remove_prefix(1);
        }
        if (EqualsIgnoreCase(body, "Infinity")) {
            return negative ? -std::numeric_limits<double>::infinity()
                            : std::numeric_limits<double>::infinity();
        }
        if (EqualsIgnoreCase(body, "NaN")) return std::numeric_limits<double>::quiet_NaN();
    }

    // The text rewritten for std::from_chars, which takes neither a leading plus nor group commas:
    // "+1,234.5" becomes "1234.5".
    std::string clean;
    clean.reserve(s.size());
    size_t k = 0;
    bool negative = false;
    if (k < s.size() && (s[k] == '+' || s[k] == '-')) {
        negative = s[k] == '-';
        ++k;
    }
    if (negative) clean.push_back('-');
    int intDigits = 0;  // significant digits before the point
    int leadingFractionZeros = 0;
    bool anyDigit = false, nonZeroSeen = false;
    for (; k < s.size(); ++k) {
        char c = s[k];
        if (IsDigit(c)) {
            clean.push_back(c);
            anyDigit = true;
            if (c != '0') nonZeroSeen = true;
            if (nonZeroSeen) ++intDigits;
        } else if (c == ',' && anyDigit) {
            // Group sizes are not checked, so "1,2,3" reads as 123. A comma before the first digit
            // ends the scan and fails as a bad format.
            continue;  // group separator
        } else {
            break;
        }
    }
    if (k < s.size() && s[k] == '.') {
        clean.push_back('.');
        ++k;
        for (; k < s.size() && IsDigit(s[k]); ++k) {
            clean.push_back(s[k]);
            anyDigit = true;
            if (s[k] != '0') {
                nonZeroSeen = true;
            } else if (!nonZeroSeen) {
                ++leadingFractionZeros;
            }
        }
    }
    // A lone point is refused, while "5." and ".5" pass.
    if (!anyDigit) throw FormatException(kBadFormat);
    long long exponent = 0;
    // k moves past the exponent only if it has digits, so "1e" and "1e+" leave k on the letter and
    // fail the end check below.
    if (k < s.size() && (s[k] == 'e' || s[k] == 'E')) {
        size_t e = k + 1;
        bool expNegative = false;
        if (e < s.size() && (s[e] == '+' || s[e] == '-')) {
            expNegative = s[e] == '-';
            ++e;
        }
        if (e < s.size() && IsDigit(s[e])) {
            clean.push_back('e');
            if (expNegative) clean.push_back('-');
            for (; e < s.size() && IsDigit(s[e]); ++e) {
                clean.push_back(s[e]);
                // Stops growing at a billion so that a long exponent cannot overflow the counter.
                // The value itself is parsed from the full digits in `clean`.
                if (exponent < 1'000'000'000) exponent = exponent * 10 + (s[e] - '0');
            }
            if (expNegative) exponent = -exponent;
            k = e;
        }
    }
    // Catches what the scan did not consume, as in "12abc" or "1.2.3".
    if (k != s.size()) throw FormatException(kBadFormat);

    double value = 0;
    auto [end, ec] = std::from_chars(clean.data(), clean.data() + clean.size(), value);
    // from_chars gives the same error in both directions, so the position of the leading digit
    // decides. "1e400" gives 1 + 400 = 401 and overflows; "0.001e-400" gives -400 - 2 = -402 and
    // becomes zero.
    if (ec == std::errc::result_out_of_range) {
        // Too small rounds to zero; too large is an overflow.
        long long magnitude =
            intDigits > 0 ? intDigits + exponent : exponent - leadingFractionZeros;
        if (magnitude > 0) ThrowOverflow(typeName);
        return negative ? -0.0 : 0.0;
    }
    if (ec != std::errc() || end != clean.data() + clean.size()) throw FormatException(kBadFormat);
    // The text is parsed as a double, so "1e39" is finite here yet exceeds the largest float,
    // about 3.4e38.
    if (single && std::isfinite(value) && std::fabs(value) > std::numeric_limits<float>::max()) {
        ThrowOverflow(typeName);
    }
    return value;
}

/// Half to even, as the managed Math.Round.
double RoundHalfEven(double v) {
    // Working from the floor gives negative values the same rule: 2.5 stays at 2, 3.5 goes to 4,
    // and -2.5 has the odd floor -3, so it goes to -2. NaN and infinities come back unchanged
    // because their difference is NaN and fails both tests.
    double r = std::floor(v);
    double diff = v - r;
    if (diff > 0.5 || (diff == 0.5 && std::fmod(r, 2.0) != 0.0)) r += 1.0;
    return r;
}

}  // namespace

// Only C strings are looked into for null; an empty shared_ptr, for example, counts as a stored
// value of its type.
bool IsNone(const std::any& value) {
    if (!value.has_value() || value.type() == typeid(std::nullptr_t)) return true;
    if (const auto* c = std::any_cast<const char*>(&value)) return *c == nullptr;
    if (const auto* m = std::any_cast<char*>(&value)) return *m == nullptr;
    return false;
}

// Convert has already returned a stored std::string as an exact match, so that type is refused
// here. `out` is unchanged when the result is false.
bool StoredCString(const std::any& value, std::string& out) {
    Scalar s;
    if (value.type() == typeid(std::string) || !ReadText(value, s)) return false;
    out.assign(s.s);
    return true;
}

// Text must be True or False in some letter case, so the text "1" is a format error although the
// number 1 reads as true. Characters are refused.
bool ToBoolean(const std::any& value) {
    Scalar s = Classify(value);
    switch (s.kind) {
        case Scalar::Kind::Bool:
            return s.b;
        case Scalar::Kind::Signed:
            return s.i != 0;
        case Scalar::Kind::Unsigned:
            return s.u != 0;
        case Scalar::Kind::Floating:
            return s.d != 0;  // NaN reads true
        case Scalar::Kind::String: {
            std::string_view t = Trim(s.s);
            if (EqualsIgnoreCase(t, "True")) return true;
            if (EqualsIgnoreCase(t, "False")) return false;
            throw FormatException("String '" + std::string(s.s) +
                                  "' was not recognized as a valid Boolean.");
        }
        default:
            ThrowCast(s, value, "Boolean");
    }
}

// `min` must equal -max - 1, as for two's complement types, because the floating and text cases
// derive one limit from the other.
long long ToSigned(const std::any& value, long long min, long long max, const char* typeName) {
    Scalar s = Classify(value);
    switch (s.kind) {
        case Scalar::Kind::Bool:
            return s.b ? 1 : 0;
        case Scalar::Kind::Signed:
            if (s.i < min || s.i > max) ThrowOverflow(typeName);
            return s.i;
        case Scalar::Kind::Char:
        case Scalar::Kind::Unsigned:
            // Comparing as unsigned keeps a value above the signed range from turning negative
            // first. A character gives its code, so 'A' reads as 65.
            if (s.u > static_cast<unsigned long long>(max)) ThrowOverflow(typeName);
            return static_cast<long long>(s.u);
        case Scalar::Kind::Floating: {
            // Rounding precedes the range test: for an Int32, 2147483647.4 fits, but 2147483647.5
            // becomes 2147483648 and overflows. The test must in turn precede the cast, which is
            // undefined for values out of range.
            double r = RoundHalfEven(s.d);
            // 2^63 is exact in a double; NaN fails both comparisons.
            if (!(r >= static_cast<double>(min) && r < -static_cast<double>(min))) {
                ThrowOverflow(typeName);
            }
            long long n = static_cast<long long>(r);
            if (n < min || n > max) ThrowOverflow(typeName);
            return n;
        }
        case Scalar::Kind::String: {
            auto [magnitude, negative] = ParseInteger(s.s, typeName);
            if (negative) {
                // The negative side reaches one further: for SByte, "-128" has magnitude 128,
                // which 127 + 1 allows.
                if (magnitude > static_cast<unsigned long long>(max) + 1) ThrowOverflow(typeName);
                // Negating magnitude - 1 and then subtracting 1 reaches the lowest 64-bit value
                // without a positive step that would not fit.
                return magnitude == 0 ? 0 : -static_cast<long long>(magnitude - 1) - 1;
            }
            if (magnitude > static_cast<unsigned long long>(max)) ThrowOverflow(typeName);
            return static_cast<long long>(magnitude);
        }
        default:
            ThrowCast(s, value, typeName);
    }
}

unsigned long long ToUnsigned(const std::any& value, unsigned long long max, const char* typeName) {
    Scalar s = Classify(value);
    switch (s.kind) {
        case Scalar::Kind::Bool:
            return s.b ? 1 : 0;
        case Scalar::Kind::Signed:
            // The sign is tested before the cast, which would turn -1 into the largest 64-bit
            // value.
            if (s.i < 0 || static_cast<unsigned long long>(s.i) > max) ThrowOverflow(typeName);
            return static_cast<unsigned long long>(s.i);
        case Scalar::Kind::Char:
        case Scalar::Kind::Unsigned:
            if (s.u > max) ThrowOverflow(typeName);
            return s.u;
        case Scalar::Kind::Floating: {
            double r = RoundHalfEven(s.d);
            // The limit is 2^64, which a double holds exactly, unlike the largest 64-bit integer.
            // After rounding, -0.5 is 0 and passes, while -0.6 is -1 and overflows.
            if (!(r >= 0.0 && r < 18446744073709551616.0)) ThrowOverflow(typeName);
            unsigned long long n = static_cast<unsigned long long>(r);
            if (n > max) ThrowOverflow(typeName);
            return n;
        }
        case Scalar::Kind::String: {
            auto [magnitude, negative] = ParseInteger(s.s, typeName);
            // "-0" passes as zero; other negative numbers overflow.
            if ((negative && magnitude != 0) || magnitude > max) ThrowOverflow(typeName);
            return magnitude;
        }
        default:
            ThrowCast(s, value, typeName);
    }
}

// Stricter than ToUnsigned: bool and floating values are refused, and text is taken as a
// character, so "7" gives the code 55.
unsigned long long ToCharacter(const std::any& value, unsigned long long max) {
    Scalar s = Classify(value);
    switch (s.kind) {
        case Scalar::Kind::Signed:
            if (s.i < 0 || static_cast<unsigned long long>(s.i) > max) ThrowOverflow("Char");
            return static_cast<unsigned long long>(s.i);
        case Scalar::Kind::Char:
        case Scalar::Kind::Unsigned:
            if (s.u > max) ThrowOverflow("Char");
            return s.u;
        case Scalar::Kind::String:
            // Counts bytes, so one non-ASCII character in UTF-8 is refused.
            if (s.s.size() != 1)
                throw FormatException("String must be exactly one character long.");
            // Needs no test against `max`, since Convert passes at least 255 for each character
            // type.
            return static_cast<unsigned char>(s.s.front());
        default:
            ThrowCast(s, value, "Char");
    }
}

// Characters are refused here, though the integer conversions accept them. Integers beyond 2^53
// may be rounded to a neighbouring double.
double ToFloating(const std::any& value, bool single) {
    Scalar s = Classify(value);
    switch (s.kind) {
        case Scalar::Kind::Bool:
            return s.b ? 1.0 : 0.0;
        case Scalar::Kind::Signed:
            return static_cast<double>(s.i);
        case Scalar::Kind::Unsigned:
            return static_cast<double>(s.u);
        case Scalar::Kind::Floating:
            // Narrowing to float saturates to infinity, as the managed cast does.
            if (single && std::isfinite(s.d) &&
                std::fabs(s.d) > std::numeric_limits<float>::max()) {
                // Stored numbers saturate where text does not: for a float, a stored 1e300 becomes
                // infinity, while the text "1e300" overflows in ParseFloating.
                return s.d > 0 ? std::numeric_limits<double>::infinity()
                               : -std::numeric_limits<double>::infinity();
            }
            return s.d;
        case Scalar::Kind::String:
            return ParseFloating(s.s, single);
        default:
            ThrowCast(s, value, single ? "Single" : "Double");
    }
}

unsigned long long ToEnumBits(const std::any& value) {
    Scalar s = Classify(value);
    switch (s.kind) {
        case Scalar::Kind::Bool:
            return s.b ? 1 : 0;
        case Scalar::Kind::Signed:
            // A negative value wraps modulo 2^64, and Convert's cast to the underlying type brings
            // -1 back as -1. Neither step checks that the number fits or names an enumerator.
            return static_cast<unsigned long long>(s.i);
        case Scalar::Kind::Char:
        case Scalar::Kind::Unsigned:
            return s.u;
        case Scalar::Kind::None:
            throw ArgumentException("Value cannot be null. (Parameter 'value')");
        default:
            // Text, floating values and stored enumerations of another type end here.
            throw ArgumentException(
                "The value passed in must be an enum base or an underlying type for an enum, such "
                "as an Int32. (Parameter 'value')");
    }
}

// Arguments::Get calls this for negative indexes only; one past the end has already returned T{}
// silently.
void ThrowIndexOutOfRange() {
    throw std::out_of_range("Index was outside the bounds of the array.");
}

// Used by Convert for class types, after the exact match and the none check have failed.
// DisplayName names both sides, so a stored int reads as Int32.
void ThrowInvalidCast(const std::type_info& from, const std::type_info& to) {
    throw InvalidCastException("Unable to cast object of type '" + DisplayName(from) +
                               "' to type '" + DisplayName(to) + "'.");
}

}  // namespace OFramework::Event::detail
