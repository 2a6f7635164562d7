#pragma once
/// The table classes. A table asset is a JSON file (see docs/CONFIG.md):
///
///   CfgResObj                 base of every table asset; OnCfgLoad() after loading
///   EERowDataCollection       a table: authoring strings, AddEntry, GetEntryCount
///   CfgBase                   a main table, the one game code asks for; SetLanguage
///   LocalizationCfgBase       a per-language overlay table
///   CfgLocalBase<E>           overlay base of one table, rows of the overlay row base E
///   CfgTable<Self, Row, Overlays...>      a main table of rows Row (key: Row::Id())
///   CfgOverlayTable<Self, Row, Base>      an overlay table of rows Row under overlay base Base
///
/// Declaring a table:
///   class ItemCfg : public CfgTable<ItemCfg, ItemCfgEntry> {
///   public:
///       static constexpr std::string_view TypeName = "Game.Cfg.ItemCfg";
///   };
/// A localized table lists its overlay classes; each names its language:
///   class LocalCfg_English
///       : public CfgOverlayTable<LocalCfg_English, LocalCfgEntry_English, LocalCfgLocalBase> {
///   public:
///       static constexpr std::string_view TypeName = "Game.Cfg.LocalCfg_English";
///       static constexpr GameLanguage Language = GameLanguage::English;
///   };
///   class LocalCfg : public CfgTable<LocalCfg, LocalCfgEntry, LocalCfg_English> { … };
///
/// Row types: a CfgRow (EERowData.h) with `KeyType Id() const`, `using LocalEntry = <overlay row
/// base>` and `void ChangeLocalProperties(const LocalEntry&)`.
///
/// Tables are owned by the configuration manager and shared read-only with callers; a row handle
/// (GetEntryByKey, GetEntryByIndex) keeps its table alive. Main thread only.

#include <cstddef>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/EERowData.h"
#include "config/GameLanguage.h"
#include "framework/SettingsBase.h"
#include "platform/Object.h"

namespace OFramework::Cfg {

/// A table that cannot be used (bad content, duplicate key).
class CfgLoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class CfgResObj : public Engine::Object {
public:
    /// Called once after the asset is loaded.
    virtual void OnCfgLoad() {}
    /// The full dotted class name ("Game.Cfg.GlobalCfg").
    virtual std::string_view FullTypeName() const = 0;
    std::string_view ShortName() const { return ShortTypeName(FullTypeName()); }
    std::string ToString() const override { return std::string(FullTypeName()); }

protected:
    CfgResObj() = default;
};

class EERowDataCollection : public CfgResObj {
public:
    /// Authoring strings written by the import tool; not read at run time.
    std::string ExcelFileName;
    std::string ExcelSheetName;
    std::string KeyFieldName;

    /// Appends a row of this table's row type (std::invalid_argument otherwise). The key map is
    /// built by OnCfgLoad.
    virtual void AddEntry(const EERowData& row) = 0;
    virtual int GetEntryCount() const = 0;

    /// Fills the table from its asset: the authoring strings and "_entryList" (missing means no
    /// rows). Every member must be known and of its type; false with `error` naming the row
    /// index and the member otherwise, the table then holding no rows.
    bool FromJson(const nlohmann::ordered_json& root, std::string& error);

protected:
    EERowDataCollection() = default;
    virtual bool ReadEntries(const nlohmann::ordered_json& list, std::string& error) = 0;
    virtual void ClearEntries() = 0;
};

class CfgBase : public EERowDataCollection {
public:
    /// Applies the overlay of `language` to the rows (by position); keeps the rows as they are,
    /// with the warning "Load LocalCfg Asset Error <Table>_<Language>", when there is none.
    virtual void SetLanguage(GameLanguage language) = 0;

protected:
    CfgBase() = default;
};

class LocalizationCfgBase : public EERowDataCollection {
protected:
    LocalizationCfgBase() = default;
};

/// The overlay base of one table (`<Table>LocalBase`), rows of the overlay row base E.
template <class E>
class CfgLocalBase : public LocalizationCfgBase {
public:
    using LocalEntry = E;
    /// The row at `index` in sheet order; std::out_of_range outside 0 … count−1.
    virtual std::shared_ptr<const E> GetEntryByIndex(int index) const = 0;
};

namespace detail {

/// The JSON of the table asset at `path`, through the resource manager (the built-in resources
/// directly while there is none); null when there is no such asset.
std::shared_ptr<const nlohmann::ordered_json> LoadCfgJson(const std::string& path);

/// "<Table>_<Language>".
std::string OverlayName(std::string_view tableShortName, GameLanguage language);

/// Loads the overlay asset `name` into `overlay` (null: no overlay class for that language) and
/// indexes it. False, with the warning "Load LocalCfg Asset Error <name>" (and an error saying
/// why, unless the asset is simply missing), when it is missing, invalid or has fewer than
/// `rowsNeeded` rows.
bool LoadOverlay(const std::string& name, LocalizationCfgBase* overlay, int rowsNeeded);

[[noreturn]] void ThrowIndexOutOfRange(std::string_view table, int index, int count);
[[noreturn]] void ThrowWrongRowType(std::string_view table);
[[noreturn]] void ThrowDuplicateKey(const std::string& key);

struct KeyHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    size_t operator()(int i) const { return std::hash<int>{}(i); }
};

inline std::string KeyText(int key) {
    return std::to_string(key);
}
inline std::string KeyText(std::string_view key) {
    return std::string(key);
}

/// A row handle that keeps `owner` alive; null for a null row.
template <class R>
std::shared_ptr<const R> Share(const Engine::Object& owner, const R* row) {
    if (!row) return nullptr;
    return std::shared_ptr<const R>(owner.weak_from_this().lock(), row);
}

/// The rows of one table with their key map.
template <class Row>
class RowStore {
public:
    using Key = std::remove_cvref_t<decltype(std::declval<const Row&>().Id())>;
    static_assert(std::is_same_v<Key, int> || std::is_same_v<Key, std::string>,
                  "the key is an int or a string");
    using KeyArg = std::conditional_t<std::is_same_v<Key, std::string>, std::string_view, int>;

