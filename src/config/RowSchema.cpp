/*
 * Implements the field table behind every configuration row. Columns are added once while a schema
 * is built; afterwards Read matches JSON members to columns by stored name and hands each value to
 * that column's reader. Those readers rely on the strict ReadJson overloads, which refuse a wrong
 * type or an out-of-range number instead of converting it.
 */
#include "config/RowSchema.h"

#include <cctype>
#include <cmath>

#include "config/EERowData.h"

namespace OFramework::Cfg {

const RowSchema& EERowData::Fields() const {
    // One shared empty table serves all row types that declare none, so the returned reference
    // stays valid.
    static const RowSchema empty;
    return empty;
}

std::string_view FieldTypeName(FieldType type) {
    switch (type) {
        case FieldType::Int:
            return "int";
        case FieldType::Float:
            return "float";
        case FieldType::Bool:
            return "bool";
        case FieldType::String:
            return "string";
        case FieldType::IntArray:
            return "int[]";
        case FieldType::FloatArray:
            return "float[]";
        case FieldType::StringArray:
            return "string[]";
    }
    // Reached only by a value outside the enumeration.
    return "int";
}

std::string PropertyNameOf(std::string_view fieldName) {
    std::string name(fieldName);
    // Only one underscore is dropped: "__a" becomes "_a", whose first character has no upper case.
    if (!name.empty() && name.front() == '_') name.erase(0, 1);
    if (!name.empty())
        name.front() = static_cast<char>(std::toupper(static_cast<unsigned char>(name.front())));
    return name;
}

// The pointer refers into the column vector, so a later Add may invalidate it.
const FieldInfo* RowSchema::Find(std::string_view name) const {
    for (const auto& f : _fields)
        if (f.name == name) return &f;
    return nullptr;
}

void RowSchema::Add(FieldInfo field) {
    // Both checks run before anything is stored, so a throw leaves the schema unchanged.
    if (Find(field.name)) throw std::logic_error("column " + field.name + " declared twice");
    if (field.isKey) {
        if (_key >= 0) throw std::logic_error("second key column " + field.name);
        // The size before the push is the index the new column will get.
        _key = static_cast<int>(_fields.size());
    }
    _fields.push_back(std::move(field));
}

bool RowSchema::Read(EERowData& row, const nlohmann::ordered_json& object,
                     std::string& error) const {
    if (!object.is_object()) {
        error = "is not an object";
        return false;
    }
    for (auto it = object.begin(); it != object.end(); ++it) {
        const FieldInfo* field = Find(it.key());
        if (!field) {
            error = "unknown member \"" + it.key() + "\"";
            return false;
        }
        // Members are written as they are met, so after a failure the row keeps the values read
        // before the bad one.
        if (!field->read(row, it.value())) {
            error = "member \"" + it.key() + "\" is not " +
                    (FieldTypeName(field->type).front() == 'i' ? "an " : "a ") +
                    std::string(FieldTypeName(field->type));
            return false;
        }
    }
    return true;
}

KeyValue RowSchema::KeyOf(const EERowData& row) const {
    const FieldInfo* key = KeyField();
    if (!key) return std::monostate{};
    // This is a copy of the column, so moving the string out below leaves the row intact.
    FieldValue value = key->get(row);
    if (auto* i = std::get_if<int>(&value)) return *i;
    if (auto* s = std::get_if<std::string>(&value)) return std::move(*s);
    return std::monostate{};
}

namespace detail {

bool ReadJson(const nlohmann::ordered_json& j, int& out) {
    // Unsigned values are tested first, as one above the signed 64-bit range would not survive the
    // signed read below. 2147483648 exceeds the int maximum by one and is refused.
    if (j.is_number_unsigned()) {
        auto v = j.get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) return false;
        out = static_cast<int>(v);
        return true;
    }
    // A number written as 3.0 is stored as floating point and is refused, even though its value is
    // whole.
    if (!j.is_number_integer()) return false;
    auto v = j.get<std::int64_t>();
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
    out = static_cast<int>(v);
    return true;
}

bool ReadJson(const nlohmann::ordered_json& j, float& out) {
    // Integers pass too, so 3 is accepted for a float column.
    if (!j.is_number()) return false;
    double v = j.get<double>();
    // Out of single-precision range would read as infinity.
    if (!std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max()) return false;
    out = static_cast<float>(v);
    return true;
}

bool ReadJson(const nlohmann::ordered_json& j, bool& out) {
    // The numbers 0 and 1 are not taken as booleans.
    if (!j.is_boolean()) return false;
    out = j.get<bool>();
    return true;
}

bool ReadJson(const nlohmann::ordered_json& j, std::string& out) {
    if (!j.is_string()) return false;
    out = j.get<std::string>();
    return true;
}

}  // namespace detail
}  // namespace OFramework::Cfg
