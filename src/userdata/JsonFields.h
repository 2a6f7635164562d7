#pragma once
/// Strict readers for the members of stored and received records, shared by every record's
/// from_json. Missing members and JSON null keep the record's default; a member of the wrong
/// type throws RecordFormatError naming the record and the member, so a caller that reads
/// outside input can catch one exception type, log it and treat the value as absent.
///
/// Parsing is the caller's job (the local storage caps the text it parses). nlohmann's parser
/// and destructor are iterative, and these readers descend only the records' fixed shape, so
/// deeply nested input costs no stack here.

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>
#include "platform/JsonFields.h"

namespace Tessik::App {

/// A record's JSON has the wrong shape: not an object, or a member of the wrong type or range.
class RecordFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace Json {

template <class J>
concept BasicJson = nlohmann::detail::is_basic_json<J>::value;

[[noreturn]] inline void Fail(std::string_view record, std::string_view member,
                              std::string_view expected, std::string_view found) {
    std::string text;
    text.append(record).append(": member \"").append(member).append("\" must be ");
    text.append(expected).append(", found ").append(found);
    throw RecordFormatError(text);
}

/// Throws unless `j` is a JSON object.
template <BasicJson J>
void RequireObject(const J& j, std::string_view record) {
    if (!j.is_object()) {
        throw RecordFormatError(std::string(record) + ": expected a JSON object, found " +
                                j.type_name());
    }
}

/// The member, or null when it is missing or JSON null.
template <BasicJson J>
const J* Member(const J& j, std::string_view name) {
    auto it = j.find(name);
    if (it == j.end() || it->is_null()) return nullptr;
    return &*it;
}

/// Reads one plain value; `label` names it in the error (a member name, or "name[3]").
template <BasicJson J>
void ReadValue(const J& v, std::string_view record, std::string_view label, std::string& out) {
    if (Engine::JsonFields::ReadString(v, out) != Engine::JsonFields::JsonRead::Ok)
        Fail(record, label, "a string", v.type_name());
}

template <BasicJson J>
void ReadValue(const J& v, std::string_view record, std::string_view label, bool& out) {
    if (Engine::JsonFields::ReadBool(v, out) != Engine::JsonFields::JsonRead::Ok)
        Fail(record, label, "a boolean", v.type_name());
}

/// Whole numbers only (a float with no fractional part is accepted: peers write 3.0), within
/// the range of T.
template <BasicJson J, class T>
requires(std::is_integral_v<T>&& std::is_signed_v<T>) void ReadValue(const J& v,
                                                                     std::string_view record,
                                                                     std::string_view label,
                                                                     T& out) {
    using Engine::JsonFields::JsonRead;
    const char* expected = sizeof(T) == 8 ? "a 64-bit integer" : "a 32-bit integer";
    switch (Engine::JsonFields::ReadInteger(v, out, Engine::JsonFields::WholeFloats::Accepted)) {
        case JsonRead::Ok:
            return;
        case JsonRead::WrongType:
            Fail(record, label, expected, v.type_name());
        case JsonRead::NotWhole:
            Fail(record, label, expected, "a fractional or out-of-range number");
        case JsonRead::OutOfRange:
            break;
    }
    if (v.is_number_unsigned()) Fail(record, label, expected, "a larger number");
    if (v.is_number_float()) {
        const double d = v.template get<double>();
        if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0))
            Fail(record, label, expected, "a fractional or out-of-range number");
    }
    Fail(record, label, expected, "a number out of range");
}

/// Reads member `name` into `out`; a missing or null member leaves `out` unchanged.
template <BasicJson J, class T>
void Read(const J& j, std::string_view record, std::string_view name, T& out) {
    if (const J* m = Member(j, name)) ReadValue(*m, record, name, out);
}

/// A list of records or values; each element is read with its own from_json (or get<T>).
/// An element of the wrong shape throws, naming the list and the index.
template <BasicJson J, class T>
void ReadList(const J& j, std::string_view record, std::string_view name, std::vector<T>& out) {
    const J* m = Member(j, name);
    if (m == nullptr) {
        out.clear();
        return;
    }
    if (!m->is_array()) Fail(record, name, "an array", m->type_name());
    std::vector<T> items;
    items.reserve(m->size());
    for (std::size_t i = 0; i < m->size(); ++i) {
        try {
            T item{};
            from_json((*m)[i], item);
            items.push_back(std::move(item));
        } catch (const RecordFormatError& e) {
            throw RecordFormatError(std::string(record) + ": member \"" + std::string(name) +
                                    "\" element " + std::to_string(i) + ": " + e.what());
        }
    }
    out = std::move(items);
}

/// A list of plain values (strings, integers); a missing or null member reads as empty.
template <BasicJson J, class T>
void ReadValueList(const J& j, std::string_view record, std::string_view name,
                   std::vector<T>& out) {
    const J* m = Member(j, name);
    if (m == nullptr) {
        out.clear();
        return;
    }
    if (!m->is_array()) Fail(record, name, "an array", m->type_name());
    std::vector<T> items;
    items.reserve(m->size());
    for (std::size_t i = 0; i < m->size(); ++i) {
        T item{};
        ReadValue((*m)[i], record, std::string(name) + "[" + std::to_string(i) + "]", item);
        items.push_back(std::move(item));
    }
    out = std::move(items);
}

/// Compact JSON text of a record with its members in declaration order.
template <class T>
std::string ToText(const T& record) {
    nlohmann::ordered_json j = record;
    return j.dump();
}

}  // namespace Json
}  // namespace Tessik::App

/// Explicit instantiations of a record's to_json / from_json templates for both JSON flavours:
/// nlohmann::ordered_json keeps members in declaration order, nlohmann::json sorts them by name.
/// Written once in the .cpp that defines them, inside the record's namespace.
#define TESSIK_RECORD_JSON_INSTANTIATE(Type)                     \
    template void to_json(nlohmann::json&, const Type&);         \
    template void to_json(nlohmann::ordered_json&, const Type&); \
    template void from_json(const nlohmann::json&, Type&);       \
    template void from_json(const nlohmann::ordered_json&, Type&)
