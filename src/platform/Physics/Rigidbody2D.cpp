/*
 * Mirrors a component's settings into a Box2D body that exists only between enabling and
 * disabling. The fields keep the settings while there is no body, and CreateBody applies them when
 * one is made; a dynamic body's velocity is the exception and lives in Box2D alone. Transforms and
 * public velocities use world units and degrees, Box2D metres and radians, so values are converted
 * on the way.
 */
#include "platform/Physics/Rigidbody2D.h"

#include <algorithm>

#include "platform/GameObject.h"
#include "platform/Physics/Collider2D.h"
#include "platform/Physics/PhysicsWorld.h"
#include "platform/Transform.h"

namespace Engine {
namespace {

// With unitsPerMeter at 100, (250, -50) units would become (2.5, -0.5) metres; ToUnits turns them
// back.
b2Vec2 ToMeters(Vector2 v) {
    return {v.x / Physics2D::unitsPerMeter, v.y / Physics2D::unitsPerMeter};
}
Vector2 ToUnits(const b2Vec2& v) {
    return {v.x * Physics2D::unitsPerMeter, v.y * Physics2D::unitsPerMeter};
}

}  // namespace

Rigidbody2D::~Rigidbody2D() {
    // No reattaching here, as this object is going away; nothing happens if OnDisable already
    // destroyed the body.
    DestroyBody(false);
}

void Rigidbody2D::OnEnable() {
    CreateBody();
}

void Rigidbody2D::OnDisable() {
    DestroyBody(true);
}

void Rigidbody2D::CreateBody() {
    if (body_) return;
    world_ = detail::PhysicsWorld::Current();
    if (!world_) return;
    b2BodyDef def;
    const Vector3 p = transform().position();
    def.position = ToMeters({p.x, p.y});
    def.angle = freezeRotation_ ? 0.0f : transform().eulerAngles().z * Mathf::Deg2Rad;
    def.fixedRotation = freezeRotation_;
    def.gravityScale = gravityScale_;
    def.bullet = bullet_;
    def.linearDamping = 0;
    def.angularDamping = 0;
    def.userData.pointer = reinterpret_cast<uintptr_t>(this);
    body_ = world_->world().CreateBody(&def);
    // The pose Box2D starts from counts as synced, so the next step does not take it for a move by
    // code.
    syncedPosition_ = p;
    syncedAngle_ = def.angle;
    world_->Add(*this);
    // The definition left the type at Box2D's default, static; this sets the real one and restores
    // a kinematic velocity.
    ApplyType();
    world_->ReattachColliders(this);
}

void Rigidbody2D::DestroyBody(bool reattach) {
    if (!body_) return;
    // Colliders lose their fixtures with the body; they find a new owner at the next step.
    for (Collider2D* c : colliders_) {
        // Box2D frees a body's fixtures along with it, so the colliders must let go of theirs
        // before DestroyBody below.
        c->fixtures_.clear();
        c->body_ = nullptr;
        c->dirty_ = true;
    }
    colliders_.clear();
    world_->world().DestroyBody(body_);
    body_ = nullptr;
    world_->Remove(*this);
    if (reattach) world_->ReattachColliders(this);
}

void Rigidbody2D::ApplyType() {
    if (!body_) return;
    b2BodyType type = b2_dynamicBody;
    if (bodyType_ == RigidbodyType2D::Static) type = b2_staticBody;
    if (bodyType_ == RigidbodyType2D::Kinematic) {
        // all_of holds for an empty list, so the empty test keeps a kinematic body without
        // colliders kinematic.
        const bool allSensors =
            !colliders_.empty() && std::all_of(colliders_.begin(), colliders_.end(),
                                               [](const Collider2D* c) { return c->isTrigger(); });
        type = allSensors ? b2_dynamicBody : b2_kinematicBody;
    }
    if (body_->GetType() != type) body_->SetType(type);
    if (bodyType_ != RigidbodyType2D::Dynamic) {
        body_->SetLinearVelocity(ToMeters(kinematicVelocity_));
        body_->SetAngularVelocity(kinematicAngular_ * Mathf::Deg2Rad);
    }
}

void Rigidbody2D::SetBodyType(RigidbodyType2D type) {
    if (bodyType_ == type) return;
    // Read before bodyType_ changes, because velocity() picks its source by that field: a dynamic
    // body moving at (3, 0) goes on at (3, 0) as kinematic.
    const Vector2 v = velocity();
    bodyType_ = type;
    if (type == RigidbodyType2D::Dynamic) {
        kinematicVelocity_ = {};
        kinematicAngular_ = 0;
    } else {
        kinematicVelocity_ = type == RigidbodyType2D::Static ? Vector2{} : v;
    }
    ApplyType();
}

Vector2 Rigidbody2D::velocity() const {
    if (bodyType_ != RigidbodyType2D::Dynamic) return kinematicVelocity_;
    return body_ ? ToUnits(body_->GetLinearVelocity()) : Vector2{};
}

void Rigidbody2D::SetVelocity(Vector2 v) {
    if (bodyType_ == RigidbodyType2D::Static) return;
    if (bodyType_ == RigidbodyType2D::Kinematic) kinematicVelocity_ = v;
    if (body_) body_->SetLinearVelocity(ToMeters(v));
}

float Rigidbody2D::angularVelocity() const {
    if (bodyType_ != RigidbodyType2D::Dynamic) return kinematicAngular_;
    return body_ ? body_->GetAngularVelocity() * Mathf::Rad2Deg : 0.0f;
}

void Rigidbody2D::SetAngularVelocity(float degreesPerSecond) {
    if (bodyType_ == RigidbodyType2D::Static) return;
    if (bodyType_ == RigidbodyType2D::Kinematic) kinematicAngular_ = degreesPerSecond;
    if (body_) body_->SetAngularVelocity(degreesPerSecond * Mathf::Deg2Rad);
}

void Rigidbody2D::SetGravityScale(float scale) {
    gravityScale_ = scale;
    if (body_) body_->SetGravityScale(scale);
}

void Rigidbody2D::SetFreezeRotation(bool freeze) {
    freezeRotation_ = freeze;
    if (body_) body_->SetFixedRotation(freeze);
}

void Rigidbody2D::SetBullet(bool bullet) {
    bullet_ = bullet;
    if (body_) body_->SetBullet(bullet);
}

Vector2 Rigidbody2D::position() const {
    const Vector3 p = transform().position();
    return {p.x, p.y};
}

void Rigidbody2D::SetPosition(Vector2 p) {
    Transform& t = transform();
    const Vector3 old = t.position();
    t.SetPosition({p.x, p.y, old.z});
    if (body_) {
        body_->SetTransform(ToMeters(p), body_->GetAngle());
        // Read back from the transform instead of taken from `p`, so the next step compares
        // against what the transform itself reports.
        syncedPosition_ = t.position();
    }
}

}  // namespace Engine
