#pragma once
/// Sending an event to the handlers of an object, or of the first object up its hierarchy that
/// has any. Handlers are components deriving from the handler interface that are enabled on an
/// active object; each is kept alive for its call, one that throws is logged and the rest still
/// run. Nothing here walks up from an object that has been destroyed.

#include <functional>
#include <memory>
#include <vector>

#include "platform/Debug.h"
#include "platform/GameObject.h"
#include "platform/UI/EventInterfaces.h"

namespace Engine::EventSystems::ExecuteEvents {

inline constexpr auto pointerEnterHandler = &IPointerEnterHandler::OnPointerEnter;
inline constexpr auto pointerExitHandler = &IPointerExitHandler::OnPointerExit;
inline constexpr auto pointerDownHandler = &IPointerDownHandler::OnPointerDown;
inline constexpr auto pointerUpHandler = &IPointerUpHandler::OnPointerUp;
inline constexpr auto pointerClickHandler = &IPointerClickHandler::OnPointerClick;
inline constexpr auto initializePotentialDrag =
    &IInitializePotentialDragHandler::OnInitializePotentialDrag;
inline constexpr auto beginDragHandler = &IBeginDragHandler::OnBeginDrag;
inline constexpr auto dragHandler = &IDragHandler::OnDrag;
inline constexpr auto endDragHandler = &IEndDragHandler::OnEndDrag;
inline constexpr auto dropHandler = &IDropHandler::OnDrop;
inline constexpr auto scrollHandler = &IScrollHandler::OnScroll;
inline constexpr auto selectHandler = &ISelectHandler::OnSelect;
inline constexpr auto deselectHandler = &IDeselectHandler::OnDeselect;

namespace detail {
template <class H>
bool Receives(const std::shared_ptr<Component>& c) {
    return c && !c->IsDestroyed() && c->isActiveAndEnabled() &&
           dynamic_cast<H*>(c.get()) != nullptr;
}

inline GameObject* ParentOf(GameObject& go) {
    Transform* p = go.transform().parent();
    return p ? &p->gameObject() : nullptr;
}
}  // namespace detail

/// True when `target` has a live handler of H.
template <class H>
bool CanHandleEvent(const GameObject& target) {
    if (target.IsDestroyed()) return false;
    for (const auto& c : target.components())
        if (detail::Receives<H>(c)) return true;
    return false;
}

/// The first object from `root` up its parents that can handle H, or null.
template <class H>
GameObject* GetEventHandler(GameObject* root) {
    for (GameObject* go = root; go && !go->IsDestroyed(); go = detail::ParentOf(*go))
        if (CanHandleEvent<H>(*go)) return go;
    return nullptr;
}

/// Calls `fn(handler, data)` on every handler of H on `target`; true when there was one.
/// A handler disabled or destroyed by an earlier one is skipped.
template <class H, class D, class F>
bool Execute(GameObject& target, D& data, F&& fn) {
    if (target.IsDestroyed()) return false;
    std::vector<std::shared_ptr<Component>> handlers;
    for (const auto& c : target.components())
        if (detail::Receives<H>(c)) handlers.push_back(c);
    for (const auto& c : handlers) {
        if (!detail::Receives<H>(c)) continue;
        try {
            std::invoke(fn, *dynamic_cast<H*>(c.get()), data);
        } catch (...) {
            Debug::LogException(std::current_exception());
        }
    }
    return !handlers.empty();
}

/// Execute on the first object from `root` up its parents that handles H; that object (kept
/// alive by the returned pointer, though it may have been destroyed by its handler), or null.
template <class H, class D, class F>
std::shared_ptr<GameObject> ExecuteHierarchy(GameObject& root, D& data, F&& fn) {
    GameObject* go = GetEventHandler<H>(&root);
    if (!go) return nullptr;
    auto keep = go->self();
    Execute<H>(*keep, data, fn);
    return keep;
}

}  // namespace Engine::EventSystems::ExecuteEvents
