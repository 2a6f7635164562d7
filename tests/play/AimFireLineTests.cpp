// The trajectory preview's geometry, cast against a real physics world.

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "platform/Clock.h"
#include "platform/GameObject.h"
#include "platform/Physics/Collider2D.h"
#include "platform/Physics/Physics2D.h"
#include "platform/Runtime.h"
#include "play/Aim/AimMath.h"
#include "play/Aim/FireLine.h"
#include "support/TestSupport.h"

using Engine::Vector2;
using Game::BVB::Aim::ComputeFireLine;
using Game::BVB::Aim::FireLineInput;

namespace {

// The tolerance applies per axis in world units. It leaves room for float error in the casts but
// is far below the distances the tests tell apart, such as the 20-unit bounce end.
constexpr float kEps = 0.05f;

// Checks x and y separately and without stopping the test, so a failure names the wrong axis and
// the later points are still compared.
void ExpectNear(Vector2 actual, Vector2 expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, kEps) << what;
    EXPECT_NEAR(actual.y, expected.y, kEps) << what;
}

// Each test places boxes, calls ComputeFireLine with a circular probe at the muzzle and compares
// the returned points with positions worked out from the box faces. The hit buffer belongs to the
// fixture, so a test can also read the raw contact after the call.
class FireLineTest : public TestSupport::QuietLogTest {
protected:
    void SetUp() override {
        QuietLogTest::SetUp();
        probeObject = Engine::GameObject::Create("Probe");
        probeObject->SetLayer(Engine::LayerMask::kBall);
        probeObject->transform().SetPosition({origin.x, origin.y, 0});
        probe = probeObject->AddComponent<Engine::CircleCollider2D>();
        // The expected contact centres depend on this radius: a surface at y = 150 met from below
        // puts the centre at 150 - 15 = 135.
        probe->SetRadius(15);
        probe->SetIsTrigger(true);
    }
    // Boxes and probe are released while the runtime they were created under still exists, and the
    // runtime goes before the base fixture is torn down.
    void TearDown() override {
        objects.clear();
        probe.reset();
        probeObject.reset();
        rt.reset();
        QuietLogTest::TearDown();
    }

    // Takes the centre and full size, so the face a ball meets lies half a size away: centre y =
    // 200 and height 100 give an underside at 150. The object is kept in the list so it lives
    // until TearDown.
    void Box(Vector2 at, Vector2 size, int layer) {
        auto go = Engine::GameObject::Create("Box");
        go->SetLayer(layer);
        go->transform().SetPosition({at.x, at.y, 0});
        go->AddComponent<Engine::BoxCollider2D>()->SetSize(size);
        objects.push_back(go);
    }

    // Builds an input with a cone of 80 degrees either side of up and a canvas height of 1280. The
    // probe is passed as a raw pointer, so an input must not be used after the fixture has
    // released the probe.
    FireLineInput Input(Vector2 direction, float scale = 1) const {
        FireLineInput in;
        in.origin = origin;
        in.direction = direction;
        in.maxFireAngle = 80;
        in.canvasScale = scale;
        in.canvasHeight = 1280;
        in.probe = probe.get();
        return in;
    }

    // Created with the fixture, before SetUp runs, because the probe and the boxes need a live
    // runtime.
    std::unique_ptr<Engine::Runtime> rt =
        std::make_unique<Engine::Runtime>(std::make_shared<Engine::ManualClock>());
    Vector2 origin{0, -400};
    std::shared_ptr<Engine::GameObject> probeObject;
    std::shared_ptr<Engine::CircleCollider2D> probe;
    std::vector<std::shared_ptr<Engine::GameObject>> objects;
    // ComputeFireLine writes its cast results here. After a call the first entry holds the contact
    // that the middle point is derived from, and the next call may overwrite it.
    std::array<Engine::RaycastHit2D, 5> hits{};
};