    const std::vector<Row>& Rows() const { return _rows; }
    std::vector<Row>& MutableRows() { return _rows; }
    int Count() const { return static_cast<int>(_rows.size()); }

    const Row& At(int index, std::string_view table) const {
        if (index < 0 || index >= Count()) ThrowIndexOutOfRange(table, index, Count());
        return _rows[static_cast<size_t>(index)];
    }
    const Row* Find(KeyArg key) const {
        auto it = _index.find(key);
        return it == _index.end() ? nullptr : &_rows[it->second];
    }

    void Add(const EERowData& row, std::string_view table) {
        auto* typed = dynamic_cast<const Row*>(&row);
        if (!typed) ThrowWrongRowType(table);
        _rows.push_back(*typed);
    }
    void Clear() {
        _rows.clear();
        _index.clear();
    }

    bool Read(const nlohmann::ordered_json& list, std::string& error) {
        if (!list.is_array()) {
            error = "member \"_entryList\" is not an array";
            return false;
        }
        std::vector<Row> rows;
        rows.reserve(list.size());
        const RowSchema& schema = Row::RowFields();
        for (size_t i = 0; i < list.size(); ++i) {
            Row row;
            std::string why;
            if (!schema.Read(row, list[i], why)) {
                error = "row " + std::to_string(i) + ": " + why;
                return false;
            }
            rows.push_back(std::move(row));
        }
        _rows = std::move(rows);
        _index.clear();
        return true;
    }

    /// Builds the key map; CfgLoadError naming the key for a duplicate key (the map is then
    /// empty).
    void BuildIndex() {
        _index.clear();
        if (_rows.empty()) return;
        _index.reserve(_rows.size());
        for (size_t i = 0; i < _rows.size(); ++i) {
            if (!_index.emplace(_rows[i].Id(), i).second) {
                _index.clear();
                ThrowDuplicateKey(KeyText(_rows[i].Id()));
            }
        }
    }

private:
    std::vector<Row> _rows;
    std::unordered_map<Key, size_t, KeyHash, std::equal_to<>> _index;
};

}  // namespace detail

template <class Self, class Row, class... Overlays>
class CfgTable : public CfgBase {
public:
    using Entry = Row;
    using KeyType = typename detail::RowStore<Row>::Key;
    using KeyArg = typename detail::RowStore<Row>::KeyArg;
    using LocalEntry = typename Row::LocalEntry;
    using LocalBase = CfgLocalBase<LocalEntry>;
    static_assert(std::is_base_of_v<EERowData, Row>);
    static_assert((std::is_base_of_v<LocalBase, Overlays> && ...),
                  "an overlay derives from the table's overlay base");

    /// The rows in sheet order.
    const std::vector<Row>& EntryList() const { return _store.Rows(); }
    int GetEntryCount() const override { return _store.Count(); }
    /// The row at `index` in sheet order; std::out_of_range outside 0 … count−1.
    std::shared_ptr<const Row> GetEntryByIndex(int index) const {
        return detail::Share(*this, &_store.At(index, FullTypeName()));
    }
    /// The row with that key, or null.
    std::shared_ptr<const Row> GetEntryByKey(KeyArg key) const {
        return detail::Share(*this, _store.Find(key));
    }
    /// As GetEntryByKey, without a handle: valid while the table is held.
    const Row* FindEntry(KeyArg key) const { return _store.Find(key); }

