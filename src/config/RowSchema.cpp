/*
 * Holds the run-time side of row field tables: columns are added one by one, then JSON objects are
 * read into rows through them. Add rejects a repeated name or a second key, which lets Find stop
 * at its first match and KeyOf rely on a single column. Read looks up each JSON member by exact
 * name and leaves storing the value to that column's own reader.
 */
#include "config/RowSchema.h"

#include <cctype>

#include "config/EERowData.h"
#include "platform/JsonFields.h"

namespace OFramework::Cfg {

const RowSchema& EERowData::Fields() const {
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
    return "int";
}

// Drops one leading underscore and capitalises what follows: "_itemId" gives "ItemId", "__x" gives
// "_x", and "_" or "" gives "".
std::string PropertyNameOf(std::string_view fieldName) {
    std::string name(fieldName);
    if (!name.empty() && name.front() == '_') name.erase(0, 1);
    if (!name.empty())
        name.front() = static_cast<char>(std::toupper(static_cast<unsigned char>(name.front())));
    return name;
}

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
        // The size before the push is the index this column is about to get: 2 when two columns
        // are already there.
        _key = static_cast<int>(_fields.size());
    }
    _fields.push_back(std::move(field));
}

// Stops at the first bad member and describes it in `error`. Columns absent from the object are
// not reported and their readers don't run.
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
        if (!field->read(row, it.value())) {
            // Only "int" and "int[]" start with 'i', giving "an int[]" but "a float".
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
    FieldValue value = key->get(row);
    if (auto* i = std::get_if<int>(&value)) return *i;
    if (auto* s = std::get_if<std::string>(&value)) return std::move(*s);
    // A key column of another type, such as float or an array, counts as no key.
    return std::monostate{};
}

namespace detail {

using Engine::JsonFields::JsonRead;

bool ReadJson(const nlohmann::ordered_json& j, int& out) {
    return Engine::JsonFields::ReadInteger(j, out) == JsonRead::Ok;
}

bool ReadJson(const nlohmann::ordered_json& j, float& out) {
    return Engine::JsonFields::ReadFloat(j, out) == JsonRead::Ok;
}

bool ReadJson(const nlohmann::ordered_json& j, bool& out) {
    return Engine::JsonFields::ReadBool(j, out) == JsonRead::Ok;
}

bool ReadJson(const nlohmann::ordered_json& j, std::string& out) {
    return Engine::JsonFields::ReadString(j, out) == JsonRead::Ok;
}

}  // namespace detail
}  // namespace OFramework::Cfg
