#include "platform/TextFormat.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <exception>
#include <map>
#include <mutex>
#include <optional>

#include "platform/Debug.h"

namespace Engine {
namespace {

std::mutex& FormatterMutex() {
    static auto* m = new std::mutex();
    return *m;
}

std::map<std::type_index, TextFormatter>& Formatters() {
    static auto* f = new std::map<std::type_index, TextFormatter>();
    return *f;
}

template <class T>
const T* As(const std::any& v) {
    return std::any_cast<T>(&v);
}

std::optional<long long> AsInteger(const std::any& v) {
    if (auto p = As<int>(v)) return *p;
    if (auto p = As<long long>(v)) return *p;
    if (auto p = As<long>(v)) return *p;
    if (auto p = As<short>(v)) return *p;
    if (auto p = As<signed char>(v)) return *p;
    if (auto p = As<unsigned char>(v)) return *p;
    if (auto p = As<unsigned short>(v)) return *p;
    if (auto p = As<unsigned int>(v)) return static_cast<long long>(*p);
    return std::nullopt;
}

std::optional<double> AsFloating(const std::any& v) {
    if (auto p = As<double>(v)) return *p;
    if (auto p = As<float>(v)) return static_cast<double>(*p);
    return std::nullopt;
}

template <class F>
std::string Shortest(F value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    std::string s(buf, res.ptr);
    for (auto& c : s)
        if (c == 'e') c = 'E';
    return s;
}

// Rounds half away from zero at `decimals` digits, as the standard numeric formats do.
std::string FixedDigits(double value, int decimals) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    char buf[512];
    double scale = std::pow(10.0, decimals);
    double rounded = std::round(value * scale) / scale;
    if (rounded == 0) rounded = 0;  // no "-0.00"
    std::snprintf(buf, sizeof buf, "%.*f", decimals, rounded);
    return buf;
}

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
    Formatters()[type] = formatter;
}

std::string ToText(const std::any& value) {
    if (!value.has_value()) return "";
    if (auto p = As<std::string>(value)) return *p;
    if (auto p = As<const char*>(value)) return *p ? *p : "";
    if (auto p = As<bool>(value)) return *p ? "True" : "False";
    if (auto p = As<char>(value)) return std::string(1, *p);
    if (auto i = AsInteger(value)) return std::to_string(*i);
    if (auto p = As<unsigned long long>(value)) return std::to_string(*p);
    if (auto p = As<unsigned long>(value)) return std::to_string(*p);
    if (auto p = As<float>(value)) return Shortest(*p);
    if (auto p = As<double>(value)) return Shortest(*p);
    if (auto p = As<std::exception_ptr>(value)) return ExceptionText(*p);
    if (As<std::nullptr_t>(value)) return "";
    {
        std::lock_guard lock(FormatterMutex());
        auto it = Formatters().find(std::type_index(value.type()));
        if (it != Formatters().end()) return it->second(value);
    }
    return value.type().name();
}

std::string FormatValue(const std::any& value, std::string_view format) {
    if (format.empty()) return ToText(value);
    char kind = static_cast<char>(std::toupper(static_cast<unsigned char>(format[0])));
    int digits = -1;
    if (format.size() > 1) {
        int d = 0;
        auto r = std::from_chars(format.data() + 1, format.data() + format.size(), d);
        if (r.ec != std::errc() || r.ptr != format.data() + format.size())
            throw FormatException("Format specifier was invalid.");
        digits = d;
    }
    auto integer = AsInteger(value);
    auto floating = integer ? std::optional<double>() : AsFloating(value);
    if (!integer && !floating) return ToText(value);
    double number = integer ? static_cast<double>(*integer) : *floating;
    switch (kind) {
        case 'N': return Group(FixedDigits(number, digits < 0 ? 2 : digits));
        case 'F': return FixedDigits(number, digits < 0 ? 2 : digits);
        case 'P': return Group(FixedDigits(number * 100, digits < 0 ? 2 : digits)) + " %";
        case 'D': {
            if (!integer) throw FormatException("Format specifier was invalid.");
            std::string s = std::to_string(*integer < 0 ? -*integer : *integer);
            if (digits > 0 && static_cast<int>(s.size()) < digits)
                s = std::string(static_cast<size_t>(digits) - s.size(), '0') + s;
            return (*integer < 0 ? "-" : "") + s;
        }
        default: return ToText(value);
    }
}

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
        if (auto colon = body.find(':'); colon != std::string_view::npos) {
            spec = body.substr(colon + 1);
            body = body.substr(0, colon);
        }
        int width = 0;
        if (auto comma = body.find(','); comma != std::string_view::npos) {
            std::string_view w = body.substr(comma + 1);
            while (!w.empty() && w.front() == ' ') w.remove_prefix(1);
            auto r = std::from_chars(w.data(), w.data() + w.size(), width);
            if (r.ec != std::errc() || w.empty())
                throw FormatException("Input string was not in a correct format.");
            body = body.substr(0, comma);
        }
        while (!body.empty() && body.back() == ' ') body.remove_suffix(1);
        size_t index = 0;
        auto r = std::from_chars(body.data(), body.data() + body.size(), index);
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
            text = width > 0 ? fill + text : text + fill;
        }
        out += text;
        i = close + 1;
    }
    return out;
}

}  // namespace Engine
