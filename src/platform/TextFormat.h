#pragma once
/// Composite formatting with positional placeholders: "{0}", "{1,8}", "{0:N2}", "{{" and "}}".
/// Numbers use the invariant "en" number format (group separator ",", decimal point ".").

#include <any>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

namespace Engine {

/// Raised for a malformed format string or a placeholder index past the arguments.
class FormatException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The text of one boxed value: strings as they are, booleans as "True"/"False", integers in
/// decimal, floating point in the shortest form that reads back exactly, an empty box as "".
/// Other types print through a formatter registered with RegisterTextFormatter, else their
/// type name.
std::string ToText(const std::any& value);

using TextFormatter = std::string (*)(const std::any& value);
void RegisterTextFormatter(std::type_index type, TextFormatter formatter);

/// One value with a standard numeric format ("N", "N0", "F2", "D3", "P1" …); other values
/// ignore the format.
std::string FormatValue(const std::any& value, std::string_view format);

std::string FormatArgs(std::string_view format, const std::vector<std::any>& args);

template <class T>
std::any Box(T&& value) {
    using D = std::decay_t<T>;
    if constexpr (std::is_array_v<std::remove_reference_t<T>>) {
        return std::any(std::string(value));  // a string literal
    } else if constexpr (std::is_same_v<D, const char*> || std::is_same_v<D, char*>) {
        const char* text = value;
        return std::any(std::string(text ? text : ""));
    } else if constexpr (std::is_same_v<D, std::string_view>) {
        return std::any(std::string(value));
    } else if constexpr (std::is_enum_v<D>) {
        return std::any(static_cast<long long>(value));
    } else {
        return std::any(std::forward<T>(value));
    }
}

template <class... A>
std::string Format(std::string_view format, A&&... args) {
    return FormatArgs(format, std::vector<std::any>{Box(std::forward<A>(args))...});
}

}  // namespace Engine
