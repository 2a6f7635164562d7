#pragma once
/// Deployment settings of the vendor SDK stand-ins: one record per SDK in the built-in resources
/// ("Sdk/Settings/<Name>"), then the environment, then the command line, in rising precedence.
/// A value of the wrong form is an error that names the setting (and never repeats a secret);
/// secrets are never logged. Main thread only.

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Sdk {

/// A setting with a value of the wrong form; the message names the setting and where it came
/// from.
class SettingError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

/// The forms identifiers and keys take.
namespace Forms {
/// Exactly `length` characters 0-9, a-f, A-F.
bool IsHex(std::string_view text, std::size_t length);
/// Hexadecimal groups of the given lengths separated by "-" (8-4-4-4-12 for a UUID).
bool IsHexGroups(std::string_view text, std::initializer_list<std::size_t> groups);
/// Exactly `length` letters A-Z, a-z and digits.
bool IsAlphanumeric(std::string_view text, std::size_t length);
/// Exactly `length` decimal digits.
bool IsDigits(std::string_view text, std::size_t length);
/// Exactly `length` letters, digits, "-" and "_".
bool IsUrlSafe(std::string_view text, std::size_t length);
}  // namespace Forms

/// One setting: where it is read from and how a text becomes its value.
struct SettingField {
    /// The record member, e.g. "appId".
    const char* member;
    /// The environment variable, e.g. "BVB_PUSH_APP_ID".
    const char* env;
    /// The command-line option, e.g. "--push-app-id".
    const char* option;
    /// The setting's role for messages, e.g. "push-notification app id".
    const char* role;
    bool secret;
    /// Takes the text; returns what is wrong with it (e.g. "must be 10 hexadecimal digits"), or
    /// empty when it was taken.
    std::function<std::string(std::string_view)> apply;
};

/// Applies the record at `resourcePath` (a missing record applies nothing; a member that is not
/// a string, number or boolean, or a bad value, throws SettingError).
void ApplyRecord(const char* resourcePath, const std::vector<SettingField>& fields);
/// Applies the environment variables that are set; a bad value throws SettingError.
void ApplyEnvironment(const std::vector<SettingField>& fields,
                      const std::function<const char*(const char*)>& getenv = nullptr);
/// Applies the options ("--opt VALUE" or "--opt=VALUE") and returns the arguments it did not
/// consume, in order. A missing or bad value throws SettingError naming the option.
std::vector<std::string> ApplyArguments(const std::vector<std::string>& args,
                                        const std::vector<SettingField>& fields);

/// The sources of one SDK's settings record T, which gives `kResourcePath` and `Fields()` (its
/// settings, bound to the object they fill).
template <class T>
class SettingsRecord {
public:
    /// The record, then the environment. Throws SettingError for a bad value.
    static T Load() {
        T settings;
        const auto fields = settings.Fields();
        ApplyRecord(T::kResourcePath, fields);
        ApplyEnvironment(fields);
        return settings;
    }
    /// Applies the options it knows; returns the rest. Throws SettingError.
    std::vector<std::string> ApplyArguments(const std::vector<std::string>& args) {
        return Sdk::ApplyArguments(args, static_cast<T*>(this)->Fields());
    }
    /// The process's settings, loaded on first use.
    static T& Current() {
        if (!Slot()) Slot() = std::make_unique<T>(Load());
        return *Slot();
    }
    static void SetCurrent(T settings) { Slot() = std::make_unique<T>(std::move(settings)); }
    static void ResetForTests() { Slot().reset(); }

private:
    static std::unique_ptr<T>& Slot() {
        static std::unique_ptr<T> current;
        return current;
    }
};

}  // namespace Sdk
