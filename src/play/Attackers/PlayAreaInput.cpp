/*
 * Hands press, drag and release straight to the controller, looking it up afresh for each event,
 * so nothing is cached and input is dropped while no controller is live.
 */
#include "play/Attackers/PlayAreaInput.h"

#include "platform/UI/PointerEventData.h"
#include "play/BVB/BlockGameController.h"

namespace Game::BVB::Attackers {

void PlayAreaInput::OnPointerDown(Engine::EventSystems::PointerEventData& data) {
    if (auto* controller = BlockGameController::Instance()) controller->OnPointerDown(data);
}

void PlayAreaInput::OnDrag(Engine::EventSystems::PointerEventData& data) {
    if (auto* controller = BlockGameController::Instance()) controller->OnPointerDrag(data);
}

void PlayAreaInput::OnPointerUp(Engine::EventSystems::PointerEventData& data) {
    if (auto* controller = BlockGameController::Instance()) controller->OnPointerUp(data);
}

}  // namespace Game::BVB::Attackers
