// The effects ask the controller where the score bar is. Until the controller's own definition
// is linked in, this weak one answers that there is none, and the effects only rise.
#include "play/BVB/BlockGameController.h"

namespace Game::BVB {

[[gnu::weak]] BlockGameController* BlockGameController::Instance() {
    return nullptr;
}

}  // namespace Game::BVB
