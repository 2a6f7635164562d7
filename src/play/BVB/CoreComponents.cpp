// Placeholder: the core play registers its components here.
#include "play/PlayComponents.h"

namespace Game::BVB {

void RegisterCoreComponents() {}

}  // namespace Game::BVB
