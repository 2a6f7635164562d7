/*
 * Turns boxed values into text and fills placeholders in format strings. FormatArgs scans the
 * format once, cuts each placeholder into index, width and specifier, and hands the argument to
 * FormatValue. That applies the numeric formats and passes everything else to ToText, which tries
 * the built-in types before the table of registered formatters. Integers travel as sign and
 * magnitude rather than as double, so large 64-bit values keep their digits. The formatter table
 * is shared by the whole process and guarded by one mutex; a formatter must be registered before a
 * value of its type is printed, or the type name appears instead.
 */
#include "platform/TextFormat.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <map>
#include <mutex>
#include <optional>

#include "platform/Debug.h"

namespace Engine {
namespace {

// Created on first use and never deleted, so the mutex and the table below work during static
// initialization and are still there while other statics are destroyed at exit.
std::mutex& FormatterMutex() {
    static auto* m = new std::mutex();
    return *m;
}

std::map<std::type_index, TextFormatter>& Formatters() {
    static auto* f = new std::map<std::type_index, TextFormatter>();
    return *f;
}

// The pointer form of any_cast gives null on a mismatch instead of throwing. It matches the exact
// type only: a boxed int is not found as a long, which is why the callers test each width
// separately.
template <class T>
const T* As(const std::any& v) {
    return std::any_cast<T>(&v);
}

// An integer of any width: sign and magnitude, so 64-bit values keep every digit.
struct Integer {
    bool negative = false;
    unsigned long long magnitude = 0;
    std::string Digits() const { return std::to_string(magnitude); }
};

template <class S>
Integer FromSigned(S v) {
    long long x = v;
    // Negating the lowest long long as a signed value would overflow. Unsigned subtraction wraps
    // instead: -5 converts to 2^64 - 5, and 0 minus that is 5; the lowest value gives 2^63.
    return x < 0 ? Integer{true, 0ull - static_cast<unsigned long long>(x)}
                 : Integer{false, static_cast<unsigned long long>(x)};
}

// Decides what counts as an integer for formatting. bool and char are left out on purpose of the
// result: ToText prints them as a word and a character, and FormatValue ignores a specifier given
// for them.
std::optional<Integer> AsInteger(const std::any& v) {
    if (auto p = As<int>(v)) return FromSigned(*p);
    if (auto p = As<long long>(v)) return FromSigned(*p);
    if (auto p = As<long>(v)) return FromSigned(*p);
    if (auto p = As<short>(v)) return FromSigned(*p);
    if (auto p = As<signed char>(v)) return FromSigned(*p);
    if (auto p = As<unsigned char>(v)) return Integer{false, *p};
    if (auto p = As<unsigned short>(v)) return Integer{false, *p};
    if (auto p = As<unsigned int>(v)) return Integer{false, *p};
    if (auto p = As<unsigned long>(v)) return Integer{false, *p};
    if (auto p = As<unsigned long long>(v)) return Integer{false, *p};
    return std::nullopt;
}

std::optional<double> AsFloating(const std::any& v) {
    if (auto p = As<double>(v)) return *p;
    if (auto p = As<float>(v)) return static_cast<double>(*p);
    return std::nullopt;
}

// The shortest text that reads back exactly, laid out as the general format does: fixed-point
// unless the exponent reaches the type's precision (15 digits for double, 7 for float, or more
// when the value needs them) or falls below -5, then "d.dddE+XX".
template <class F>
std::string Shortest(F value, int precision) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    char buf[64];
    // With no precision given, to_chars writes the fewest digits that read back to the same value
    // of type F. The rest only rearranges them: 1234.5 arrives as "1.2345e+03" and becomes digits
    // "12345", exponent 3 and scale 4, which prints as "1234.5".
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string_view sci(buf, static_cast<size_t>(res.ptr - buf));
    bool negative = !sci.empty() && sci.front() == '-';
    if (negative) sci.remove_prefix(1);
    size_t e = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, e))
        if (c != '.') digits.push_back(c);
    int exponent = 0;
    std::string_view exp = sci.substr(e + 1);
    // from_chars accepts a minus sign but not a plus sign, so "+03" would otherwise fail and leave
    // the exponent at 0.
    if (!exp.empty() && exp.front() == '+') exp.remove_prefix(1);
    std::from_chars(exp.data(), exp.data() + exp.size(), exponent);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    const int count = static_cast<int>(digits.size());
    const int scale = exponent + 1;  // digits before the decimal point
    std::string out = negative ? "-" : "";
    // Zero keeps its sign here, so -0.0 prints as "-0".
    if (digits == "0") return out + "0";
    // For double, 1e14 has scale 15 and prints in full, while 1e15 has scale 16 and prints as
    // "1E+15". At the small end 0.00012 has scale -3 and stays fixed, while 0.00001 has scale -4
    // and prints as "1E-05". Taking the larger of count and precision keeps a 16-digit whole
    // number in fixed form.
    if (scale > std::max(count, precision) || scale < -3) {
        out += digits[0];
        if (count > 1) out += "." + digits.substr(1);
        int a = exponent < 0 ? -exponent : exponent;
        out += exponent < 0 ? "E-" : "E+";
        if (a < 10) out += '0';
        out += std::to_string(a);
    } else if (scale <= 0) {
        out += "0." + std::string(static_cast<size_t>(-scale), '0') + digits;
    } else if (scale >= count) {
        out += digits + std::string(static_cast<size_t>(scale - count), '0');
    } else {
        out += digits.substr(0, static_cast<size_t>(scale)) + "." +
               digits.substr(static_cast<size_t>(scale));
    }
    return out;
}

