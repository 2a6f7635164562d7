/*
 * Connects a button to the nearest page on its own object or above it, so that a click starts that
 * page's animated close.
 */
#include "framework/Page/PageCloseButton.h"

#include "framework/Page/PageBase.h"
#include "framework/UI/UIExtensions.h"
#include "platform/GameObject.h"
#include "platform/Transform.h"
#include "platform/UI/Button.h"

namespace OFramework::Page {

void PageCloseButton::Start() {
    auto button = GetComponent<Engine::UI::Button>();
    if (!button) return;
    // The weak reference keeps the click handler from holding the page; a click after its
    // destruction does nothing.
    Engine::Ref<PageBase> page;
    for (Engine::Transform* t = &transform(); t && !page; t = t->parent())
        page = t->gameObject().GetComponent<PageBase>();
    if (!page) return;
    _click = UIExtensions::AddButtonClick(
        *button,
        [page] {
            if (auto p = page.Get()) p->CloseAsyncForget();
        },
        *this);
}

void PageCloseButton::OnDestroy() {
    if (_click) _click->Dispose();
}

}  // namespace OFramework::Page
