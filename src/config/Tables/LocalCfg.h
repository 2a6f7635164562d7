#pragma once
/// LocalCfg: localized strings; each text is a format string with "{0}", "{1}" … placeholders. Key:
/// Id (string). Localized column: Text; overlays LocalCfg_English.

#include <any>
#include <string>
#include <string_view>
#include <vector>

#include "config/CfgBase.h"
#include "config/CfgManager.h"

namespace Game::Cfg {

/// Overlay row base of LocalCfg: the localized columns.
class LocalCfgLocalBaseEntry : public OFramework::Cfg::EERowData {
public:
    virtual const std::string& Text() const = 0;

protected:
    LocalCfgLocalBaseEntry() = default;
};

class LocalCfgLocalBase : public OFramework::Cfg::CfgLocalBase<LocalCfgLocalBaseEntry> {};

class LocalCfgEntry : public OFramework::Cfg::CfgRow<LocalCfgEntry> {
public:
    using LocalEntry = LocalCfgLocalBaseEntry;

    const std::string& Id() const { return _id; }
    const std::string& Text() const { return _text; }

    /// Takes the localized columns of `local`.
    void ChangeLocalProperties(const LocalEntry& local) { _text = local.Text(); }
    static void DescribeFields(OFramework::Cfg::RowSchemaBuilder<LocalCfgEntry>& f);

private:
    std::string _id;
    std::string _text;
};

class LocalCfgEntry_English
    : public OFramework::Cfg::CfgRow<LocalCfgEntry_English, LocalCfgLocalBaseEntry> {
public:
    const std::string& Id() const { return _id; }
    const std::string& Text() const override { return _text; }
    static void DescribeFields(OFramework::Cfg::RowSchemaBuilder<LocalCfgEntry_English>& f);

private:
    std::string _id;
    std::string _text;
};

class LocalCfg_English
    : public OFramework::Cfg::CfgOverlayTable<LocalCfg_English, LocalCfgEntry_English,
                                              LocalCfgLocalBase> {
public:
    static constexpr std::string_view TypeName = "Game.Cfg.LocalCfg_English";
    static constexpr OFramework::Cfg::GameLanguage Language =
        OFramework::Cfg::GameLanguage::English;
};

class LocalCfg : public OFramework::Cfg::CfgTable<LocalCfg, LocalCfgEntry, LocalCfg_English> {
public:
    static constexpr std::string_view TypeName = "Game.Cfg.LocalCfg";

    /// The text of `key` formatted with `objects` (positional "{0}", "{1}" …, as
    /// Engine::Format); `key` itself when the table has no such row or cannot be loaded. A text
    /// whose placeholders do not fit `objects` comes back unformatted, with an error naming the
    /// key.
    static std::string GetText(std::string_view key, const std::vector<std::any>& objects = {});
};

}  // namespace Game::Cfg
