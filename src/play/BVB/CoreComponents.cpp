// The core play's template components: the controller, blocks, attackers, the recycle frame
// and the play area's input.
#include "platform/ComponentRegistry.h"
#include "play/Attackers/Ball.h"
#include "play/Attackers/LightBeam.h"
#include "play/Attackers/PlayAreaInput.h"
#include "play/Attackers/RecycleFrame.h"
#include "play/BVB/BlockGameController.h"
#include "play/Blocks/BrickItem.h"
#include "play/Blocks/TriggerItem.h"
#include "play/PlayComponents.h"

namespace Game::BVB {

void RegisterCoreComponents() {
    RegisterOnce<BlockGameController>();
    RegisterOnce<Blocks::BrickItem>();
    RegisterOnce<Blocks::TriggerHorizontal>();
    RegisterOnce<Blocks::TriggerVertical>();
    RegisterOnce<Blocks::TriggerCross>();
    RegisterOnce<Blocks::TriggerSplit>();
    RegisterOnce<Attackers::Ball>();
    RegisterOnce<Attackers::LightHorizontal>();
    RegisterOnce<Attackers::LightVertical>();
    RegisterOnce<Attackers::RecycleFrame>();
    RegisterOnce<Attackers::PlayAreaInput>();
}

}  // namespace Game::BVB
