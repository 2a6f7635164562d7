/*
 * Turns the raw pointers given to event data into weak handles, and back into raw pointers on each
 * read. A raycast result is copied whole beside handles for its graphic and camera. Reading it
 * overwrites both copied pointers from those handles, so a destroyed object comes back as null.
 */
#include "platform/UI/PointerEventData.h"

#include "platform/UI/Camera.h"
#include "platform/UI/EventSystem.h"
#include "platform/UI/Graphic.h"

namespace Engine::EventSystems {

namespace {
template <class T>
Ref<T> WeakOf(const T* object) {
    if (!object) return {};
    // The lock on a const object yields a pointer to const, so constness is cast away before the
    // downcast.
    auto shared = std::const_pointer_cast<Object>(object->weak_from_this().lock());
    return Ref<T>(std::dynamic_pointer_cast<T>(shared));
}
}  // namespace

BaseEventData::BaseEventData(EventSystem* eventSystem) : eventSystem_(WeakOf(eventSystem)) {}

EventSystem* BaseEventData::eventSystem() const {
    return eventSystem_.Get().get();
}

GameObject* BaseEventData::selectedObject() const {
    auto* system = eventSystem();
    return system ? system->currentSelectedGameObject() : nullptr;
}

void PointerEventData::SetPointerPress(GameObject* go) {
    // Setting the same object again must not replace lastPress_ with the current press.
    if (Raw(pointerPress_) == go) return;
    lastPress_ = pointerPress_;
    pointerPress_ = Handle(go);
}

const Camera* PointerEventData::pressEventCamera() const {
    return pressRaycast_.camera.Get().get();
}

const Camera* PointerEventData::enterEventCamera() const {
    return currentRaycast_.camera.Get().get();
}

std::vector<GameObject*> PointerEventData::hovered() const {
    std::vector<GameObject*> out;
    for (const auto& h : hovered_)
        if (auto* go = Raw(h)) out.push_back(go);
    return out;
}

void PointerEventData::StoredRaycast::Set(const UI::RaycastResult& r) {
    result = r;
    graphic = WeakOf(r.graphic);
    camera = WeakOf(r.camera);
}

UI::RaycastResult PointerEventData::StoredRaycast::Get() const {
    UI::RaycastResult r = result;
    auto g = graphic.Get();
    r.graphic = g.get();
    r.camera = camera.Get().get();
    return r;
}

}  // namespace Engine::EventSystems
