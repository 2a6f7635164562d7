// Placeholders: each group replaces its own with its registrations.
#include "play/PlayComponents.h"

namespace Game::BVB {

void RegisterCoreComponents() {}
void RegisterPlayPageComponents() {}

}  // namespace Game::BVB
