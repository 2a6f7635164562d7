#include "platform/Physics/PhysicsWorld.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <ctime>

#include "platform/Debug.h"
#include "platform/GameObject.h"
#include "platform/Physics/Collider2D.h"
#include "platform/Physics/Physics2D.h"
#include "platform/Physics/Rigidbody2D.h"
#include "platform/Runtime.h"
#include "platform/Template.h"
#include "platform/Transform.h"

namespace Engine::detail {
namespace {

// Weak on purpose: the slot finds the world but does not keep it alive, so it empties itself when
// the last owner lets go.
std::weak_ptr<PhysicsWorld>& CurrentSlot() {
    static std::weak_ptr<PhysicsWorld> world;
    return world;
}

// Layer collision matrix: bit j of row i set means layers i and j do not collide. It belongs to
// the run, as the world does: a new run starts from the defaults (balls pass through balls).
struct LayerMatrix {
    std::array<std::uint32_t, 32> rows = [] {
        std::array<std::uint32_t, 32> m{};
        m[LayerMask::kBall] |= 1u << LayerMask::kBall;
        return m;
    }();
};

std::array<std::uint32_t, 32>& IgnoreMatrix() {
    return RunServices::Current().Get<LayerMatrix>().rows;
}

Vector2 ToUnits(const b2Vec2& v) {
    return {v.x * Physics2D::unitsPerMeter, v.y * Physics2D::unitsPerMeter};
}
b2Vec2 ToMeters(Vector2 v) {
    return {v.x / Physics2D::unitsPerMeter, v.y / Physics2D::unitsPerMeter};
}

// Box2D's filter has 16 category bits: layers 0-15 map one to one, higher layers share bit 15.
int Bit(int layer) {
    // Layer 20 gives 15 and a layer of -1 gives 0, so the shift in CategoryBits stays within 16
    // bits.
    return std::clamp(layer, 0, 15);
}

}  // namespace

// Layers outside 0 to 31 count as colliding, which also keeps the index and the shift in range.
bool LayersIgnore(int a, int b) {
    if (a < 0 || a > 31 || b < 0 || b > 31) return false;
    return (IgnoreMatrix()[a] >> b) & 1u;
}

// Writes both rows, so the matrix stays symmetric and the order of the arguments does not matter:
// layers 8 and 10 set bit 10 of row 8 and bit 8 of row 10.
void SetLayersIgnore(int a, int b, bool ignore) {
    if (a < 0 || a > 31 || b < 0 || b > 31) return;
    auto& m = IgnoreMatrix();
    if (ignore) {
        m[a] |= 1u << b;
        m[b] |= 1u << a;
    } else {
        m[a] &= ~(1u << b);
        m[b] &= ~(1u << a);
    }
}

std::uint16_t PhysicsWorld::CategoryBits(int layer) {
    return static_cast<std::uint16_t>(1u << Bit(layer));
}

// By default layer 10 gives 0xFBFF, all 16 bits but its own. The result is a snapshot of the
// matrix at the time of the call.
std::uint16_t PhysicsWorld::MaskBits(int layer) {
    std::uint16_t mask = 0;
    for (int other = 0; other < 16; ++other)
        if (!LayersIgnore(layer, other)) mask |= static_cast<std::uint16_t>(1u << other);
    return mask;
}

std::shared_ptr<PhysicsWorld> PhysicsWorld::Current() {
    Runtime* rt = Runtime::TryCurrent();
    if (!rt) return nullptr;
    auto world = CurrentSlot().lock();
    // The slot may still hold the world of another Runtime; comparing ids keeps it from being used
    // for this one.
    if (world && world->runtimeId_ == rt->id()) return world;
    world = std::make_shared<PhysicsWorld>(rt->id());
    CurrentSlot() = world;
    // The hook holds the world for as long as the Runtime's loop lives.
    world->hook_ = rt->loop().AddHook(PlayerLoopTiming::FixedUpdate, [world] {
        world->Step(static_cast<float>(Time::fixedDeltaTime()));
    });
    return world;
}

// Looks up without creating. The returned pointer is borrowed, since the local shared_ptr ends
// here, so callers should use it at once and not store it.
PhysicsWorld* PhysicsWorld::Existing() {
    Runtime* rt = Runtime::TryCurrent();
    if (!rt) return nullptr;
    auto world = CurrentSlot().lock();
    if (!world || world->runtimeId_ != rt->id()) return nullptr;
    return world.get();
}

PhysicsWorld::PhysicsWorld(std::uint64_t runtimeId) : runtimeId_(runtimeId), world_({0, 0}) {
    world_.SetContactListener(this);
    // Balls never rest; sleeping would only add wake-up bookkeeping to every teleport.
    world_.SetAllowSleeping(false);
    // Starting capacities, not limits: they spare the lists from growing in the middle of a step.
    pending_.reserve(1024);
    delivering_.reserve(1024);
    bodies_.reserve(512);
    colliders_.reserve(1024);
    NameLayers();
}

void PhysicsWorld::NameLayers() {
    // The static initialiser runs once per process, so NameLayers can be called from many places
    // at little cost.
    static const bool named = [] {
        Templates::SetLayerName(LayerMask::kWall, "Wall");
        Templates::SetLayerName(LayerMask::kBlock, "Block");
        Templates::SetLayerName(LayerMask::kBall, "Ball");
        return true;
    }();
    (void)named;
}

PhysicsWorld::~PhysicsWorld() {
    // Detaches the listener before the members are destroyed, so Box2D holds no pointer to a
    // half-destroyed object.
    world_.SetContactListener(nullptr);
}

void PhysicsWorld::Add(Rigidbody2D& body) {
    body.index_ = static_cast<int>(bodies_.size());
    bodies_.push_back(&body);
}

// Removes in constant time by moving the last entry into the gap. From [A, B, C], removing A gives
// [C, B] with C's index now 0, so list order is not the order of adding.
void PhysicsWorld::Remove(Rigidbody2D& body) {
    if (body.index_ < 0) return;
    const int i = body.index_;
    bodies_[i] = bodies_.back();
    bodies_[i]->index_ = i;
    bodies_.pop_back();
    // Must come last: when the body is itself the last entry, the line that renumbers the moved
    // entry has just written to this same index.
    body.index_ = -1;
}

void PhysicsWorld::Add(Collider2D& collider) {
    collider.index_ = static_cast<int>(colliders_.size());
    colliders_.push_back(&collider);
}

void PhysicsWorld::Remove(Collider2D& collider) {
    // An index of -1 means not listed, so removing twice does nothing.
    if (collider.index_ < 0) return;
    const int i = collider.index_;
    colliders_[i] = colliders_.back();
    colliders_[i]->index_ = i;
    colliders_.pop_back();
    collider.index_ = -1;
}

void PhysicsWorld::ReattachColliders(const Rigidbody2D* changed) {
    // Only the body's own subtree can hold colliders that change owner; walking it is far
    // cheaper than testing every collider of the world for ancestry. They are reattached in
    // the world's order, as a full scan would, so fixtures are made in the same order.
    reattach_.clear();
    CollectColliders(changed->gameObject());
    // Colliders found with indices 7, 2 and 5 are rebuilt as 2, 5, 7.
    std::sort(reattach_.begin(), reattach_.end(),
              [](const Collider2D* a, const Collider2D* b) { return a->index_ < b->index_; });
    for (Collider2D* c : reattach_) c->MarkDirty();
    reattach_.clear();
}

void PhysicsWorld::CollectColliders(const GameObject& go) {
    for (const auto& component : go.components()) {
        auto* c = dynamic_cast<Collider2D*>(component.get());
        // An index alone could belong to another world's list, so the slot must also point back at
        // this collider. Unlisted colliders, at -1, are skipped.
        if (c && c->index_ >= 0 && static_cast<size_t>(c->index_) < colliders_.size() &&
            colliders_[static_cast<size_t>(c->index_)] == c)
            reattach_.push_back(c);
    }
    for (const auto& child : go.transform().children()) CollectColliders(*child);
}

// The body takes position and z rotation only; a b2Body has no scale, so that has to go into the
// shapes. Not to be called during world_.Step, when Box2D is locked and creates nothing. The Box2D
// world owns the result.
b2Body* PhysicsWorld::CreateStaticBody(const Collider2D& owner) {
    b2BodyDef def;
    def.type = b2_staticBody;
    const Vector3 p = owner.transform().position();
    def.position = ToMeters({p.x, p.y});
    def.angle = owner.transform().eulerAngles().z * Mathf::Deg2Rad;
    return world_.CreateBody(&def);
}

void PhysicsWorld::SyncToWorld() {
    for (Collider2D* c : colliders_) {
        if (c->dirty_) {
            c->Detach();
            c->Attach();
        } else if (c->transform().lossyScale() != c->builtScale_ ||
                   c->gameObject().layer() != c->builtLayer_) {
            c->Detach();
            c->Attach();
        }
        if (c->staticBody_) {
            const Vector3 p = c->transform().position();
            const Quaternion r = c->transform().rotation();
            // Most of the field stands still: no angle worked out for what did not move.
            if (p == c->placedPosition_ && r == c->placedRotation_) continue;
            c->placedPosition_ = p;
            c->placedRotation_ = r;
            const float angle = c->transform().eulerAngles().z * Mathf::Deg2Rad;
            const b2Vec2 m = ToMeters({p.x, p.y});
            const b2Transform& t = c->staticBody_->GetTransform();
            if (t.p.x != m.x || t.p.y != m.y || std::abs(t.q.GetAngle() - angle) > 1e-6f)
                c->staticBody_->SetTransform(m, angle);
        }
    }
    for (Rigidbody2D* rb : bodies_) {
        b2Body* b = rb->body_;
        if (!b) continue;
        const Transform& t = rb->transform();
        const Vector3 p = t.position();
        const float angle = rb->freezeRotation_ ? 0.0f : t.eulerAngles().z * Mathf::Deg2Rad;
        const bool moved = p.x != rb->syncedPosition_.x || p.y != rb->syncedPosition_.y ||
                           (!rb->freezeRotation_ && angle != rb->syncedAngle_);
        if (rb->bodyType_ == RigidbodyType2D::Dynamic) {
            if (moved) b->SetTransform(ToMeters({p.x, p.y}), angle);
        } else {
            // Kinematic and static bodies go where their transform is.
            if (moved || b->GetType() != b2_staticBody)
                b->SetTransform(ToMeters({p.x, p.y}), angle);
            if (b->GetType() == b2_dynamicBody) {
                b->SetLinearVelocity(ToMeters(rb->kinematicVelocity_));
                b->SetAngularVelocity(rb->kinematicAngular_ * Mathf::Deg2Rad);
            }
        }
        rb->syncedPosition_ = p;
        rb->syncedAngle_ = angle;
    }
}

void PhysicsWorld::SyncFromWorld() {
    for (Rigidbody2D* rb : bodies_) {
        b2Body* b = rb->body_;
        // Other body types take their place from the Transform, so copying them back would let the
        // solver move them.
        if (!b || rb->bodyType_ != RigidbodyType2D::Dynamic) continue;
        Transform& t = rb->transform();
        const Vector2 p = ToUnits(b->GetPosition());
        const Vector3 old = t.position();
        // Box2D knows only x and y; the old z is kept so that depth survives the step.
        const Vector3 now{p.x, p.y, old.z};
        t.SetPosition(now);
        if (!rb->freezeRotation_) {
            t.SetRotation(Quaternion::Euler({0, 0, b->GetAngle() * Mathf::Rad2Deg}));
        }
        // Read back rather than taken from `now`: going through a parent's transform can round the
        // value, and SyncToWorld compares exactly.
        rb->syncedPosition_ = t.position();
        rb->syncedAngle_ = rb->freezeRotation_ ? 0.0f : b->GetAngle();
    }
}

void PhysicsWorld::Step(float seconds) {
    // The flag is up only around the Box2D call, so a Step reached from one of its callbacks
    // returns without effect.
    if (inStep_) return;
    SyncToWorld();
    inStep_ = true;
    world_.Step(seconds, 8, 3);
    inStep_ = false;
    SyncFromWorld();
    // Last, so handlers see Transforms already updated and a Box2D world that is unlocked and can
    // be changed.
    Deliver();
}

// Called from inside world_.Step, where bodies and fixtures must not be created or destroyed, so
// it only records the event.
void PhysicsWorld::BeginContact(b2Contact* contact) {
    b2Fixture* fa = contact->GetFixtureA();
    b2Fixture* fb = contact->GetFixtureB();
    Collider2D* a = ColliderOf(fa);
    Collider2D* b = ColliderOf(fb);
    if (!a || !b) return;
    PendingContact p;
    // Weak references: a collider destroyed before delivery is then noticed instead of leaving a
    // dangling pointer.
    p.a = a->weak_from_this();
    p.b = b->weak_from_this();
    p.sensor = fa->IsSensor() || fb->IsSensor();
    // Sensor contacts have no manifold, so their point and normal stay at the defaults.
    if (!p.sensor) {
        b2WorldManifold wm;
        contact->GetWorldManifold(&wm);
        p.normal = {wm.normal.x, wm.normal.y};
        p.point = ToUnits(wm.points[0]);
    }
    // Taken now because the solver may change both velocities before the event is delivered.
    p.velocityA = ToUnits(fa->GetBody()->GetLinearVelocity());
    p.velocityB = ToUnits(fb->GetBody()->GetLinearVelocity());
    pending_.push_back(std::move(p));
}

namespace {

bool Live(const Collider2D* c) {
    return c && !c->IsDestroyed() && c->isActiveAndEnabled();
}

template <class Fn>
void ForHandlers(Collider2D& self, Fn&& fn) {
    // Both the collider's object and, when different, its body's object hear the event. The
    // component list may change inside a handler, so walk it by index and re-check bounds.
    GameObject* objects[2] = {&self.gameObject(), nullptr};
    if (Rigidbody2D* rb = self.attachedRigidbody(); rb && &rb->gameObject() != objects[0])
        objects[1] = &rb->gameObject();
    for (GameObject* go : objects) {
        if (!go) continue;
        auto keep = go->shared_from_this();
        const auto& list = go->components();
        for (size_t i = 0; i < list.size(); ++i) {
            Component* component = list[i].get();
            if (!component || component->IsDestroyed() || !component->isActiveAndEnabled())
                continue;
            IContactHandler2D* handler = component->contactHandler();
            if (!handler) continue;
            auto keep = list[i];  // alive through the call
            fn(*handler);
            if (!Live(&self)) return;
        }
    }
}

}  // namespace

}  // namespace Engine::detail