    void AddEntry(const EERowData& row) override { _store.Add(row, FullTypeName()); }

    /// Builds the key map (CfgLoadError on a duplicate key), then calls each row's OnEntryLoad
    /// in sheet order.
    void OnCfgLoad() override {
        _store.BuildIndex();
        for (auto& row : _store.MutableRows()) row.OnEntryLoad();
    }

    void SetLanguage(GameLanguage language) override {
        const std::string name = detail::OverlayName(ShortName(), language);
        if constexpr (sizeof...(Overlays) == 0) {
            detail::LoadOverlay(name, nullptr, GetEntryCount());  // reports the missing overlay
        } else {
            std::shared_ptr<LocalBase> overlay = MakeOverlay(language);
            if (!detail::LoadOverlay(name, overlay.get(), GetEntryCount()) || !overlay) return;
            auto& rows = _store.MutableRows();
            for (size_t i = 0; i < rows.size(); ++i)
                rows[i].ChangeLocalProperties(*overlay->GetEntryByIndex(static_cast<int>(i)));
        }
    }

    std::string_view FullTypeName() const override { return Self::TypeName; }

protected:
    bool ReadEntries(const nlohmann::ordered_json& list, std::string& error) override {
        return _store.Read(list, error);
    }
    void ClearEntries() override { _store.Clear(); }

private:
    static std::shared_ptr<LocalBase> MakeOverlay(GameLanguage language) {
        std::shared_ptr<LocalBase> overlay;
        ((Overlays::Language == language && !overlay ? (overlay = std::make_shared<Overlays>(), 0)
                                                     : 0),
         ...);
        return overlay;
    }

    detail::RowStore<Row> _store;
};

template <class Self, class Row, class Base>
class CfgOverlayTable : public Base {
public:
    using Entry = Row;
    using LocalEntry = typename Base::LocalEntry;
    using KeyArg = typename detail::RowStore<Row>::KeyArg;
    static_assert(std::is_base_of_v<LocalEntry, Row>, "overlay rows derive from the row base");

    const std::vector<Row>& EntryList() const { return _store.Rows(); }
    int GetEntryCount() const override { return _store.Count(); }
    std::shared_ptr<const LocalEntry> GetEntryByIndex(int index) const override {
        return detail::Share<LocalEntry>(*this, &_store.At(index, FullTypeName()));
    }
    std::shared_ptr<const Row> GetEntryByKey(KeyArg key) const {
        return detail::Share(*this, _store.Find(key));
    }
    void AddEntry(const EERowData& row) override { _store.Add(row, FullTypeName()); }
    /// Builds the key map only (CfgLoadError on a duplicate key); overlay rows get no
    /// OnEntryLoad.
    void OnCfgLoad() override { _store.BuildIndex(); }
    std::string_view FullTypeName() const override { return Self::TypeName; }

protected:
    bool ReadEntries(const nlohmann::ordered_json& list, std::string& error) override {
        return _store.Read(list, error);
    }
    void ClearEntries() override { _store.Clear(); }

private:
    detail::RowStore<Row> _store;
};

/// The overlay row of a table without localized columns: the key alone, so that the table's
/// language overlay exists and lists its rows, and nothing else changes.
template <class Key, class Base>
class KeyOnlyOverlayEntry : public CfgRow<KeyOnlyOverlayEntry<Key, Base>, Base> {
public:
    const Key& Id() const { return _id; }
    static void DescribeFields(RowSchemaBuilder<KeyOnlyOverlayEntry>& f) {
        f.Field("_id", &KeyOnlyOverlayEntry::_id, EEKeyPropertyAttribute{});
    }

private:
    Key _id{};
};

/// A type name given as a template argument.
template <std::size_t N>
struct FixedTypeName {
    char text[N];
    constexpr FixedTypeName(const char (&s)[N]) {  // NOLINT: converts from a literal
        for (std::size_t i = 0; i < N; ++i) text[i] = s[i];
    }
    constexpr std::string_view view() const { return {text, N - 1}; }
};

/// The English overlay of a table without localized columns (see KeyOnlyOverlayEntry).
template <class Key, class LocalBase, FixedTypeName Name>
class KeyOnlyEnglishOverlay
    : public CfgOverlayTable<KeyOnlyEnglishOverlay<Key, LocalBase, Name>,
                             KeyOnlyOverlayEntry<Key, typename LocalBase::LocalEntry>, LocalBase> {
public:
    static constexpr std::string_view TypeName = Name.view();
    static constexpr GameLanguage Language = GameLanguage::English;
};

}  // namespace OFramework::Cfg
