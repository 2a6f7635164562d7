#pragma once
/// PlayAreaInput: the play area's pointer events (press, drag, release), forwarded to the live
/// controller for aiming and firing.

#include <string_view>

#include "platform/Component.h"
#include "platform/ComponentRegistry.h"
#include "platform/UI/EventInterfaces.h"
#include "play/BVB/PlayHost.h"

namespace Game::BVB::Attackers {

/// The play area's pointer events, forwarded to the controller.
class PlayAreaInput : public Engine::Component,
                      public Engine::EventSystems::IPointerDownHandler,
                      public Engine::EventSystems::IBeginDragHandler,
                      public Engine::EventSystems::IDragHandler,
                      public Engine::EventSystems::IPointerUpHandler {
public:
    static constexpr std::string_view TypeName = "Game.BVB.Attackers.PlayAreaInput";

    void OnPointerDown(Engine::EventSystems::PointerEventData& data) override;
    void OnBeginDrag(Engine::EventSystems::PointerEventData&) override {}
    void OnDrag(Engine::EventSystems::PointerEventData& data) override;
    void OnPointerUp(Engine::EventSystems::PointerEventData& data) override;

    static void Reflect(Engine::TypeBuilder<PlayAreaInput>&) {}

    /// The play the area aims for; given by the controller that owns it.
    PlayHost host;
};

}  // namespace Game::BVB::Attackers
