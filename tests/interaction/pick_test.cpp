#include "tests/interaction/camera_fixtures.h"

#include "render/pick.h"

#include <gtest/gtest.h>

#include <limits>

namespace daub {
namespace {

using test::projectLikeRenderer;
using test::squareHalves;
using test::triangleScene;
using test::FixtureTriangle;

Scene squareScene(int objects = 1)
{
    const auto halves = squareHalves(0.0f);
    Scene s = triangleScene({halves[0], halves[1]}, objects == 1 ? std::vector<int>{2} : std::vector<int>{1, 1});
    projectLikeRenderer(s);
    return s;
}

struct PickCase {
    const char* what;
    int x, y;
    std::int32_t face, u, v;
};

TEST(PickSurface, HitsMissesAndTiesOnTheSplitSquare)
{
    // The square covers window 50..70 in x and y; U = (x - 50) / 20, V = (y - 50) / 20.
    const PickCase cases[] = {
        {"inside the upper-left half", 55, 55, 0, 16384, 16384},
        {"inside the lower-right half", 65, 66, 1, 49152, 52428},
        {"on a corner of the square", 50, 50, 0, 0, 0},
        {"on the shared diagonal: the later face wins", 60, 60, 1, 32768, 32768},
        {"left of the square", 49, 55, -1, 0, 0},
        {"below the square", 55, 71, -1, 0, 0},
    };
    const Scene s = squareScene();
    for (const PickCase& c : cases) {
        SCOPED_TRACE(c.what);
        const PickResult r = pickSurface(s, c.x, c.y);
        EXPECT_EQ(r.face, c.face);
        if (c.face >= 0) {
            EXPECT_EQ(r.u, c.u);
            EXPECT_EQ(r.v, c.v);
        }
    }
}

TEST(PickSurface, SkipsExcludedHiddenAndUndrawnFacesAndBackFaces)
{
    {
        Scene s = squareScene(2);
        s.objects[1].flags = kObjectNoPick; // the later face's object
        EXPECT_EQ(pickSurface(s, 60, 60).face, 0) << "excluded object falls through to the face behind the tie";
        EXPECT_EQ(pickSurface(s, 65, 66).face, -1);
    }
    {
        // A hidden object is never drawn, so its faces may keep the flags of an
        // earlier frame; they must not be pickable.
        Scene s = squareScene(2);
        s.objects[1].flags = kObjectHidden;
        EXPECT_EQ(pickSurface(s, 65, 66).face, -1);
    }
    {
        Scene s = squareScene();
        s.faceVisible[0] = 0;
        EXPECT_EQ(pickSurface(s, 55, 55).face, -1);
    }
    {
        // The same triangle wound the other way is a back face: drawn only with
        // two-sided rendering, never hit.
        FixtureTriangle back{{{0, 0, 0}, {20, 0, 0}, {0, 20, 0}}};
        Scene s = triangleScene({back}, {1});
        projectLikeRenderer(s);
        EXPECT_EQ(pickSurface(s, 55, 55).face, -1);
    }
}

TEST(PickSurface, NearestFaceWinsWhateverItsOrder)
{
    for (const float laterDepth : {-10.0f, 10.0f}) {
        SCOPED_TRACE(laterDepth);
        const auto front = squareHalves(0.0f);
        const auto other = squareHalves(laterDepth);
        Scene s = triangleScene({front[0], other[0]}, {2});
        projectLikeRenderer(s);
        EXPECT_EQ(pickSurface(s, 55, 55).face, laterDepth > 0 ? 1 : 0);
    }
}

TEST(PickSurface, DepthComesFromThePlaneNotTheCorners)
{
    // Two crossing faces: one tilting from depth 0 (left) to 20 (right), the other
    // flat at 10. Left of the middle the flat face is nearer, right of it the tilted one.
    FixtureTriangle tilted{{{0, 0, 0}, {0, 20, 0}, {20, 0, 20}}};
    FixtureTriangle flat{{{0, 0, 10}, {0, 20, 10}, {20, 0, 10}}};
    Scene s = triangleScene({tilted, flat}, {2});
    projectLikeRenderer(s);
    EXPECT_EQ(pickSurface(s, 54, 52).face, 1);
    EXPECT_EQ(pickSurface(s, 65, 52).face, 0);
}

TEST(PickSurface, ZeroAreaFaceIsSkipped)
{
    // A later face whose corners are collinear along the diagonal through (55, 55):
    // every edge test is 0 there, and the plane through it is undefined.
    const auto halves = squareHalves(0.0f);
    FixtureTriangle line{{{0, 0, 5}, {10, 10, 5}, {20, 20, 5}}};
    Scene s = triangleScene({halves[0], line}, {2});
    projectLikeRenderer(s);
    const PickResult r = pickSurface(s, 55, 55);
    EXPECT_EQ(r.face, 0);
    EXPECT_EQ(r.u, 16384);
}

TEST(PickSurface, TextureCoordinatesRepeatAndRepairTheSeam)
{
    // Upper-left half, picked at (69, 50) on edge AC, 19/20 of the way from A to C.
    struct UCase {
        const char* what;
        std::int32_t uA, uB, uC;
        std::uint16_t flags;
        std::int32_t expected;
    };
    const UCase cases[] = {
        // 0.95 -> 0.05 across the seam: C moves to 1.05, U runs through 1.0.
        {"seam with the wrap flag", 62259, 62259, 3277, 8, 62259 + (68813 - 62259) * 19 / 20},
        {"seam without the flag runs back across the map", 62259, 62259, 3277, 0, 62259 - (62259 - 3277) * 19 / 20},
        {"wrap flag but no seam", 1000, 1000, 40000, 8, 1000 + 39000 * 19 / 20},
        {"V wrap flag does not touch U", 62259, 62259, 3277, 16, 62259 - (62259 - 3277) * 19 / 20},
        {"texture repeated twice", 0, 0, 131072, 0, 131072 * 19 / 20},
    };
    for (const UCase& c : cases) {
        SCOPED_TRACE(c.what);
        FixtureTriangle face{{{0, 0, 0}, {0, 20, 0}, {20, 0, 0}}, {c.uA, c.uB, c.uC}, {0, 0, 0}, c.flags};
        Scene s = triangleScene({face}, {1});
        projectLikeRenderer(s);
        const PickResult r = pickSurface(s, 69, 50);
        ASSERT_EQ(r.face, 0);
        EXPECT_NEAR(r.u, c.expected, 1);
    }
}

TEST(PickSurface, FollowsPanAndZoomOfTheView)
{
    Scene s = squareScene();
    s.view.zoom = 2.0f;
    s.view.panX = -10.0f;
    s.view.panY = -10.0f;
    projectLikeRenderer(s);
    // Model (5, 5) now lands on (5 - 10) x 2 + 50 = 40.
    const PickResult r = pickSurface(s, 40, 40);
    EXPECT_EQ(r.face, 0);
    EXPECT_EQ(r.u, 16384);
    EXPECT_EQ(r.v, 16384);
}

TEST(PickSurface, HostileScenesGiveNoHitAndNoFault)
{
    {
        Scene s = squareScene();
        s.corner[2][1] = 1000; // past the vertex arrays
        s.corner[0][0] = -3;
        EXPECT_EQ(pickSurface(s, 60, 60).face, -1);
    }
    {
        Scene s = squareScene();
        s.objects[0].faceCount = 1000; // runs past the face arrays
        s.objects[0].firstFace = 1;
        EXPECT_EQ(pickSurface(s, 65, 66).face, 1);
    }
    {
        Scene s = squareScene();
        s.faceVisible.resize(1); // shorter than the face count
        EXPECT_EQ(pickSurface(s, 55, 55).face, -1);
    }
    {
        Scene s = squareScene();
        const float nan = std::numeric_limits<float>::quiet_NaN();
        s.modelX[0] = nan;
        s.modelX[4] = 1e38f;
        s.modelY[4] = 1e38f;
        EXPECT_NO_FATAL_FAILURE((void)pickSurface(s, 55, 55));
        EXPECT_EQ(pickSurface(s, std::numeric_limits<std::int32_t>::max(), 55).face, -1);
    }
    {
        Scene s = squareScene();
        s.view.zoom = 0.0f; // every corner on one point
        projectLikeRenderer(s);
        EXPECT_EQ(pickSurface(s, 50, 50).face, -1);
    }
    Scene empty;
    EXPECT_EQ(pickSurface(empty, 0, 0).face, -1);
}

} // namespace
} // namespace daub

