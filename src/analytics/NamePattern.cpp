/*
 * Matches event names against patterns by comparing views in place, without building new strings.
 */
#include "analytics/NamePattern.h"

namespace Tessik::App::LogEvents {

bool MatchesNamePattern(std::string_view pattern, std::string_view name) {
    // The empty test must come first, because back() on an empty view is undefined.
    if (!pattern.empty() && pattern.back() == '_') {
        return name.starts_with(pattern) || name == pattern.substr(0, pattern.size() - 1);
    }
    return name == pattern;
}

bool MatchesAnyNamePattern(const std::vector<std::string>& patterns, std::string_view name) {
    for (const auto& pattern : patterns) {
        if (MatchesNamePattern(pattern, name)) return true;
    }
    return false;
}

}  // namespace Tessik::App::LogEvents
