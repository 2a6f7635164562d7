/*
 * Wires a click handler at Start when the object has a Button, and disposes the subscription at
 * OnDestroy; opening runs unawaited through PageManager.
 */
#include "framework/Page/PageOpenButton.h"

#include "framework/Page/PageManager.h"
#include "framework/UI/UIExtensions.h"
#include "platform/GameObject.h"
#include "platform/UI/Button.h"

namespace OFramework::Page {

void PageOpenButton::Start() {
    auto button = GetComponent<Engine::UI::Button>();
    if (!button) return;
    // The handler holds a Ref, not this, and looks up component and manager at each click, doing
    // nothing if either is gone.
    Engine::Ref<PageOpenButton> self(this->self<PageOpenButton>());
    _click = UIExtensions::AddButtonClick(
        *button,
        [self] {
            auto me = self.Get();
            auto* pages = PageManager::Instance();
            if (me && pages && !me->pagePath.empty()) pages->OpenPageAsyncForget(me->pagePath);
        },
        *this);
}

void PageOpenButton::OnDestroy() {
    if (_click) _click->Dispose();
}

}  // namespace OFramework::Page
