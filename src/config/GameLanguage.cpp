/*
 * Converts languages to and from their names through one table indexed by enum value. The device
 * language takes the same path: its reported name is parsed, and a name missing from the table
 * becomes Unknown.
 */
#include "config/GameLanguage.h"

#include <array>
#include <string>

#include "platform/SystemInfo.h"

namespace OFramework::Cfg {
namespace {

// Order must follow the enum exactly: English is value 10, so "English" sits at index 10.
// "Unknown" must stay last because it doubles as the fallback name.
constexpr std::array<std::string_view, static_cast<size_t>(GameLanguage::Unknown) + 1> kNames = {
    "Afrikaans",
    "Arabic",
    "Basque",
    "Belarusian",
    "Bulgarian",
    "Catalan",
    "Chinese",
    "Czech",
    "Danish",
    "Dutch",
    "English",
    "Estonian",
    "Faroese",
    "Finnish",
    "French",
    "German",
    "Greek",
    "Hebrew",
    "Hungarian",
    "Icelandic",
    "Indonesian",
    "Italian",
    "Japanese",
    "Korean",
    "Latvian",
    "Lithuanian",
    "Norwegian",
    "Polish",
    "Portuguese",
    "Romanian",
    "Russian",
    "SerboCroatian",
    "Slovak",
    "Slovenian",
    "Spanish",
    "Swedish",
    "Thai",
    "Turkish",
    "Ukrainian",
    "Vietnamese",
    "ChineseSimplified",
    "ChineseTraditional",
    "Hindi",
    "Unknown",
};

}  // namespace

std::string_view GameLanguageName(GameLanguage language) {
    // A negative value turns into a huge index here, so the single upper bound check covers both
    // ends.
    auto index = static_cast<size_t>(language);
    return index < kNames.size() ? kNames[index] : kNames.back();
}

std::optional<GameLanguage> ParseGameLanguage(std::string_view name) {
    for (size_t i = 0; i < kNames.size(); ++i)
        if (kNames[i] == name) return static_cast<GameLanguage>(i);
    return std::nullopt;
}

GameLanguage SystemGameLanguage() {
    return ParseGameLanguage(Engine::SystemInfo::systemLanguage()).value_or(GameLanguage::Unknown);
}

}  // namespace OFramework::Cfg
