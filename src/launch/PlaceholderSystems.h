#pragma once
/// Game systems the launch registers before their own code exists: the puzzle collection and the
/// ad placement rules. Each is a registered, empty system; the real one replaces its line in
/// LaunchPage's system list (RegisterGameSystems).

#include "framework/GameSystem/GameSystemBase.h"

namespace Game::Launch {

class PlaceholderPuzzleSystem final : public Marrowby::GameSystemBase<PlaceholderPuzzleSystem> {};
class PlaceholderExtSystem final : public Marrowby::GameSystemBase<PlaceholderExtSystem> {};

}  // namespace Game::Launch
