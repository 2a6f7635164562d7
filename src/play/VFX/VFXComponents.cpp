/*
 * Registers the four visual-effect types of play with the engine in one call; a further effect
 * component needs its own line here.
 */
#include "framework/Res/GameObjectPool.h"
#include "platform/ComponentRegistry.h"
#include "play/PlayComponents.h"
#include "play/VFX/BrickBursts.h"
#include "play/VFX/VFXEncourage.h"
#include "play/VFX/VFXReward.h"
#include "play/VFX/VFXScores.h"

namespace Game::BVB {

void RegisterVFXComponents() {
    RegisterOnce<VFX::VFXScores>();
    RegisterOnce<VFX::VFXReward>();
    RegisterOnce<VFX::VFXEncourage>();
    RegisterOnce<VFX::BrickBursts>();
}

}  // namespace Game::BVB
