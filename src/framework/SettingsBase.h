#pragma once
/// SettingsBase: base of every framework settings record, a read-only JSON asset at
/// "Orrin/Settings/" + the record's short class name, loaded with Orrin::GetSettings<T>().
///
/// Writing a settings record:
///   class PageSettings : public SettingsBase {
///   public:
///       static constexpr std::string_view TypeName = "OFramework.Page.PageSettings";
///       PageSettings() : SettingsBase(TypeName) {}          // SettingsName "PageSettings"
///       int canvasWidth = 1080;                              // the default
///   protected:
///       void ReadJson(const nlohmann::ordered_json& json) override {
///           SettingsBase::ReadJson(json);
///           ReadField(json, "canvasWidth", canvasWidth);
///       }
///   };
/// The short name is the part of TypeName after its last '.'. A record needs a public
/// parameterless constructor. JSON keys are the field names; a field missing from the file keeps
/// its default, a field of the wrong type logs an error naming the record and the field and keeps
/// its default, keys the record does not read are ignored.

#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/JsonFields.h"

namespace OFramework {

/// The part of a full dotted type name after its last '.' ("OFramework.OrrinSettings" →
/// "OrrinSettings").
constexpr std::string_view ShortTypeName(std::string_view typeName) {
    auto dot = typeName.rfind('.');
    return dot == std::string_view::npos ? typeName : typeName.substr(dot + 1);
}

class SettingsBase {
public:
    /// The folder of settings records among the built-in resources.
    static constexpr std::string_view ResourceFolder = "Orrin/Settings/";

    virtual ~SettingsBase() = default;

    /// The resource path of the record class `typeName` names.
    static std::string ResourcePath(std::string_view typeName);

    /// The record's full dotted type name, as given to the constructor.
    const std::string& FullTypeName() const { return _typeName; }
    std::string_view ShortName() const { return ShortTypeName(_typeName); }

    /// Display name for the settings editor; the short class name unless a record sets another.
    const std::string& SettingsName() const { return _settingsName; }
    void SetSettingsName(std::string value) { _settingsName = std::move(value); }
    /// Editor ordering number, ascending; 100 unless a record sets another.
    int PriotyInWindow() const { return _priotyInWindow; }
    void SetPriotyInWindow(int value) { _priotyInWindow = value; }

    /// Reads the record from the root of its asset. False (logged) when the root is not an
    /// object or reading failed; the record then holds whatever was read so far.
    bool FromJson(const nlohmann::ordered_json& json);

protected:
    explicit SettingsBase(std::string_view typeName);

    /// Reads this record's fields; overrides call the base first. Reads "SettingsName" and
    /// "PriotyInWindow" here.
    virtual void ReadJson(const nlohmann::ordered_json& json);

    /// Reads `json[key]` into `field` when present and of the right type (see the class comment).
    /// Supported: std::string, bool, integers (range-checked), enumerations (as numbers), finite
    /// floating point, std::vector of those; any other type goes through nlohmann's from_json.
    template <class V>
    void ReadField(const nlohmann::ordered_json& json, std::string_view key, V& field) const {
        auto it = json.find(key);
        if (it == json.end()) return;
        V value{};
        if (!Convert(*it, value)) {
            ReportBadField(key, KindName<V>());
            return;
        }
        field = std::move(value);
    }

private:
    template <class V>
    static bool Convert(const nlohmann::ordered_json& j, V& out) {
        using Engine::JsonFields::JsonRead;
        if constexpr (Engine::JsonFields::PlainValue<V>) {
            return Engine::JsonFields::ReadValue(j, out) == JsonRead::Ok;
        } else if constexpr (IsVector<V>::value) {
            auto readElement = [](const nlohmann::ordered_json& element, size_t,
                                  typename V::value_type& item) {
                return Convert(element, item) ? JsonRead::Ok : JsonRead::WrongType;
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
    struct IsVector : std::false_type {};
    template <class E, class A>
    struct IsVector<std::vector<E, A>> : std::true_type {};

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
        } else {
            return "value";
        }
    }

    void ReportBadField(std::string_view key, const std::string& kind) const;

    std::string _typeName;
    std::string _settingsName;
    int _priotyInWindow = 100;
};

}  // namespace OFramework
