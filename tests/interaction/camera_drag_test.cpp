/*
 * Tests a navigation drag through Camera: a press starts it with beginNavigationDrag, each mouse
 * move goes to continueNavigationDrag and the release calls endNavigationDrag, in the mode set on
 * the scene beforehand. While the drag goes on, the session renders at the move level once per
 * move. At the release it returns to the still level and renders again, and it keeps the tool only
 * under tool lock. Results are read from the scene's view, its cursor and stored mouse point, and
 * from the calls that the RecordingDisplay records.
 */
#include "tests/support/scripted_ui.h"
#include "tests/interaction/camera_fixtures.h"

#include "session/session.h"
#include "interaction/camera.h"

#include <gtest/gtest.h>

#include <cmath>

namespace daub {
namespace {

using test::RecordingDisplay;

// A loaded one-triangle scene in a 200 x 100 view at the reset view, zoom 2.
struct CameraFixture : ::testing::Test {
    CameraFixture() : session(ui), camera(session, display)
    {
        // One front-facing triangle, the upper-left half of the 20 x 20 square at depth 0.
        session.scene = test::triangleScene({test::squareHalves(0.0f)[0]}, {1});
        Scene& s = session.scene;
        s.viewWidth = 200;
        s.viewHeight = 100;
        s.view = ViewState{};
        // With zoom 2 a pan in model units is half the distance the mouse moves in pixels.
        s.view.zoom = 2.0f;
        // The move and still levels differ so that the tests can tell which one is in force.
        session.prefs.moveRenderLevel = 1;
        session.prefs.stillRenderLevel = 4;
    }

    // The first point is the press and each later one a move, with the same Ctrl state. At least
    // one point is needed, because the first is read without a check. The drag is not released
    // here; callers end it themselves.
    void drag(InteractionMode mode, std::initializer_list<std::pair<int, int>> points, bool ctrl = false)
    {
        session.scene.interactionMode = static_cast<std::uint8_t>(mode);
        auto it = points.begin();
        camera.beginNavigationDrag(it->first, it->second);
        for (++it; it != points.end(); ++it)
            camera.continueNavigationDrag(it->first, it->second, ctrl);
    }

