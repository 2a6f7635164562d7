/*
 * Describes the rigid body and the four collider types to the component registry, so that
 * templates can name them and set their fields. Each property is a small lambda that goes through
 * the component's public setter, so a template value takes the same path as a call from code.
 * ColliderFields adds the fields the colliders share, then each type adds its own shape field.
 */
#include "platform/Physics/PhysicsComponents.h"

#include "platform/ComponentRegistry.h"
#include "platform/Physics/Collider2D.h"
#include "platform/Physics/PhysicsWorld.h"
#include "platform/Physics/Rigidbody2D.h"

namespace Engine {
namespace {

template <class C>
void ColliderFields(TypeBuilder<C>& t) {
    // The builder's type depends on C, so `template` is needed for `<` to be read as the start of
    // an argument list.
    t.template Property<bool>("isTrigger", [](C& c, bool v) { c.SetIsTrigger(v); })
        .template Property<Vector2>("offset", [](C& c, Vector2 v) { c.SetOffset(v); })
        .template Property<float>("friction",
                                  [](C& c, float v) {
                                      // Friction and bounciness share one struct and one setter.
                                      // Starting from the current material keeps the other value,
                                      // whichever field is set first.
                                      auto m = c.sharedMaterial();
                                      m.friction = v;
                                      c.SetSharedMaterial(m);
                                  })
        .template Property<float>("bounciness", [](C& c, float v) {
            auto m = c.sharedMaterial();
            m.bounciness = v;
            c.SetSharedMaterial(m);
        });
}

}  // namespace

void RegisterPhysicsComponents() {
    detail::PhysicsWorld::NameLayers();
    // Rigidbody2D is registered first and stands for the whole set: once it is found, none of the
    // types below is registered again.
    if (ComponentRegistry::Find<Rigidbody2D>()) return;
    TemplateFieldOptions bodyTypes;
    // Keep these numbers in step with RigidbodyType2D. The lambda below captures the options by
    // value, so it does not depend on this local.
    bodyTypes.enumNames = std::make_shared<const EnumNames>(
        EnumNames{{"Dynamic", 0}, {"Kinematic", 1}, {"Static", 2}});
    ComponentRegistry::Register<Rigidbody2D>(
        "Engine.Rigidbody2D", [bodyTypes](TypeBuilder<Rigidbody2D>& t) {
            t.Property<RigidbodyType2D>(
                 "bodyType", [](Rigidbody2D& r, RigidbodyType2D v) { r.SetBodyType(v); }, bodyTypes)
                .Property<float>("gravityScale",
                                 [](Rigidbody2D& r, float v) { r.SetGravityScale(v); })
                .Property<bool>("freezeRotation",
                                [](Rigidbody2D& r, bool v) { r.SetFreezeRotation(v); })
                .Property<bool>("bullet", [](Rigidbody2D& r, bool v) { r.SetBullet(v); });
        });
    ComponentRegistry::Register<CircleCollider2D>(
        "Engine.CircleCollider2D", [](TypeBuilder<CircleCollider2D>& t) {
            ColliderFields(t);
            t.Property<float>("radius", [](CircleCollider2D& c, float v) { c.SetRadius(v); });
        });
    ComponentRegistry::Register<BoxCollider2D>(
        "Engine.BoxCollider2D", [](TypeBuilder<BoxCollider2D>& t) {
            ColliderFields(t);
            t.Property<Vector2>("size", [](BoxCollider2D& c, Vector2 v) { c.SetSize(v); });
        });
    ComponentRegistry::Register<PolygonCollider2D>(
        "Engine.PolygonCollider2D", [](TypeBuilder<PolygonCollider2D>& t) {
            ColliderFields(t);
            t.Property<std::vector<Vector2>>(
                "points",
                [](PolygonCollider2D& c, std::vector<Vector2> v) { c.SetPoints(std::move(v)); });
        });
    ComponentRegistry::Register<EdgeCollider2D>(
        "Engine.EdgeCollider2D", [](TypeBuilder<EdgeCollider2D>& t) {
            ColliderFields(t);
            t.Property<std::vector<Vector2>>(
                "points",
                [](EdgeCollider2D& c, std::vector<Vector2> v) { c.SetPoints(std::move(v)); });
        });
}

}  // namespace Engine
