/*
 * Puts the level-table layout check in place first, then runs the four groups' registrations in
 * turn.
 */
#include "play/PlayComponents.h"

#include "play/Level/GameLevel.h"

namespace Game::BVB {

void RegisterPlayComponents() {
    GameLevel::CheckLevelTableAtLoad();
    RegisterCoreComponents();
    RegisterAimComponents();
    RegisterVFXComponents();
    RegisterPlayPageComponents();
}

}  // namespace Game::BVB
