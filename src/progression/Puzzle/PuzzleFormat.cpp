/*
 * Writes amounts held in tenths as text: 25 reads "2.5" and 30 reads "3".
 */
#include "progression/Puzzle/PuzzleFormat.h"

#include <cstdlib>

namespace Game::Puzzle {

std::string UnitsToString(int units) {
    if (units % 10 == 0) return std::to_string(units / 10);
    const int whole = std::abs(units) / 10;
    // The sign is added separately because -5 has a whole part of 0: "-0.5".
    return (units < 0 ? "-" : "") + std::to_string(whole) + "." +
           std::to_string(std::abs(units) % 10);
}

std::string CountText(int units, int targetUnits) {
    // The target is cut to whole numbers.
    return UnitsToString(units) + "/" + std::to_string(targetUnits / 10);
}

}  // namespace Game::Puzzle
