#pragma once
/// The game's start after the framework: the game systems in their fixed order, then the game
/// scene, whose launcher opens the play screen. Shared by the window, the headless driver and
/// the tests.

#include <filesystem>
#include <string_view>

#include "play/Level/GameLevel.h"

namespace Game::BVB::Sim {

inline constexpr std::string_view GameScenePath = "Common/Scenes/GameScene";
inline constexpr std::string_view GamePagePath = "BVB/Prefabs/UI/GamePage";
inline constexpr std::string_view GameContentPath = "BVB/Prefabs/UI/BlockGameContent";

/// Registers GameSystem, BVBSystem, PuzzleSystem and ExtSystem with the game-system registry and
/// runs every Init, then every Start. False (with an error logged) when the framework has no
/// game-system registry.
bool StartGameSystems();

/// Starts loading the game scene, replacing the current one; not awaited. A scene that cannot be
/// loaded is logged as an error, and then the game page is opened directly (or, without it, the
/// play content is put on the default page canvas).
void LoadGameScene();

/// True once the play screen shows a level: the block game controller has built (or restored)
/// its level and its pools are ready.
bool IsPlayShowing();

/// Sets the player level (at least 1) before play.
void SetStartLevel(int level);

/// Reads a level layout file (the level table's layout JSON) and prepares it as a normal level.
/// Throws LevelFormatError for a text that is not a level or a cell outside the grid (1-based, as
/// in the table), std::runtime_error for an unreadable
/// file or a layout without bricks.
GameLevel ReadLayoutFile(const std::filesystem::path& file);

/// Stores `level` as the saved level in play, so that the controller restores it instead of
/// building the table's next level.
void UseLayoutAsNextLevel(const GameLevel& level);

}  // namespace Game::BVB::Sim
