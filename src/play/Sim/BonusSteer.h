#pragma once
/// How the automatic player steers the stream of a bonus level: toward the column of the field
/// that holds the most hit points, swaying a little to either side of it so that the balls
/// spread over its neighbours, as a person sweeping a finger would.

#include "play/Sim/AimPolicy.h"

namespace Game::BVB::Sim {

class BonusSteer {
public:
    /// Degrees of sway to each side, and seconds of one full sway.
    static constexpr float kSwayDegrees = 8;
    static constexpr double kSwayPeriod = 3;

    /// The aim at simulated time `now`: degrees from up, counter-clockwise positive, inside the
    /// cone. Straight up for a field without bricks.
    static float ChooseAngle(const AimView& view, double now);
    /// The column (0-based) with the most brick hit points; the one nearest the middle on a tie;
    /// -1 without bricks.
    static int RichestColumn(const AimView& view);
};

}  // namespace Game::BVB::Sim