constexpr int kMaxDecimals = 99;
constexpr int kMaxWidth = 1000000;

// Rounds half away from zero at `decimals` digits, as the standard numeric formats do.
std::string FixedDigits(double value, int decimals) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    decimals = std::clamp(decimals, 0, kMaxDecimals);
    double rounded = value;
    // Beyond 2^53 a double holds no fraction; scaling would only overflow.
    if (decimals <= 15 && std::fabs(value) < 9007199254740992.0) {
        double scale = std::pow(10.0, decimals);
        // printf formatting alone settles exact ties by the current rounding mode, normally to
        // even: 0.125 at two decimals would give "0.12". Here 12.5 rounds to 13 first, giving
        // "0.13".
        rounded = std::round(value * scale) / scale;
    }
    // The comparison also matches -0.0, which is what -0.001 rounds to at two decimals.
    if (rounded == 0) rounded = 0;  // no "-0.00"
    // The longest result is a sign, 309 integer digits, the point and 99 decimals, 410 characters
    // in all. Raising kMaxDecimals means checking this size again.
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, rounded);
    return buf;
}

// Integers need no rounding, so the decimals are plain zeros and the value never passes through a
// double, which would lose digits above 2^53.
std::string FixedDigits(const Integer& value, int decimals) {
    decimals = std::clamp(decimals, 0, kMaxDecimals);
    std::string s = value.negative && value.magnitude != 0 ? "-" : "";
    s += value.Digits();
    if (decimals > 0) s += "." + std::string(static_cast<size_t>(decimals), '0');
    return s;
}

Integer TimesHundred(Integer v, bool& overflow) {
    // The largest magnitude that still fits is 184467440737095516. When overflow is set the
    // product has wrapped, and the caller must discard it.
    overflow = v.magnitude > ~0ull / 100;
    v.magnitude *= 100;
    return v;
}

