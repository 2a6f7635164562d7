#pragma once
/// GameLevelCfg: levels; a special level's id is also its graph id. Key: Id (int).

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "config/CfgBase.h"
#include "config/CfgManager.h"

namespace Game::Cfg {

/// Overlay row base of GameLevelCfg (no localized columns).
class GameLevelCfgLocalBaseEntry : public OFramework::Cfg::EERowData {
protected:
    GameLevelCfgLocalBaseEntry() = default;
};

class GameLevelCfgLocalBase : public OFramework::Cfg::CfgLocalBase<GameLevelCfgLocalBaseEntry> {};

class GameLevelCfgEntry : public OFramework::Cfg::CfgRow<GameLevelCfgEntry> {
public:
    using LocalEntry = GameLevelCfgLocalBaseEntry;

    int Id() const { return _id; }
    const std::string& Level() const { return _level; }
    const std::string& Icon() const { return _icon; }
    const std::string& IconGray() const { return _iconGray; }
    int Weight() const { return _weight; }
    bool IsSpecial() const { return _isSpecial; }

    // Empty because the overlay row base declares no columns to copy from; a localized column
    // would need its copy here.
    void ChangeLocalProperties(const LocalEntry&) {}
    static void DescribeFields(OFramework::Cfg::RowSchemaBuilder<GameLevelCfgEntry>& f);

private:
    int _id = 0;
    // Text, unlike the numeric key, so a caller that needs a number has to convert it.
    std::string _level;
    std::string _icon;
    std::string _iconGray;
    int _weight = 0;
    bool _isSpecial = false;
};

/// The English overlay: the keys only, as the table has no localized columns.
using GameLevelCfg_English =
    OFramework::Cfg::KeyOnlyEnglishOverlay<int, GameLevelCfgLocalBase,
                                           "Game.Cfg.GameLevelCfg_English">;

class GameLevelCfg
    : public OFramework::Cfg::CfgTable<GameLevelCfg, GameLevelCfgEntry, GameLevelCfg_English> {
public:
    static constexpr std::string_view TypeName = "Game.Cfg.GameLevelCfg";

    /// The check each row's layout gets at load; it throws to refuse the row. Set by the play,
    /// which knows what a layout is (the same check a layout file gets).
    using LayoutCheck = std::function<void(const GameLevelCfgEntry&)>;
    static void SetLayoutCheck(LayoutCheck check);

    /// After the rows are read: a row whose layout fails the layout check refuses the table
    /// (CfgLoadError naming the row).
    void OnCfgLoad() override;
};

}  // namespace Game::Cfg
