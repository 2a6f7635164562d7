#pragma once
/// DataBase: abstract base of the persisted data records. Each record class is saved in its own
/// file, <persistent data folder>/<dataRootPath>/<DataPath()>, as the record's JSON text,
/// AES-encrypted and Base64-encoded when DataSettings::isAesCrypted is set.
///
/// Writing a record:
///   class GameSystemData : public DataBase {
///   public:
///       static constexpr std::string_view TypeName = "Marrowby.GameSystemData";
///       GameSystemData() : DataBase(TypeName) {}       // file "GameSystemData"
///       std::vector<int> graphs;
///       int level = 1;
///       void Fields(DataFields& f) override { f("graphs", graphs)("level", level); }
///   };
///   auto data = LoadDataRecord<GameSystemData>();
///   data->level = 2;
///   data->Save();
///
/// A derived record lists its base's fields first (`Base::Fields(f);`). Field types and the
/// reading rules are those of DataFields.
///
/// Saves are crash-safe: a file is replaced atomically, so it always holds either the previous
/// or the new content. All members are for the main thread; SaveInBackground and SaveAsync
/// write on a background thread. Writes of one file are ordered: the content of the newest
/// Save, SaveInBackground or SaveAsync call wins, whatever order the disk writes finish in.
///
/// A record that changes often (the level in play) calls TrackChanges() in its constructor and
/// MarkChanged() when its fields change: its saves of unchanged content then cost nothing. It
/// saves with SaveInBackground, off the frame: a background write is flushed to disk (fsync) at
/// most once a second per file, and at SyncToDisk (level end) and WaitForPendingWrites (exit);
/// against a killed process it is as safe as any other, a power loss may cost the last second.

#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "framework/Data/DataFields.h"
#include "framework/Data/DataSettings.h"
#include "framework/SettingsBase.h"
#include "platform/Task.h"

namespace OFramework {

namespace detail {
struct SaveFileState;
}

/// A record could not be saved: unusable save settings or a failed write.
class DataException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class DataBase {
public:
    /// Saves larger than this are treated as unparsable instead of being read.
    static constexpr size_t MaxFileSize = 16 * 1024 * 1024;
    /// Saves nesting arrays and objects deeper than this are treated as unparsable.
    static constexpr int MaxNesting = 256;
    /// Suffix of the copy kept of a save that could not be fully read.
    static constexpr std::string_view CorruptSuffix = ".corrupt";

    virtual ~DataBase() = default;

    /// The DataSettings record, loaded on first use (DataSettings::Load); null while it is
    /// missing (the next call tries again).
    static std::shared_ptr<const DataSettings> Settings();
    /// Replaces the cached settings; null makes the next use load the shipped record again.
    static void SetSettings(std::shared_ptr<const DataSettings> settings);

    const std::string& FullTypeName() const { return _typeName; }
    std::string_view ShortName() const { return ShortTypeName(_typeName); }

    /// File name of the record; the short class name unless overridden.
    virtual std::string DataPath() const;
    /// The persistent data folder combined with the settings' dataRootPath.
    std::filesystem::path DirectoryPath() const;
    /// DirectoryPath() combined with DataPath().
    std::filesystem::path FilePath() const;

    /// Lists the saved fields in declaration order (see DataFields).
    virtual void Fields(DataFields& f) = 0;

    /// Fills the record from its file, creating the folder and an empty file when missing, then
    /// calls OnLoad(). Never throws for a bad file:
    /// - a text that does not decrypt is read as plain JSON (information
    /// "解密失败，使用存档源文件:{0}");
    /// - an empty file keeps the current values;
    /// - a text that does not parse, is not a JSON object, is larger than MaxFileSize or nests
    ///   deeper than MaxNesting keeps the current values (warning "直接解析失败，清档:{0}");
    /// - a member of the wrong type keeps that field's value (warning naming the field).
    /// Whenever the file could not be fully used, a copy is kept beside it as
    /// "<file>.corrupt" (replacing an older copy) before any Save replaces it.
    /// With unusable settings (missing, or an invalid key while encryption is on) the file is not
    /// touched, an error is logged and the record keeps its values; OnLoad() still runs.
    void LoadData();

