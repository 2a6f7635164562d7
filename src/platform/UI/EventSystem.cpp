/*
 * Picks which event system is current, passes pointer samples and raycasts on, and announces
 * selection changes. OnEnable and OnDisable keep one shared list in order of enabling, and
 * current() searches it from the newest end. Process() hands the frame to the first usable input
 * module on the same object. A selection change tells the old object first and then the new one,
 * and refuses to be started again from inside those calls.
 */
#include "platform/UI/EventSystem.h"

#include <algorithm>
#include <memory>

#include "platform/Debug.h"
#include "platform/UI/ExecuteEvents.h"
#include "platform/UI/Input.h"
#include "platform/UI/InputModule.h"

namespace Engine::EventSystems {

namespace {
// Enabled event systems, oldest first.
std::vector<std::weak_ptr<EventSystem>>& Enabled() {
    // Allocated once and never freed, so an event system disabled while the program's statics are
    // being destroyed still finds a valid list.
    static auto* list = new std::vector<std::weak_ptr<EventSystem>>();
    return *list;
}

bool Usable(const std::shared_ptr<EventSystem>& s) {
    return s && !s->IsDestroyed() && s->isActiveAndEnabled();
}
}  // namespace

EventSystem* EventSystem::current() {
    auto& list = Enabled();
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (auto s = it->lock(); Usable(s)) return s.get();
    return nullptr;
}

void EventSystem::OnEnable() {
    auto& list = Enabled();
    // Its own entry goes before it is added again, so a system is listed once and re-enabling
    // makes it the newest: [A, B] becomes [B, A] when A is enabled again. Expired entries are
    // dropped on the way.
    std::erase_if(list, [this](const std::weak_ptr<EventSystem>& w) {
        auto s = w.lock();
        return !s || s.get() == this;
    });
    list.push_back(self<EventSystem>());
    Engine::detail::EnsureInputHook();
}

void EventSystem::OnDisable() {
    std::erase_if(Enabled(), [this](const std::weak_ptr<EventSystem>& w) {
        auto s = w.lock();
        return !s || s.get() == this;
    });
}

void EventSystem::SetSelectedGameObject(GameObject* selected) {
    BaseEventData data(this);
    SetSelectedGameObject(selected, data);
}

void EventSystem::SetSelectedGameObject(GameObject* selected, BaseEventData& data) {
    if (selecting_) {
        Debug::LogError("SetSelectedGameObject called while a selection change is announced");
        return;
    }
    auto old = selected_.Get();
    // Selecting the object that is already selected sends no events.
    if (old.get() == selected) return;
    auto keep = self<EventSystem>();  // a handler may unload our scene
    auto next = selected ? selected->self() : nullptr;
    // From here to the end a nested call from a handler is logged and dropped. Deselect handlers
    // still see the old selection, select handlers already see the new one.
    selecting_ = true;
    if (old) ExecuteEvents::Execute<IDeselectHandler>(*old, data, ExecuteEvents::deselectHandler);
    selected_ = next;
    if (next) ExecuteEvents::Execute<ISelectHandler>(*next, data, ExecuteEvents::selectHandler);
    selecting_ = false;
}

bool EventSystem::IsPointerOverGameObject(int pointerId) const {
    auto* module = currentInputModule();
    return module && module->IsPointerOverGameObject(pointerId);
}

void EventSystem::RaycastAll(const PointerEventData& data,
                             std::vector<UI::RaycastResult>& out) const {
    out.clear();
    UI::GraphicRaycaster::RaycastAll(data.position(), out);
}

void EventSystem::RaycastTopmostAll(std::span<const Vector2> screens,
                                    std::span<UI::Graphic*> topmost,
                                    const std::function<bool(size_t, UI::Graphic*)>& until) const {
    UI::GraphicRaycaster::RaycastTopmostAll(screens, topmost, until);
}

BaseInputModule* EventSystem::currentInputModule() const {
    // Asked every frame: walk the components in place instead of collecting them.
    for (const auto& c : gameObject().components())
        if (auto* m = dynamic_cast<BaseInputModule*>(c.get());
            m && !m->IsDestroyed() && m->isActiveAndEnabled())
            return m;
    return nullptr;
}

void EventSystem::Process() {
    // Both the system and its module are held for the call, since event handlers may destroy
    // either.
    auto keep = self<EventSystem>();
    auto* module = currentInputModule();
    if (!module) return;
    auto keepModule = module->self<BaseInputModule>();
    keepModule->Process();
}

}  // namespace Engine::EventSystems

namespace Engine::EventSystems {

void EventSystem::Reflect(TypeBuilder<EventSystem>& t) {
    // Goes through the setter, so a negative value in a template becomes 0.
    t.Property<int>("pixelDragThreshold",
                    [](EventSystem& s, int v) { s.SetPixelDragThreshold(v); });
}

}  // namespace Engine::EventSystems
