/*
 * Answers circle and ray queries against the Box2D world, taking and returning world units while
 * Box2D works in metres. A circle cast gathers fixtures from a box around the whole path, filters
 * them, rejects those the path cannot reach, and runs the exact tests on the rest, keeping the
 * nearest hits in the caller's span. A ray cast shares the filter but keeps a single hit. Queries
 * find nothing while no world exists. Layer masks, layer pair rules and stepping are thin calls
 * into other parts of the engine.
 */
#include "platform/Physics/Physics2D.h"

#include <algorithm>
#include <cmath>

#include "platform/GameObject.h"
#include "platform/Physics/Collider2D.h"
#include "platform/Physics/PhysicsWorld.h"
#include "platform/Physics/Rigidbody2D.h"
#include "platform/Template.h"

namespace Engine {

namespace detail {
bool LayersIgnore(int a, int b);
void SetLayersIgnore(int a, int b, bool ignore);
}  // namespace detail

namespace {

// One setting for the whole process; Accepts reads it for each candidate fixture, so a change
// counts from the next query.
bool g_queriesHitTriggers = true;

constexpr float kPerMeter = 1.0f / Physics2D::unitsPerMeter;
b2Vec2 Meters(Vector2 v) {
    return {v.x * kPerMeter, v.y * kPerMeter};
}
Vector2 Units(const b2Vec2& v) {
    return {v.x * Physics2D::unitsPerMeter, v.y * Physics2D::unitsPerMeter};
}

bool Accepts(const b2Fixture* f, int layerMask, const Rigidbody2D* ignoreBody,
             const Collider2D* ignoreCollider) {
    const Collider2D* c = detail::PhysicsWorld::ColliderOf(f);
    if (!c || c == ignoreCollider) return false;
    // The null test matters: static colliders have no body, so comparing them with a null
    // ignoreBody would drop them all.
    if (ignoreBody && c->attachedRigidbody() == ignoreBody) return false;
    if (f->IsSensor() && !g_queriesHitTriggers) return false;
    const int layer = c->gameObject().layer();
    // Keeps the shift below within the 32 bits of the mask. With mask 5 (bits 0 and 2), layer 2
    // passes and layer 1 does not.
    if (layer < 0 || layer > 31) return false;
    return (static_cast<unsigned>(layerMask) >> layer) & 1u;
}

/// Keeps the `results` nearest hits, sorted; returns the new count.
int Insert(std::span<RaycastHit2D> results, int count, const RaycastHit2D& hit) {
    const int capacity = static_cast<int>(results.size());
    if (capacity == 0) return 0;
    // Walks back from the end past the farther hits; an equal distance stays ahead of the new one.
    // With room for 3 and distances 1, 4, 6, a hit at 2 gets at = 1 and last = 2: the 4 moves over
    // the 6, giving 1, 2, 4 and a count of 3.
    int at = count;
    while (at > 0 && results[at - 1].distance > hit.distance) --at;
    if (at >= capacity) return count;
    const int last = std::min(count, capacity - 1);
    for (int i = last; i > at; --i) results[i] = results[i - 1];
    results[at] = hit;
    return std::min(count + 1, capacity);
}

/// The earliest fraction of the move at which a circle of `radius` moved from `start` by
/// `translation` can touch `box` (the segment against the box grown by the radius and a margin
/// beyond the casts' own tolerance), or a negative value when it cannot.
float SweptCircleEntry(const b2AABB& box, b2Vec2 start, b2Vec2 translation, float radius) {
    const float grow = radius + 4 * b2_linearSlop;
    const float lo[2] = {box.lowerBound.x - grow, box.lowerBound.y - grow};
    const float hi[2] = {box.upperBound.x + grow, box.upperBound.y + grow};
    const float o[2] = {start.x, start.y};
    const float d[2] = {translation.x, translation.y};
    float tMin = 0, tMax = 1;
    for (int axis = 0; axis < 2; ++axis) {
        // With almost no movement on this axis the division would blow up; the start must already
        // lie between the two sides, and the axis then sets no limit on the fraction.
        if (std::abs(d[axis]) < 1e-12f) {
            if (o[axis] < lo[axis] || o[axis] > hi[axis]) return -1;
            continue;
        }
        // Fractions at which the path crosses the two sides. A grown box from 4 to 6, met from 0
        // by a move of 8, gives 0.5 and 0.75. Moving the other way yields them reversed, hence the
        // swap. A start inside the box leaves tMin at 0.
        float t1 = (lo[axis] - o[axis]) / d[axis];
        float t2 = (hi[axis] - o[axis]) / d[axis];
        if (t1 > t2) std::swap(t1, t2);
        tMin = std::max(tMin, t1);
        tMax = std::min(tMax, t2);
        if (tMin > tMax) return -1;
    }
    return tMin;
}

}  // namespace

Transform* RaycastHit2D::transform() const {
    return collider ? &collider->transform() : nullptr;
}

int LayerMask::NameToLayer(std::string_view name) {
    return Templates::LayerFromName(name);
}

int LayerMask::GetMask(std::initializer_list<std::string_view> names) {
    // Must come before the lookups, as NameToLayer does not make this call itself.
    detail::PhysicsWorld::NameLayers();
    int mask = 0;
    for (auto n : names) {
        const int layer = NameToLayer(n);
        // A layer outside 0 to 31 adds no bit; layers 3 and 5 together give 8 + 32 = 40.
        if (layer >= 0 && layer < 32) mask |= 1 << layer;
    }
    return mask;
}

bool Physics2D::queriesHitTriggers() {
    return g_queriesHitTriggers;
}
void Physics2D::SetQueriesHitTriggers(bool value) {
    g_queriesHitTriggers = value;
}

void Physics2D::IgnoreLayerCollision(int layerA, int layerB, bool ignore) {
    detail::SetLayersIgnore(layerA, layerB, ignore);
}

bool Physics2D::GetIgnoreLayerCollision(int layerA, int layerB) {
    return detail::LayersIgnore(layerA, layerB);
}

int Physics2D::CircleCast(Vector2 origin, float radius, Vector2 direction,
                          std::span<RaycastHit2D> results, float distance, int layerMask,
                          const Rigidbody2D* ignoreBody, const Collider2D* ignoreCollider) {
    detail::PhysicsWorld* world = detail::PhysicsWorld::Existing();
    // An empty span has to stop here, because ReportFixture reads the entry at count - 1 once the
    // results are full. A distance of 0 is allowed.
    if (!world || results.empty() || distance < 0 || radius <= 0) return 0;
    // The direction gives only the heading; its length plays no part, and the reach comes from
    // distance.
    const Vector2 dir = direction.normalized();
    if (dir.magnitude() == 0) return 0;

    b2CircleShape circle;
    circle.m_radius = radius * kPerMeter;
    // The circle sits at its own origin, so the position in circleAt is its centre.
    circle.m_p.SetZero();
    const b2Vec2 start = Meters(origin);
    const b2Vec2 translation = Meters(dir * distance);
    b2Transform circleAt;
    circleAt.Set(start, 0);

    b2AABB box;
    box.lowerBound = b2Min(start, start + translation) - b2Vec2(circle.m_radius, circle.m_radius);
    box.upperBound = b2Max(start, start + translation) + b2Vec2(circle.m_radius, circle.m_radius);

    struct Query final : b2QueryCallback {
        std::span<RaycastHit2D> results;
        int count = 0;
        int mask = 0;
        const Rigidbody2D* ignoreBody = nullptr;
        const Collider2D* ignoreCollider = nullptr;
        const b2CircleShape* circle = nullptr;
        b2Transform circleAt;
        b2Vec2 translation;
        Vector2 origin, dir;
        float radius = 0, distance = 0;

        bool ReportFixture(b2Fixture* f) override {
            // Returning true asks Box2D for the next fixture. Hits are kept per fixture, so an
            // edge collider of several segments can fill several places.
            if (!Accepts(f, mask, ignoreBody, ignoreCollider)) return true;
            const b2Shape* shape = f->GetShape();
            const b2Transform& xf = f->GetBody()->GetTransform();
            for (int child = 0; child < shape->GetChildCount(); ++child) {
                // A long cast's box holds most of the world: the exact cast only for shapes whose
                // box, grown by the circle, the path crosses.
                b2AABB bounds;
                shape->ComputeAABB(&bounds, xf, child);
                const float entry =
                    SweptCircleEntry(bounds, circleAt.p, translation, circle->m_radius);
                if (entry < 0) continue;
                // With the results full, a shape that cannot be met before the farthest kept
                // hit would not be kept.
                if (count == static_cast<int>(results.size()) &&
                    entry * distance > results[static_cast<size_t>(count - 1)].distance)
                    continue;
                RaycastHit2D hit;
                hit.collider = detail::PhysicsWorld::ColliderOf(f);
                // A circle that already touches the shape at the start has no first contact to
                // search for. It is reported at distance 0, with its own centre as the point and a
                // normal straight against the move.
                if (b2TestOverlap(shape, child, circle, 0, xf, circleAt)) {
                    hit.distance = 0;
                    hit.fraction = 0;
                    hit.centroid = origin;
                    hit.point = origin;
                    hit.normal = -1.0f * dir;
                    count = Insert(results, count, hit);
                    continue;
                }
                b2ShapeCastInput in;
                in.proxyA.Set(shape, child);
                in.proxyB.Set(circle, 0);
                in.transformA = xf;
                in.transformB = circleAt;
                in.translationB = translation;
                b2ShapeCastOutput out;
                if (!b2ShapeCast(&out, &in)) continue;
                Vector2 normal{out.normal.x, out.normal.y};
                // Turns the normal to face the incoming circle: for a move along (1, 0), a normal
                // of (0.6, 0.8) becomes (-0.6, -0.8).
                if (Vector2::Dot(normal, dir) > 0) normal = -1.0f * normal;
                normal = normal.normalized();
                hit.fraction = out.lambda;
                hit.distance = out.lambda * distance;
                hit.centroid = origin + dir * hit.distance;
                hit.normal = normal;
                // The contact lies on the rim, one radius from the centre against the normal. From
                // (0, 0) along (1, 0) with distance 10, radius 0.5, lambda 0.25 and normal (-1,
                // 0), the centroid is (2.5, 0) and the point (3, 0).
                hit.point = hit.centroid - normal * radius;
                count = Insert(results, count, hit);
            }
            return true;
        }
    } query;
    query.results = results;
    query.mask = layerMask;
    query.ignoreBody = ignoreBody;
    query.ignoreCollider = ignoreCollider;
    query.circle = &circle;
    query.circleAt = circleAt;
    query.translation = translation;
    query.origin = origin;
    query.dir = dir;
    query.radius = radius;
    query.distance = distance;
    world->world().QueryAABB(&query, box);
    return query.count;
}

RaycastHit2D Physics2D::Raycast(Vector2 origin, Vector2 direction, float distance, int layerMask) {
    detail::PhysicsWorld* world = detail::PhysicsWorld::Existing();
    const Vector2 dir = direction.normalized();
    if (!world || distance <= 0 || dir.magnitude() == 0) return {};
    struct Ray final : b2RayCastCallback {
        int mask = 0;
        RaycastHit2D best;
        float ReportFixture(b2Fixture* f, const b2Vec2& point, const b2Vec2& normal,
                            float fraction) override {
            if (!Accepts(f, mask, nullptr, nullptr)) return -1;  // ignore, go on
            best.collider = detail::PhysicsWorld::ColliderOf(f);
            best.point = Units(point);
            best.centroid = best.point;
            best.normal = Vector2{normal.x, normal.y}.normalized();
            best.fraction = fraction;
            // Fixtures arrive in no set order. Each accepted hit shortens the ray to its own
            // length, so a later report cannot lie beyond it and may simply overwrite best.
            return fraction;  // clip to the nearest so far
        }
    } ray;
    ray.mask = layerMask;
    const b2Vec2 a = Meters(origin);
    const b2Vec2 b = Meters(origin + dir * distance);
    // A tiny distance can vanish in float rounding when added to a large origin, and Box2D asserts
    // on a ray without length.
    if (b2DistanceSquared(a, b) <= 0) return {};
    world->world().RayCast(&ray, a, b);
    // Worked out once the nearest fraction is final: 0.3 of a distance of 20 is 6.
    if (ray.best) ray.best.distance = ray.best.fraction * distance;
    return ray.best;
}

void Physics2D::Simulate(float seconds) {
    // The shared pointer held here keeps the world alive until the step returns.
    if (auto world = detail::PhysicsWorld::Current()) world->Step(seconds);
}

int Physics2D::BodyCount() {
    detail::PhysicsWorld* world = detail::PhysicsWorld::Existing();
    // Counts static bodies too, including those that colliders without a Rigidbody2D create for
    // themselves.
    return world ? world->world().GetBodyCount() : 0;
}

}  // namespace Engine
