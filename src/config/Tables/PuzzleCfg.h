/*
 * Declares the puzzle table with its rows and two language overlays. The main row holds every
 * column, including a name of its own, while an overlay row holds just the key and the name in one
 * language. Both overlay rows implement the same abstract base, so the main row can take its name
 * from either without knowing the language. The table lists both overlay tables as template
 * arguments.
 */
#pragma once
/// PuzzleCfg: puzzles. Key: Id (int).
/// Localized column: Name; overlays PuzzleCfg_English, PuzzleCfg_Japanese.

#include <string>
#include <string_view>
#include <vector>

#include "config/CfgBase.h"
#include "config/CfgManager.h"

namespace Game::Cfg {

/// Overlay row base of PuzzleCfg: the localized columns.
class PuzzleCfgLocalBaseEntry : public OFramework::Cfg::EERowData {
public:
    // Pure virtual, so ChangeLocalProperties reads the text of whichever language row it is
    // handed.
    virtual const std::string& Name() const = 0;

protected:
    PuzzleCfgLocalBaseEntry() = default;
};

class PuzzleCfgLocalBase : public OFramework::Cfg::CfgLocalBase<PuzzleCfgLocalBaseEntry> {};

class PuzzleCfgEntry : public OFramework::Cfg::CfgRow<PuzzleCfgEntry> {
public:
    using LocalEntry = PuzzleCfgLocalBaseEntry;

    int Id() const { return _id; }
    // Returns the row's current text by reference. ChangeLocalProperties assigns to the same
    // string, so a caller that must keep the earlier text needs a copy. An empty overlay name
    // replaces the old one too, as there is no fallback.
    const std::string& Name() const { return _name; }
    const std::string& Img() const { return _img; }
    // This array and the next two are parallel: index 2 in one belongs with index 2 in the others.
    // OnEntryLoad compares lengths only, so all three may be empty and the values themselves are
    // not checked.
    const std::vector<int>& PuzzleCountGroup() const { return _puzzleCountGroup; }
    const std::vector<int>& GroupCount() const { return _groupCount; }
    const std::vector<int>& GroupWeights() const { return _groupWeights; }
    int TotalCount() const { return _totalCount; }
    int TargetCount() const { return _targetCount; }
    bool IsShowable() const { return _isShowable; }

    /// Takes the localized columns of `local`.
    void ChangeLocalProperties(const LocalEntry& local) { _name = local.Name(); }
    /// CfgLoadError naming the row when the three group arrays differ in length: a group
    /// index must have a piece size, a use limit and a weight.
    void OnEntryLoad() override;
    static void DescribeFields(OFramework::Cfg::RowSchemaBuilder<PuzzleCfgEntry>& f);

private:
    int _id = 0;
    std::string _name;
    std::string _img;
    std::vector<int> _puzzleCountGroup;
    std::vector<int> _groupCount;
    std::vector<int> _groupWeights;
    int _totalCount = 0;
    int _targetCount = 0;
    // Starts false, so a row is not showable until this field is set.
    bool _isShowable = false;
};

class PuzzleCfgEntry_English
    : public OFramework::Cfg::CfgRow<PuzzleCfgEntry_English, PuzzleCfgLocalBaseEntry> {
public:
    int Id() const { return _id; }
    const std::string& Name() const override { return _name; }
    static void DescribeFields(OFramework::Cfg::RowSchemaBuilder<PuzzleCfgEntry_English>& f);

private:
    int _id = 0;
    std::string _name;
};

class PuzzleCfg_English
    : public OFramework::Cfg::CfgOverlayTable<PuzzleCfg_English, PuzzleCfgEntry_English,
                                              PuzzleCfgLocalBase> {
public:
    static constexpr std::string_view TypeName = "Game.Cfg.PuzzleCfg_English";
    // Sets this overlay apart from the Japanese one, which has the same shape but its own row
    // type, TypeName and Language.
    static constexpr OFramework::Cfg::GameLanguage Language =
        OFramework::Cfg::GameLanguage::English;
};

class PuzzleCfgEntry_Japanese
    : public OFramework::Cfg::CfgRow<PuzzleCfgEntry_Japanese, PuzzleCfgLocalBaseEntry> {
public:
    int Id() const { return _id; }
    const std::string& Name() const override { return _name; }
    static void DescribeFields(OFramework::Cfg::RowSchemaBuilder<PuzzleCfgEntry_Japanese>& f);

private:
    int _id = 0;
    std::string _name;
};

class PuzzleCfg_Japanese
    : public OFramework::Cfg::CfgOverlayTable<PuzzleCfg_Japanese, PuzzleCfgEntry_Japanese,
                                              PuzzleCfgLocalBase> {
public:
    static constexpr std::string_view TypeName = "Game.Cfg.PuzzleCfg_Japanese";
    static constexpr OFramework::Cfg::GameLanguage Language =
        OFramework::Cfg::GameLanguage::Japanese;
};

// A further language would follow the same pattern: a row class, an overlay table and a place in
// this argument list.
class PuzzleCfg : public OFramework::Cfg::CfgTable<PuzzleCfg, PuzzleCfgEntry, PuzzleCfg_English,
                                                   PuzzleCfg_Japanese> {
public:
    static constexpr std::string_view TypeName = "Game.Cfg.PuzzleCfg";

    /// Puzzle ids start above this unit.
    static constexpr int IdUnit = 120000;
};

}  // namespace Game::Cfg
