/*
 * Turns the state of the field into an aim angle for a stream of balls. RichestColumn adds up the
 * brick hit points per column and picks the target, and ChooseAngle aims at the lowest brick
 * there, adds a sine sway that depends on the time passed in, and clamps the sum to the cone.
 * Nothing is kept between calls, so the same view and time give the same angle.
 */
#include "play/Sim/BonusSteer.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace Game::BVB::Sim {

int BonusSteer::RichestColumn(const AimView& view) {
    if (view.columns <= 0) return -1;
    std::vector<long long> hp(static_cast<size_t>(view.columns), 0);
    for (const BlockData& b : view.blocks) {
        if (!b.IsBrick() || b.positions.empty()) continue;
        // A brick over two cells counts in each.
        for (const Vector2Int& p : b.positions)
            if (p.x >= 0 && p.x < view.columns) hp[static_cast<size_t>(p.x)] += b.hp;
    }
    int best = -1;
    const int middle2 = view.columns - 1;  // twice the middle column, to compare distances
    for (int x = 0; x < view.columns; ++x) {
        const long long v = hp[static_cast<size_t>(x)];
        if (v <= 0) continue;
        // On equal hit points the column nearer the middle wins. With 7 columns middle2 is 6, so
        // columns 2 and 4 are both 2 away and the earlier one, 2, stays.
        if (best < 0 || v > hp[static_cast<size_t>(best)] ||
            (v == hp[static_cast<size_t>(best)] &&
             std::abs(2 * x - middle2) < std::abs(2 * best - middle2)))
            best = x;
    }
    return best;
}

float BonusSteer::ChooseAngle(const AimView& view, double now) {
    const int column = RichestColumn(view);
    if (column < 0) return 0;
    // The lowest brick of that column: the stream meets it first.
    int lowest = 0;
    for (const BlockData& b : view.blocks)
        if (b.IsBrick())
            for (const Vector2Int& p : b.positions)
                if (p.x == column && p.y > lowest) lowest = p.y;
    const Engine::Vector2 start = GridStart(view.columns, view.rows, view.cell);
    const float tx = start.x + static_cast<float>(column) * view.cell;
    // Row numbers grow downward while y grows upward, hence the subtraction, and the largest p.y
    // is the lowest brick.
    const float ty = start.y - static_cast<float>(lowest) * view.cell;
    const float dx = tx - view.gun.x, dy = ty - view.gun.y;
    constexpr double kRadToDeg = 57.29577951308232;
    // Negating dx makes angles to the left positive: a target at dx -1, dy 1 gives 45 degrees.
    const float toward = static_cast<float>(std::atan2(-dx, dy) * kRadToDeg);
    // With a period of 3 seconds the sway is 0 at time 0, +8 degrees at 0.75 and -8 at 2.25.
    const double phase = 2 * 3.14159265358979323846 * now / kSwayPeriod;
    const float sway = kSwayDegrees * static_cast<float>(std::sin(phase));
    return ClampToCone(toward + sway, view.maxAngle);
}

}  // namespace Game::BVB::Sim
