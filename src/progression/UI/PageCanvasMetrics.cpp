/*
 * Reads canvas and reference sizes from the page manager into an out parameter; callers must check
 * the returned flag before using the size.
 */
#include "progression/UI/PageCanvasMetrics.h"

#include "framework/Page/PageManager.h"
#include "platform/UI/Canvas.h"
#include "platform/UI/Screen.h"

namespace Marrowby::UI {

using OFramework::Page::E_PageLayer;
using OFramework::Page::PageManager;

bool DefaultPageCanvasSize(Engine::Vector2& size) {
    auto* pages = PageManager::Instance();
    if (!pages) return false;
    auto canvas = pages->GetCanvas(E_PageLayer::Default);
    if (!canvas) return false;
    const float scale = canvas->scaleFactor();
    // Written as a negation so that NaN is refused along with zero and negative scales. A 1080 by
    // 1920 screen at scale 2 gives 540 by 960.
    if (!(scale > 0)) return false;
    size = Engine::Vector2(static_cast<float>(Engine::Screen::width()) / scale,
                           static_cast<float>(Engine::Screen::height()) / scale);
    return true;
}

bool PageReferenceSize(Engine::Vector2& size) {
    auto* pages = PageManager::Instance();
    if (!pages || !pages->Settings()) return false;
    size = pages->Settings()->targetScreenSize;
    // True guarantees both sides are positive, so callers may divide by them.
    return size.x > 0 && size.y > 0;
}

}  // namespace Marrowby::UI
