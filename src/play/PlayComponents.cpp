/*
 * Runs the four group registrations in a fixed order, core first.
 */
#include "play/PlayComponents.h"

namespace Game::BVB {

void RegisterPlayComponents() {
    RegisterCoreComponents();
    RegisterAimComponents();
    RegisterVFXComponents();
    RegisterPlayPageComponents();
}

}  // namespace Game::BVB
