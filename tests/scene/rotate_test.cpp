// Angles, the rotation, the projection onto the frame, the light.
#include <gtest/gtest.h>

#include <random>

#include <cmath>
#include <cstdlib>
#include <limits>

#include "scene/rotate.h"
#include "scene/scene.h"
#include "scene_fixture.h"

namespace {

// Several checks compare angles with this value by exact equality, so it has to be the double
// closest to pi. A shorter literal would fail them.
constexpr double pi = 3.141592653589793;

// A value cut to thousandths: an integer times the single-precision 0.001.
float thousandths(int32_t count) { return static_cast<float>(count) * 0.001f; }

TEST(Rotate, StartValues) {
    const ViewAngles view;
    const LightState light_state;
    EXPECT_EQ(view.mouse_x, 0);
    EXPECT_EQ(view.mouse_y, 0);
    EXPECT_EQ(view.auto_angle, 0.0);
    EXPECT_EQ(light_state.light.x, -1.0f);
    EXPECT_EQ(light_state.light.y, -1.0f);
    EXPECT_EQ(light_state.light.z, 3.0f);
    EXPECT_EQ(light_state.light_rot.z, 3.0f);
    EXPECT_EQ(light_state.light_rotating, 0);
}

// Vertical mouse movement turns about x and horizontal movement about y, at 1/80 radian per step.
// The object adds pi to both and subtracts the auto-rotation from y. The light takes the mouse
// alone, with the y angle negated.
TEST(Rotate, ObjectAndLightAnglesFollowTheMouseAndTheAutoRotation) {
    ViewAngles view_angles;
    double a[3];
    object_angles(view_angles, a);
    EXPECT_EQ(a[0], pi);
    EXPECT_EQ(a[1], pi);
    EXPECT_EQ(a[2], 0.0);

    view_angles.mouse_x = 1;  // 1/80 is rounded to single precision first
    view_angles.mouse_y = -40;
    view_angles.auto_angle = 250.0;
    // 1/80 has no exact binary form, so its float and double values differ and the exact checks
    // below can tell them apart. The -40 for mouse_y gives exactly -0.5 in either precision and
    // could not.
    const double s1 = static_cast<float>(1 / 80.0);
    EXPECT_NE(s1, 1 / 80.0);
    object_angles(view_angles, a);
    EXPECT_EQ(a[0], -0.5 + pi);
    // 250 * 0.004 is one radian, so the angle is about 0.0125 + pi - 1 = 2.154.
    EXPECT_EQ(a[1], s1 + pi - 250.0 * 0.004);
    EXPECT_EQ(a[2], 0.0);

    light_angles(view_angles, a);
    EXPECT_EQ(a[0], -0.5);
    EXPECT_EQ(a[1], -s1);
    EXPECT_EQ(a[2], 0.0);
}

// The sines and cosines are computed in double and then narrowed. The double pi is not quite pi,
// so its sine is a tiny non-zero number that must survive the narrowing and not be snapped to
// zero.
TEST(Rotate, RotationRoundsSinesAndCosinesToFloat) {
    const Rotation rotation = rotation_for(0.5, -1.25, pi);
    EXPECT_EQ(rotation.sines[0], static_cast<float>(std::sin(0.5)));
    EXPECT_EQ(rotation.sines[1], static_cast<float>(std::sin(-1.25)));
    EXPECT_EQ(rotation.sines[2], static_cast<float>(std::sin(pi)));
    EXPECT_NE(rotation.sines[2], 0.0f);  // about 1.2e-16
    EXPECT_EQ(rotation.cosines[0], static_cast<float>(std::cos(0.5)));
    EXPECT_EQ(rotation.cosines[2], -1.0f);
}

// The turn about x takes (10, 20, 50) to (10, -20, -50), and the turn about y takes that to (-10,
// -20, 50). z is negated twice and comes back.
TEST(Rotate, StartAnglesTurnXAndY) {
    const Rotation rotation = rotation_for(pi, pi, 0.0);
    Float3 r;
    rotate_vec(rotation, {10, 20, 50}, r);
    EXPECT_NEAR(r.x, -10.0f, 1e-5);
    EXPECT_NEAR(r.y, -20.0f, 1e-5);
    EXPECT_NEAR(r.z, 50.0f, 1e-5);
}

// The single-axis cases fix the direction of each turn; the combined ones fix the order. A quarter
// turn leaves a cosine that is tiny but not zero, hence the tolerance.
TEST(Rotate, TurnsAboutZThenXThenY) {
    struct Case {
        double ax, ay, az;
        Float3 in, out;
    } cases[] = {
        {0, 0, pi / 2, {1, 0, 0}, {0, 1, 0}},
        {pi / 2, 0, 0, {0, 1, 0}, {0, 0, -1}},
        {0, pi / 2, 0, {1, 0, 0}, {0, 0, 1}},
        // z first: (1,0,0) -> (0,1,0), then x: -> (0,0,-1). Turning about x
        // first would leave (0,1,0).
        {pi / 2, 0, pi / 2, {1, 0, 0}, {0, 0, -1}},
        // then y: (0,0,-1) -> (1,0,0).
        {pi / 2, pi / 2, pi / 2, {1, 0, 0}, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        const Rotation rotation = rotation_for(c.ax, c.ay, c.az);
        Float3 r;
        rotate_vec(rotation, c.in, r);
        EXPECT_NEAR(r.x, c.out.x, 1e-6);
        EXPECT_NEAR(r.y, c.out.y, 1e-6);
        EXPECT_NEAR(r.z, c.out.z, 1e-6);

        double d[3] = {c.in.x, c.in.y, c.in.z};
        rotate_vec_d(rotation, d, d);  // in place
        EXPECT_NEAR(d[0], c.out.x, 1e-6);
        EXPECT_NEAR(d[1], c.out.y, 1e-6);
        EXPECT_NEAR(d[2], c.out.z, 1e-6);
    }
}

// With three non-zero angles each output depends on all three inputs, so writing one component
// before the others have been read would change the result. The arithmetic is otherwise identical,
// which allows exact comparison.
TEST(Rotate, SourceAndDestinationMayBeTheSame) {
    const Rotation rotation = rotation_for(0.3, 0.7, 1.1);
    Float3 v{3, -4, 5};
    Float3 separate;
    rotate_vec(rotation, v, separate);
    rotate_vec(rotation, v, v);
    EXPECT_EQ(v.x, separate.x);
    EXPECT_EQ(v.y, separate.y);
    EXPECT_EQ(v.z, separate.z);
}

TEST(Rotate, SecondProductIsFusedIntoTheFirst) {
    // x1 = fma(-y, sin az, x * cos az) with x * cos az = -1 exactly and
    // -y * sin az = 1 + 2^-11 + 2^-24, which a rounded product loses.
    const float e = std::ldexp(1.0f, -12);
    // The fields are filled by hand because no angle has a sine of magnitude above 1. The values
    // only serve the arithmetic and do not form a real rotation.
    Rotation rotation;
    rotation.sines[0] = 0.0f;  // ax: identity
    rotation.cosines[0] = 1.0f;
    rotation.sines[1] = 0.0f;  // ay: identity
    rotation.cosines[1] = 1.0f;
    rotation.sines[2] = -(1 + e);
    rotation.cosines[2] = -1.0f;
    Float3 r;
    rotate_vec(rotation, {1, 1 + e, 0}, r);
    // A float just above 1 has 23 fraction bits, so rounding the product first would drop the
    // 2^-24 and leave 2^-11. Once the -1 has cancelled, the full sum fits in a float.
    EXPECT_EQ(r.x, std::ldexp(1.0f, -11) + std::ldexp(1.0f, -24));

    // A double holds the whole product, so the same sum is expected. Narrowing an intermediate
    // value to float would lose its last term.
    double d[3] = {1, 1 + double(e), 0};
    rotate_vec_d(rotation, d, d);
    EXPECT_EQ(d[0], std::ldexp(1.0, -11) + std::ldexp(1.0, -24));
}

// Every component of both rotations, against the rounding the rotation is
// defined with: the first product rounded on its own, the second fused in.
// Over many random angles and points any other pairing differs somewhere.
TEST(Rotate, EachComponentRoundsItsFirstProductAndFusesTheSecond) {
    // The fixed seed repeats the same sequence on every run, so the index printed by a failed
    // check leads back to the same angles and point.
    std::mt19937 random(1234);
    std::uniform_real_distribution<double> angle(-7.0, 7.0);
    std::uniform_real_distribution<float> coordinate(-110.0f, 110.0f);
    for (int i = 0; i < 2000; ++i) {
        const double ax = angle(random), ay = angle(random), az = angle(random);
        const Rotation rotation = rotation_for(ax, ay, az);
        const float sx = rotation.sines[0], sy = rotation.sines[1], sz = rotation.sines[2];
        const float cx = rotation.cosines[0], cy = rotation.cosines[1], cz = rotation.cosines[2];
        const float x = coordinate(random), y = coordinate(random), z = coordinate(random);
        // x1 and y1 are the result of the turn about z, y2 and z2 of the turn about x, x3 and z3
        // of the turn about y. That last turn leaves y alone, so y2 is already final.
        const float x1 = std::fma(-y, sz, x * cz);
        const float y1 = std::fma(y, cz, x * sz);
        const float y2 = std::fma(z, sx, y1 * cx);
        const float z2 = std::fma(-y1, sx, z * cx);
        const float x3 = std::fma(-z2, sy, x1 * cy);
        const float z3 = std::fma(z2, cy, x1 * sy);
        Float3 r;
        rotate_vec(rotation, {x, y, z}, r);
        ASSERT_EQ(r.x, x3) << i;
        ASSERT_EQ(r.y, y2) << i;
        ASSERT_EQ(r.z, z3) << i;

        // The same steps in double. The sines and cosines are still the float values, only
        // widened, so the two versions share one rotation.
        const double dx = x, dy = y, dz = z;
        const double d_x1 = std::fma(-dy, double(sz), dx * double(cz));
        const double d_y1 = std::fma(dy, double(cz), dx * double(sz));
        const double d_y2 = std::fma(dz, double(sx), d_y1 * double(cx));
        const double d_z2 = std::fma(-d_y1, double(sx), dz * double(cx));
        const double d_x3 = std::fma(-d_z2, double(sy), d_x1 * double(cy));
        const double d_z3 = std::fma(d_z2, double(cy), d_x1 * double(sy));
        double d[3] = {dx, dy, dz};
        rotate_vec_d(rotation, d, d);
        ASSERT_EQ(d[0], d_x3) << i;
        ASSERT_EQ(d[1], d_y2) << i;
        ASSERT_EQ(d[2], d_z3) << i;
    }
}

// At this size x and y are multiplied by 250 / (250 + z) and moved to the frame centre; depth is
// 128 - 0.9 * z. For (10, 20, 50) that gives 168.333, 144.667 and 83. The expected values fit half
// a thousandth being added before the cut: 144666.67 becomes 144667, but -68428.57 becomes -68428.
TEST(Projection, ExamplesIn320x256) {
    struct Case {
        Float3 rotated;
        int32_t x, y, depth;  // thousandths
    } cases[] = {
        {{0, 0, 0}, 160000, 128000, 128000},
        {{10, 20, 50}, 168333, 144667, 83000},
        // 250 * -110 / 140 + 128 is about -68.4286: the cut moves toward zero.
        {{0, -110, -110}, 160000, -68428, 227000},
        {{-110, 0, 110}, 160000 - 76389, 128000, 29000},
        // The depth is formed in double precision: all in float it would cut
        // to 226.716.
        {{0, 0, -109.685005f}, 160000, 128000, 226717},
    };
    for (const Case& c : cases) {
        Float3 p = project_point(c.rotated, 320, 256);
        EXPECT_EQ(p.x, thousandths(c.x));
        EXPECT_EQ(p.y, thousandths(c.y));
        EXPECT_EQ(p.z, thousandths(c.depth));
    }
}

// Both the centre and the factor double: 320 + 10 * 500 / 300 = 336.667 and 256 + 20 * 500 / 300 =
// 289.333. Depth does not depend on the frame size.
TEST(Projection, ScalesWithTheFrameSize) {
    Float3 p = project_point({10, 20, 50}, 640, 512);
    EXPECT_EQ(p.x, thousandths(336667));
    EXPECT_EQ(p.y, thousandths(289333));
    EXPECT_EQ(p.z, thousandths(83000));
}

TEST(Projection, FarOffValuesSaturate) {
    const float huge = std::numeric_limits<float>::max();
    // z = -250 divides by zero; the others leave the 32-bit range. Every value
    // stays a number (and the sanitizers see no undefined conversion).
    for (Float3 rotated : {Float3{1, 1, -250}, Float3{-1, -1, -250}, Float3{0, 0, -250},
                           Float3{huge, huge, 0}, Float3{1, 1, huge}}) {
        Float3 p = project_point(rotated, 320, 256);
        EXPECT_FALSE(std::isnan(p.x));
        EXPECT_FALSE(std::isnan(p.y));
        EXPECT_FALSE(std::isnan(p.z));
        // INT32_MAX rounds to 2^31 as a float, the magnitude of INT32_MIN, so one bound covers
        // both ends.
        EXPECT_LE(std::fabs(p.x), thousandths(INT32_MAX));
    }
    // Dividing by zero gives an infinity with the sign of x, which picks the end of the range. For
    // x = 0 the quotient has no sign or value, so the loop above only asks for a number.
    EXPECT_EQ(project_point({1, 1, -250}, 320, 256).x, thousandths(INT32_MAX));
    EXPECT_EQ(project_point({-1, 1, -250}, 320, 256).x, thousandths(INT32_MIN));
}

// Points and normals are written straight into the prepared arrays, so these tests do not depend
// on prepare_object. Each vertex has its own position, which exposes a mixed-up index, and vertex
// 0 is the origin.
class ObjectRotation : public scene_test::SceneTest {
protected:
    void SetUp() override {
        // Eight vertices and a partial ninth triple in the declared size.
        load(test::lwob(test::chunk("PNTS", std::string(8 * 12 + 5, '\0')) + test::pols({{0, 1, 2}})));
        for (int i = 0; i < 8; ++i) {
            scene.lwopoints2[i] = Float3{float(i), float(2 * i), float(-3 * i)};
            scene.lwonormals2[i] = Float3{123, 0, 0};
        }
    }
    ViewAngles view;
};

TEST_F(ObjectRotation, ProjectsWithTheGivenFrameSize) {
    // 80 steps are one radian, which moves the object away from its start angles.
    view.mouse_x = 80;
    rotate_project_points(view, scene, 640, 512);
    double a[3];
    object_angles(view, a);
    const Rotation rotation = rotation_for(a[0], a[1], a[2]);
    for (int i = 0; i < 8; ++i) {
        Float3 r;
        rotate_vec(rotation, scene.lwopoints2[i], r);
        Float3 expected = project_point(r, 640, 512);
        EXPECT_EQ(scene.lwopoints3[i].x, expected.x);
        EXPECT_EQ(scene.lwopoints3[i].y, expected.y);
        EXPECT_EQ(scene.lwopoints3[i].z, expected.z);
    }
    // The origin stays put under any rotation, so it lands on the middle of the 640-wide frame.
    EXPECT_EQ(scene.lwopoints3[0].x, thousandths(320000));
}

// Exact equality with a plain rotate_vec shows that the normals are not rescaled after turning;
// their length stays near 123 because a rotation preserves it.
TEST_F(ObjectRotation, NormalsTurnWithTheObjectAndKeepTheirLength) {
    view.mouse_y = 40;
    view.auto_angle = 100;
    rotate_normals(view, scene);
    double a[3];
    object_angles(view, a);
    const Rotation rotation = rotation_for(a[0], a[1], a[2]);
    for (int i = 0; i < 8; ++i) {
        const Float3& n = scene.lwonormals3[i];
        EXPECT_NEAR(std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z), 123.0, 1e-3);
        Float3 expected;
        rotate_vec(rotation, scene.lwonormals2[i], expected);
        EXPECT_EQ(n.x, expected.x);
        EXPECT_EQ(n.y, expected.y);
        EXPECT_EQ(n.z, expected.z);
    }
    // A normal along x is changed only by the turn about y, here pi - 0.4, giving about -113.3.
    EXPECT_NEAR(scene.lwonormals3[0].x, 123.0 * std::cos(a[1]), 1e-3);
}

TEST_F(ObjectRotation, ResetFisSetsExactlyTheWholeVertices) {
    // The ninth entry gives the test a valid slot just past the whole vertices, where a write by
    // reset_fis would replace the 7.
    scene.lwofis.reset(static_cast<float*>(std::malloc(9 * sizeof(float))));
    for (int i = 0; i < 9; ++i) scene.lwofis[i] = 7.0f;
    reset_fis(scene);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(scene.lwofis[i], -1.0f);
    EXPECT_EQ(scene.lwofis[8], 7.0f);
}

TEST(Rotate, LightTurnsWithItsOwnAnglesAndFlips) {
    ViewAngles view;
    LightState light_state;
    // With the mouse at rest all light angles are zero, so the light is unchanged even though the
    // object starts half turned about x and y.
    rotate_light(view, light_state);
    EXPECT_EQ(light_state.light_rot.x, -1.0f);
    EXPECT_EQ(light_state.light_rot.y, -1.0f);
    EXPECT_EQ(light_state.light_rot.z, 3.0f);

    // Both vectors are negated at once, so the flipped light is usable before the next
    // rotate_light.
    flip_light(light_state);
    EXPECT_EQ(light_state.light.x, 1.0f);
    EXPECT_EQ(light_state.light.z, -3.0f);
    EXPECT_EQ(light_state.light_rot.x, 1.0f);
    EXPECT_EQ(light_state.light_rot.y, 1.0f);
    EXPECT_EQ(light_state.light_rot.z, -3.0f);

    // Later rotations start from the flipped light, turned by the light
    // angles alone.
    view.mouse_x = -80;  // ay = +1 radian
    // If the auto-rotation reached the light, 300 would shift its y angle by 1.2 radians and the
    // exact check for 1.0 would fail.
    view.auto_angle = 300;
    rotate_light(view, light_state);
    double a[3];
    light_angles(view, a);
    EXPECT_EQ(a[1], 1.0);
    Float3 expected;
    rotate_vec(rotation_for(a[0], a[1], a[2]), Float3{1, 1, -3}, expected);
    EXPECT_EQ(light_state.light_rot.x, expected.x);
    EXPECT_EQ(light_state.light_rot.y, expected.y);
    EXPECT_EQ(light_state.light_rot.z, expected.z);
    // Worked by hand for (1, 1, -3) turned one radian about y: x is about 3.065, y stays 1 and z
    // is about -0.779. This does not rely on rotate_vec, unlike the checks above.
    EXPECT_NEAR(light_state.light_rot.x, std::cos(1.0) + 3 * std::sin(1.0), 1e-5);
    EXPECT_NEAR(light_state.light_rot.y, 1.0, 1e-6);
    EXPECT_NEAR(light_state.light_rot.z, std::sin(1.0) - 3 * std::cos(1.0), 1e-5);
    EXPECT_EQ(light_state.light.x, 1.0f);  // never turned itself
}

}  // namespace