    /// Writes the record to its file synchronously and flushes it to disk, replacing the
    /// previous content atomically. A save whose text equals the last one written to this file,
    /// while the file is unchanged, costs no disk write; a tracked record that did not change
    /// costs nothing. False, with an error logged, when the record could not be written.
    bool Save();

    /// Builds the text now (when the record changed) and hands it to the background writer; an
    /// older text of the same file still queued is replaced by it (the latest wins). False, with
    /// an error logged, when the text could not be built; a failed disk write is logged by the
    /// writer. Without a running engine Runtime it is Save().
    bool SaveInBackground();

    /// Asks the background writer to flush every file it wrote without a flush, after the
    /// writes queued so far; returns at once.
    static void SyncToDisk();

    /// Marks a record that tracks its changes as changed: its next save writes.
    void MarkChanged() { _changed = true; }
    /// False only for a record that tracks its changes and has none since its last save.
    bool IsChanged() const { return !_tracksChanges || _changed; }

    /// Builds the text now and writes it on a background thread; the task completes on the main
    /// thread at a later frame once the text is on disk (or superseded by a newer save of the
    /// same file). Fails with DataException (settings unusable) or the write's error. Without a
    /// running engine Runtime the write happens at once and the task is already complete.
    Engine::Task<void> SaveAsync();

    /// The text Save() writes: the record's JSON, encrypted and Base64-encoded when the
    /// settings ask for it. Throws DataException for unusable settings.
    std::string CreateSaveString();

    /// The record as compact JSON text, members in field order (the unencrypted save text).
    std::string ToJsonText();
    /// The record as a JSON object (members in field order).
    nlohmann::ordered_json ToJson();

    /// Blocks until every background write queued so far has finished and every file is
    /// flushed to disk, at most `timeout`; false on time-out. For tests and the program's exit
    /// path.
    static bool WaitForPendingWrites(std::chrono::milliseconds timeout);

protected:
    /// `typeName` is the record class's TypeName (full dotted or short name).
    explicit DataBase(std::string_view typeName) : _typeName(typeName) {}
    DataBase(const DataBase&) = default;
    DataBase& operator=(const DataBase&) = default;

    /// Saves of this record are skipped until MarkChanged (see the class comment).
    void TrackChanges() { _tracksChanges = true; }

    /// Appends the record's JSON text (members in field order), the save text before
    /// encryption. Fields() writes it unless a record writes its text directly; the text must
    /// read back through Fields().
    virtual void AppendJsonText(std::string& out);

    /// Called after every load, once the fields have been read.
    virtual void OnLoad() {}
    /// Called before the fields are written (Save, SaveAsync, CreateSaveString, ToJson).
    virtual void OnBeforeSerialize() {}
    /// Called after the fields have been read, before OnLoad().
    virtual void OnAfterDeserialize() {}

private:
    friend class DataFields;

    std::filesystem::path FilePath(const DataSettings& settings) const;
    /// The write state of this record's file under `settings`, kept between saves.
    detail::SaveFileState& FileStateFor(const std::shared_ptr<const DataSettings>& settings);
    std::string CreateSaveString(const DataSettings& settings);
    std::shared_ptr<const DataSettings> UsableSettings(std::string_view operation) const;
    void LoadFrom(const std::filesystem::path& file, const DataSettings& settings, bool& knownText,
                  const std::string& lastText);
    void KeepDamagedCopy(const std::filesystem::path& file) const;

    std::string _typeName;
    bool _tracksChanges = false;
    bool _changed = true;
    size_t _lastTextSize = 0;
    std::shared_ptr<detail::SaveFileState> _file;
    std::shared_ptr<const DataSettings> _fileSettings;
    unsigned _filePathVersion = 0;
};

/// Creates a T, loads it from its file and returns it (the framework's LoadData<T>).
template <class T>
std::shared_ptr<T> LoadDataRecord() {
    static_assert(std::is_base_of_v<DataBase, T>, "LoadDataRecord needs a DataBase record");
    auto record = std::make_shared<T>();
    record->LoadData();
    return record;
}

}  // namespace OFramework
