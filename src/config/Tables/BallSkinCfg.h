#pragma once
/// BallSkinCfg: ball skins; the first row is the default skin. Key: Id (int).

#include <string>
#include <string_view>
#include <vector>

#include "config/CfgBase.h"
#include "config/CfgManager.h"

namespace Game::Cfg {

/// Overlay row base of BallSkinCfg (no localized columns).
class BallSkinCfgLocalBaseEntry : public OFramework::Cfg::EERowData {
protected:
    BallSkinCfgLocalBaseEntry() = default;
};

class BallSkinCfgLocalBase : public OFramework::Cfg::CfgLocalBase<BallSkinCfgLocalBaseEntry> {};

class BallSkinCfgEntry : public OFramework::Cfg::CfgRow<BallSkinCfgEntry> {
public:
    using LocalEntry = BallSkinCfgLocalBaseEntry;

    int Id() const { return _id; }
    const std::string& Prefab() const { return _prefab; }
    const std::string& Icon() const { return _icon; }
    /// Coins the shop asks for the skin; 0: free.
    int Price() const { return _price; }

    void ChangeLocalProperties(const LocalEntry&) {}
    static void DescribeFields(OFramework::Cfg::RowSchemaBuilder<BallSkinCfgEntry>& f);

private:
    int _id = 0;
    std::string _prefab;
    std::string _icon;
    int _price = 0;
};

/// The English overlay: the keys only, as the table has no localized columns.
using BallSkinCfg_English = OFramework::Cfg::KeyOnlyEnglishOverlay<int, BallSkinCfgLocalBase,
                                                                   "Game.Cfg.BallSkinCfg_English">;

class BallSkinCfg
    : public OFramework::Cfg::CfgTable<BallSkinCfg, BallSkinCfgEntry, BallSkinCfg_English> {
public:
    static constexpr std::string_view TypeName = "Game.Cfg.BallSkinCfg";
};

}  // namespace Game::Cfg