// The wall stands across the path to show that it has no effect. At scale 1.5 the line is 900
// units long and ends at about (-450, 379), well past the wall's underside at y = -20.
TEST_F(FireLineTest, TheTutorialLightIsAStraightLineOf600ScaledUnitsWithoutMarker) {
    Box({0, 0}, {1000, 40}, Engine::LayerMask::kWall);  // ignored: no cast with the light
    for (float scale : {1.0f, 1.5f}) {
        auto in = Input(Game::BVB::Aim::RotateDegrees({0, 1}, 30), scale);
        in.tutorialLight = true;
        const auto line = ComputeFireLine(in, hits);
        ASSERT_EQ(line.pointCount, 2);
        ExpectNear(line.points[0], origin, "start");
        ExpectNear(line.points[1], origin + in.direction * (600 * scale), "end");
        EXPECT_FALSE(line.markerEnabled);
    }
}

TEST_F(FireLineTest, ADirectionOutsideTheConeDrawsNothing) {
    // The wall is wide enough to catch even the flattest accepted shot. At 79.9 degrees the centre
    // rises 65 units to y = -335 while moving about 365 units sideways, and that hit gives the
    // three points expected below.
    Box({0, -300}, {10000, 40}, Engine::LayerMask::kWall);
    for (float degrees : {80.5f, -85.0f, 120.0f, 180.0f}) {
        const auto line =
            ComputeFireLine(Input(Game::BVB::Aim::RotateDegrees({0, 1}, degrees)), hits);
        EXPECT_EQ(line.pointCount, 0) << degrees;
        EXPECT_FALSE(line.markerEnabled) << degrees;
    }
    // The cone's edge itself still draws.
    EXPECT_EQ(ComputeFireLine(Input(Game::BVB::Aim::RotateDegrees({0, 1}, 79.9f)), hits).pointCount,
              3);
}

// At scale 1 the ball travels up and left from (0, -400) until its centre is 15 from the wall, at
// (-285, -115). The bounce is then mirrored to the right and must cover (50 + 115) / 0.707, about
// 233 units, to meet the ceiling.
TEST_F(FireLineTest, TheFirstPointIsTheBallCentreAtContactAndTheBounceHitsTheNextObstacle) {
    // A wall on the left (surface at x = -300) and a block ceiling (underside at y = 50).
    Box({-350, 0}, {100, 3000}, Engine::LayerMask::kWall);
    Box({0, 100}, {2000, 100}, Engine::LayerMask::kBlock);
    const Vector2 d = Game::BVB::Aim::RotateDegrees({0, 1}, 45);  // up and to the left
    for (float scale : {1.0f, 2.0f}) {
        const auto line = ComputeFireLine(Input(d, scale), hits);
        ASSERT_EQ(line.pointCount, 3) << scale;
        ExpectNear(line.points[0], origin, "muzzle");
        // Contact point on the wall pushed out along the normal by scale * radius.
        const Vector2 h = hits[0].point;
        ExpectNear(hits[0].normal, {1, 0}, "normal");
        ExpectNear(line.points[1], h + Vector2{15 * scale, 0}, "contact centre");
        EXPECT_TRUE(line.markerEnabled);
        ExpectNear(line.marker, line.points[1], "marker");
        // Only at scale 1 does the push-out equal the probe's own radius of 15, so only there is
        // the contact centre compared with the cast's centroid.
        if (scale == 1) ExpectNear(line.points[1], hits[0].centroid, "equals the cast's centre");
        // The bounce runs up and to the right: 233 units to the ceiling, beyond the reach of
        // 200 at scale 1 (a 20-unit end) and within it at scale 2.
        const Vector2 e = Game::BVB::Aim::RotateDegrees({0, 1}, -45);
        const Vector2 q = line.points[1];
        // The direction has unit length, so the height still to climb divided by its vertical
        // share is the distance along the ray. It is measured to the surface at y = 50, with no
        // radius taken off, because the bounce ends on the face itself.
        const float toCeiling = (50 - q.y) / e.y;
        if (scale == 2) {
            // Guards the premise of this branch: if the geometry were changed so that the ceiling
            // fell out of reach, the expected point below would be meaningless.
            ASSERT_LT(toCeiling, 200 * scale);
            ExpectNear(line.points[2], q + e * toCeiling, "bounce hit");
        } else {
            ExpectNear(line.points[2], q + e * 20, "short bounce");
        }
    }
}

