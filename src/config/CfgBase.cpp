/*
 * Fills table objects from JSON and holds the non-template helpers that the table templates call.
 * FromJson handles the members shared by main and overlay tables and passes the row list to the
 * virtual ReadEntries, so row types stay in the templates. A main table's SetLanguage builds a
 * name with OverlayName and gives it to LoadOverlay, which fetches, fills, indexes and measures
 * the overlay before any main row is changed.
 */
#include "config/CfgBase.h"

#include <exception>

#include "config/CfgSettings.h"
#include "framework/Orrin.h"
#include "framework/PDebug.h"
#include "framework/Res/BuiltinJsonLoader.h"
#include "platform/Resources.h"

namespace OFramework::Cfg {

bool EERowDataCollection::FromJson(const nlohmann::ordered_json& root, std::string& error) {
    // Cleared first so that a refill replaces the old rows, and an asset without "_entryList" ends
    // as an empty table.
    ClearEntries();
    if (!root.is_object()) {
        error = "the asset is not a JSON object";
        return false;
    }
    for (auto it = root.begin(); it != root.end(); ++it) {
        const std::string& member = it.key();
        std::string* text = member == "ExcelFileName"    ? &ExcelFileName
                            : member == "ExcelSheetName" ? &ExcelSheetName
                            : member == "KeyFieldName"   ? &KeyFieldName
                                                         : nullptr;
        if (text) {
            if (!detail::ReadJson(it.value(), *text)) {
                error = "member \"" + member + "\" is not a string";
                return false;
            }
        } else if (member == "_entryList") {
            // A null list is accepted like an absent one.
            if (it.value().is_null()) continue;
            if (!ReadEntries(it.value(), error)) {
                ClearEntries();
                return false;
            }
        } else {
            error = "unknown member \"" + member + "\"";
            ClearEntries();
            return false;
        }
    }
    return true;
}

namespace detail {

std::shared_ptr<const nlohmann::ordered_json> LoadCfgJson(const std::string& path) {
    if (auto* res = Orrin::ResMgr()) {
        auto asset = res->LoadSync<Res::JsonAsset>(path);
        if (!asset) return nullptr;
        // The returned pointer addresses the JSON inside the asset but shares ownership of the
        // asset, so the document stays valid as long as the caller holds it.
        return {asset, &asset->json()};
    }
    return Engine::Resources::LoadJson(path);
}

std::string OverlayName(std::string_view tableShortName, GameLanguage language) {
    std::string name(tableShortName);
    name += '_';
    name += GameLanguageName(language);
    return name;
}

bool LoadOverlay(const std::string& name, LocalizationCfgBase* overlay, int rowsNeeded) {
    auto fail = [&name] {
        PDebug::LogWarning("Load LocalCfg Asset Error " + name);
        return false;
    };
    if (!overlay) return fail();
    // Read afresh: the overlay path follows the record as it stands now.
    auto settings = Orrin::GetSettings<CfgSettings>();
    if (!settings) settings = std::make_shared<CfgSettings>();
    auto json = LoadCfgJson(settings->cfgAssetsLoadPath + "/" + name);
    if (!json) return fail();
    overlay->SetName(name);
    // A content error is thrown as CfgLoadError to share one handler with the duplicate key that
    // OnCfgLoad may raise; both end in an error line followed by the warning from fail.
    try {
        std::string error;
        if (!overlay->FromJson(*json, error)) throw CfgLoadError(error);
        overlay->OnCfgLoad();
    } catch (...) {
        PDebug::LogError("Cfg {0} failed to load: {1}", name,
                         Engine::ExceptionText(std::current_exception()));
        return fail();
    }
    // SetLanguage pairs rows by position, so a short overlay is refused whole: with 3 table rows
    // and 2 overlay rows, index 2 would throw after rows 0 and 1 had already changed. Surplus
    // overlay rows are ignored.
    if (overlay->GetEntryCount() < rowsNeeded) {
        PDebug::LogError("Cfg {0} has {1} rows, fewer than the {2} of its table", name,
                         overlay->GetEntryCount(), rowsNeeded);
        return fail();
    }
    return true;
}

void ThrowIndexOutOfRange(std::string_view table, int index, int count) {
    // For count 3 the message gives the range 0 … 2.
    throw std::out_of_range(std::string(table) + ": index " + std::to_string(index) +
                            " is outside 0 … " + std::to_string(count - 1));
}

void ThrowWrongRowType(std::string_view table) {
    throw std::invalid_argument(std::string(table) + ": the row is not of the table's row type");
}

void ThrowDuplicateKey(const std::string& key) {
    throw CfgLoadError("duplicate key \"" + key + "\"");
}

}  // namespace detail
}  // namespace OFramework::Cfg
