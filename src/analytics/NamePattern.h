#pragma once
/// Event-name patterns, used by enabled-event lists, rename maps, A/B-group events and event
/// counters. A pattern ending in "_" matches every name that starts with it and the name without
/// the "_" ('level_' matches 'level_3', 'level_' and 'level', not 'levels'); any other pattern
/// matches only itself. Comparison is exact (ordinal, case-sensitive).

#include <string>
#include <string_view>
#include <vector>

namespace Tessik::App::LogEvents {

bool MatchesNamePattern(std::string_view pattern, std::string_view name);

/// True when any of the patterns matches `name`.
bool MatchesAnyNamePattern(const std::vector<std::string>& patterns, std::string_view name);

}  // namespace Tessik::App::LogEvents
