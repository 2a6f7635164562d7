/*
 * Turns colliders into Box2D fixtures and takes them away again. Enabling a collider joins it to
 * the world, picks the body that carries it and lets the concrete class build its shapes there;
 * disabling, destroying or reshaping it goes through Detach. The fixtures sit either on a
 * Rigidbody2D or on a static body of the collider's own. The order is Add, then Attach, and on the
 * way out Detach, then Remove.
 */
#include "platform/Physics/Collider2D.h"

#include <algorithm>
#include <cmath>

#include "platform/Debug.h"
#include "platform/GameObject.h"
#include "platform/Physics/PhysicsWorld.h"
#include "platform/Physics/Rigidbody2D.h"

namespace Engine {
namespace {

constexpr float kPerMeter = 1.0f / Physics2D::unitsPerMeter;

b2Vec2 Meters(Vector3 p) {
    return {p.x * kPerMeter, p.y * kPerMeter};
}

/// The matrix from the body's frame (position and z rotation, no scale) to world.
Matrix4x4 BodyFrame(const b2Body& body) {
    const b2Vec2 p = body.GetPosition();
    return Matrix4x4::TRS({p.x * Physics2D::unitsPerMeter, p.y * Physics2D::unitsPerMeter, 0},
                          Quaternion::Euler({0, 0, body.GetAngle() * Mathf::Rad2Deg}), {1, 1, 1});
}

float MaxScale(Vector3 s) {
    return std::max(std::abs(s.x), std::abs(s.y));
}

/// Box2D asserts on degenerate polygons; refuse them first.
bool UsablePolygon(const b2Vec2* v, int n) {
    if (n < 3 || n > b2_maxPolygonVertices) return false;
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            if (b2DistanceSquared(v[i], v[j]) < 0.5f * b2_linearSlop * 0.5f * b2_linearSlop)
                return false;
    // The cross products sum to twice the signed area, and abs accepts either winding. Points on
    // one line give 0, as does the crossed order (0,0), (1,1), (1,0), (0,1): 0 - 1 + 1 + 0.
    float area = 0;
    for (int i = 0; i < n; ++i) area += b2Cross(v[i], v[(i + 1) % n]);
    return std::abs(area) * 0.5f > b2_epsilon * 10;
}

}  // namespace

GameObject& Collision2D::gameObject() const {
    return collider->gameObject();
}

Collider2D::~Collider2D() {
    Detach();
    if (world_) world_->Remove(*this);
}

void Collider2D::OnEnable() {
    world_ = detail::PhysicsWorld::Current();
    if (!world_) return;
    // Add comes first because Attach builds nothing while index_ is negative.
    world_->Add(*this);
    Attach();
}

void Collider2D::OnDisable() {
    Detach();
    if (world_) world_->Remove(*this);
}

void Collider2D::MarkDirty() {
    // Setters called before the collider is enabled only store their value, which Attach uses
    // later. A rebuild replaces the fixtures, so Box2D drops their contacts too.
    if (index_ < 0) return;  // not in a world
    Detach();
    Attach();
}

void Collider2D::Attach() {
    dirty_ = false;
    if (!world_ || index_ < 0) return;
    // The nearest body on this object or above it.
    Rigidbody2D* owner = nullptr;
    for (Transform* t = &transform(); t && !owner; t = t->parent()) {
        // A Rigidbody2D without a Box2D body is passed over, and the search goes on to the
        // parents.
        if (auto rb = t->gameObject().GetComponent<Rigidbody2D>(); rb && rb->body_)
            owner = rb.get();
    }
    b2Body* body = nullptr;
    if (owner) {
        body_ = owner;
        body = owner->body_;
        owner->colliders_.push_back(this);
    } else {
        staticBody_ = world_->CreateStaticBody(*this);
        body = staticBody_;
        placedRotation_ = {0, 0, 0, 0};
    }
    builtScale_ = transform().lossyScale();
    // Set before BuildShapes, because AddFixture takes its filter bits from builtLayer_.
    builtLayer_ = gameObject().layer();
    // Local to world, then world to body. BodyFrame carries no scale, so the object's scale stays
    // in toBody and ends up in the vertices.
    const Matrix4x4 toBody = BodyFrame(*body).Inverse() * transform().localToWorldMatrix();
    BuildShapes(*body, toBody);
    if (owner) owner->ApplyType();
}

void Collider2D::Detach() {
    if (body_) {
        // Without a Box2D body the fixtures went with it, and only the lists need clearing.
        if (body_->body_) {
            for (b2Fixture* f : fixtures_) body_->body_->DestroyFixture(f);
        }
        auto& list = body_->colliders_;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        // Kept in a local because body_ is cleared first: ApplyType then runs on an owner that no
        // longer lists this collider.
        Rigidbody2D* owner = body_;
        body_ = nullptr;
        fixtures_.clear();
        owner->ApplyType();
    }
    if (staticBody_) {
        if (world_) world_->world().DestroyBody(staticBody_);
        staticBody_ = nullptr;
    }
    fixtures_.clear();
}

void Collider2D::AddFixture(b2Body& body, const b2Shape& shape) {
    b2FixtureDef def;
    def.shape = &shape;
    def.density = 1;
    def.friction = material_.friction;
    def.restitution = material_.bounciness;
    // Every bounce is elastic, however slow the ball.
    def.restitutionThreshold = 0;
    def.isSensor = isTrigger_;
    def.filter.categoryBits = detail::PhysicsWorld::CategoryBits(builtLayer_);
    def.filter.maskBits = detail::PhysicsWorld::MaskBits(builtLayer_);
    def.userData.pointer = reinterpret_cast<uintptr_t>(this);
    // Box2D clones the shape, so callers may pass one from their stack.
    fixtures_.push_back(body.CreateFixture(&def));
}

void Collider2D::SetIsTrigger(bool value) {
    if (isTrigger_ == value) return;
    isTrigger_ = value;
    MarkDirty();
}

void Collider2D::SetOffset(Vector2 value) {
    offset_ = value;
    MarkDirty();
}

void Collider2D::SetSharedMaterial(PhysicsMaterial2D material) {
    material_ = material;
    // Changed in place without a rebuild; contacts that already exist keep their mixed values.
    for (b2Fixture* f : fixtures_) {
        f->SetFriction(material.friction);
        f->SetRestitution(material.bounciness);
    }
}

int Collider2D::Cast(Vector2 direction, std::span<RaycastHit2D> results, float distance,
                     int layerMask) const {
    const float radius = CastRadius();
    if (radius <= 0 || !isActiveAndEnabled()) return 0;
    const Vector3 centre = transform().TransformPoint({offset_.x, offset_.y, 0});
    // body_ is null for a static collider, so `this` is passed too, to keep the sweep from hitting
    // itself.
    return Physics2D::CircleCast({centre.x, centre.y}, radius, direction, results, distance,
                                 layerMask, body_, this);
}

// ---- Shapes ---------------------------------------------------------------------------------

void CircleCollider2D::SetRadius(float r) {
    radius_ = std::max(r, 0.0f);
    MarkDirty();
}

float CircleCollider2D::CastRadius() const {
    return radius_ * MaxScale(transform().lossyScale());
}

void CircleCollider2D::BuildShapes(b2Body& body, const Matrix4x4& toBody) {
    b2CircleShape shape;
    shape.m_p = Meters(toBody.MultiplyPoint({offset().x, offset().y, 0}));
    // A Box2D circle cannot become an ellipse, so the larger axis scale wins: radius 0.5 at scale
    // (2, -3) gives 1.5 units. CastRadius uses the same product but without the lower limit.
    shape.m_radius =
        std::max(radius_ * MaxScale(transform().lossyScale()) * kPerMeter, b2_linearSlop);
    AddFixture(body, shape);
}

void BoxCollider2D::SetSize(Vector2 s) {
    size_ = {std::abs(s.x), std::abs(s.y)};
    MarkDirty();
}

void BoxCollider2D::BuildShapes(b2Body& body, const Matrix4x4& toBody) {
    const Vector2 h = size_ * 0.5f;
    const Vector2 c = offset();
    const Vector3 corners[4] = {{c.x - h.x, c.y - h.y, 0},
                                {c.x + h.x, c.y - h.y, 0},
                                {c.x + h.x, c.y + h.y, 0},
                                {c.x - h.x, c.y + h.y, 0}};
    b2Vec2 v[4];
    for (int i = 0; i < 4; ++i) v[i] = Meters(toBody.MultiplyPoint(corners[i]));
    // A box with a zero side has coinciding corners and gets no fixture, without a warning.
    if (!UsablePolygon(v, 4)) return;
    b2PolygonShape shape;
    shape.Set(v, 4);
    AddFixture(body, shape);
}

void PolygonCollider2D::SetPoints(std::vector<Vector2> points) {
    points_ = std::move(points);
    MarkDirty();
}

void PolygonCollider2D::BuildShapes(b2Body& body, const Matrix4x4& toBody) {
    const int n = static_cast<int>(points_.size());
    b2Vec2 v[b2_maxPolygonVertices];
    // Tested before the loop, because v holds no more than b2_maxPolygonVertices points.
    bool ok = n >= 3 && n <= b2_maxPolygonVertices;
    for (int i = 0; ok && i < n; ++i) {
        const Vector2 p = points_[i] + offset();
        v[i] = Meters(toBody.MultiplyPoint({p.x, p.y, 0}));
    }
    if (!ok || !UsablePolygon(v, n)) {
        Debug::LogWarning("PolygonCollider2D on \"" + gameObject().name() +
                          "\" needs 3 to 8 distinct points enclosing an area; it has no shape");
        return;
    }
    b2PolygonShape shape;
    // Set builds the convex hull, so a dent in the outline would be filled.
    shape.Set(v, n);
    AddFixture(body, shape);
}

void EdgeCollider2D::SetPoints(std::vector<Vector2> points) {
    points_ = std::move(points);
    MarkDirty();
}

void EdgeCollider2D::BuildShapes(b2Body& body, const Matrix4x4& toBody) {
    // The last point is not joined to the first: a closed field must repeat its first point. Fewer
    // than two points build nothing.
    for (size_t i = 0; i + 1 < points_.size(); ++i) {
        const Vector2 a = points_[i] + offset();
        const Vector2 b = points_[i + 1] + offset();
        const b2Vec2 ma = Meters(toBody.MultiplyPoint({a.x, a.y, 0}));
        const b2Vec2 mb = Meters(toBody.MultiplyPoint({b.x, b.y, 0}));
        if (b2DistanceSquared(ma, mb) < b2_linearSlop * b2_linearSlop) continue;
        b2EdgeShape shape;
        shape.SetTwoSided(ma, mb);
        AddFixture(body, shape);
    }
}

}  // namespace Engine
