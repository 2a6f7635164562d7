#pragma once
/// The key-value preference store: 32-bit integers, floats and strings by key, persisted as one
/// file in the data folder ("prefs.json"). Writes land in memory at once and reach the disk on
/// Save(), at a clean exit, and at the end of any frame in which something changed, so an abrupt
/// end never loses a flag the game has already acted on. The file is replaced atomically.
/// Main thread only.
///
/// Entries are typed: reading an entry through another type's getter gives that getter's
/// default. Keys must be valid UTF-8 (others are refused with an error entry in the log); values
/// may hold any bytes. A damaged file is moved aside as "prefs.json.corrupt" and the store starts
/// empty. The end-of-frame write runs as a PostLateUpdate hook on the running Runtime (a change
/// made later in that phase is written at the end of the next frame). The end of the Runtime
/// writes what is pending and drops the store, so the next Runtime reads the file again.

#include <filesystem>
#include <string>

namespace Engine {

class PlayerPrefs {
public:
    static void SetInt(const std::string& key, int value);
    static int GetInt(const std::string& key, int defaultValue = 0);
    static void SetFloat(const std::string& key, float value);
    static float GetFloat(const std::string& key, float defaultValue = 0.0f);
    static void SetString(const std::string& key, const std::string& value);
    static std::string GetString(const std::string& key, const std::string& defaultValue = "");
    static bool HasKey(const std::string& key);
    static void DeleteKey(const std::string& key);
    static void DeleteAll();
    /// Writes pending changes to disk now. A failed write is logged and retried on the next
    /// change or Save().
    static void Save();

    /// Drops the in-memory store so the next access reads the file again (tests; a changed data
    /// folder). Changes not yet written are dropped too: call Save() first to keep them.
    static void Reload();
    /// The file in use: the loaded one, else "prefs.json" in the persistent data folder.
    static std::filesystem::path FilePath();
    /// How many times the file has been written since start-up (lets tests see coalescing).
    static long long WriteCount();
};

}  // namespace Engine