// Puts a comma between groups of three integer digits, leaving the sign and the fraction alone. A
// comma follows a digit when the number of digits still to come is a nonzero multiple of three: in
// "1234567.89" that holds after 1 (six left) and after 4 (three left), giving "1,234,567.89".
std::string Group(const std::string& fixed) {
    bool negative = !fixed.empty() && fixed[0] == '-';
    std::string_view digits(fixed);
    if (negative) digits.remove_prefix(1);
    std::string_view frac;
    if (auto dot = digits.find('.'); dot != std::string_view::npos) {
        frac = digits.substr(dot);
        digits = digits.substr(0, dot);
    }
    std::string out;
    out.reserve(fixed.size() + digits.size() / 3 + 1);
    if (negative) out.push_back('-');
    const size_t n = digits.size();
    for (size_t i = 0; i < n; ++i) {
        out.push_back(digits[i]);
        size_t left = n - 1 - i;
        if (left > 0 && left % 3 == 0) out.push_back(',');
    }
    out.append(frac);
    return out;
}

}  // namespace

void RegisterTextFormatter(std::type_index type, TextFormatter formatter) {
    std::lock_guard lock(FormatterMutex());
    // Registering a type again replaces its earlier formatter.
    Formatters()[type] = formatter;
}

std::string ToText(const std::any& value) {
    if (!value.has_value()) return "";
    if (auto p = As<std::string>(value)) return *p;
    // A null pointer prints as an empty string; building a std::string from it would be undefined.
    if (auto p = As<const char*>(value)) return *p ? *p : "";
    if (auto p = As<bool>(value)) return *p ? "True" : "False";
    if (auto p = As<std::string_view>(value)) return std::string(*p);
    if (auto p = As<char>(value)) return std::string(1, *p);
    if (auto i = AsInteger(value)) return (i->negative ? "-" : "") + i->Digits();
    // A float is not widened first: as a double, 0.1f would print as 0.10000000149011612 instead
    // of 0.1.
    if (auto p = As<float>(value)) return Shortest(*p, 7);
    if (auto p = As<double>(value)) return Shortest(*p, 15);
    if (auto p = As<std::exception_ptr>(value)) return ExceptionText(*p);
    if (As<std::nullptr_t>(value)) return "";
    {
        std::lock_guard lock(FormatterMutex());
        auto it = Formatters().find(std::type_index(value.type()));
        if (it != Formatters().end()) return it->second(value);
    }
    return value.type().name();
}

// The first character selects the format, in either case, and the rest must be a plain number of
// digits. Non-numeric values return before the specifier is parsed, so a malformed one throws only
// for numbers.
std::string FormatValue(const std::any& value, std::string_view format) {
    if (format.empty()) return ToText(value);
    auto integer = AsInteger(value);
    auto asFloating = integer ? std::optional<double>() : AsFloating(value);
    // Formats apply to numbers only; any other value prints as itself.
    if (!integer && !asFloating) return ToText(value);
    const double floating = integer ? 0.0 : *asFloating;
    char kind = static_cast<char>(std::toupper(static_cast<unsigned char>(format[0])));
    int digits = -1;
    if (format.size() > 1) {
        int d = 0;
        auto r = std::from_chars(format.data() + 1, format.data() + format.size(), d);
        // Requiring the parse to reach the end rejects "N2x", and a pattern such as "0.00" fails
        // at its point.
        if (r.ec != std::errc() || r.ptr != format.data() + format.size() || d < 0)
            throw FormatException("Format specifier was invalid.");
        digits = d;
    }
    // Without a digit count, N, F and P show two decimals. D reads the raw count instead, where -1
    // means no padding.
    const int decimals = digits < 0 ? 2 : digits;
    switch (kind) {
        case 'N':
            return Group(integer ? FixedDigits(*integer, decimals)
                                 : FixedDigits(floating, decimals));
        case 'F':
            return integer ? FixedDigits(*integer, decimals) : FixedDigits(floating, decimals);
        case 'P': {
            bool overflow = false;
            std::string fixed;
            // Integers are multiplied exactly where the product fits. An empty string afterwards
            // means either a floating-point value or an overflow, and both go through double
            // below. The integer 12 with "P0" gives "1,200 %".
            if (integer) {
                Integer hundred = TimesHundred(*integer, overflow);
                if (!overflow) fixed = FixedDigits(hundred, decimals);
            }
            if (fixed.empty()) {
                double number = integer ? (integer->negative ? -1.0 : 1.0) *
                                              static_cast<double>(integer->magnitude)
                                        : floating;
                fixed = FixedDigits(number * 100, decimals);
            }
            return Group(fixed) + " %";
        }
        case 'D': {
            if (!integer) throw FormatException("Format specifier was invalid.");
            std::string s = integer->Digits();
            // The count covers digits without the sign, so -5 with "D3" gives "-005". It is a
            // minimum: longer numbers are not cut. Padding stops at kMaxWidth, which bounds the
            // memory a specifier can ask for.
            if (digits > 0 && static_cast<int>(s.size()) < std::min(digits, kMaxWidth))
                s = std::string(static_cast<size_t>(std::min(digits, kMaxWidth)) - s.size(), '0') +
                    s;
            return (integer->negative ? "-" : "") + s;
        }
        default:
            return ToText(value);
    }
}

