#pragma once
/// DataFields: the field list of a saved record, used both to write it as JSON and to read it
/// back. A record (or any nested saved type) lists its fields in declaration order:
///
///   struct Item {
///       int id = 0;
///       int count = 0;
///       void Fields(DataFields& f) { f("id", id)("count", count); }
///   };
///
/// Supported field types: bool, integers, enumerations (as numbers), float, double,
/// std::string, std::vector of supported types, nested types with a Fields member (JSON
/// objects), and any other type nlohmann::ordered_json converts (to_json/from_json).
///
/// Writing emits the members in listing order. Reading overwrites the fields present in the
/// JSON and keeps the others; nested objects are read into the existing value. A member of the
/// wrong type (or a list with an element of the wrong type) keeps the field's value and logs a
/// warning naming the record and the field path ("itemBag._items").
///
/// A nested type may define `void OnBeforeSerialize()` (called before it is written) and
/// `void OnAfterDeserialize()` (called after it was read).

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/JsonFields.h"

namespace OFramework {

class DataFields;

/// A nested saved type: a class with `void Fields(DataFields&)`.
template <class T>
concept DataFieldsType = requires(T& t, DataFields& f) {
    t.Fields(f);
};

class DataFields {
public:
    /// Visits one field: writes it as the next JSON member, or reads it from the JSON object.
    template <class V>
    DataFields& operator()(std::string_view name, V& field) {
        if (_text) {
            if (_members++ > 0) _text->push_back(',');
            AppendString(*_text, name);
            _text->push_back(':');
            WriteValue(field, *_text);
        } else {
            auto it = _in->find(name);
            if (it != _in->end()) ReadField(*it, field, ChildPath(name));
        }
        return *this;
    }

    bool IsReading() const { return _text == nullptr; }

    /// While reading: the member `name` read, but its value cannot be used (`reason`). Counts
    /// like a member of the wrong type: a warning naming the field, and the save is kept aside
    /// as damaged.
    void RejectValue(std::string_view name, const std::string& reason);

    /// `value` (a DataFieldsType) as compact JSON text, members in listing order. Strings
    /// holding invalid UTF-8 are written with U+FFFD in place of the bad bytes; non-finite
    /// numbers as null.
    template <class R>
    static std::string Write(R& value) {
        std::string text;
        WriteValue(value, text);
        return text;
    }

    /// Reads the JSON object `json` into `value` (a DataFieldsType). Returns how many fields
    /// kept their value because the JSON held the wrong type; each was logged naming
    /// `recordName`.
    template <class R>
    static int Read(const nlohmann::ordered_json& json, R& value, std::string_view recordName) {
        int rejected = 0;
        DataFields reader(&json, recordName, &rejected, {});
        reader.ReadInto(json, value);
        return rejected;
    }

    /// Appends `s` as a JSON string literal.
    static void AppendString(std::string& out, std::string_view s);

private:
    explicit DataFields(std::string* text) : _text(text) {}
    DataFields(const nlohmann::ordered_json* in, std::string_view recordName, int* rejected,
               std::string path)
        : _in(in), _recordName(recordName), _rejected(rejected), _path(std::move(path)) {}

    template <class V>
    struct IsVector : std::false_type {};
    template <class E, class A>
    struct IsVector<std::vector<E, A>> : std::true_type {};

    std::string ChildPath(std::string_view name) const {
        if (_path.empty()) return std::string(name);
        std::string path = _path;
        path += '.';
        path += name;
        return path;
    }

    // ---- writing ---------------------------------------------------------------------------

    template <class V>
    static void WriteValue(V& v, std::string& out) {
        if constexpr (std::is_same_v<V, bool>) {
            out += v ? "true" : "false";
        } else if constexpr (std::is_enum_v<V>) {
            AppendNumber(out, static_cast<std::underlying_type_t<V>>(v));
        } else if constexpr (std::is_integral_v<V>) {
            AppendNumber(out, v);
        } else if constexpr (std::is_floating_point_v<V>) {
            AppendFloat(out, v);
        } else if constexpr (std::is_same_v<V, std::string>) {
            AppendString(out, v);
        } else if constexpr (IsVector<V>::value) {
            out.push_back('[');
            bool first = true;
            for (auto&& element : v) {
                if (!first) out.push_back(',');
                first = false;
                if constexpr (std::is_same_v<V, std::vector<bool>>) {
                    out += element ? "true" : "false";
                } else {
                    WriteValue(element, out);
                }
            }
            out.push_back(']');
        } else if constexpr (DataFieldsType<V>) {
            if constexpr (requires { v.OnBeforeSerialize(); }) v.OnBeforeSerialize();
            out.push_back('{');
            DataFields writer(&out);
            v.Fields(writer);
            out.push_back('}');
        } else {
            out += nlohmann::ordered_json(v).dump(-1, ' ', false,
                                                  nlohmann::ordered_json::error_handler_t::replace);
        }
    }

