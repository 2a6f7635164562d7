// Placeholder: the play pages register their components here.
#include "play/PlayComponents.h"

namespace Game::BVB {

void RegisterPlayPageComponents() {}

}  // namespace Game::BVB
