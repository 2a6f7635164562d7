/*
 * Picks the angle of the next volley for the automatic player and holds the geometry that choice
 * needs. Each policy passes its answer through ClampToCone. The greedy one casts a straight line
 * per whole degree with FirstBlockHit, scores the block met first, and remembers between calls
 * which angles left the field's hit points unchanged. Bounces are not simulated, so the score
 * judges the first contact alone.
 */
#include "play/Sim/AimPolicy.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Game::BVB::Sim {

// An angle of 0 gives (0, 1), straight up, and 90 gives (-1, 0), to the left.
Engine::Vector2 DirectionForAngle(float degrees) {
    const double a = static_cast<double>(degrees) * 3.14159265358979323846 / 180.0;
    return {static_cast<float>(-std::sin(a)), static_cast<float>(std::cos(a))};
}

float ClampToCone(float degrees, float maxAngle) {
    // A cone of 80 allows ±79. At 1 or less just 0 remains, since std::clamp needs a low bound not
    // above the high one.
    const float limit = std::max(0.0f, maxAngle - 1.0f);
    return std::clamp(degrees, -limit, limit);
}

float FixedAimPolicy::ChooseAngle(const AimView& view) {
    return ClampToCone(_degrees, view.maxAngle);
}

float RandomAimPolicy::ChooseAngle(const AimView& view) {
    const float limit = std::max(0.0f, view.maxAngle - 1.0f);
    std::uniform_real_distribution<double> pick(-limit, limit);
    // Whole tenths keep the printed angles short and the runs easy to repeat by hand.
    return ClampToCone(static_cast<float>(std::round(pick(_rng) * 10.0) / 10.0), view.maxAngle);
}

namespace {

/// Entry distance of the ray o + t·d into the box [lo, hi], or infinity when it misses.
double RayBox(Engine::Vector2 o, Engine::Vector2 d, Engine::Vector2 lo, Engine::Vector2 hi) {
    // Starting at 0 rejects boxes behind the origin and makes an origin inside the box return 0.
    double tMin = 0;
    double tMax = std::numeric_limits<double>::infinity();
    const double os[2] = {o.x, o.y};
    const double ds[2] = {d.x, d.y};
    const double los[2] = {lo.x, lo.y};
    const double his[2] = {hi.x, hi.y};
    for (int axis = 0; axis < 2; ++axis) {
        // A ray parallel to this axis never crosses its two sides, so it can hit just when it
        // starts between them; dividing would give no usable distance.
        if (std::abs(ds[axis]) < 1e-12) {
            if (os[axis] < los[axis] || os[axis] > his[axis])
                return std::numeric_limits<double>::infinity();
            continue;
        }
        double t1 = (los[axis] - os[axis]) / ds[axis];
        double t2 = (his[axis] - os[axis]) / ds[axis];
        if (t1 > t2) std::swap(t1, t2);
        tMin = std::max(tMin, t1);
        tMax = std::min(tMax, t2);
        if (tMin > tMax) return std::numeric_limits<double>::infinity();
    }
    return tMin;
}

}  // namespace

int GreedyAimPolicy::FirstBlockHit(const AimView& view, float degrees) {
    const Engine::Vector2 d = DirectionForAngle(degrees);
    const Engine::Vector2 start = GridStart(view.columns, view.rows, view.cell);
    // The ball is treated as a point and each cell grows by its radius instead: 100 / 2 + 15
    // reaches 65 to each side of the centre.
    const float half = view.cell / 2 + view.ballRadius;
    int best = -1;
    double bestT = std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < view.blocks.size(); ++i) {
        for (const Vector2Int& p : view.blocks[i].positions) {
            const Engine::Vector2 c{start.x + static_cast<float>(p.x) * view.cell,
                                    start.y - static_cast<float>(p.y) * view.cell};
            const double t =
                RayBox(view.gun, d, {c.x - half, c.y - half}, {c.x + half, c.y + half});
            if (t < bestT) {
                bestT = t;
                best = static_cast<int>(i);
            }
        }
    }
    return best;
}

float GreedyAimPolicy::ChooseAngle(const AimView& view) {
    long long fieldHp = 0;
    for (const BlockData& b : view.blocks) fieldHp += b.IsBrick() ? b.hp : 0;
    // A stored total of -1 marks the first call, which has no earlier angle to judge.
    if (_lastFieldHp >= 0 && fieldHp == _lastFieldHp) {
        _fruitless.insert(_lastAngle);
    } else {
        _fruitless.clear();
    }
    const int limit = static_cast<int>(std::floor(std::max(0.0f, view.maxAngle - 1.0f)));
    if (static_cast<int>(_fruitless.size()) > 2 * limit) _fruitless.clear();  // all tried
    double bestScore = -1;
    int bestAngle = 0;
    // Outwards from up, so that among equal scores the angle nearest to up wins.
    for (int step = 0; step <= 2 * limit; ++step) {
        // Steps 0, 1, 2, 3, 4 give 0, -1, 1, -2, 2, so a negative angle wins a tie with its
        // mirror.
        const int a = (step % 2 == 0) ? step / 2 : -(step + 1) / 2;
        if (_fruitless.count(a)) continue;
        const int hit = FirstBlockHit(view, static_cast<float>(a));
        double score = 0;
        if (hit >= 0) {
            const BlockData& b = view.blocks[static_cast<size_t>(hit)];
            // A trigger scores 3, a brick with 1 hit point 2, one with 4 hit points 1.25, and a
            // miss stays at 0.
            score = b.IsBrick() ? 1.0 + 1.0 / std::max(1, b.hp) : 3.0;
        }
        if (score > bestScore) {
            bestScore = score;
            bestAngle = a;
        }
    }
    _lastFieldHp = fieldHp;
    _lastAngle = bestAngle;
    return ClampToCone(static_cast<float>(bestAngle), view.maxAngle);
}

const std::vector<std::string>& AimPolicyNames() {
    static const std::vector<std::string> names{"greedy", "random"};
    return names;
}

std::unique_ptr<IAimPolicy> MakeAimPolicy(std::string_view name, unsigned long long seed) {
    if (name == "greedy") return std::make_unique<GreedyAimPolicy>();
    if (name == "random") return std::make_unique<RandomAimPolicy>(seed);
    return nullptr;
}

}  // namespace Game::BVB::Sim
