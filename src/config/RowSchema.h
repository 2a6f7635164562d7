#pragma once
/// The field table of a row type: every column with its stored name ("_initCount"), property
/// name ("InitCount"), value type, key flag and authoring comments. A row type declares it once
/// (see CfgRow in EERowData.h); loading, key lookup by metadata and the import helpers
/// (EEUtility) all read it.
///
///   static void DescribeFields(RowSchemaBuilder<ItemCfgEntry>& f) {
///       f.Field("_id", &ItemCfgEntry::_id, EEKeyPropertyAttribute{})
///        .Field("_initCount", &ItemCfgEntry::_initCount, EECommentAttribute{"owned at start"});
///   }
///
/// Value types: int (32-bit), float, bool, std::string and std::vector of int, float or string.
/// The key field is an int or a string; a row type has at most one.

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/JsonFields.h"

namespace OFramework::Cfg {

class EERowData;

enum class FieldType { Int, Float, Bool, String, IntArray, FloatArray, StringArray };

/// The sheet header spelling: "int", "float", "bool", "string", "int[]", "float[]", "string[]".
std::string_view FieldTypeName(FieldType type);

/// One column's value, whatever its type.
using FieldValue = std::variant<int, float, bool, std::string, std::vector<int>, std::vector<float>,
                                std::vector<std::string>>;
/// A key value; monostate when the row type has no key.
using KeyValue = std::variant<std::monostate, int, std::string>;

/// Marks the key column of a row type.
struct EEKeyPropertyAttribute {};
/// An authoring comment on a column.
struct EECommentAttribute {
    std::string_view content;
};

struct FieldInfo {
    /// Stored name, the member name in table assets and the sheet header ("_initCount").
    std::string name;
    /// The read-only property's name: the stored name without its leading underscore, first
    /// letter upper-cased ("InitCount", "_hP" → "HP").
    std::string property;
    FieldType type = FieldType::Int;
    bool isKey = false;
    /// EECommentAttribute contents, in declaration order.
    std::vector<std::string> comments;

    /// Reads a JSON value into this column of `row` (a row of the schema's type); false, leaving
    /// the column unchanged, when the value is not of the column's type.
    std::function<bool(EERowData& row, const nlohmann::ordered_json& value)> read;
    /// This column's value in `row`.
    std::function<FieldValue(const EERowData& row)> get;
};

/// The property name of a stored field name.
std::string PropertyNameOf(std::string_view fieldName);

class RowSchema {
public:
    const std::vector<FieldInfo>& fields() const { return _fields; }
    const FieldInfo* Find(std::string_view name) const;
    /// The key column, or null.
    const FieldInfo* KeyField() const { return _key < 0 ? nullptr : &_fields[_key]; }

    /// Fills `row` from a JSON object: every member must be a column of this schema and of its
    /// type; columns left out keep their values. False with `error` naming the member.
    bool Read(EERowData& row, const nlohmann::ordered_json& object, std::string& error) const;

    /// The key value of `row`, or monostate without a key column.
    KeyValue KeyOf(const EERowData& row) const;

    /// Adds a column; throws std::logic_error for a repeated name or a second key.
    void Add(FieldInfo field);

private:
    std::vector<FieldInfo> _fields;
    int _key = -1;
};

namespace detail {

template <class V>
constexpr bool IsColumnType =
    std::is_same_v<V, int> || std::is_same_v<V, float> || std::is_same_v<V, bool> ||
    std::is_same_v<V, std::string> || std::is_same_v<V, std::vector<int>> ||
    std::is_same_v<V, std::vector<float>> || std::is_same_v<V, std::vector<std::string>>;

template <class V>
constexpr FieldType ColumnTypeOf() {
    if constexpr (std::is_same_v<V, int>) return FieldType::Int;
    if constexpr (std::is_same_v<V, float>) return FieldType::Float;
    if constexpr (std::is_same_v<V, bool>) return FieldType::Bool;
    if constexpr (std::is_same_v<V, std::string>) return FieldType::String;
    if constexpr (std::is_same_v<V, std::vector<int>>) return FieldType::IntArray;
    if constexpr (std::is_same_v<V, std::vector<float>>) return FieldType::FloatArray;
    return FieldType::StringArray;
}

bool ReadJson(const nlohmann::ordered_json& j, int& out);
bool ReadJson(const nlohmann::ordered_json& j, float& out);
bool ReadJson(const nlohmann::ordered_json& j, bool& out);
bool ReadJson(const nlohmann::ordered_json& j, std::string& out);

template <class E>
bool ReadJson(const nlohmann::ordered_json& j, std::vector<E>& out) {
    return Engine::JsonFields::ReadList(j, out) == Engine::JsonFields::JsonRead::Ok;
}

}  // namespace detail

template <class Row>
class RowSchemaBuilder {
public:
    template <class V, class... Attributes>
    RowSchemaBuilder& Field(std::string_view name, V Row::*member, Attributes... attributes) {
        static_assert(detail::IsColumnType<V>, "unsupported column type");
        FieldInfo info;
        info.name = std::string(name);
        info.property = PropertyNameOf(name);
        info.type = detail::ColumnTypeOf<V>();
        constexpr bool marksKey = (std::is_same_v<Attributes, EEKeyPropertyAttribute> || ...);
        static_assert(!marksKey || std::is_same_v<V, int> || std::is_same_v<V, std::string>,
                      "a key column is an int or a string");
        (Apply(info, attributes), ...);
        info.read = [member](EERowData& row, const nlohmann::ordered_json& value) {
            V parsed{};
            if (!detail::ReadJson(value, parsed)) return false;
            static_cast<Row&>(row).*member = std::move(parsed);
            return true;
        };
        info.get = [member](const EERowData& row) -> FieldValue {
            return static_cast<const Row&>(row).*member;
        };
        _schema.Add(std::move(info));
        return *this;
    }

    RowSchema Build() && { return std::move(_schema); }

private:
    static void Apply(FieldInfo& info, EEKeyPropertyAttribute) { info.isKey = true; }
    static void Apply(FieldInfo& info, EECommentAttribute comment) {
        info.comments.emplace_back(comment.content);
    }

    RowSchema _schema;
};

}  // namespace OFramework::Cfg
