/*
 * Keeps typed values in an in-memory map and mirrors them to one versioned JSON file. The static
 * calls all go to a single Store, where lookups and changes first load the file if needed. A
 * change that really alters the map marks it dirty and asks for one write at the end of the frame;
 * Save, the end of the Runtime and static destruction write what is still pending. Loading is all
 * or nothing: one bad entry sends the whole file aside.
 */
#include "platform/PlayerPrefs.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string_view>
#include <system_error>
#include <variant>

#include "platform/Application.h"
#include "platform/Crypto.h"
#include "platform/Debug.h"
#include "platform/FileUtil.h"
#include "platform/JsonFields.h"
#include "platform/Runtime.h"

namespace Engine {
namespace {
namespace fs = std::filesystem;
using Json = nlohmann::json;
using Value = std::variant<int, float, std::string>;

constexpr const char* kFileName = "prefs.json";
constexpr const char* kCorruptSuffix = ".corrupt";
constexpr int kFormatVersion = 1;
// Preferences are small; anything this big is damage, not data, and must not eat the memory.
constexpr std::uintmax_t kMaxFileBytes = 64u << 20;

// Decodes each sequence into a code point, then checks its range. The bytes E2 82 AC give cp 0x2,
// 0x82 and then 0x20AC, which is at least 0x800 for a three-byte form and so passes.
bool IsValidUtf8(std::string_view s) {
    size_t i = 0;
    const size_t n = s.size();
    while (i < n) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        int extra;
        std::uint32_t cp;
        // C0 and C1 could only start overlong two-byte forms, so leaving them out here is why the
        // range check below has no case for extra == 1.
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // The last continuation byte sits at i + extra, so a sequence cut off by the end of the
        // text is refused before the loop could read past it.
        if (i + static_cast<size_t>(extra) >= n) return false;
        for (int k = 1; k <= extra; ++k) {
            auto cc = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF.
        if ((extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += static_cast<size_t>(extra) + 1;
    }
    return true;
}

// Decides whether a Set is a change. The type counts too: replacing the int 1 with the float 1
// must reach the file, as the getters tell them apart.
bool SameValue(const Value& a, const Value& b) {
    if (a.index() != b.index()) return false;
    // Bitwise for floats: -0 and NaN payloads are changes too.
    if (auto* fa = std::get_if<float>(&a))
        return std::bit_cast<std::uint32_t>(*fa) ==
               std::bit_cast<std::uint32_t>(std::get<float>(b));
    return a == b;
}

// JSON has no numbers for NaN and the infinities, and the library would dump them as null, so they
// go out as texts that FromJson maps back.
Json FloatToJson(float f) {
    if (std::isnan(f)) return "NaN";
    if (std::isinf(f)) return f > 0 ? "Infinity" : "-Infinity";
    return static_cast<double>(f);  // every float is exact as a double and prints back exactly
}

// Wraps the value in an object whose only key names its type, as in {"int": 3}, so that FromJson
// can restore the same variant alternative. A new alternative needs a branch in both functions.
Json ToJson(const Value& v) {
    Json e = Json::object();
    if (auto* i = std::get_if<int>(&v)) {
        e["int"] = *i;
    } else if (auto* f = std::get_if<float>(&v)) {
        e["float"] = FloatToJson(*f);
    } else {
        const auto& s = std::get<std::string>(v);
        // JSON text must be UTF-8; other bytes travel as Base64 so nothing is lost.
        if (IsValidUtf8(s))
            e["string"] = s;
        else
            e["bytes"] = Crypto::Base64Encode(Crypto::ToBytes(s));
    }
    return e;
}

/// The entry's value, or the reason it is not one.
std::variant<Value, std::string> FromJson(const Json& e) {
    // Exactly one member keeps the type unambiguous, and it makes begin() below valid to read.
    if (!e.is_object() || e.size() != 1) return std::string("an entry is not a one-member object");
    const auto member = e.begin();
    const std::string& type = member.key();
    const Json& v = member.value();
    if (type == "int") {
        int i = 0;
        switch (JsonFields::ReadInteger(v, i)) {
            case JsonFields::JsonRead::Ok:
                return Value(i);
            case JsonFields::JsonRead::OutOfRange:
                return std::string("an int entry is out of range");
            default:
                return std::string("an int entry is not an integer");
        }
    }
    if (type == "float") {
        if (v.is_string()) {
            const auto& s = v.get_ref<const std::string&>();
            if (s == "NaN") return Value(std::numeric_limits<float>::quiet_NaN());
            if (s == "Infinity") return Value(std::numeric_limits<float>::infinity());
            if (s == "-Infinity") return Value(-std::numeric_limits<float>::infinity());
            return std::string("a float entry holds an unknown text");
        }
        // Non-finite values are written as the texts above, never as numbers.
        float f = 0;
        switch (JsonFields::ReadFloat(v, f)) {
            case JsonFields::JsonRead::Ok:
                return Value(f);
            case JsonFields::JsonRead::OutOfRange:
                return std::string("a float entry is out of range");
            default:
                return std::string("a float entry is not a number");
        }
    }
    if (type == "string") {
        std::string text;
        if (JsonFields::ReadString(v, text) != JsonFields::JsonRead::Ok)
            return std::string("a string entry is not a string");
        return Value(std::move(text));
    }
    if (type == "bytes") {
        if (!v.is_string()) return std::string("a bytes entry is not a string");
        auto bytes = Crypto::Base64Decode(v.get_ref<const std::string&>());
        if (!bytes) return std::string("a bytes entry is not Base64");
        // Decoded bytes become an ordinary string value, so GetString finds them just like a
        // "string" entry.
        return Value(Crypto::ToString(*bytes));
    }
    return std::string("an entry has the unknown type \"" + type + "\"");
}

/// Fills `out` from the file text; the reason on failure.
std::string Parse(const std::string& text, std::map<std::string, Value>& out) {
    Json root;
    try {
        root = Json::parse(text);
    } catch (const std::exception& e) {
        return std::string("not JSON: ") + e.what();
    }
    if (!root.is_object()) return "the top level is not an object";
    auto version = root.find("version");
    // The type test comes first so that get cannot throw. Reading 64 bits keeps a version such as
    // 4294967297 from being cut down to 1 and accepted.
    if (version == root.end() || !version->is_number_integer() ||
        version->get<std::int64_t>() != kFormatVersion)
        return "unknown format version";
    auto entries = root.find("entries");
    if (entries == root.end() || !entries->is_object()) return "no entries object";
    for (const auto& [key, e] : entries->items()) {
        // The first bad entry ends the parse with its key in the reason. By then `out` may be
        // partly filled, so the caller must discard it on failure.
        auto value = FromJson(e);
        if (auto* why = std::get_if<std::string>(&value)) return *why + " (key \"" + key + "\")";
        out.emplace(key, std::move(std::get<Value>(value)));
    }
    return {};
}

// The single in-memory copy of the preferences. entries_ and path_ mean something only while
// loaded_ is set, so code that reads or changes entries goes through EnsureLoaded() first.
class Store {
public:
    static Store& Get() {
        static Store store;
        return store;
    }

    Store() = default;
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;
    // A clean exit keeps what the last frame did not get to write.
    ~Store() { Save(); }

    // The pointer leads into the map: it ends with the entry, and a later Set may change the value
    // or its type behind it. Copy the value before touching the store again.
    const Value* Find(const std::string& key) {
        EnsureLoaded();
        auto it = entries_.find(key);
        return it == entries_.end() ? nullptr : &it->second;
    }

    void Set(const std::string& key, Value value) {
        // Keys become JSON object keys as they are, and dump() throws on invalid UTF-8, so a
        // single bad key would make each later write fail. Values have the Base64 form instead.
        if (!IsValidUtf8(key)) {
            Debug::LogError("PlayerPrefs: a key that is not valid UTF-8 was refused");
            return;
        }
        EnsureLoaded();
        // Passing `value` as an lvalue copies it on insertion and leaves it intact otherwise,
        // ready for the comparison and the move below. Setting an equal value returns without
        // causing a write.
        auto [it, inserted] = entries_.try_emplace(key, value);
        if (!inserted) {
            if (SameValue(it->second, value)) return;
            it->second = std::move(value);
        }
        Changed();
    }

    void Delete(const std::string& key) {
        EnsureLoaded();
        if (entries_.erase(key)) Changed();
    }

    void DeleteAll() {
        EnsureLoaded();
        if (entries_.empty()) return;
        entries_.clear();
        Changed();
    }

    // Clearing framePending_ first spares the frame hook a second write of the same changes.
    void Save() {
        if (!loaded_ || !dirty_) return;
        framePending_ = false;
        Write();
    }

    // Leaves the frame hook and the run-end callback registered; with framePending_ false, the
    // hook simply returns until the next change.
    void Reload() {
        loaded_ = false;
        dirty_ = false;
        framePending_ = false;
        entries_.clear();
        path_.clear();
    }

    fs::path FilePath() const { return loaded_ ? path_ : DefaultPath(); }
    long long WriteCount() const { return writes_; }

private:
    static fs::path DefaultPath() { return Application::persistentDataPath() / kFileName; }

    void EnsureLoaded() {
        if (!loaded_) Load();
        // Runs on every access, not just on loading, because the store may have been loaded before
        // a Runtime existed or may outlast a Reload().
        EnsureRunEnd();
    }

    // The store in memory belongs to one run: its end writes what is pending and forgets the
    // rest, so the next Runtime reads the file (of its own data folder) afresh.
    void EnsureRunEnd() {
        Runtime* rt = Runtime::TryCurrent();
        // Registers one callback per run id. With no Runtime there is nothing to attach to, and
        // pending changes then wait for Save() or static destruction.
        if (!rt || rt->id() == endRun_) return;
        endRun_ = rt->id();
        rt->services().OnEnd([] { Get().EndRun(); });
    }

    // The write has to precede Reload(), which clears the entries and the path it uses.
    void EndRun() {
        endRun_ = 0;  // a later use while the run ends asks for another pass
        std::error_code ec;
        // A data folder removed meanwhile is no place to put the file back.
        if (loaded_ && dirty_ &&
            (!path_.has_parent_path() || fs::is_directory(path_.parent_path(), ec)))
            Write();
        Reload();
    }

    void Load() {
        path_ = DefaultPath();
        // Set before the file is read, so a missing or damaged file counts as loaded and empty
        // instead of being tried again on each access.
        loaded_ = true;
        dirty_ = false;
        framePending_ = false;
        entries_.clear();

        FileUtil::RemoveStaleTempFiles(path_);  // writes cut short by an earlier end
        std::error_code ec;
        auto status = fs::status(path_, ec);
        if (ec || !fs::exists(status)) return;  // first start
        // Each test guards the next: the size is known before the text is read, so an oversized
        // file never enters memory. Exactly 64 * 1048576 = 67108864 bytes still passes. Parsing
        // into a separate map keeps entries_ empty unless the whole file is good.
        std::string problem;
        if (!fs::is_regular_file(status)) {
            problem = "not a regular file";
        } else if (auto size = fs::file_size(path_, ec); ec) {
            problem = "size unknown: " + ec.message();
        } else if (size > kMaxFileBytes) {
            problem = "too large (" + std::to_string(size) + " bytes)";
        } else if (auto text = FileUtil::ReadFile(path_); !text) {
            problem = "cannot be read";
        } else {
            std::map<std::string, Value> parsed;
            problem = Parse(*text, parsed);
            if (problem.empty()) {
                entries_ = std::move(parsed);
                return;
            }
        }
        SetAside(problem);
    }

    void SetAside(const std::string& problem) {
        fs::path aside = path_;
        // += appends to the file name itself, giving prefs.json.corrupt; /= would name a child of
        // prefs.json.
        aside += kCorruptSuffix;
        std::error_code ec;
        // Clears an earlier aside, even a directory, that could block the rename, so only the
        // latest damaged file is kept. The rename then overwrites ec, and the message reports that
        // result alone.
        fs::remove_all(aside, ec);
        fs::rename(path_, aside, ec);
        std::string message = "PlayerPrefs: the preference file " + path_.string() +
                              " is damaged (" + problem + "); starting with no preferences";
        if (ec)
            message += ", and it could not be moved aside: " + ec.message();
        else
            message += ", the damaged file is kept as " + aside.string();
        Debug::LogWarning(message);
    }

    // Ten changes in one frame set the same two flags ten times and still lead to one write by the
    // frame hook.
    void Changed() {
        dirty_ = true;
        framePending_ = true;
        EnsureFrameHook();
    }

    // The hook lives in the Runtime's loop and dies with it; `hookAlive_` expiring tells a new
    // Runtime (even one at the same address) that it needs its own.
    void EnsureFrameHook() {
        Runtime* rt = Runtime::TryCurrent();
        if (!rt || (rt == hookRuntime_ && !hookAlive_.expired())) return;
        // After this function returns, the hook's capture is the sole owner of this token, so
        // hookAlive_ expires exactly when the loop drops the hook.
        auto alive = std::make_shared<char>(0);
        hookAlive_ = alive;
        hookRuntime_ = rt;
        rt->loop().AddHook(PlayerLoopTiming::PostLateUpdate, [alive] { Get().OnFrameEnd(); });
    }

    // The flag is cleared before writing, so a failed write is not repeated every frame but waits
    // for the next change or Save().
    void OnFrameEnd() {
        if (!framePending_) return;
        framePending_ = false;
        if (dirty_) Write();
    }

    // The library's default object type sorts its keys, so equal contents give equal text. A
    // single int 3 under "level" yields {"entries":{"level":{"int":3}},"version":1}.
    std::string Serialize() const {
        Json entries = Json::object();
        for (const auto& [key, value] : entries_) entries[key] = ToJson(value);
        Json root = Json::object();
        root["version"] = kFormatVersion;
        root["entries"] = std::move(entries);
        return root.dump();
    }

    // Also called from the destructor, where an escaping exception would end the process, so
    // failures are caught here. Needs a loaded store, since path_ is set by Load().
    void Write() noexcept {
        try {
            if (path_.has_parent_path()) FileUtil::CreateDirectory(path_.parent_path());
            FileUtil::WriteFileAtomic(path_, Serialize());
            // Reached only once the file has been replaced; a throw above leaves the changes
            // marked as unwritten.
            dirty_ = false;
            ++writes_;
            failing_ = false;
        } catch (const std::exception& e) {
            // Stay dirty: the next change or Save() tries again. One entry per failing spell.
            if (!failing_)
                Debug::LogError(std::string("PlayerPrefs: cannot write ") + path_.string() + ": " +
                                e.what());
            failing_ = true;
        }
    }

    std::map<std::string, Value> entries_;
    // Fixed by Load(), so writes go to the file that was read even if the data folder changes
    // before a Reload().
    fs::path path_;
    bool loaded_ = false;
    bool dirty_ = false;         // memory differs from the file
    bool framePending_ = false;  // changed since the last end-of-frame write
    // True from a failed write until the next success, which lets a later spell be logged again.
    bool failing_ = false;
    long long writes_ = 0;
    // Only compared, never dereferenced, as it may outlive the Runtime it points to.
    Runtime* hookRuntime_ = nullptr;
    // Id of the run whose end callback is registered, 0 for none.
    std::uint64_t endRun_ = 0;
    std::weak_ptr<char> hookAlive_;
};

// Null both for a missing key and for an entry of another type: after SetInt("a", 1),
// GetFloat("a", 2.5f) returns 2.5.
template <class T>
const T* FindAs(const std::string& key) {
    const Value* v = Store::Get().Find(key);
    return v ? std::get_if<T>(v) : nullptr;
}

}  // namespace

void PlayerPrefs::SetInt(const std::string& key, int value) {
    Store::Get().Set(key, value);
}
int PlayerPrefs::GetInt(const std::string& key, int defaultValue) {
    const int* v = FindAs<int>(key);
    return v ? *v : defaultValue;
}
void PlayerPrefs::SetFloat(const std::string& key, float value) {
    Store::Get().Set(key, value);
}
float PlayerPrefs::GetFloat(const std::string& key, float defaultValue) {
    const float* v = FindAs<float>(key);
    return v ? *v : defaultValue;
}
void PlayerPrefs::SetString(const std::string& key, const std::string& value) {
    Store::Get().Set(key, value);
}
// Returns a copy, so the result stays valid when the entry is later changed or deleted.
std::string PlayerPrefs::GetString(const std::string& key, const std::string& defaultValue) {
    const std::string* v = FindAs<std::string>(key);
    return v ? *v : defaultValue;
}
// True for an entry of any type, even one whose typed getter would return the default.
bool PlayerPrefs::HasKey(const std::string& key) {
    return Store::Get().Find(key) != nullptr;
}
void PlayerPrefs::DeleteKey(const std::string& key) {
    Store::Get().Delete(key);
}
void PlayerPrefs::DeleteAll() {
    Store::Get().DeleteAll();
}
void PlayerPrefs::Save() {
    Store::Get().Save();
}
void PlayerPrefs::Reload() {
    Store::Get().Reload();
}
std::filesystem::path PlayerPrefs::FilePath() {
    return Store::Get().FilePath();
}
// Does not load the store, and the count carries on across Reload().
long long PlayerPrefs::WriteCount() {
    return Store::Get().WriteCount();
}

}  // namespace Engine