// A shot straight up comes straight back. The bounce starts at y = 135 and looks down 200 units to
// y = -65; with nothing in between it is drawn only 20 units long, to y = 115.
TEST_F(FireLineTest, NoObstacleWithinReachOfTheBounceEndsTwentyUnitsOut) {
    Box({0, 200}, {1000, 100}, Engine::LayerMask::kWall);  // surface at y = 150
    const auto line = ComputeFireLine(Input({0, 1}), hits);
    ASSERT_EQ(line.pointCount, 3);
    ExpectNear(line.points[1], {0, 135}, "contact centre");
    ExpectNear(line.points[2], {0, 115}, "20 units back down");

    // The wall from the first half is still in the world, so this case also shows that the nearer
    // obstacle wins: the underside at y = -20 puts the centre at -35 and the short end at -55.
    Box({0, 0}, {1000, 40}, Engine::LayerMask::kBlock);  // top at y = 20, 115 below q
    // The first cast now meets this block first: q sits under it and the bounce goes back down.
    const auto blocked = ComputeFireLine(Input({0, 1}), hits);
    ASSERT_EQ(blocked.pointCount, 3);
    ExpectNear(blocked.points[1], {0, -35}, "under the block");
    ExpectNear(blocked.points[2], {0, -55}, "nothing below within reach");
}

// The ball climbs 535 units at 20 degrees to the right, which brings its centre to about x = 195
// under the ceiling. The right wall is then about 45 units away sideways, or 132 along the bounce,
// inside the reach of 200.
TEST_F(FireLineTest, TheBounceRayStopsAtTheNextObstacle) {
    Box({0, 200}, {1000, 100}, Engine::LayerMask::kWall);          // ceiling surface at y = 150
    Box({290, 0}, {100, 3000}, Engine::LayerMask::kWall);          // right wall surface at x = 240
    const Vector2 d = Game::BVB::Aim::RotateDegrees({0, 1}, -20);  // up and to the right
    const auto line = ComputeFireLine(Input(d), hits);
    ASSERT_EQ(line.pointCount, 3);
    const Vector2 q = line.points[1];
    EXPECT_NEAR(q.y, 135, kEps);
    // The ceiling's normal is vertical, so the reflection flips only the vertical part of the
    // direction.
    const Vector2 e{d.x, -d.y};
    const float reach = (240 - q.x) / e.x;
    ASSERT_LT(reach, 200);
    ExpectNear(line.points[2], q + e * reach, "right wall");
}

// Both ignored boxes lie directly in the path and nearer than the wall. Had either counted, the
// contact centre would be at y = -35 or y = 65 instead of 235.
TEST_F(FireLineTest, OnlyWallsAndBlocksCount) {
    Box({0, 0}, {1000, 40}, 0);                            // default layer: ignored
    Box({0, 100}, {1000, 40}, Engine::LayerMask::kBall);   // balls: ignored
    Box({0, 300}, {1000, 100}, Engine::LayerMask::kWall);  // surface at y = 250
    const auto line = ComputeFireLine(Input({0, 1}), hits);
    ASSERT_EQ(line.pointCount, 3);
    ExpectNear(line.points[1], {0, 235}, "wall");
}

// With no hit there is no contact centre and no bounce, so the line has two points and no marker.
// The cast looks canvas height times scale ahead: 1280 × 1.5 = 1920 units, ending at y = 1520.
TEST_F(FireLineTest, NothingToHitDrawsAStraightLineAsFarAsTheCastLooked) {
    const auto open = ComputeFireLine(Input({0, 1}, 1.5f), hits);
    ASSERT_EQ(open.pointCount, 2);
    ExpectNear(open.points[1], origin + Vector2{0, 1280 * 1.5f}, "reach");
    EXPECT_FALSE(open.markerEnabled);

    auto noProbe = Input({0, 1});
    // Without a probe there is no circle to cast, and the call must still return the plain
    // two-point line.
    noProbe.probe = nullptr;
    const auto line = ComputeFireLine(noProbe, hits);
    EXPECT_EQ(line.pointCount, 2);
    EXPECT_FALSE(line.markerEnabled);
}

}  // namespace