    test::ScriptedUi ui;
    Session session;
    RecordingDisplay display;
    Camera camera;
};

TEST_F(CameraFixture, RotateDragWithCtrlAndLockLight)
{
    struct Case {
        const char* what;
        bool ctrl, lockLight;
        std::int32_t rotation[3], light[3], cursor;
    };
    // Press at (100, 100), move to (90, 95): 5 up, 10 left.
    const Case cases[] = {
        {"plain: X from the rows, Y from the columns", false, false, {517, 10, 0}, {512, 512, 0}, 162},
        {"Ctrl: columns roll about Z", true, false, {517, 0, 10}, {512, 512, 0}, 160},
        {"LockLight: the light turns with the model", false, true, {517, 10, 0}, {517, 522, 0}, 162},
        {"LockLight and Ctrl: light C follows Z", true, true, {517, 0, 10}, {517, 512, 10}, 160},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The view is reset and the drag released in each case, so that each press starts fresh.
        session.scene.view = ViewState{};
        session.prefs.lockLight = c.lockLight;
        drag(InteractionMode::Rotate, {{100, 100}, {90, 95}}, c.ctrl);
        const ViewState& v = session.scene.view;
        EXPECT_EQ(std::vector<int>(v.rotation, v.rotation + 3), std::vector<int>(c.rotation, c.rotation + 3));
        EXPECT_EQ(std::vector<int>(v.light, v.light + 3), std::vector<int>(c.light, c.light + 3));
        EXPECT_EQ(session.scene.cursorId, c.cursor);
        EXPECT_EQ(static_cast<int>(session.renderLevel), 1) << "move level while dragging";
        camera.endNavigationDrag();
    }
}

TEST_F(CameraFixture, RotateDragAccumulatesAndA1024PixelDragIsOneTurn)
{
    // Moves to -300, -700 and -1024 add one step per pixel, 1024 in all, which is one full turn;
    // the three moves render three frames, and the drag is never released, so no still-level frame
    // follows.
    drag(InteractionMode::Rotate, {{0, 0}, {-300, 0}, {-700, 0}, {-1024, 0}});
    EXPECT_EQ(session.scene.view.rotation[1], 1024);
    EXPECT_EQ(session.scene.view.rotation[1] & 1023, 0);
    EXPECT_EQ(display.renders, 3) << "one frame per mouse move";
}

TEST_F(CameraFixture, ZoomDragScalesTheButtonDownZoomByTheTotalDistance)
{
    struct Case {
        const char* what;
        std::initializer_list<std::pair<int, int>> points;
        float snapshotZoom, expected;
    };
    // Worked: d rows up multiplies the zoom pressed with by 1 + 0.005 d, and d rows down divides
    // it by the same, so 20 up gives 2 x 1.1 = 2.2 and 20 down gives 2 / 1.1. From a press at row
    // 100, a move to row 90 is a net 10 up, 1.05, giving 2.1. A negative or zero zoom is simply
    // multiplied.
    const Case cases[] = {
        {"20 rows up: 1 + 0.005 x 20", {{5, 100}, {5, 80}}, 2.0f, 2.2f},
        {"20 rows down: 1 / (0.005 x 220)", {{5, 100}, {5, 120}}, 2.0f, 2.0f / 1.1f},
        {"back to the pressed row restores the zoom exactly", {{5, 100}, {5, 40}, {5, 170}, {5, 100}}, 2.0f, 2.0f},
        {"each move measures from the press, not the last move", {{5, 100}, {5, 80}, {5, 90}}, 2.0f, 2.1f},
        {"an unfitted zoom stays a plain product", {{5, 100}, {5, 80}}, -1.0f, -1.1f},
        {"zoom 0 stays 0", {{5, 100}, {5, 80}}, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        session.scene.view.zoom = c.snapshotZoom;
        drag(InteractionMode::Zoom, c.points);
        EXPECT_FLOAT_EQ(session.scene.view.zoom, c.expected);
        // The stored mouse row stays at the press, which is what lets each move be measured from
        // it.
        EXPECT_EQ(session.scene.mouseY, 100) << "the stored point stays at the press";
        camera.endNavigationDrag();
    }
}

TEST_F(CameraFixture, ZoomRegionCentresAndFillsTheDraggedRectangle)
{
    struct Case {
        const char* what;
        int ax, ay, bx, by;
        float panX, panY, zoom;
    };
    // View 200 x 100, zoom 2, pan 0.
    const Case cases[] = {
        // w 51, h 25: (100 - (25 + 10)) / 2 = 32.5 -> 32; (50 - (12 + 20)) / 2 = 9
        {"left to right", 10, 20, 61, 45, 32.0f, 9.0f, 2.0f * 200.0f / 51.0f},
        {"right to left gives the same", 61, 45, 10, 20, 32.0f, 9.0f, 2.0f * 200.0f / 51.0f},
        {"bottom-left to top-right gives the same", 10, 45, 61, 20, 32.0f, 9.0f, 2.0f * 200.0f / 51.0f},
        // w 41, h 20: (100 - (20 + 151)) / 2 = -35.5 -> -35 (toward zero); height decides
        {"negative offsets truncate toward zero", 151, 70, 192, 90, -35.0f, -15.0f, 2.0f * 200.0f / 41.0f},
        {"zero width changes nothing", 10, 20, 10, 60, 0.0f, 0.0f, 2.0f},
        {"zero height changes nothing", 10, 20, 60, 20, 0.0f, 0.0f, 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        session.scene.view = ViewState{};
        session.scene.view.zoom = 2.0f;
        drag(InteractionMode::ZoomRegion, {{c.ax, c.ay}, {c.bx, c.by}});
        // The region is applied only at the release, so the view is read after it.
        camera.endNavigationDrag();
        EXPECT_FLOAT_EQ(session.scene.view.panX, c.panX);
        EXPECT_FLOAT_EQ(session.scene.view.panY, c.panY);
        EXPECT_FLOAT_EQ(session.scene.view.zoom, c.zoom);
    }
}

TEST_F(CameraFixture, ZoomRegionBandIsErasedExactlyAsDrawnAndRendersOnlyAtTheEnd)
{
    drag(InteractionMode::ZoomRegion, {{40, 30}, {20, 50}, {61, 45}});
    EXPECT_EQ(display.renders, 0);
    camera.endNavigationDrag();
    using Call = RecordingDisplay::BandCall;
    // Each move erases the band it last drew with the same rectangle before drawing the new one,
    // always with the corners sorted, and the release erases the last band. Only the release
    // renders.
    const std::vector<Call> expected = {
        {true, {20, 30, 40, 50}}, {false, {20, 30, 40, 50}}, {true, {40, 30, 61, 45}}, {false, {40, 30, 61, 45}}};
    EXPECT_EQ(display.bands, expected);
    EXPECT_EQ(display.renders, 1);
}

TEST_F(CameraFixture, PanAndMoveLightFollowTheMouse)
{
    drag(InteractionMode::Pan, {{100, 100}, {110, 94}, {114, 94}});
    // Pan moves add up: (10 + 4, -6) pixels at zoom 2 give 7 and -3.
    EXPECT_FLOAT_EQ(session.scene.view.panX, 7.0f); // (10 + 4) / zoom 2
    EXPECT_FLOAT_EQ(session.scene.view.panY, -3.0f);
    camera.endNavigationDrag();

    drag(InteractionMode::MoveLight, {{100, 100}, {110, 94}});
    // Moving the light 10 columns right and 6 rows up turns its Y from 512 to 522 and its X from
    // 512 to 506, and shows cursor 162.
    EXPECT_EQ(session.scene.view.light[1], 522);
    EXPECT_EQ(session.scene.view.light[0], 506);
    EXPECT_EQ(session.scene.cursorId, 162);
    camera.endNavigationDrag();
}

TEST_F(CameraFixture, EndOfDragRestoresTheStillLevelAndHonoursToolLock)
{
    for (const bool toolLock : {false, true}) {
        SCOPED_TRACE(toolLock);
        session.prefs.toolLock = toolLock;
        // The render count is cleared on each pass so that one pass's frames are not counted in
        // the next.
        display.renders = 0;
        drag(InteractionMode::Rotate, {{0, 0}, {3, 3}});
        camera.endNavigationDrag();
        EXPECT_EQ(static_cast<int>(session.renderLevel), 4);
        EXPECT_EQ(display.renders, 2) << "one at the move, one at the still level";
        EXPECT_EQ(session.scene.interactionMode, toolLock ? 1 : 0);
        // Moves after the release are ignored.
        const ViewState before = session.scene.view;
        // After the release, moves are ignored and change no angle.
        camera.continueNavigationDrag(50, 50, false);
        EXPECT_EQ(session.scene.view.rotation[1], before.rotation[1]);
    }
}

TEST_F(CameraFixture, BadZoomAndHugeCoordinatesLeakNoNaN)
{
    const std::int32_t huge = std::numeric_limits<std::int32_t>::max();
    const std::int32_t low = std::numeric_limits<std::int32_t>::min();
    for (const float zoom : {0.0f, -1.0f, 1e-30f, std::numeric_limits<float>::max()}) {
        SCOPED_TRACE(zoom);
        for (const auto mode : {InteractionMode::Rotate, InteractionMode::Zoom, InteractionMode::ZoomRegion,
                                InteractionMode::Pan, InteractionMode::MoveLight}) {
            session.scene.view = ViewState{};
            session.scene.view.zoom = zoom;
            // Opposite extremes of 32-bit coordinates under zero, negative, tiny and huge zooms,
            // in every mode; only finite pans and zoom are required afterwards.
            drag(mode, {{huge, low}, {low, huge}, {huge, huge}});
            camera.endNavigationDrag();
            const ViewState& v = session.scene.view;
            EXPECT_TRUE(std::isfinite(v.panX) && std::isfinite(v.panY) && std::isfinite(v.zoom));
        }
    }
    // A 0 x 0 view has no region to fill; a 1 x 1 view zooms out.
    for (const int size : {0, 1}) {
        session.scene.viewWidth = session.scene.viewHeight = size;
        session.scene.view.zoom = 2.0f;
        // zoomToRegion returns false for a 0 x 0 view and true for a 1 x 1 view, and the zoom
        // stays positive in both.
        EXPECT_EQ(zoomToRegion(session.scene, 0, 0, 5, 5), size == 1);
        EXPECT_TRUE(std::isfinite(session.scene.view.panX));
        EXPECT_GT(session.scene.view.zoom, 0.0f);
    }
}

} // namespace
} // namespace daub
