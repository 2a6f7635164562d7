/*
 * Passes press, drag and release events on the play area to the play held in host, and drops the
 * event when that host yields no play.
 */
#include "play/Attackers/PlayAreaInput.h"

#include "platform/UI/PointerEventData.h"

namespace Game::BVB::Attackers {

void PlayAreaInput::OnPointerDown(Engine::EventSystems::PointerEventData& data) {
    if (auto* play = host.get()) play->OnPointerDown(data);
}

void PlayAreaInput::OnDrag(Engine::EventSystems::PointerEventData& data) {
    if (auto* play = host.get()) play->OnPointerDrag(data);
}

void PlayAreaInput::OnPointerUp(Engine::EventSystems::PointerEventData& data) {
    if (auto* play = host.get()) play->OnPointerUp(data);
}

}  // namespace Game::BVB::Attackers