#include "interaction/objects_page.h"

namespace daub {
namespace {

TEST(ObjectsPage, TogglesDecideWhatThePickSees)
{
    Scene s = squareScene(2);
    s.objects[0].setName("Lid");
    s.objects[1].setName("Box");
    test::RecordingDisplay display;

    ASSERT_TRUE(toggleObjectExcluded(s, 1));
    EXPECT_EQ(pickSurface(s, 60, 60).face, 0);
    EXPECT_EQ(display.renders, 0) << "exclusion does not change the picture";
    ASSERT_TRUE(toggleObjectHidden(s, display, 0));
    EXPECT_EQ(pickSurface(s, 60, 60).face, -1);
    EXPECT_EQ(display.renders, 1);

    const std::vector<ObjectRow> rows = objectRows(s);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].name, "Lid");
    EXPECT_TRUE(rows[0].hidden);
    EXPECT_FALSE(rows[0].excludedFromPicking);
    EXPECT_TRUE(rows[1].excludedFromPicking);

    ASSERT_TRUE(toggleObjectExcluded(s, 1));
    ASSERT_TRUE(toggleObjectHidden(s, display, 0));
    EXPECT_EQ(pickSurface(s, 60, 60).face, 1);
    EXPECT_FALSE(toggleObjectHidden(s, display, 2));
    EXPECT_FALSE(toggleObjectExcluded(s, -1));
    EXPECT_TRUE(objectRows(Scene{}).empty());
}

} // namespace
} // namespace daub
