#include "platform/UI/UIComponents.h"

namespace Engine::UI {

void RegisterUIComponents() {}

}  // namespace Engine::UI
