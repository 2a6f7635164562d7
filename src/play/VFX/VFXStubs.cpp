// Placeholders until the effects land.
#include "play/VFX/VFXEncourage.h"
#include "play/VFX/VFXReward.h"
#include "play/VFX/VFXScores.h"

namespace Game::VFX {

void VFXScores::ShowVFX(int, Engine::Transform*, Engine::Vector3) {}
void VFXScores::Reflect(Engine::TypeBuilder<VFXScores>&) {}
// Takes no instance and starts no coroutine, so a call returns at once and shows nothing.
void VFXReward::ShowVFX(int, int, Engine::Transform*, Engine::Vector3, bool) {}
void VFXReward::PreCreate(int) {}
// Ends without waiting for anything, so an awaiting caller goes on with no template loaded.
Engine::Task<void> VFXReward::WaitForPrefab() {
    co_return;
}
void VFXReward::Reflect(Engine::TypeBuilder<VFXReward>&) {}
void VFXEncourage::ShowVFX(EncourageType, Engine::Transform*) {}
void VFXEncourage::Reflect(Engine::TypeBuilder<VFXEncourage>&) {}
// The views returned point at string literals, so they stay valid however long a caller keeps
// them.
std::string_view ToString(EncourageType type) {
    switch (type) {
        case EncourageType::Good:
            return "Good";
        case EncourageType::Great:
            return "Great";
        case EncourageType::NiceShoot:
            return "NiceShoot";
        case EncourageType::Excellent:
            return "Excellent";
        case EncourageType::Amazing:
            return "Amazing";
        case EncourageType::Unbelievable:
            return "Unbelievable";
    }
    // Reached only by a value that no case names, such as a number cast to the enum.
    return "";
}

}  // namespace Game::VFX

#include "play/PlayComponents.h"
namespace Game::BVB {
void RegisterVFXComponents() {}
}  // namespace Game::BVB
