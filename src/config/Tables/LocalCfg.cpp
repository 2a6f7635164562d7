/*
 * Binds the columns of the base and English text rows, and turns a text key plus arguments into a
 * finished string.
 */
#include "config/Tables/LocalCfg.h"

#include "framework/PDebug.h"
#include "platform/TextFormat.h"

namespace Game::Cfg {

void LocalCfgEntry::DescribeFields(OFramework::Cfg::RowSchemaBuilder<LocalCfgEntry>& f) {
    f.Field("_id", &LocalCfgEntry::_id, OFramework::Cfg::EEKeyPropertyAttribute{})
        .Field("_text", &LocalCfgEntry::_text);
}

void LocalCfgEntry_English::DescribeFields(
    OFramework::Cfg::RowSchemaBuilder<LocalCfgEntry_English>& f) {
    f.Field("_id", &LocalCfgEntry_English::_id, OFramework::Cfg::EEKeyPropertyAttribute{})
        .Field("_text", &LocalCfgEntry_English::_text);
}

std::string LocalCfg::GetText(std::string_view key, const std::vector<std::any>& objects) {
    auto table = OFramework::Orrin::GetCfg<LocalCfg>();
    // `row` points into the table, so `table` has to stay in scope until the text has been
    // formatted or copied.
    const LocalCfgEntry* row = table ? table->FindEntry(key) : nullptr;
    // Showing the key leaves a visible trace of a missing text; nothing is logged here.
    if (!row) return std::string(key);
    try {
        // A text "Level {0}" with the single argument 5 becomes "Level 5".
        return Engine::FormatArgs(row->Text(), objects);
    } catch (const Engine::FormatException& e) {
        OFramework::PDebug::LogError("LocalCfg text \"{0}\" does not fit its arguments: {1}", key,
                                     e.what());
        return row->Text();
    }
}

}  // namespace Game::Cfg
