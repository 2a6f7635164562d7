#pragma once
/// GameLanguage: the system languages a player's device can report. The member names are part of
/// asset names ("PuzzleCfg_Japanese"), so they never change spelling.

#include <optional>
#include <string_view>

namespace OFramework::Cfg {

enum class GameLanguage {
    Afrikaans,
    Arabic,
    Basque,
    Belarusian,
    Bulgarian,
    Catalan,
    Chinese,
    Czech,
    Danish,
    Dutch,
    English,
    Estonian,
    Faroese,
    Finnish,
    French,
    German,
    Greek,
    Hebrew,
    Hungarian,
    Icelandic,
    Indonesian,
    Italian,
    Japanese,
    Korean,
    Latvian,
    Lithuanian,
    Norwegian,
    Polish,
    Portuguese,
    Romanian,
    Russian,
    SerboCroatian,
    Slovak,
    Slovenian,
    Spanish,
    Swedish,
    Thai,
    Turkish,
    Ukrainian,
    Vietnamese,
    ChineseSimplified,
    ChineseTraditional,
    Hindi,
    Unknown,
};

/// The member name ("English"); "Unknown" for a value outside the enumeration.
std::string_view GameLanguageName(GameLanguage language);
/// The language whose member name is `name` (exact spelling), or nothing.
std::optional<GameLanguage> ParseGameLanguage(std::string_view name);
/// The device's language (Engine::SystemInfo::systemLanguage), Unknown when it is not listed.
GameLanguage SystemGameLanguage();

}  // namespace OFramework::Cfg
