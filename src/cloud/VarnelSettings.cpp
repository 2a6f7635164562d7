/*
 * Gathers the cloud settings from a JSON record, environment variables and command-line arguments.
 * Apply checks and stores one textual value for all three, and reports a problem as text, which
 * the record and environment readers log and ApplyArguments throws. Current builds the shared
 * settings on first use from the record and then the environment, so the environment wins.
 * Arguments take effect only when a caller passes them to ApplyArguments.
 */
#include "cloud/VarnelSettings.h"

#include <cctype>
#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "platform/Debug.h"
#include "platform/Resources.h"

namespace Tessik::App::Cloud {

namespace {

constexpr const char* kTag = "[VarnelSettings] ";

void LogWarning(const std::string& message) {
    Engine::Debug::LogWarning(kTag + message);
}

std::string Lower(std::string_view text) {
    std::string out(text);
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF, which a plain char can hold.
    for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Names a value in a message; only ever used for values that are not secret.
std::string Quoted(std::string_view value) {
    return " \"" + std::string(value) + "\"";
}

// Each textual setting has one entry here; a new one needs a case in Apply and, to be settable
// from outside the record, a row in kSources.
enum class Field { Url, AppId, AppKey, KeyPrefix, Sandbox };

// Applies one textual value; returns the problem, or empty when it was taken.
std::string Apply(VarnelSettings& s, Field field, std::string_view value) {
    // A field is written only after its value has passed the check, so a refused value leaves the
    // earlier one in place. Messages quote the value for the URL and the flag only, which keeps
    // the key out of logs.
    switch (field) {
        case Field::Url: {
            auto url = VarnelSettings::NormalizeUrl(value);
            if (!url) return "is not an http or https URL" + Quoted(value);
            s.Url = *url;
            // One URL serves both modes unless "sandboxUrl" follows. A URL from the environment or
            // the arguments therefore also replaces a sandbox URL read from the record.
            s.SandboxUrl = *url;
            return {};
        }
        case Field::AppId:
            if (value.empty()) return "is empty";
            s.AppId = std::string(value);
            return {};
        case Field::AppKey:
            if (value.empty()) return "is empty";
            s.AppKey = std::string(value);
            return {};
        case Field::KeyPrefix:
            if (!VarnelSettings::IsValidKeyPrefix(value)) return "must be six letters A-Z";
            s.KeyPrefix = std::string(value);
            return {};
        case Field::Sandbox: {
            auto flag = VarnelSettings::ParseBool(value);
            if (!flag) return "must be true or false" + Quoted(value);
            s.IsSandbox = *flag;
            return {};
        }
    }
    return "is not known";
}

struct Source {
    Field field;
    const char* env;
    const char* option;
};

// Shared by the environment and argument readers, so both accept the same settings under the same
// checks.
constexpr Source kSources[] = {
    {Field::Url, "BVB_CLOUD_URL", "--cloud-url"},
    {Field::AppId, "BVB_CLOUD_APP_ID", "--cloud-app-id"},
    {Field::AppKey, "BVB_CLOUD_APP_KEY", "--cloud-app-key"},
    {Field::KeyPrefix, "BVB_CLOUD_KEY_PREFIX", "--cloud-key-prefix"},
    {Field::Sandbox, "BVB_CLOUD_SANDBOX", "--cloud-sandbox"},
};

std::unique_ptr<VarnelSettings>& Slot() {
    static std::unique_ptr<VarnelSettings> current;
    return current;
}

}  // namespace

std::optional<std::string> VarnelSettings::NormalizeUrl(std::string_view url) {
    std::string_view rest;
    // The scheme is compared without regard to case, but the result keeps the caller's spelling.
    // substr shortens its count on short input, so an empty or brief string simply fails to match.
    if (Lower(url.substr(0, 7)) == "http://") {
        rest = url.substr(7);
    } else if (Lower(url.substr(0, 8)) == "https://") {
        rest = url.substr(8);
    } else {
        return std::nullopt;
    }
    const auto hostEnd = rest.find_first_of("/?#");
    const auto host = rest.substr(0, hostEnd);
    // Refuses a missing host, a port without a host, and user information before the host. The
    // search covers the host part only, so an @ later in the path is allowed.
    if (host.empty() || host.front() == ':' || host.find('@') != std::string_view::npos)
        return std::nullopt;
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f) return std::nullopt;
    // The result is a base to which paths are appended; after a query or fragment they would no
    // longer be part of the path.
    if (rest.find_first_of("?#") != std::string_view::npos) return std::nullopt;
    std::string out(url);
    // Ensures the closing slash, so "host/v1" ends as "host/v1/" and a relative path can follow
    // directly. The string is not empty here, since a scheme and a host were found.
    if (out.back() != '/') out.push_back('/');
    return out;
}

bool VarnelSettings::IsValidKeyPrefix(std::string_view prefix) {
    if (prefix.size() != 6) return false;
    for (char c : prefix)
        if (c < 'A' || c > 'Z') return false;
    return true;
}

std::optional<bool> VarnelSettings::ParseBool(std::string_view text) {
    const std::string v = Lower(text);
    if (v == "true" || v == "1" || v == "yes" || v == "on") return true;
    if (v == "false" || v == "0" || v == "no" || v == "off") return false;
    // Other text, the empty string included, is neither true nor false; the caller decides how to
    // report it.
    return std::nullopt;
}

VarnelSettings VarnelSettings::FromJson(const nlohmann::ordered_json& record) {
    VarnelSettings s;
    if (!record.is_object()) {
        LogWarning("The settings record is not a JSON object; the cloud settings stay unset.");
        return s;
    }
    // A missing or null member is skipped silently, while a wrong type is logged; both come back
    // as no value, leaving the default in place.
    auto text = [&](const char* member) -> std::optional<std::string> {
        auto it = record.find(member);
        if (it == record.end() || it->is_null()) return std::nullopt;
        if (!it->is_string()) {
            LogWarning(std::string("Settings member \"") + member + "\" must be a string.");
            return std::nullopt;
        }
        return it->get<std::string>();
    };
    auto take = [&](const char* member, Field field) {
        auto value = text(member);
        if (!value) return;
        if (auto problem = Apply(s, field, *value); !problem.empty())
            LogWarning(std::string("Settings member \"") + member + "\" " + problem + ".");
    };
    // The production URL first: "sandboxUrl" then sets the sandbox one only.
    take("url", Field::Url);
    if (auto sandbox = text("sandboxUrl")) {
        if (auto url = NormalizeUrl(*sandbox)) {
            s.SandboxUrl = *url;
        } else {
            LogWarning("Settings member \"sandboxUrl\" is not an http or https URL \"" + *sandbox +
                       "\".");
        }
    }
    // Takes a JSON boolean only; the text "true", which the environment accepts, is refused here
    // with a warning.
    if (auto it = record.find("isSandbox"); it != record.end() && !it->is_null()) {
        if (it->is_boolean()) {
            s.IsSandbox = it->get<bool>();
        } else {
            LogWarning("Settings member \"isSandbox\" must be true or false.");
        }
    }
    take("appId", Field::AppId);
    take("appKey", Field::AppKey);
    take("keyPrefix", Field::KeyPrefix);
    return s;
}

VarnelSettings VarnelSettings::FromRecord() {
    auto record = Engine::Resources::LoadJson(kResourcePath);
    if (!record) {
        LogWarning(std::string("No cloud settings record at \"") + kResourcePath + "\".");
        return {};
    }
    return FromJson(*record);
}

void VarnelSettings::ApplyEnvironment(const std::function<const char*(const char*)>& getenv) {
    for (const auto& source : kSources) {
        // An empty function means the process environment; passing one lets a caller supply its
        // own values. A variable that is set but empty is not null and still goes through Apply,
        // which refuses it.
        const char* value = getenv ? getenv(source.env) : std::getenv(source.env);
        if (!value) continue;
        if (auto problem = Apply(*this, source.field, value); !problem.empty())
            LogWarning(std::string(source.env) + " " + problem + "; ignored.");
    }
}

// Returns the arguments it did not recognise, in their order. A bad value throws, and the options
// applied before it stay applied.
std::vector<std::string> VarnelSettings::ApplyArguments(const std::vector<std::string>& args) {
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const Source* source = nullptr;
        std::optional<std::string> value;
        for (const auto& candidate : kSources) {
            const std::string option = candidate.option;
            if (arg == option) {
                source = &candidate;
                if (i + 1 >= args.size()) throw std::invalid_argument(option + " needs a value");
                // The separate form takes the next argument whatever it looks like and steps over
                // it, so it is neither read as an option nor returned.
                value = args[++i];
            } else if (arg.size() > option.size() && arg.compare(0, option.size(), option) == 0 &&
                       arg[option.size()] == '=') {
                source = &candidate;
                // Requiring the equals sign right after the name keeps longer options apart:
                // "--cloud-url=x" matches with the value x, "--cloud-urls=x" does not. Nothing
                // after the sign gives an empty value, which Apply judges.
                value = arg.substr(option.size() + 1);
            }
            if (source) break;
        }
        if (!source) {
            rest.push_back(arg);
            continue;
        }
        if (auto problem = Apply(*this, source->field, *value); !problem.empty())
            throw std::invalid_argument(std::string(source->option) + " " + problem);
    }
    return rest;
}

std::string VarnelSettings::Describe() const {
    // Reports only whether these values are present, so the text can be logged without revealing
    // the key.
    auto set = [](const std::string& v) { return v.empty() ? "unset" : "set"; };
    return "url=" + Url + ", sandboxUrl=" + SandboxUrl +
           ", sandbox=" + (IsSandbox ? "true" : "false") + ", appId " + set(AppId) + ", appKey " +
           set(AppKey) + ", keyPrefix " + set(KeyPrefix);
}

VarnelSettings& VarnelSettings::Current() {
    auto& slot = Slot();
    if (!slot) {
        auto settings = FromRecord();
        settings.ApplyEnvironment();
        slot = std::make_unique<VarnelSettings>(std::move(settings));
    }
    // The reference stays valid only until SetCurrent or ResetForTests replaces the object, so
    // callers should not keep it across those.
    return *slot;
}

void VarnelSettings::SetCurrent(VarnelSettings settings) {
    // Called before the first Current, this means that neither the record nor the environment is
    // read.
    Slot() = std::make_unique<VarnelSettings>(std::move(settings));
}

void VarnelSettings::ResetForTests() {
    // The next Current reads the record and the environment afresh.
    Slot().reset();
}

}  // namespace Tessik::App::Cloud
