#include "play/Sim/AimPolicy.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>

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

namespace {

/// Later contacts count less: the bricks a volley breaks early change the way of the balls after.
constexpr double kContactDecay = 0.95;
/// A split trigger's second ball, valued as part of a ball's work.
constexpr double kSplitValue = 0.3;
/// Getting above every brick is worth this much on its own: a ball up there keeps hitting
/// after the bounces the trace follows.
constexpr double kAboveBonus = 0.5;
/// A ball still in play where the trace stops adds this share of what it did so far.
constexpr double kStillInPlayShare = 0.3;
/// How far the damage an angle did may move its next estimate from its trace.
constexpr double kMinTrust = 0.3;
constexpr double kMaxTrust = 1.5;

int KeyOf(float degrees) {
    return static_cast<int>(std::lround(static_cast<double>(degrees) * 10.0));
}

long long FieldHp(const AimView& view) {
    long long hp = 0;
    for (const BlockData& b : view.blocks) hp += b.IsBrick() ? b.hp : 0;
    return hp;
}

bool InLine(const BlockData& brick, const BlockData& trigger) {
    const Vector2Int at = trigger.positions.front();
    const bool row = trigger.triggerType == TriggerType::TriggerHorizontal ||
                     trigger.triggerType == TriggerType::TriggerCross;
    const bool column = trigger.triggerType == TriggerType::TriggerVertical ||
                        trigger.triggerType == TriggerType::TriggerCross;
    for (const Vector2Int& p : brick.positions)
        if ((row && p.y == at.y) || (column && p.x == at.x)) return true;
    return false;
}

}  // namespace

double TraceAimPolicy::Value(const AimView& view, const ShotTrace& trace) {
    const double balls = std::max(1, view.ballsPerVolley);
    // Per brick: the weighted count of touches one ball makes; every ball of the volley following
    // the same way, a brick gives at most its hit points.
    std::vector<double> touches(view.blocks.size(), 0.0);
    std::vector<bool> passed(view.blocks.size(), false);
    double top = -std::numeric_limits<double>::infinity();
    const Engine::Vector2 start = GridStart(view.columns, view.rows, view.cell);
    for (const BlockData& b : view.blocks)
        if (b.IsBrick())
            for (const Vector2Int& p : b.positions)
                top = std::max(top, static_cast<double>(start.y - p.y * view.cell + view.cell / 2));
    double weight = 1;
    double extra = 0;
    bool above = false;
    bool atBottom = false;
    // A ball that is back before the next one is fired ends the round alone.
    double share = 1;
    for (const ShotContact& c : trace.contacts) {
        const bool known = c.block >= 0 && c.block < static_cast<int>(view.blocks.size());
        if (c.kind == ShotContact::Kind::Brick && known) {
            touches[static_cast<size_t>(c.block)] += weight;
        } else if (c.kind == ShotContact::Kind::Trigger && known &&
                   !passed[static_cast<size_t>(c.block)]) {
            // A trigger fires for the passing balls as often as its cool-down lets it.
            passed[static_cast<size_t>(c.block)] = true;
            const BlockData& trigger = view.blocks[static_cast<size_t>(c.block)];
            if (trigger.triggerType == TriggerType::TriggerSplit) {
                extra += kSplitValue * weight;
            } else {
                for (const BlockData& b : view.blocks)
                    if (b.IsBrick() && InLine(b, trigger))
                        extra += weight * std::min<double>(view.beamDamagePerBall, b.hp / balls);
            }
        } else if (c.kind == ShotContact::Kind::Bottom) {
            atBottom = true;
            if (c.distance < view.ballSpeed * view.fireTimeSpace) share = 1 / balls;
        }
        if (c.point.y > top) above = true;
        if (c.kind != ShotContact::Kind::Trigger) weight *= kContactDecay;
    }
    double value = extra;
    for (size_t i = 0; i < view.blocks.size(); ++i)
        if (touches[i] > 0) value += std::min(touches[i], view.blocks[i].hp / balls);
    if (!atBottom && !trace.contacts.empty()) value *= 1 + kStillInPlayShare;
    if (above && value > 0) value += kAboveBonus;
    return value * share;
}

void TraceAimPolicy::NewLevel() {
    _tried.clear();
    _fruitless.clear();
    _lastFieldHp = -1;
    _fired = false;
}

void TraceAimPolicy::Learn(const AimView& view) {
    // An aim whose release started no round is asked for again: nothing to learn yet.
    if (_fired && view.roundCount == _lastRound) return;
    const long long fieldHp = FieldHp(view);
    if (_fired && _lastFieldHp >= 0) {
        const long long taken = std::max(0LL, _lastFieldHp - fieldHp);
        Tried& t = _tried[_lastKey];
        t.achieved = static_cast<double>(taken) / std::max(1, view.ballsPerVolley);
        t.learnt = true;
        if (taken == 0) _fruitless.insert(_lastKey);
    }
    _fired = false;
    _lastFieldHp = fieldHp;
}

