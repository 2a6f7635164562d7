/*
 * Follows one ball through the physics scene by repeated circle casts and reports what it meets in
 * grid units. Prepare measures the field once: start point, scale, radius and a table from cell to
 * block index. Trace then works from those values, so Prepare must succeed first and be repeated
 * when the blocks change. Each leg casts for solids, then casts again over the same stretch for
 * triggers; both casts share the `_hits` buffer.
 */
#include "play/Sim/ShotTracer.h"

#include <algorithm>
#include <cmath>

#include "platform/GameObject.h"
#include "platform/Physics/Collider2D.h"
#include "platform/Transform.h"
#include "play/Attackers/RecycleFrame.h"
#include "play/BVB/BlockGameController.h"
#include "play/Blocks/BlockItem.h"

namespace Game::BVB::Sim {

namespace {

/// The probe ball and the level container among the controller's children.
constexpr std::string_view kProbeBall = "Game/ProbeBall";
constexpr std::string_view kLevelContainer = "Game/LevelContainer";
/// The aiming line's layers; triggers are on the default layer and let balls through.
const int kSolidMask = (1 << Engine::LayerMask::kWall) | (1 << Engine::LayerMask::kBlock);
constexpr int kTriggerMask = 1 << 0;
/// A bounce starts this far off the surface, so that the next cast does not meet it again at once.
constexpr float kNudge = 0.5f;

// Mirrors `d` at a surface and needs a unit normal. For d = (0.6, 0.8) and normal (0, -1) the dot
// product is -0.8, and the result is (0.6, -0.8).
Engine::Vector2 Reflect(Engine::Vector2 d, Engine::Vector2 normal) {
    return d - normal * (2 * Engine::Vector2::Dot(d, normal));
}

}  // namespace

bool PhysicsShotTracer::Prepare(const BlockGameController& controller, const AimView& view) {
    // Cleared first, so that after a failed Prepare a Trace returns no contacts instead of using
    // an old probe.
    _probe = nullptr;
    auto* probeT = controller.transform().Find(kProbeBall);
    auto* grid = controller.transform().Find(kLevelContainer);
    if (!probeT || !grid) return false;
    auto probe = probeT->gameObject().GetComponent<Engine::CircleCollider2D>();
    if (!probe || !probe->isActiveAndEnabled()) return false;
    _probe = probe.get();
    const Engine::Vector3 o = probeT->position();
    _origin = {o.x, o.y};
    const Engine::Vector3 g = grid->position();
    _gridCentre = {g.x, g.y};
    // The lower bound keeps ToGrid from dividing by zero when the container is scaled to nothing.
    _scale = std::max(1e-4f, std::abs(grid->lossyScale().x));
    // The collider's radius scaled like its cast (the larger of the object's scales).
    const Engine::Vector3 ps = probeT->lossyScale();
    _radius = probe->radius() * std::max(std::abs(ps.x), std::abs(ps.y));
    // Four times the field's longer side: 7 by 9 cells of 100 at scale 1 give 3600 world units.
    _reach = 4 * static_cast<float>(std::max(view.columns, view.rows)) * view.cell * _scale;
    _columns = view.columns;
    // Cells are numbered row by row: with 7 columns, cell (2, 3) is entry 3 * 7 + 2 = 23. If two
    // blocks claim a cell, the later one in the view keeps it.
    _cellBlock.assign(static_cast<size_t>(std::max(0, view.columns * view.rows)), -1);
    for (size_t i = 0; i < view.blocks.size(); ++i)
        for (const Vector2Int& p : view.blocks[i].positions)
            if (p.x >= 0 && p.y >= 0 && p.x < view.columns && p.y < view.rows)
                _cellBlock[static_cast<size_t>(p.y * view.columns + p.x)] = static_cast<int>(i);
    return true;
}

Engine::Vector2 PhysicsShotTracer::ToGrid(Engine::Vector2 world) const {
    return (world - _gridCentre) * (1 / _scale);
}

// Finds the view's block through the grid cell, not the object: the live block's first position is
// looked up in the table. Gives -1 for a collider without a block, such as a wall, and for a cell
// outside the field.
int PhysicsShotTracer::BlockIndexOf(const Engine::RaycastHit2D& hit) const {
    auto block = hit.collider->gameObject().GetComponent<Blocks::BlockItem>();
    if (!block || block->Positions().empty()) return -1;
    const Vector2Int p = block->Positions().front();
    // A column past the edge must be refused here, since it would land in the next row: with 7
    // columns, (7, 0) has the same number as (0, 1). Rows too far are caught by the size check
    // below.
    if (p.x < 0 || p.y < 0 || p.x >= _columns) return -1;
    const size_t cell = static_cast<size_t>(p.y * _columns + p.x);
    return cell < _cellBlock.size() ? _cellBlock[cell] : -1;
}

// Casts over `distance` alone, so triggers behind the solid hit are left out. `travelled` is the
// path length before this leg: a trigger 150 into a leg that began at 800 is recorded at 950, in
// world units.
void PhysicsShotTracer::AddTriggersPassed(Engine::Vector2 from, Engine::Vector2 dir, float distance,
                                          float travelled, ShotTrace& out) {
    const int n = Engine::Physics2D::CircleCast(from, _radius, dir, _hits, distance, kTriggerMask,
                                                nullptr, _probe);
    for (int i = 0; i < n; ++i) {
        const Engine::RaycastHit2D& h = _hits[static_cast<size_t>(i)];
        if (!h.collider || !h.collider->isTrigger()) continue;
        const int block = BlockIndexOf(h);
        if (block < 0) continue;
        ShotContact c;
        c.kind = ShotContact::Kind::Trigger;
        c.block = block;
        c.point = ToGrid(h.centroid);
        c.distance = travelled + h.distance;
        out.contacts.push_back(c);
    }
}

// `bounces` limits the wall and brick contacts; triggers and the bottom do not count towards it.
// With 0 bounces the result has no contacts and ends at the start point.
void PhysicsShotTracer::Trace(const AimView& view, float degrees, int bounces, ShotTrace& out) {
    (void)view;
    out.Clear();
    if (!_probe) return;
    Engine::Vector2 pos = _origin;
    Engine::Vector2 dir = DirectionForAngle(degrees);
    out.end = ToGrid(pos);
    int solid = 0;
    float travelled = 0;
    while (solid < bounces) {
        const int n = Engine::Physics2D::CircleCast(pos, _radius, dir, _hits, _reach, kSolidMask,
                                                    nullptr, _probe);
        const Engine::RaycastHit2D* hit = nullptr;
        // A hit at almost zero distance is a surface the ball already touches, usually the one it
        // just left, and taking it would stop the ball on the spot.
        for (int i = 0; i < n && !hit; ++i)
            if (_hits[static_cast<size_t>(i)].distance > 1e-3f)
                hit = &_hits[static_cast<size_t>(i)];
        if (!hit) {
            out.end = ToGrid(pos + dir * _reach);
            return;
        }
        // Copy out before the trigger cast reuses the buffer.
        const Engine::RaycastHit2D h = *hit;
        // Must come before `travelled` grows and before the solid contact is added, so that
        // distances count from the leg's start and triggers precede the solid that ends the leg.
        AddTriggersPassed(pos, dir, h.distance, travelled, out);
        travelled += h.distance;
        ShotContact c;
        c.point = ToGrid(h.centroid);
        c.distance = travelled;
        // The bottom ends the trace at once, even with bounces left.
        if (h.collider->gameObject().GetComponent<Attackers::RecycleFrame>()) {
            c.kind = ShotContact::Kind::Bottom;
            out.contacts.push_back(c);
            out.end = c.point;
            return;
        }
        c.block = BlockIndexOf(h);
        c.kind = c.block >= 0 ? ShotContact::Kind::Brick : ShotContact::Kind::Wall;
        out.contacts.push_back(c);
        ++solid;
        const Engine::Vector2 normal = h.normal.normalized();
        dir = Reflect(dir, normal).normalized();
        // The centroid is the ball's centre at the moment of contact, so the next leg starts
        // there, moved off the surface along the normal. This small shift is not added to
        // `travelled`.
        pos = h.centroid + normal * kNudge;
        out.end = c.point;
    }
}

}  // namespace Game::BVB::Sim
