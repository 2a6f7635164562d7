/*
 * Holds the consistency check of a puzzle row and the schemas that bind column names to fields.
 * The main row and each language row have a schema of their own, all keyed by _id.
 */
#include "config/Tables/PuzzleCfg.h"

#include <string>

namespace Game::Cfg {

void PuzzleCfgEntry::OnEntryLoad() {
    const size_t sizes = _puzzleCountGroup.size();
    // The first array's length is the yardstick for the other two. Lengths 3, 3, 3 return here,
    // and so do three empty arrays; 3, 3, 2 reaches the throw, whose message ends in "(3, 3, 2)".
    if (_groupCount.size() == sizes && _groupWeights.size() == sizes) return;
    throw OFramework::Cfg::CfgLoadError(
        "PuzzleCfg row " + std::to_string(_id) + ": _puzzleCountGroup, _groupCount and " +
        "_groupWeights differ in length (" + std::to_string(sizes) + ", " +
        std::to_string(_groupCount.size()) + ", " + std::to_string(_groupWeights.size()) + ")");
}

void PuzzleCfgEntry::DescribeFields(OFramework::Cfg::RowSchemaBuilder<PuzzleCfgEntry>& f) {
    // Each string is paired with a member pointer, so a renamed field can keep its column name.
    f.Field("_id", &PuzzleCfgEntry::_id, OFramework::Cfg::EEKeyPropertyAttribute{})
        .Field("_name", &PuzzleCfgEntry::_name)
        .Field("_img", &PuzzleCfgEntry::_img)
        .Field("_puzzleCountGroup", &PuzzleCfgEntry::_puzzleCountGroup)
        .Field("_groupCount", &PuzzleCfgEntry::_groupCount)
        .Field("_groupWeights", &PuzzleCfgEntry::_groupWeights)
        .Field("_totalCount", &PuzzleCfgEntry::_totalCount)
        .Field("_targetCount", &PuzzleCfgEntry::_targetCount)
        .Field("_isShowable", &PuzzleCfgEntry::_isShowable);
}

void PuzzleCfgEntry_English::DescribeFields(
    OFramework::Cfg::RowSchemaBuilder<PuzzleCfgEntry_English>& f) {
    f.Field("_id", &PuzzleCfgEntry_English::_id, OFramework::Cfg::EEKeyPropertyAttribute{})
        .Field("_name", &PuzzleCfgEntry_English::_name);
}

void PuzzleCfgEntry_Japanese::DescribeFields(
    OFramework::Cfg::RowSchemaBuilder<PuzzleCfgEntry_Japanese>& f) {
    f.Field("_id", &PuzzleCfgEntry_Japanese::_id, OFramework::Cfg::EEKeyPropertyAttribute{})
        .Field("_name", &PuzzleCfgEntry_Japanese::_name);
}

}  // namespace Game::Cfg
