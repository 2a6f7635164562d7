/*
 * Keeps one shared record of the screen's size and density. The setters correct bad input and
 * return early when nothing differs; a real change goes through Changed, which re-fits the root
 * canvases.
 */
#include "platform/UI/Screen.h"

#include <algorithm>
#include <cmath>

#include "platform/UI/Canvas.h"

namespace Engine {
namespace {

struct ScreenState {
    int width = Screen::kDefaultWidth;
    int height = Screen::kDefaultHeight;
    float dpi = Screen::kDefaultDpi;
    long long version = 0;
};

ScreenState& State() {
    static ScreenState s;
    return s;
}

void Changed() {
    // Raised before the canvases re-fit, so code run by FitToScreen already sees the new version.
    ++State().version;
    for (auto* canvas : UI::Canvas::AllRootCanvasesInDrawOrder()) canvas->FitToScreen();
}

}  // namespace

int Screen::width() {
    return State().width;
}

int Screen::height() {
    return State().height;
}

void Screen::SetSize(int width, int height) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    auto& s = State();
    if (s.width == width && s.height == height) return;
    s.width = width;
    s.height = height;
    Changed();
}

float Screen::dpi() {
    return State().dpi;
}

void Screen::SetDpi(float dpi) {
    // The negated test also catches NaN, for which dpi > 0 is false.
    if (!(dpi > 0) || !std::isfinite(dpi)) dpi = kDefaultDpi;
    if (State().dpi == dpi) return;
    State().dpi = dpi;
    Changed();
}

long long Screen::version() {
    return State().version;
}

}  // namespace Engine
