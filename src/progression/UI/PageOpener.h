#pragma once
/// Opening a page by path only when its template is shipped, so that a trimmed asset set warns
/// instead of failing later inside the page manager.

#include <any>
#include <string_view>
#include <vector>

namespace Engine {
class GameObject;
}

namespace Game {

/// A popup's entrance: its child `panel` grows from 80 % to full size with a slight overshoot.
void PopIn(Engine::GameObject& page, std::string_view panel = "Panel");

/// Starts opening `pagePath` (not awaited) when its template exists; otherwise logs the warning
/// "Page {path} is not available". Returns whether the open was started.
bool OpenShippedPage(std::string_view pagePath, std::vector<std::any> objects = {});

}  // namespace Game