    template <class N>
    static void AppendNumber(std::string& out, N n) {
        char buffer[24];
        auto written = std::to_chars(buffer, buffer + sizeof buffer, n);
        out.append(buffer, written.ptr);
    }

    /// The shortest text that reads back to the same value (0.1f is written as 0.1).
    template <class F>
    static void AppendFloat(std::string& out, F f) {
        if (!std::isfinite(f)) {
            out += "null";
            return;
        }
        if (f == 0 && std::signbit(f)) {
            out += "-0.0";  // "-0" would read back as the integer 0
            return;
        }
        char buffer[40];
        auto written = std::to_chars(buffer, buffer + sizeof buffer, f);
        out.append(buffer, written.ptr);
    }

    // ---- reading ---------------------------------------------------------------------------

    template <class V>
    void ReadField(const nlohmann::ordered_json& j, V& field, const std::string& path) {
        if constexpr (DataFieldsType<V>) {
            if (j.is_object()) {
                DataFields nested(&j, _recordName, _rejected, path);
                nested.ReadInto(j, field);
                return;
            }
        } else {
            V value{};
            if (Convert(j, value, path)) {
                field = std::move(value);
                return;
            }
        }
        Reject(path, KindName<V>());
    }

    /// Reads the object `j` into the nested value, member by member.
    template <class R>
    void ReadInto(const nlohmann::ordered_json& j, R& value) {
        _in = &j;
        value.Fields(*this);
        if constexpr (requires { value.OnAfterDeserialize(); }) value.OnAfterDeserialize();
    }

    /// Whole-value conversion; false when `j` does not hold a V. A nested object inside a list
    /// is read member by member and counts as converted.
    template <class V>
    bool Convert(const nlohmann::ordered_json& j, V& out, const std::string& path) {
        if constexpr (Engine::JsonFields::PlainValue<V>) {
            return Engine::JsonFields::ReadValue(j, out) == Engine::JsonFields::JsonRead::Ok;
        } else if constexpr (IsVector<V>::value) {
            using Element = typename V::value_type;
            using Engine::JsonFields::JsonRead;
            auto readElement = [&](const nlohmann::ordered_json& element, size_t index,
                                   Element& item) {
                std::string itemPath = path + "[" + std::to_string(index) + "]";
                if constexpr (DataFieldsType<Element>) {
                    return Engine::JsonFields::ReadObject(element, [&](const auto& object) {
                        DataFields nested(&object, _recordName, _rejected, itemPath);
                        nested.ReadInto(object, item);
                        return JsonRead::Ok;
                    });
                } else {
                    return Convert(element, item, itemPath) ? JsonRead::Ok : JsonRead::WrongType;
                }
            };
            return Engine::JsonFields::ReadList(j, out, readElement) == JsonRead::Ok;
        } else {
            try {
                out = j.get<V>();
                return true;
            } catch (const nlohmann::json::exception&) {
                return false;
            }
        }
    }

    template <class V>
    static std::string KindName() {
        if constexpr (std::is_same_v<V, std::string>) {
            return "string";
        } else if constexpr (std::is_same_v<V, bool>) {
            return "boolean";
        } else if constexpr (std::is_integral_v<V> || std::is_enum_v<V>) {
            return "integer";
        } else if constexpr (std::is_floating_point_v<V>) {
            return "number";
        } else if constexpr (IsVector<V>::value) {
            return "list of " + KindName<typename V::value_type>();
        } else if constexpr (DataFieldsType<V>) {
            return "object";
        } else {
            return "value";
        }
    }

    void Reject(const std::string& path, const std::string& kind);

    std::string* _text = nullptr;
    int _members = 0;
    const nlohmann::ordered_json* _in = nullptr;
    std::string_view _recordName;
    int* _rejected = nullptr;
    std::string _path;
};

}  // namespace OFramework
