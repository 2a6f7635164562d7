#pragma once
/// What a component is to the UI code that walks the hierarchy on every raycast and drawn frame:
/// worked out once per component (its type never changes), so those walks need no dynamic_cast
/// per component and node.

#include "platform/GameObject.h"
#include "platform/UI/Canvas.h"
#include "platform/UI/CanvasGroup.h"
#include "platform/UI/CanvasScaler.h"
#include "platform/UI/Graphic.h"
#include "platform/UI/GraphicRaycaster.h"
#include "platform/UI/RectMask2D.h"
#include "platform/UI/RectTransform.h"

namespace Engine::UI::detail {

enum Role : unsigned char {
    kCanvas = 1,
    kGroup = 2,
    kMask = 4,
    kRaycaster = 8,
    kGraphic = 16,
    kRect = 32,
    kScaler = 64,
};

inline unsigned char Classify(const Component& c) {
    unsigned char r = 0;
    if (dynamic_cast<const Canvas*>(&c)) r |= kCanvas;
    if (dynamic_cast<const CanvasGroup*>(&c)) r |= kGroup;
    if (dynamic_cast<const RectMask2D*>(&c)) r |= kMask;
    if (dynamic_cast<const GraphicRaycaster*>(&c)) r |= kRaycaster;
    if (dynamic_cast<const Graphic*>(&c)) r |= kGraphic;
    if (dynamic_cast<const RectTransform*>(&c)) r |= kRect;
    if (dynamic_cast<const CanvasScaler*>(&c)) r |= kScaler;
    return r;
}

inline unsigned char RolesOf(const Component& c) {
    return c.uiRoles(&Classify);
}

/// What the object's live components are to the UI, together.
inline unsigned char RolesOf(const GameObject& go) {
    return go.uiRoles(&Classify);
}

/// The object's first component with `role` that is not destroyed, as T; what
/// GetComponent<T>() answers, without a reference count.
template <class T>
T* FirstWithRole(const GameObject& go, Role role) {
    if (!(RolesOf(go) & role)) return nullptr;
    for (const auto& c : go.components())
        if ((RolesOf(*c) & role) && !c->IsDestroyed()) return static_cast<T*>(c.get());
    return nullptr;
}

}  // namespace Engine::UI::detail
