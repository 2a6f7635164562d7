/*
 * Turns an aim direction into up to three points: muzzle, first contact, end of the bounce. The
 * branches run from the tutorial's fixed line, through the cone test, to the circle cast, and each
 * returns early, so a later step can rely on the earlier checks.
 */
#include "play/Aim/FireLine.h"

#include "platform/Physics/Collider2D.h"
#include "play/Aim/AimMath.h"

namespace Game::BVB::Aim {

namespace {

// Mirrors d about a surface with unit normal: d (0.6, 0.8) against normal (-1, 0) has dot -0.6 and
// gives (-0.6, 0.8).
Engine::Vector2 Reflect(Engine::Vector2 d, Engine::Vector2 normal) {
    return d - normal * (2 * Engine::Vector2::Dot(d, normal));
}

}  // namespace

FireLine ComputeFireLine(const FireLineInput& in, std::span<Engine::RaycastHit2D> hits) {
    FireLine line;
    const float s = in.canvasScale;
    const Engine::Vector2 o = in.origin;
    const Engine::Vector2 d = in.direction;

    if (in.tutorialLight) {
        line.pointCount = 2;
        line.points[0] = o;
        line.points[1] = o + d * (600 * s);
        return line;
    }
    if (!InCone(d, in.maxFireAngle)) return line;

    const Engine::Vector2 dir = d.normalized();
    const float reach = s * in.canvasHeight;
    const int count =
        in.probe && !hits.empty() ? in.probe->Cast(dir, hits, reach, in.layerMask) : 0;
    if (count <= 0) {
        // Nothing to bounce off (an open field): a straight line as far as the cast looked.
        line.pointCount = 2;
        line.points[0] = o;
        line.points[1] = o + dir * reach;
        return line;
    }

    const Engine::RaycastHit2D& h = hits[0];
    // The bend lies where the ball's centre is at contact, one scaled radius off the surface.
    const Engine::Vector2 q = h.point + h.normal * (s * in.probe->radius());
    line.pointCount = 3;
    line.points[0] = o;
    line.points[1] = q;
    line.markerEnabled = true;
    line.marker = q;

    const Engine::Vector2 e = Reflect(dir, h.normal).normalized();
    const Engine::RaycastHit2D bounce = Engine::Physics2D::Raycast(q, e, s * 200, in.layerMask);
    line.points[2] = bounce ? bounce.point : q + e * 20;
    return line;
}

}  // namespace Game::BVB::Aim