// Doubled braces are consumed in pairs from the left, so "{{{0}}}" with 5 gives "{5}": an escaped
// brace, the placeholder, then another escaped brace. A closing brace left on its own throws.
std::string FormatArgs(std::string_view format, const std::vector<std::any>& args) {
    std::string out;
    out.reserve(format.size() + 16);
    size_t i = 0;
    const size_t n = format.size();
    while (i < n) {
        char c = format[i];
        if (c == '}') {
            if (i + 1 < n && format[i + 1] == '}') {
                out += '}';
                i += 2;
                continue;
            }
            throw FormatException("Input string was not in a correct format.");
        }
        if (c != '{') {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 < n && format[i + 1] == '{') {
            out += '{';
            i += 2;
            continue;
        }
        size_t close = format.find('}', i);
        if (close == std::string_view::npos)
            throw FormatException("Input string was not in a correct format.");
        std::string_view body = format.substr(i + 1, close - i - 1);
        std::string_view spec;
        // The specifier is split off before the width is looked for, so a comma after the colon
        // belongs to the specifier.
        if (auto colon = body.find(':'); colon != std::string_view::npos) {
            spec = body.substr(colon + 1);
            body = body.substr(0, colon);
        }
        int width = 0;
        if (auto comma = body.find(','); comma != std::string_view::npos) {
            std::string_view w = body.substr(comma + 1);
            while (!w.empty() && w.front() == ' ') w.remove_prefix(1);
            while (!w.empty() && w.back() == ' ') w.remove_suffix(1);
            auto r = std::from_chars(w.data(), w.data() + w.size(), width);
            // The limit keeps padding bounded and also keeps the lowest int, which std::abs cannot
            // negate, from reaching the padding step.
            if (r.ec != std::errc() || w.empty() || r.ptr != w.data() + w.size() ||
                width >= kMaxWidth || width <= -kMaxWidth)
                throw FormatException("Input string was not in a correct format.");
            body = body.substr(0, comma);
        }
        while (!body.empty() && body.back() == ' ') body.remove_suffix(1);
        size_t index = 0;
        auto r = std::from_chars(body.data(), body.data() + body.size(), index);
        // An unsigned parse accepts neither a sign nor a leading space, so "{}", "{-1}" and "{ 0}"
        // all throw.
        if (body.empty() || r.ec != std::errc() || r.ptr != body.data() + body.size())
            throw FormatException("Input string was not in a correct format.");
        if (index >= args.size())
            throw FormatException(
                "Index (zero based) must be greater than or equal to zero and less than the size "
                "of the argument list.");
        std::string text = FormatValue(args[index], spec);
        size_t pad = static_cast<size_t>(std::abs(width));
        if (text.size() < pad) {
            std::string fill(pad - text.size(), ' ');
            // A positive width aligns right and a negative one left: 42 in "{0,6}" gets four
            // spaces in front, in "{0,-6}" four behind.
            text = width > 0 ? fill + text : text + fill;
        }
        out += text;
        i = close + 1;
    }
    return out;
}

}  // namespace Engine
