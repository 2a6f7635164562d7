#pragma once
/// Opening a page by path only when its template is shipped, so that a trimmed asset set warns
/// instead of failing later inside the page manager.

#include <any>
#include <string_view>
#include <vector>

namespace Game {

/// Starts opening `pagePath` (not awaited) when its template exists; otherwise logs the warning
/// "Page {path} is not available". Returns whether the open was started.
bool OpenShippedPage(std::string_view pagePath, std::vector<std::any> objects = {});

}  // namespace Game
