#pragma once
/// JsonFields: the one set of rules for reading a typed value out of a parsed JSON value, shared
/// by every layer that reads records (saved data, settings, tables, preferences, templates,
/// user records). Each reader says whether the value fits and, if not, why; the layer turns
/// that into its own error text and decides what a refusal means (keep the default, reject
/// the file, throw).
///
/// The rules:
/// - integers: JSON integers within the target's range; a float only when the caller accepts
///   whole floats (`WholeFloats::Accepted`, for files people write by hand or that a peer
///   writes as 3.0) and it has no fractional part;
/// - floats: any JSON number whose value is finite in the target type (a value built in code
///   can hold infinity or NaN; 1e300 is finite as a double but not as a float);
/// - booleans, strings: only their own JSON type;
/// - enumerations: as their underlying integer;
/// - lists: a JSON array whose every element reads, else nothing is read (all or nothing);
/// - nested records: a JSON object, read member by member by the layer's own record reader.
///
/// Works with both nlohmann::json and nlohmann::ordered_json.

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace Engine::JsonFields {

template <class J>
concept BasicJson = nlohmann::detail::is_basic_json<J>::value;

/// The outcome of one read. Only `Ok` writes the output.
enum class JsonRead {
    Ok,
    WrongType,   ///< not a JSON value of the wanted kind
    NotWhole,    ///< a float with a fractional part (or not finite) where an integer is wanted
    OutOfRange,  ///< the right kind, but the value does not fit the target type
};

/// Whether a float with no fractional part (3.0) reads as an integer.
enum class WholeFloats { Refused, Accepted };

template <class T>
concept Integer = std::is_integral_v<T> && !std::is_same_v<T, bool>;

template <BasicJson J, Integer T>
JsonRead ReadInteger(const J& j, T& out, WholeFloats whole = WholeFloats::Refused) {
    if (j.is_number_unsigned()) {
        const auto u = j.template get<std::uint64_t>();
        if (!std::in_range<T>(u)) return JsonRead::OutOfRange;
        out = static_cast<T>(u);
        return JsonRead::Ok;
    }
    if (j.is_number_integer()) {
        const auto i = j.template get<std::int64_t>();
        if (!std::in_range<T>(i)) return JsonRead::OutOfRange;
        out = static_cast<T>(i);
        return JsonRead::Ok;
    }
    if (j.is_number_float() && whole == WholeFloats::Accepted) {
        const double d = j.template get<double>();
        if (!std::isfinite(d) || std::trunc(d) != d) return JsonRead::NotWhole;
        // -2^63 and 2^64 are exact doubles; the checks keep the casts defined.
        if (d < 0) {
            if (d < -9223372036854775808.0) return JsonRead::OutOfRange;
            const auto i = static_cast<std::int64_t>(d);
            if (!std::in_range<T>(i)) return JsonRead::OutOfRange;
            out = static_cast<T>(i);
        } else {
            if (d >= 18446744073709551616.0) return JsonRead::OutOfRange;
            const auto u = static_cast<std::uint64_t>(d);
            if (!std::in_range<T>(u)) return JsonRead::OutOfRange;
            out = static_cast<T>(u);
        }
        return JsonRead::Ok;
    }
    return JsonRead::WrongType;
}

template <BasicJson J, std::floating_point T>
JsonRead ReadFloat(const J& j, T& out) {
    if (!j.is_number()) return JsonRead::WrongType;
    const double d = j.template get<double>();
    if (!std::isfinite(d)) return JsonRead::OutOfRange;
    if constexpr (std::is_same_v<T, float>) {
        // From FLT_MAX plus half a step on, the value rounds to infinity. Values just past
        // FLT_MAX round to it: the shortest text of FLT_MAX ("3.4028235e+38") is one of them.
        if (std::fabs(d) >= 0x1.ffffffp127) return JsonRead::OutOfRange;
    }
    out = static_cast<T>(d);
    return JsonRead::Ok;
}

template <BasicJson J>
JsonRead ReadBool(const J& j, bool& out) {
    if (!j.is_boolean()) return JsonRead::WrongType;
    out = j.template get<bool>();
    return JsonRead::Ok;
}

template <BasicJson J>
JsonRead ReadString(const J& j, std::string& out) {
    if (!j.is_string()) return JsonRead::WrongType;
    out = j.template get_ref<const typename J::string_t&>();
    return JsonRead::Ok;
}

template <BasicJson J, class E>
requires std::is_enum_v<E> JsonRead ReadEnum(const J& j, E& out,
                                             WholeFloats whole = WholeFloats::Refused) {
    std::underlying_type_t<E> raw{};
    const JsonRead r = ReadInteger(j, raw, whole);
    if (r == JsonRead::Ok) out = static_cast<E>(raw);
    return r;
}

/// A plain value of any kind above, chosen by the type of `out`.
template <class T>
concept PlainValue = std::is_arithmetic_v<T> || std::is_enum_v<T> || std::is_same_v<T, std::string>;

template <BasicJson J, PlainValue T>
JsonRead ReadValue(const J& j, T& out, WholeFloats whole = WholeFloats::Refused) {
    if constexpr (std::is_same_v<T, bool>) {
        return ReadBool(j, out);
    } else if constexpr (std::is_enum_v<T>) {
        return ReadEnum(j, out, whole);
    } else if constexpr (std::is_integral_v<T>) {
        return ReadInteger(j, out, whole);
    } else if constexpr (std::is_floating_point_v<T>) {
        return ReadFloat(j, out);
    } else {
        return ReadString(j, out);
    }
}

/// A JSON array read element by element with `readElement(const J& element, size_t index, T&)
/// -> JsonRead`; the first element that does not read ends the read with its outcome and leaves
/// `out` unchanged.
template <BasicJson J, class T, class A, class ReadElement>
requires std::invocable<ReadElement&, const J&, std::size_t, T&> JsonRead
ReadList(const J& j, std::vector<T, A>& out, ReadElement&& readElement) {
    if (!j.is_array()) return JsonRead::WrongType;
    std::vector<T, A> list;
    list.reserve(j.size());
    std::size_t index = 0;
    for (const auto& element : j) {
        T item{};
        const JsonRead r = readElement(element, index++, item);
        if (r != JsonRead::Ok) return r;
        list.push_back(std::move(item));
    }
    out = std::move(list);
    return JsonRead::Ok;
}

/// A JSON array of plain values (lists of lists too).
template <BasicJson J, class T, class A>
JsonRead ReadList(const J& j, std::vector<T, A>& out, WholeFloats whole = WholeFloats::Refused) {
    return ReadList(j, out, [whole](const J& element, std::size_t, T& item) {
        if constexpr (PlainValue<T>) {
            return ReadValue(element, item, whole);
        } else {
            return ReadList(element, item, whole);
        }
    });
}

/// A nested record: a JSON object handed to `readRecord(const J& object) -> JsonRead`.
template <BasicJson J, class ReadRecord>
JsonRead ReadObject(const J& j, ReadRecord&& readRecord) {
    if (!j.is_object()) return JsonRead::WrongType;
    return readRecord(j);
}

}  // namespace Engine::JsonFields
