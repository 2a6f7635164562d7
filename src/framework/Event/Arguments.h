#pragma once
/// Arguments: a positional argument pack, the payload of events and page openings.
///
/// Get<T>(i) never throws. It converts like the managed runtime's culture-independent
/// Convert.ChangeType:
/// - index past the end: T{} with no message;
/// - T an enumeration: the stored integer (or bool, or character) cast by numeric value;
/// - T arithmetic (numbers, bool, characters): checked conversion; floating point to integer
///   rounds half to even, strings are parsed with invariant rules ("12", " -7 ", "1,234.5",
///   "1e3", "True");
/// - any other T: the stored object of exactly type T (a stored "const char*" also reads as
///   std::string); a stored none (empty, nullptr, null C string) gives T{} with no message;
/// - T = std::any: the stored object itself.
/// Every failure (negative index, unparsable text, out of range, wrong type, none for an
/// arithmetic T) logs the warning "Conver Error:{0}" with the error text and returns T{}.
///
/// @warning Only the exact stored type is recognised for class types: a stored
/// shared_ptr<Derived> does not read as shared_ptr<Base>.

#include <any>
#include <exception>
#include <limits>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "framework/PDebug.h"

namespace OFramework::Event {

namespace detail {

template <class T>
inline constexpr bool kIsCharacter =
    std::is_same_v<T, char> || std::is_same_v<T, wchar_t> || std::is_same_v<T, char8_t> ||
    std::is_same_v<T, char16_t> || std::is_same_v<T, char32_t>;

/// The managed runtime's name of an arithmetic type; error texts use it ("an Int32").
template <class T>
constexpr const char* ValueTypeName() {
    if constexpr (std::is_same_v<T, bool>) {
        return "Boolean";
    } else if constexpr (kIsCharacter<T>) {
        return "Char";
    } else if constexpr (std::is_floating_point_v<T>) {
        return sizeof(T) == sizeof(float) ? "Single" : "Double";
    } else if constexpr (std::is_signed_v<T>) {
        return sizeof(T) == 1   ? "SByte"
               : sizeof(T) == 2 ? "Int16"
               : sizeof(T) == 4 ? "Int32"
                                : "Int64";
    } else {
        return sizeof(T) == 1   ? "Byte"
               : sizeof(T) == 2 ? "UInt16"
               : sizeof(T) == 4 ? "UInt32"
                                : "UInt64";
    }
}

/// True for an empty box, a stored nullptr and a stored null C string.
bool IsNone(const std::any& value);
/// The text of a stored const char*, char* or string_view; false for anything else.
bool StoredCString(const std::any& value, std::string& out);

// Conversions of one stored object; each throws std::exception with the error text.
bool ToBoolean(const std::any& value);
long long ToSigned(const std::any& value, long long min, long long max, const char* typeName);
unsigned long long ToUnsigned(const std::any& value, unsigned long long max, const char* typeName);
unsigned long long ToCharacter(const std::any& value, unsigned long long max);
/// With `single` the result fits a float (or is infinite).
double ToFloating(const std::any& value, bool single);
/// The stored integer as 64 bits, for a cast to an enumeration's underlying type.
unsigned long long ToEnumBits(const std::any& value);

[[noreturn]] void ThrowIndexOutOfRange();
[[noreturn]] void ThrowInvalidCast(const std::type_info& from, const std::type_info& to);

template <class T>
T Convert(const std::any& value) {
    if constexpr (std::is_same_v<T, std::any>) {
        return value;
    } else {
        if (const T* exact = std::any_cast<T>(&value)) return *exact;
        if constexpr (std::is_enum_v<T>) {
            using U = std::underlying_type_t<T>;
            return static_cast<T>(static_cast<U>(ToEnumBits(value)));
        } else if constexpr (std::is_same_v<T, bool>) {
            return ToBoolean(value);
        } else if constexpr (kIsCharacter<T>) {
            using Code = std::make_unsigned_t<T>;
            return static_cast<T>(ToCharacter(value, std::numeric_limits<Code>::max()));
        } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
            return static_cast<T>(ToSigned(value, std::numeric_limits<T>::min(),
                                           std::numeric_limits<T>::max(), ValueTypeName<T>()));
        } else if constexpr (std::is_integral_v<T>) {
            return static_cast<T>(
                ToUnsigned(value, std::numeric_limits<T>::max(), ValueTypeName<T>()));
        } else if constexpr (std::is_floating_point_v<T>) {
            return static_cast<T>(ToFloating(value, sizeof(T) == sizeof(float)));
        } else {
            if (IsNone(value)) return T{};
            if constexpr (std::is_same_v<T, std::string>) {
                std::string text;
                if (StoredCString(value, text)) return text;
            }
            ThrowInvalidCast(value.type(), typeid(T));
        }
    }
}

}  // namespace detail

class Arguments {
public:
    Arguments() = default;
    explicit Arguments(std::vector<std::any> objects) : args(std::move(objects)) {}

    /// The publisher's objects, in order.
    std::vector<std::any> args;

    int Count() const { return static_cast<int>(args.size()); }

    /// The argument at `argIndex` converted to T; T{} when absent or not convertible.
    template <class T>
    T Get(int argIndex) const {
        if (argIndex >= Count()) return T{};
        try {
            if (argIndex < 0) detail::ThrowIndexOutOfRange();
            return detail::Convert<T>(args[static_cast<size_t>(argIndex)]);
        } catch (const std::exception& e) {
            PDebug::LogWarning("Conver Error:{0}", std::string(e.what()));
            return T{};
        }
    }
};

}  // namespace OFramework::Event
