#include "platform/UI/DrawList.h"

namespace Engine::UI {

void BuildDrawList(DrawList& out) {
    out.Clear();
}

}  // namespace Engine::UI
