#pragma once
/// How puzzle amounts read: units are tenths of a piece.

#include <string>

namespace Game::Puzzle {

/// Units as pieces: 25 reads "2.5", 30 reads "3".
std::string UnitsToString(int units);
/// A puzzle line's progress: the owned units as pieces, "/", the target in whole pieces
/// (integer division): 25 of 10 reads "2.5/1".
std::string CountText(int units, int targetUnits);

}  // namespace Game::Puzzle