double TraceAimPolicy::Estimate(const AimView& view, float degrees, ShotTrace& scratch) const {
    scratch.Clear();
    if (view.tracer) {
        view.tracer->Trace(view, degrees, kBounces, scratch);
    } else {
        // Without a field to trace, only the straight line is known.
        const int hit = GreedyAimPolicy::FirstBlockHit(view, degrees);
        if (hit >= 0) {
            ShotContact c;
            c.kind = view.blocks[static_cast<size_t>(hit)].IsBrick() ? ShotContact::Kind::Brick
                                                                     : ShotContact::Kind::Trigger;
            c.block = hit;
            scratch.contacts.push_back(c);
        }
    }
    double value = Value(view, scratch);
    const auto it = _tried.find(KeyOf(degrees));
    if (it != _tried.end() && it->second.learnt) {
        const double trust = std::clamp(
            (it->second.achieved + 0.05) / (it->second.predicted + 0.05), kMinTrust, kMaxTrust);
        value *= trust;
    }
    return value;
}

std::vector<double> TraceAimPolicy::EstimateAll(const AimView& view,
                                                const std::vector<float>& angles) const {
    std::vector<double> values(angles.size());
    // Each trace is a few dozen casts through the field: a round's hundred and more of them
    // share out among threads, each with its own tracer.
    constexpr size_t kPerThread = 4;
    constexpr unsigned kMaxThreads = 8;
    static const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const size_t threads = std::min<size_t>({angles.size() / kPerThread, cores, kMaxThreads});
    std::vector<std::unique_ptr<IShotTracer>> tracers;
    if (view.tracer && threads > 1)
        for (size_t i = 1; i < threads; ++i)
            if (auto t = view.tracer->Clone()) tracers.push_back(std::move(t));
    const size_t parts = tracers.size() + 1;
    // A trace that fails is the caller's to hear, as it would be on one thread.
    _workers.Run(parts, [&](size_t part) {
        IShotTracer* tracer = part == 0 ? nullptr : tracers[part - 1].get();
        AimView own = view;
        if (tracer) own.tracer = tracer;
        ShotTrace scratch;
        for (size_t i = part; i < angles.size(); i += parts)
            values[i] = Estimate(tracer ? own : view, angles[i], scratch);
    });
    return values;
}

float TraceAimPolicy::ChooseAngle(const AimView& view) {
    Learn(view);
    const int limit = static_cast<int>(std::floor(std::max(0.0f, view.maxAngle - 1.0f)));
    ShotTrace scratch;
    struct Candidate {
        float degrees;
        double value;
    };
    std::vector<float> angles;
    // Outwards from up, so that among equal values the angle nearest to up wins.
    for (int step = 0; step <= 2 * limit; ++step) {
        const int a = (step % 2 == 0) ? step / 2 : -(step + 1) / 2;
        if (_fruitless.count(KeyOf(static_cast<float>(a)))) continue;
        angles.push_back(static_cast<float>(a));
    }
    const std::vector<double> values = EstimateAll(view, angles);
    std::vector<Candidate> whole;
    whole.reserve(angles.size());
    for (size_t i = 0; i < angles.size(); ++i) whole.push_back({angles[i], values[i]});
    if (whole.empty()) {
        // Every whole degree has failed: the field must have changed in a way the trace missed.
        _fruitless.clear();
        return ChooseAngle(view);
    }
    Candidate best = whole.front();
    for (const Candidate& c : whole)
        if (c.value > best.value) best = c;
    // Between whole degrees the way can differ a lot after a few bounces: look around the best
    // few at finer steps.
    std::vector<Candidate> top = whole;
    std::stable_sort(top.begin(), top.end(),
                     [](const Candidate& a, const Candidate& b) { return a.value > b.value; });
    top.resize(std::min<size_t>(top.size(), 4));
    std::vector<float> fine;
    for (const Candidate& c : top) {
        for (float offset : {-0.5f, -0.25f, 0.25f, 0.5f}) {
            const float a = c.degrees + offset;
            if (std::abs(a) > static_cast<float>(limit) || _fruitless.count(KeyOf(a))) continue;
            fine.push_back(a);
        }
    }
    const std::vector<double> fineValues = EstimateAll(view, fine);
    for (size_t i = 0; i < fine.size(); ++i)
        if (fineValues[i] > best.value) best = {fine[i], fineValues[i]};
    Tried& t = _tried[KeyOf(best.degrees)];
    // The trust factor compares what was achieved with the plain trace value.
    scratch.Clear();
    if (view.tracer) view.tracer->Trace(view, best.degrees, kBounces, scratch);
    t.predicted = view.tracer ? Value(view, scratch) : best.value;
    _lastKey = KeyOf(best.degrees);
    _lastRound = view.roundCount;
    _fired = true;
    return ClampToCone(best.degrees, view.maxAngle);
}

const std::vector<std::string>& AimPolicyNames() {
    static const std::vector<std::string> names{"trace", "greedy", "random"};
    return names;
}

std::unique_ptr<IAimPolicy> MakeAimPolicy(std::string_view name, unsigned long long seed) {
    if (name == "trace") return std::make_unique<TraceAimPolicy>();
    if (name == "greedy") return std::make_unique<GreedyAimPolicy>();
    if (name == "random") return std::make_unique<RandomAimPolicy>(seed);
    return nullptr;
}

}  // namespace Game::BVB::Sim
