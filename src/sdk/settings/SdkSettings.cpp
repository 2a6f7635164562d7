/*
 * Reads settings from a JSON record, the environment and the command line, and checks the forms of
 * their texts. Each source reduces a value to text and passes it to Take, which runs the field's
 * own `apply` and turns a complaint into a SettingError. Precedence comes just from the order of
 * the calls: a later source overwrites what an earlier one set, and fields a source does not
 * mention keep their value.
 */
#include "sdk/settings/SdkSettings.h"

#include <cctype>
#include <cstdlib>

#include "platform/Resources.h"

namespace Sdk {

namespace Forms {

namespace {
bool IsHexDigit(char c) {
    // The cast matters: a negative char passed to isxdigit is undefined behaviour.
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}
}  // namespace

bool IsHex(std::string_view text, std::size_t length) {
    if (text.size() != length) return false;
    for (char c : text)
        if (!IsHexDigit(c)) return false;
    return true;
}

// Walks the text with `at`, expecting a "-" before every group but the first. For 8-4-4-4-12 the
// groups start at 0, 9, 14, 19 and 24, and `at` ends at 36.
bool IsHexGroups(std::string_view text, std::initializer_list<std::size_t> groups) {
    std::size_t at = 0;
    bool first = true;
    for (std::size_t length : groups) {
        if (!first) {
            if (at >= text.size() || text[at] != '-') return false;
            ++at;
        }
        first = false;
        // substr shortens the piece when the text runs out, and IsHex then fails on its length;
        // `at` therefore never passes the end, where substr would throw.
        if (!IsHex(text.substr(at, length), length)) return false;
        at += length;
    }
    // Rejects extra characters after the last group.
    return at == text.size();
}

bool IsAlphanumeric(std::string_view text, std::size_t length) {
    if (text.size() != length) return false;
    for (char c : text)
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    return true;
}

bool IsDigits(std::string_view text, std::size_t length) {
    if (text.size() != length) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

bool IsUrlSafe(std::string_view text, std::size_t length) {
    if (text.size() != length) return false;
    for (char c : text)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') return false;
    return true;
}

}  // namespace Forms

namespace {

// `value` may view a temporary that dies after the call, so `apply` has to copy what it keeps. The
// value is quoted in the message only for fields not marked secret.
void Take(const SettingField& field, std::string_view value, const std::string& where) {
    if (auto problem = field.apply(value); !problem.empty()) {
        std::string message = std::string("the ") + field.role + " (" + where + ") " + problem;
        if (!field.secret) message += ", got \"" + std::string(value) + "\"";
        throw SettingError(message);
    }
}

}  // namespace

void ApplyRecord(const char* resourcePath, const std::vector<SettingField>& fields) {
    auto record = Engine::Resources::LoadJson(resourcePath);
    if (!record) return;
    if (!record->is_object())
        throw SettingError(std::string("the settings record \"") + resourcePath +
                           "\" is not a JSON object");
    for (const auto& field : fields) {
        auto it = record->find(field.member);
        // A JSON null counts as absent, so the field keeps its present value.
        if (it == record->end() || it->is_null()) continue;
        const std::string where =
            std::string("\"") + field.member + "\" in \"" + resourcePath + "\"";
        if (it->is_string()) {
            Take(field, it->get<std::string>(), where);
        } else if (it->is_number() || it->is_boolean()) {
            // An unquoted value is passed on as its JSON text, so 123 arrives as "123" and true as
            // "true".
            Take(field, it->dump(), where);
        } else {
            throw SettingError(std::string("the ") + field.role + " (" + where +
                               ") must be a string");
        }
    }
}

void ApplyEnvironment(const std::vector<SettingField>& fields,
                      const std::function<const char*(const char*)>& getenv) {
    for (const auto& field : fields) {
        if (!field.env) continue;
        // A variable set to an empty text is not null, so it still reaches `apply`, which decides
        // whether empty is acceptable.
        const char* value = getenv ? getenv(field.env) : std::getenv(field.env);
        if (!value) continue;
        Take(field, value, field.env);
    }
}

std::vector<std::string> ApplyArguments(const std::vector<std::string>& args,
                                        const std::vector<SettingField>& fields) {
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const SettingField* found = nullptr;
        std::string value;
        for (const auto& field : fields) {
            if (!field.option) continue;
            const std::string option = field.option;
            if (arg == option) {
                // The next argument is taken as the value whatever it looks like, even if it
                // starts with "--".
                if (i + 1 >= args.size()) throw SettingError(option + " needs a value");
                found = &field;
                value = args[++i];
            } else if (arg.size() > option.size() && arg.compare(0, option.size(), option) == 0 &&
                       arg[option.size()] == '=') {
                // Requiring "=" right after the name keeps a longer option with the same beginning
                // from matching; "--opt=" gives an empty value.
                found = &field;
                value = arg.substr(option.size() + 1);
            }
            if (found) break;
        }
        if (!found) {
            rest.push_back(arg);
            continue;
        }
        // Runs for each occurrence as it is met, so a bad value throws after earlier options have
        // already been applied.
        Take(*found, value, found->option);
    }
    return rest;
}

}  // namespace Sdk
