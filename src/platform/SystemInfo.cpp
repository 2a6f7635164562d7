/*
 * Answers questions about the machine and the application from three kinds of source: the
 * operating system (uname, the host name, files under /sys), the locale environment variables, and
 * a small block of settings guarded by a mutex. System facts are read afresh on each call and not
 * cached. Language and region share one path: the locale setting is picked, split into two codes,
 * then looked up in constant tables. The device identifier is the one value written to the
 * preference store.
 */
#include "platform/SystemInfo.h"

#if defined(__APPLE__)
#include <TargetConditionals.h>
#endif
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/Crypto.h"
#include "platform/FileUtil.h"
#include "platform/PlayerPrefs.h"

namespace Engine {
namespace {
namespace fs = std::filesystem;

constexpr const char* kDeviceIdKey = "engine_device_unique_id";

// The values that can be set at run time. Hold `mutex` for each read or write of the other fields;
// an empty `reachability` means that no override is in force.
struct Settings {
    std::mutex mutex;
    std::string version = "1.0.0";
    std::string identifier = "com.quennet.marrowby";
    std::optional<NetworkReachability> reachability;
};

Settings& State() {
    static auto* s = new Settings();  // never destroyed: may be asked during static destruction
    return *s;
}

// Strips white space at both ends: " up\n" becomes "up". The reverse iterator's base() points just
// past the last character kept, and text made only of spaces is already empty after the first
// erase. The lambda takes unsigned char because isspace is undefined for negative values.
std::string Trim(std::string s) {
    auto notSpace = [](unsigned char c) { return !std::isspace(c); };
    s.erase(s.begin(), std::find_if(s.begin(), s.end(), notSpace));
    s.erase(std::find_if(s.rbegin(), s.rend(), notSpace).base(), s.end());
    return s;
}

// A file that yields no text and one holding only white space both give an empty string, so
// callers need a single test. Trimming matters because files under /sys usually end in a newline,
// which would defeat comparisons such as == "up".
std::string ReadSmallFile(const fs::path& path) {
    auto text = FileUtil::ReadFile(path);
    return text ? Trim(std::move(*text)) : std::string();
}

/// The locale setting that names the language of messages, by POSIX precedence.
std::string LocaleSetting() {
    // A variable that is set but empty counts as unset: with LC_ALL="" and LANG="de_DE.UTF-8" the
    // result is "de_DE.UTF-8".
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(name);
        if (v && *v) return v;
    }
    return {};
}

/// "en_US.UTF-8@euro" → {"en", "US"}.
std::pair<std::string, std::string> LocaleParts() {
    std::string s = LocaleSetting();
    // The encoding and modifier go first, so that they cannot end up in the territory:
    // "pt_BR.UTF-8" is cut to "pt_BR", then split at the underscore.
    size_t end = s.find_first_of(".@");
    if (end != std::string::npos) s.resize(end);
    std::string language = s, territory;
    if (size_t u = s.find('_'); u != std::string::npos) {
        language = s.substr(0, u);
        territory = s.substr(u + 1);
    }
    // Lookup compares exactly, so the case must match the tables: lower for languages, upper for
    // regions. "C" becomes "c", which is in no table.
    for (auto& c : language) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (auto& c : territory) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return {language, territory};
}

struct Name {
    std::string_view code;
    std::string_view name;
};

// Keys must be lower case, as LocaleParts produces them. Several codes may share a name, such as
// "he" and "iw" for Hebrew.
constexpr Name kLanguages[] = {
    {"af", "Afrikaans"},     {"ar", "Arabic"},        {"eu", "Basque"},
    {"be", "Belarusian"},    {"bg", "Bulgarian"},     {"ca", "Catalan"},
    {"zh", "Chinese"},       {"cs", "Czech"},         {"da", "Danish"},
    {"nl", "Dutch"},         {"en", "English"},       {"et", "Estonian"},
    {"fo", "Faroese"},       {"fi", "Finnish"},       {"fr", "French"},
    {"de", "German"},        {"el", "Greek"},         {"he", "Hebrew"},
    {"iw", "Hebrew"},        {"hu", "Hungarian"},     {"is", "Icelandic"},
    {"id", "Indonesian"},    {"in", "Indonesian"},    {"it", "Italian"},
    {"ja", "Japanese"},      {"ko", "Korean"},        {"lv", "Latvian"},
    {"lt", "Lithuanian"},    {"no", "Norwegian"},     {"nb", "Norwegian"},
    {"nn", "Norwegian"},     {"pl", "Polish"},        {"pt", "Portuguese"},
    {"ro", "Romanian"},      {"ru", "Russian"},       {"sh", "SerboCroatian"},
    {"sr", "SerboCroatian"}, {"hr", "SerboCroatian"}, {"bs", "SerboCroatian"},
    {"sk", "Slovak"},        {"sl", "Slovenian"},     {"es", "Spanish"},
    {"sv", "Swedish"},       {"th", "Thai"},          {"tr", "Turkish"},
    {"uk", "Ukrainian"},     {"vi", "Vietnamese"},    {"hi", "Hindi"},
};

// Keys must be upper case. The table need not be complete, since regionName() falls back to the
// code.
constexpr Name kRegions[] = {
    {"AE", "United Arab Emirates"},
    {"AR", "Argentina"},
    {"AT", "Austria"},
    {"AU", "Australia"},
    {"BD", "Bangladesh"},
    {"BE", "Belgium"},
    {"BR", "Brazil"},
    {"CA", "Canada"},
    {"CH", "Switzerland"},
    {"CL", "Chile"},
    {"CN", "China"},
    {"CO", "Colombia"},
    {"CZ", "Czechia"},
    {"DE", "Germany"},
    {"DK", "Denmark"},
    {"EG", "Egypt"},
    {"ES", "Spain"},
    {"FI", "Finland"},
    {"FR", "France"},
    {"GB", "United Kingdom"},
    {"GR", "Greece"},
    {"HK", "Hong Kong SAR"},
    {"HU", "Hungary"},
    {"ID", "Indonesia"},
    {"IE", "Ireland"},
    {"IL", "Israel"},
    {"IN", "India"},
    {"IT", "Italy"},
    {"JP", "Japan"},
    {"KR", "Korea"},
    {"MX", "Mexico"},
    {"MY", "Malaysia"},
    {"NG", "Nigeria"},
    {"NL", "Netherlands"},
    {"NO", "Norway"},
    {"NZ", "New Zealand"},
    {"PE", "Peru"},
    {"PH", "Philippines"},
    {"PK", "Pakistan"},
    {"PL", "Poland"},
    {"PT", "Portugal"},
    {"RO", "Romania"},
    {"RU", "Russia"},
    {"SA", "Saudi Arabia"},
    {"SE", "Sweden"},
    {"SG", "Singapore"},
    {"TH", "Thailand"},
    {"TR", "Turkey"},
    {"TW", "Taiwan"},
    {"UA", "Ukraine"},
    {"US", "United States"},
    {"VN", "Vietnam"},
    {"ZA", "South Africa"},
};

// Scans the table in order. An empty view means not found, so no entry may have an empty name.
template <size_t N>
std::string_view Lookup(const Name (&table)[N], std::string_view code) {
    for (const auto& n : table)
        if (n.code == code) return n.name;
    return {};
}

// Matches the form deviceUniqueIdentifier() stores: 16 bytes as 32 hexadecimal digits. Upper-case
// digits are refused.
bool IsDeviceId(const std::string& s) {
    return s.size() == 32 && std::all_of(s.begin(), s.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

bool AnyLinkUp() {
    std::error_code ec;
    // If the directory cannot be opened, `ec` is set and the loop body never runs, so the answer
    // is false. Using increment(ec) rather than ++ keeps a failure midway from throwing.
    for (fs::directory_iterator it("/sys/class/net", ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().filename() == "lo") continue;
        std::string state = ReadSmallFile(it->path() / "operstate");
        // Some drivers never report a state; a carrier then tells.
        if (state == "up" || (state == "unknown" && ReadSmallFile(it->path() / "carrier") == "1"))
            return true;
    }
    return false;
}

}  // namespace

// Chosen at compile time. Android is tested before Linux because its compilers define __linux__ as
// well.
std::string SystemInfo::platformName() {
#if defined(__ANDROID__)
    return "Android";
#elif defined(__APPLE__)
#if TARGET_OS_IPHONE
    return "iOS";
#else
    return "Mac";
#endif
#elif defined(_WIN32)
    return "Windows";
#elif defined(__linux__)
    return "Linux";
#else
    return "Unknown";
#endif
}

std::string SystemInfo::deviceModel() {
    std::string product = ReadSmallFile("/sys/devices/virtual/dmi/id/product_name");
    if (!product.empty()) return product;
    // Reached when the firmware offers no product name; the architecture, such as "x86_64", stands
    // in for it.
    utsname u{};
    if (::uname(&u) == 0 && u.machine[0]) return u.machine;
    return "Unknown";
}

std::string SystemInfo::deviceName() {
    char name[256] = {};
    // Passing one byte less than the zeroed buffer keeps a final terminator, since gethostname
    // need not write one when it truncates a name.
    if (::gethostname(name, sizeof name - 1) != 0 || !name[0]) return "Unknown";
    return name;
}

std::string SystemInfo::deviceType() {
    return "Desktop";
}

std::string SystemInfo::operatingSystem() {
    utsname u{};
    if (::uname(&u) != 0) return platformName();
    return std::string(u.sysname) + " " + u.release + " " + u.machine;
}

std::string SystemInfo::systemLanguage() {
    auto name = Lookup(kLanguages, LocaleParts().first);
    return name.empty() ? "Unknown" : std::string(name);
}

std::string SystemInfo::region() {
    std::string territory = LocaleParts().second;
    // Only a two-letter code is a region; "es_419" and the like name none we can report.
    bool twoLetters = territory.size() == 2 &&
                      std::isalpha(static_cast<unsigned char>(territory[0])) &&
                      std::isalpha(static_cast<unsigned char>(territory[1]));
    return twoLetters ? territory : std::string();
}

// Three outcomes: "US" gives "United States", "LU" is not in the table and gives "LU", and a
// locale without a two-letter territory gives "Unknown".
std::string SystemInfo::regionName() {
    std::string code = region();
    if (code.empty()) return "Unknown";
    auto name = Lookup(kRegions, code);
    return name.empty() ? code : std::string(name);
}

std::string SystemInfo::deviceUniqueIdentifier() {
    std::string id = PlayerPrefs::GetString(kDeviceIdKey);
    // A stored value of any other form is replaced below by a new identifier.
    if (IsDeviceId(id)) return id;
    id = Crypto::ToHex(Crypto::RandomBytes(16));
    PlayerPrefs::SetString(kDeviceIdKey, id);
    PlayerPrefs::Save();  // an identifier that changes between runs is no identifier
    return id;
}

std::optional<std::string> SystemInfo::advertisingIdentifier() {
    return std::nullopt;
}

NetworkReachability SystemInfo::internetReachability() {
    {
        auto& s = State();
        std::lock_guard lock(s.mutex);
        if (s.reachability) return *s.reachability;
    }
    return AnyLinkUp() ? NetworkReachability::ReachableViaLocalAreaNetwork
                       : NetworkReachability::NotReachable;
}

// Passing nullopt removes the override, and later calls probe the interfaces again.
void SystemInfo::SetInternetReachabilityOverride(std::optional<NetworkReachability> value) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.reachability = value;
}

std::string SystemInfo::applicationVersion() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    // The copy is made before the lock is released, so a concurrent setter cannot change the text
    // halfway through.
    return s.version;
}

void SystemInfo::SetApplicationVersion(std::string version) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.version = std::move(version);
}

std::string SystemInfo::applicationIdentifier() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    return s.identifier;
}

void SystemInfo::SetApplicationIdentifier(std::string identifier) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.identifier = std::move(identifier);
}

std::string_view ToString(NetworkReachability value) {
    switch (value) {
        case NetworkReachability::NotReachable:
            return "NotReachable";
        case NetworkReachability::ReachableViaCarrierDataNetwork:
            return "ReachableViaCarrierDataNetwork";
        case NetworkReachability::ReachableViaLocalAreaNetwork:
            return "ReachableViaLocalAreaNetwork";
    }
    // Reached only by a value outside the enumeration, for instance one cast from an integer.
    return "NotReachable";
}

}  // namespace Engine
