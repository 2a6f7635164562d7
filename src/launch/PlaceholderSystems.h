#pragma once
/// The game system the launch registers before its own code exists: the puzzle collection. It is
/// a registered, empty system; the real one replaces its line in LaunchPage's system list
/// (RegisterGameSystems).

#include "framework/GameSystem/GameSystemBase.h"

namespace Game::Launch {

class PlaceholderPuzzleSystem final : public Marrowby::GameSystemBase<PlaceholderPuzzleSystem> {};

}  // namespace Game::Launch