namespace Engine {

IContactHandler2D* Component::contactHandler() const {
    if (!contactHandlerKnown_) {
        contactHandler_ = dynamic_cast<IContactHandler2D*>(const_cast<Component*>(this));
        contactHandlerKnown_ = true;
    }
    return contactHandler_;
}

}  // namespace Engine

namespace Engine::detail {

void PhysicsWorld::Deliver() {
    if (pending_.empty()) return;
    // Swapping hands over the whole queue without copying and lets both buffers keep their
    // capacity.
    delivering_.swap(pending_);
    for (PendingContact& p : delivering_) {
        // The cast is valid because BeginContact stored only colliders here. Both shared pointers
        // keep the memory alive for this event, even if a handler destroys one.
        auto ha = std::static_pointer_cast<Collider2D>(p.a.lock());
        auto hb = std::static_pointer_cast<Collider2D>(p.b.lock());
        if (!Live(ha.get()) || !Live(hb.get())) continue;
        if (p.sensor) {
            // A's signal comes first, then A's handlers, B's signal and B's handlers. Liveness is
            // tested between them because any of these calls may end either collider.
            if (!ha->onTriggerEnter.empty()) ha->onTriggerEnter.Invoke(*hb);
            if (Live(ha.get()) && Live(hb.get()))
                ForHandlers(*ha, [&](IContactHandler2D& h) { h.OnTriggerEnter2D(*hb); });
            if (!Live(ha.get()) || !Live(hb.get())) continue;
            if (!hb->onTriggerEnter.empty()) hb->onTriggerEnter.Invoke(*ha);
            if (Live(ha.get()) && Live(hb.get()))
                ForHandlers(*hb, [&](IContactHandler2D& h) { h.OnTriggerEnter2D(*ha); });
            continue;
        }
        Collision2D forA;
        forA.collider = hb.get();
        forA.otherCollider = ha.get();
        forA.rigidbody = hb->attachedRigidbody();
        // Velocity of the other side as seen from this one. With A moving at (300, 0) and B at
        // rest, A is told (-300, 0) and B is told (300, 0).
        forA.relativeVelocity = p.velocityB - p.velocityA;
        // Box2D's normal runs from A to B, while each side expects it to point towards itself.
        // With A to the left of B it is (1, 0), so A gets (-1, 0) and B gets it unchanged.
        forA.contact = {p.point, -1.0f * p.normal};
        if (!ha->onCollisionEnter.empty()) ha->onCollisionEnter.Invoke(forA);
        if (Live(ha.get()) && Live(hb.get()))
            ForHandlers(*ha, [&](IContactHandler2D& h) { h.OnCollisionEnter2D(forA); });
        if (!Live(ha.get()) || !Live(hb.get())) continue;
        Collision2D forB;
        forB.collider = ha.get();
        forB.otherCollider = hb.get();
        forB.rigidbody = ha->attachedRigidbody();
        forB.relativeVelocity = p.velocityA - p.velocityB;
        forB.contact = {p.point, p.normal};
        if (!hb->onCollisionEnter.empty()) hb->onCollisionEnter.Invoke(forB);
        if (Live(ha.get()) && Live(hb.get()))
            ForHandlers(*hb, [&](IContactHandler2D& h) { h.OnCollisionEnter2D(forB); });
    }
    delivering_.clear();
    // Contacts that began while delivering (a handler stepping the world) wait in pending_.
}

}  // namespace Engine::detail

// Box2D times every step for its profile figures (b2World::GetProfile, which nothing here reads)
// with gettimeofday, several calls per step and per time-of-impact search: about 5 % of a
// frame. The shared library calls its timer through the symbol table, so these definitions
// take its place: the same figures from the coarse monotonic clock, which the kernel keeps
// in memory and which needs no hardware clock read.
b2Timer::b2Timer() {
    Reset();
}

void b2Timer::Reset() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    m_start_sec = static_cast<unsigned long long>(now.tv_sec);
    m_start_usec = static_cast<unsigned long long>(now.tv_nsec / 1000);
}

float b2Timer::GetMilliseconds() const {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    const double sec = static_cast<double>(now.tv_sec) - static_cast<double>(m_start_sec);
    const double usec = static_cast<double>(now.tv_nsec / 1000) - static_cast<double>(m_start_usec);
    return static_cast<float>(sec * 1000.0 + usec / 1000.0);
}
