/*
 * Tests for the camera commands that act on a session's scene: fitting the model to the view,
 * keeping that fit when the view is resized, choosing position tools, arrow-key turns, front-view
 * resets and view bookmarks. Most tests build the small three-vertex model, call one command, then
 * read the outcome from the scene's view state, the RecordingDisplay counters and what the
 * ScriptedUi recorded. Answers to prompts are queued on the ScriptedUi before the call that asks
 * for them, and are used in order. Angles are counted in steps of 1024 to a full turn and are
 * never reduced, so light and bookmark angles can exceed 1023.
 */
#include "tests/support/scripted_ui.h"
#include "tests/interaction/camera_fixtures.h"

#include "session/session.h"
#include "interaction/bookmarks.h"
#include "interaction/camera.h"
#include "render/projection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace daub {
namespace {

using test::RecordingDisplay;

// Three vertices spanning x -10..30, y -5..15 in model space.
Scene smallModel(int width, int height)
{
    // The ranges are 40 wide in x (-10 to 30) and 20 high in y (-5 to 15); z plays no part in the
    // fit to an unrotated view.
    test::FixtureTriangle face{{{-10, -5, 0}, {30, 5, 0}, {0, 15, 3}}};
    Scene s = test::triangleScene({face}, {1});
    s.viewWidth = width;
    s.viewHeight = height;
    // The default view replaces the zoom 1 and zero rotation that triangleScene sets, so each test
    // starts from the same view a fresh scene has.
    s.view = ViewState{};
    return s;
}

TEST(ZoomExtents, FitsTheRotatedModelWithAMargin)
{
    struct Case {
        const char* what;
        std::int32_t rotationX;
        int width, height;
        float zoom, panX, panY;
    };
    // Worked numbers: 200 / 40 = 5 and 100 / 20 = 5, and 0.85 x 5 = 4.25. Pan is minus the box
    // centre, (-10 + 30) / 2 = 10 in x and (-5 + 15) / 2 = 5 in y. At 400 x 100 the ratios are 10
    // and 5, and the smaller one, 5, still gives 4.25.
    const Case cases[] = {
        // ranges 40 x 20 in a 200 x 100 view: 0.85 x min(5, 5)
        {"unrotated", 0, 200, 100, 4.25f, -10.0f, -5.0f},
        // half a turn about X mirrors y: range -15..5, so pan Y = -(-15 + 10)
        {"front view", 512, 200, 100, 4.25f, -10.0f, 5.0f},
        {"the narrower fit wins", 0, 400, 100, 4.25f, -10.0f, -5.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene s = smallModel(c.width, c.height);
        s.view.rotation[0] = c.rotationX;
        // zoomExtents returns true whenever the scene has a model to fit.
        ASSERT_TRUE(zoomExtents(s));
        EXPECT_NEAR(s.view.zoom, c.zoom, 1e-4);
        EXPECT_NEAR(s.view.panX, c.panX, 1e-4);
        EXPECT_NEAR(s.view.panY, c.panY, 1e-4);
    }
}

TEST(ZoomExtents, DegenerateModelsAndViewsKeepAUsableView)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        int width, height;
        test::Vertex corners[3];
    };
    const Case cases[] = {
        {"0 x 0 view", 0, 0, {{-10, -5, 0}, {30, 5, 0}, {0, 15, 3}}},
        {"1 x 1 view", 1, 1, {{-10, -5, 0}, {30, 5, 0}, {0, 15, 3}}},
        {"10000 x 10000 view", 10000, 10000, {{-10, -5, 0}, {30, 5, 0}, {0, 15, 3}}},
        {"all corners on one point", 200, 100, {{4, 4, 4}, {4, 4, 4}, {4, 4, 4}}},
        {"a vertical line", 200, 100, {{4, -4, 0}, {4, 4, 0}, {4, 0, 0}}},
        {"NaN and infinite vertices are skipped", 200, 100, {{nan, 0, 0}, {inf, 1, 0}, {2, 3, 0}}},
        {"extreme coordinates", 200, 100, {{-3e38f, -3e38f, 0}, {3e38f, 3e38f, 0}, {0, 0, 0}}},
    };
    // Only a finite positive zoom and finite pans are required here; what zoomExtents returns for
    // these cases is not checked.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::FixtureTriangle face{{c.corners[0], c.corners[1], c.corners[2]}};
        Scene s = test::triangleScene({face}, {1});
        s.viewWidth = c.width;
        s.viewHeight = c.height;
        s.view = ViewState{};
        zoomExtents(s);
        EXPECT_TRUE(std::isfinite(s.view.zoom) && s.view.zoom > 0.0f) << s.view.zoom;
        EXPECT_TRUE(std::isfinite(s.view.panX) && std::isfinite(s.view.panY));
    }
    // A default Scene has no model, so zoomExtents refuses it and the zoom stays at -1.
    Scene empty;
    EXPECT_FALSE(zoomExtents(empty));
    EXPECT_EQ(empty.view.zoom, -1.0f);
}

// A view that changes size (a dock opens or closes, the window is resized) keeps
// the fitted model whole and centred, and coming back to a size gives back its zoom.
TEST(ResizeView, ScalesAboutTheCentreFromTheFramedSize)
{
    Scene s = smallModel(200, 100);
    ASSERT_TRUE(zoomExtents(s)); // 4.25: the 40 x 20 model fills 85 % of both sides
    // One ViewFraming serves all the steps, so each zoom is scaled from the framed 200 x 100 fit
    // at 4.25 rather than from the previous step; that is why returning to 200 x 100 restores
    // exactly 4.25.
    ViewFraming framing;
    struct Step {
        const char* what;
        int width, height;
        float zoom;
    };
    // Worked ratios against 200 x 100: 100 x 100 gives 0.5 and 1, and the smaller gives 2.125. 100
    // x 300 gives 0.5 and 3, so again 2.125. 400 x 200 gives 2 and 2, so 8.5. 400 x 300 gives 2
    // and 3, so 8.5.
    const Step steps[] = {
        {"a dock takes half the width: scaled by the narrower ratio", 100, 100, 2.125f},
        {"taller than framed: the width still decides", 100, 300, 2.125f},
        {"a minimised window changes nothing", 0, 0, 2.125f},
        {"the dock closes: exactly the zoom fitted", 200, 100, 4.25f},
        {"twice the size both ways: twice the zoom", 400, 200, 8.5f},
        {"a third taller only: unchanged, centred", 400, 300, 8.5f},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // The new size goes in as arguments while the scene still holds the old size; the scene's
        // size is set afterwards so the projection below uses the new one.
        scaleZoomToViewSize(s, framing, step.width, step.height);
        s.viewWidth = step.width;
        s.viewHeight = step.height;
        // Exact equality holds because every expected zoom is 4.25 halved or doubled, and those
        // are exact in binary floating point.
        EXPECT_EQ(s.view.zoom, step.zoom);
        // A 0 x 0 view has nothing to project, so only its zoom is checked.
        if (step.width < 1)
            continue;
        // The whole model in view, its box centred (to a pixel, by truncation).
        const ScreenRect r = projectVertices(s);
        EXPECT_GE(r.left, 0);
        EXPECT_GE(r.top, 0);
        EXPECT_LT(r.right, step.width);
        EXPECT_LT(r.bottom, step.height);
        EXPECT_NEAR((r.left + r.right) / 2.0, step.width / 2.0, 1.0);
        EXPECT_NEAR((r.top + r.bottom) / 2.0, step.height / 2.0, 1.0);
    }
    // A zoom the user chose since is scaled from the size it was chosen at.
    s.view.zoom = 3.0f;
    scaleZoomToViewSize(s, framing, 200, 150);
    EXPECT_EQ(s.view.zoom, 1.5f);
    // Without a model the zoom stays unfitted even after a resize.
    Scene empty;
    scaleZoomToViewSize(empty, framing, 10, 10);
    EXPECT_EQ(empty.view.zoom, kUnfittedZoom);
}

// Members are built in the order they are declared, so ui exists before the Session that takes it,
// and session and display exist before the Camera built from them.
struct CommandFixture : ::testing::Test {
    CommandFixture() : session(ui), camera(session, display)
    {
        session.scene = smallModel(200, 100);
    }
    test::ScriptedUi ui;
    Session session;
    RecordingDisplay display;
    Camera camera;
};

TEST_F(CommandFixture, PositionToolsToggleWithHintsAndCursors)
{
    struct Case {
        InteractionMode mode;
        std::int32_t cursor;
        std::string_view hint;
    };
    // Each of these four tools has its own cursor id and shows its hint once as a warning; the ids
    // are checked as given.
    const Case cases[] = {
        {InteractionMode::Rotate, 162, kRotateHint},
        {InteractionMode::Zoom, 161, kZoomHint},
        {InteractionMode::ZoomRegion, 167, kZoomRegionHint},
        {InteractionMode::Pan, 163, kPanHint},
    };
    for (const Case& c : cases) {
        ui.warnings.clear();
        camera.selectMode(c.mode);
        EXPECT_TRUE(camera.modeChecked(c.mode));
        EXPECT_EQ(session.scene.cursorId, c.cursor);
        EXPECT_EQ(ui.warnings, std::vector<std::string>{std::string(c.hint)});
        // Choosing the active tool again turns it off: the mode drops to 0 and the cursor to -1.
        camera.selectMode(c.mode);
        EXPECT_EQ(session.scene.interactionMode, 0);
        EXPECT_EQ(session.scene.cursorId, -1);
    }
    // Move Lights only flips its mode.
    ui.warnings.clear();
    // Move Lights sets mode 5 without a cursor or a hint.
    camera.selectMode(InteractionMode::MoveLight);
    EXPECT_EQ(session.scene.interactionMode, 5);
    EXPECT_EQ(session.scene.cursorId, -1);
    EXPECT_TRUE(ui.warnings.empty());
    // Choosing another tool replaces the mode.
    camera.selectMode(InteractionMode::Pan);
    EXPECT_EQ(session.scene.interactionMode, 4);
}

TEST_F(CommandFixture, HintsSwitchOffAndNoSceneAreRespected)
{
    // With hints off, the tool is still chosen (Rotate is mode 1), but no warning appears.
    session.scene.hints = 0;
    camera.selectMode(InteractionMode::Rotate);
    EXPECT_EQ(session.scene.interactionMode, 1);
    EXPECT_TRUE(ui.warnings.empty());

    // A session with no loaded scene disables the position tools. Choosing a tool and zooming to
    // extents then change nothing and render nothing; the render count of 0 also shows that the
    // fixture's own camera has not rendered.
    Session unloaded(ui);
    Camera idle(unloaded, display);
    EXPECT_FALSE(idle.positionToolsEnabled());
    idle.selectMode(InteractionMode::Rotate);
    idle.zoomExtentsCommand();
    EXPECT_EQ(unloaded.scene.interactionMode, 0);
    EXPECT_EQ(display.renders, 0);
}

TEST_F(CommandFixture, ToolLockOffEndsTheModeAndLightLockToggles)
{
    // Turning tool lock off while a tool is active also ends that tool's mode.
    session.prefs.toolLock = 1;
    camera.selectMode(InteractionMode::Zoom);
    camera.toggleToolLock();
    EXPECT_EQ(session.prefs.toolLock, 0);
    EXPECT_EQ(session.scene.interactionMode, 0);
    camera.toggleLightLock();
    EXPECT_EQ(session.prefs.lockLight, 1);
    camera.toggleLightLock();
    EXPECT_EQ(session.prefs.lockLight, 0);
}

TEST_F(CommandFixture, ArrowKeysTurnByTenStepsAndRender)
{
    struct Case {
        ArrowKey key;
        bool ctrl;
        int axis, delta;
    };
    // Left and Right turn about Y (axis 1) and Up and Down about X (axis 0), each by 10 steps;
    // with Ctrl, Left and Right turn about Z instead. Every press renders once.
    const Case cases[] = {
        {ArrowKey::Left, false, 1, 10}, {ArrowKey::Right, false, 1, -10}, {ArrowKey::Up, false, 0, 10},
        {ArrowKey::Down, false, 0, -10}, {ArrowKey::Left, true, 2, 10},   {ArrowKey::Right, true, 2, -10},
    };
    for (const Case& c : cases) {
        // The view is reset for each key so that each delta is measured from the default angle.
        session.scene.view = ViewState{};
        const int renders = display.renders;
        camera.arrowKey(c.key, c.ctrl);
        EXPECT_EQ(session.scene.view.rotation[c.axis], ViewState{}.rotation[c.axis] + c.delta);
        EXPECT_EQ(display.renders, renders + 1);
    }
    // Angles are never reduced: they wrap as 32-bit values and stay right modulo 1024.
    session.scene.view.rotation[1] = std::numeric_limits<std::int32_t>::max();
    camera.arrowKey(ArrowKey::Left, false);
    EXPECT_EQ(session.scene.view.rotation[1] & 1023, (1023 + 10) & 1023);
}

TEST_F(CommandFixture, LightToFrontResetToFrontAndRedraw)
{
    ViewState& v = session.scene.view;
    v.rotation[0] = 100;
    v.rotation[1] = 700;
    v.rotation[2] = 3;
    // The light takes the view's X and Z and its Y plus half a turn: 700 + 512 = 1212, which is
    // kept unreduced.
    camera.lightToFrontCommand();
    EXPECT_EQ(std::vector<int>(v.light, v.light + 3), (std::vector<int>{100, 1212, 3}));

    v.panX = 4.0f;
    v.zoom = 3.0f;
    // Reset to front sets the rotation to front, moves the light to 512, 0, 0 and clears the pan,
    // but keeps the zoom. Each of the two commands renders once.
    camera.resetToFrontCommand();
    EXPECT_EQ(std::vector<int>(v.rotation, v.rotation + 3), (std::vector<int>{512, 0, 0}));
    // Unlike the "Front" view, whose light B is 512.
    EXPECT_EQ(std::vector<int>(v.light, v.light + 3), (std::vector<int>{512, 0, 0}));
    EXPECT_EQ(v.panX, 0.0f);
    EXPECT_EQ(v.zoom, 3.0f);
    EXPECT_EQ(display.renders, 2);

    // Redraw uses the display's separate redraw call and does not render.
    camera.redrawScreen();
    EXPECT_EQ(display.redraws, 1);
}

TEST(NewSceneView, ResetsFitsAndInstallsTheSixStandardViews)
{
    Scene s = smallModel(200, 100);
    s.view.rotation[1] = 77;
    s.view.modelScale = 3.5f;
    s.interactionMode = 2;
    s.acceleration = 9;
    // The setup resets the rotation, the tool mode and the acceleration (to 1), fits the zoom as
    // zoomExtents does (4.25 here), and installs the standard bookmarks, leaving modelScale as it
    // was.
    setUpNewSceneView(s);
    EXPECT_EQ(s.view.rotation[1], 0);
    EXPECT_EQ(s.interactionMode, 0);
    EXPECT_EQ(s.acceleration, 1);
    EXPECT_NEAR(s.view.zoom, 4.25f, 1e-4);

    struct Expected {
        const char* name;
        std::int32_t rotation[3], light[3];
    };
    // In every standard view the light's X equals the rotation's X and its Y is the rotation's Y
    // plus 512, unreduced; for Left that is 768 + 512 = 1280.
    const Expected table[] = {
        {"Front", {512, 0, 0}, {512, 512, 0}},   {"Back", {512, 512, 0}, {512, 1024, 0}},
        {"Left", {512, 768, 0}, {512, 1280, 0}}, {"Right", {512, 256, 0}, {512, 768, 0}},
        {"Top", {256, 0, 0}, {256, 512, 0}},     {"Bottom", {768, 0, 0}, {768, 512, 0}},
    };
    ASSERT_EQ(s.bookmarks.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        const ViewBookmark& b = s.bookmarks[i];
        SCOPED_TRACE(table[i].name);
        EXPECT_EQ(b.name, table[i].name);
        EXPECT_EQ(std::vector<int>(b.view.rotation, b.view.rotation + 3),
                  std::vector<int>(table[i].rotation, table[i].rotation + 3));
        EXPECT_EQ(std::vector<int>(b.view.light, b.view.light + 3),
                  std::vector<int>(table[i].light, table[i].light + 3));
        EXPECT_EQ(b.view.panX, 0.0f);
        // Each bookmark stores the zoom just fitted and the model scale that the scene already
        // had.
        EXPECT_EQ(b.view.zoom, s.view.zoom);
        EXPECT_EQ(b.view.modelScale, 3.5f);
    }
}

struct BookmarkFixture : CommandFixture {
    // Every bookmark test starts from the six standard views.
    BookmarkFixture() { createStandardViews(session.scene); }
};

TEST_F(BookmarkFixture, AddAsksForANameAndStoresTheCurrentView)
{
    session.scene.view.rotation[1] = 40;
    session.scene.view.panX = 2.5f;
    // The queued name answers the single prompt; the new bookmark stores the current rotation and
    // pan.
    ui.texts.push_back(std::string("Close up"));
    ASSERT_TRUE(addBookmark(session));
    EXPECT_EQ(ui.textPrompts, std::vector<std::string>{"New Bookmark:|Name:"});
    ASSERT_EQ(session.scene.bookmarks.size(), 7u);
    EXPECT_EQ(session.scene.bookmarks.back().name, "Close up");
    EXPECT_EQ(session.scene.bookmarks.back().view.rotation[1], 40);
    EXPECT_EQ(session.scene.bookmarks.back().view.panX, 2.5f);

    // A cancelled prompt (no text) adds nothing and returns false.
    ui.texts.push_back(std::nullopt); // Cancel
    EXPECT_FALSE(addBookmark(session));
    EXPECT_EQ(session.scene.bookmarks.size(), 7u);
}

TEST_F(BookmarkFixture, TheTwentyFirstIsRefusedStandardViewsIncluded)
{
    // 6 standard views and 14 added ones make 20; the 21st is refused with a message before any
    // name is asked, so only the 14 prompts are recorded.
    for (int i = 0; i < 14; ++i) {
        ui.texts.push_back("b" + std::to_string(i));
        ASSERT_TRUE(addBookmark(session));
    }
    ASSERT_EQ(session.scene.bookmarks.size(), 20u);
    ui.texts.push_back(std::string("one too many"));
    EXPECT_FALSE(addBookmark(session));
    EXPECT_EQ(session.scene.bookmarks.size(), 20u);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "A maximum of 20 View Bookmarks is allowed, please delete one and try again");
    EXPECT_EQ(ui.textPrompts.size(), 14u) << "no name is asked once the list is full";
}

TEST_F(BookmarkFixture, SelectCopiesTheTenValuesAndRedraws)
{
    session.scene.bookmarks[4].view.zoom = 9.0f;
    // Index 4 is Top, with X rotation 256; its light and its edited zoom of 9 are copied into the
    // view, and the copy is followed by one redraw.
    ASSERT_TRUE(selectBookmark(session, display, 4));
    EXPECT_EQ(session.scene.view.rotation[0], 256);
    EXPECT_EQ(session.scene.view.light[1], 512);
    EXPECT_EQ(session.scene.view.zoom, 9.0f);
    EXPECT_EQ(display.redraws, 1);
    // With six bookmarks only indexes 0 to 5 exist; 6 and -1 are refused without a redraw.
    EXPECT_FALSE(selectBookmark(session, display, 6));
    EXPECT_FALSE(selectBookmark(session, display, -1));
    EXPECT_EQ(display.redraws, 1);
}

TEST_F(BookmarkFixture, DeleteConfirmsThenNeedsASelectionAndKeepsListOrder)
{
    // Cancel: nothing, not even the selection check.
    ui.answers.push_back(MessageAnswer::Cancel);
    EXPECT_FALSE(deleteBookmark(session, 1));
    EXPECT_EQ(ui.messageTexts(), std::vector<std::string>{"Are you sure you want to delete this bookmark"});
    EXPECT_EQ(ui.messages[0].buttons, MessageButtons::OkCancel);

    // After Ok, having no selection and having an index past the list both give the second message
    // and delete nothing.
    for (const std::optional<int> selection : {std::optional<int>{}, std::optional<int>{6}}) {
        ui.messages.clear();
        ui.answers.push_back(MessageAnswer::Ok);
        EXPECT_FALSE(deleteBookmark(session, selection));
        EXPECT_EQ(ui.messageTexts(), (std::vector<std::string>{"Are you sure you want to delete this bookmark",
                                                               "Please select a View Bookmark to delete"}));
    }

    ui.answers.push_back(MessageAnswer::Ok);
    // Deleting index 1 removes Back, and the remaining bookmarks keep their order.
    ASSERT_TRUE(deleteBookmark(session, 1));
    EXPECT_EQ(bookmarkNames(session.scene), (std::vector<std::string>{"Front", "Left", "Right", "Top", "Bottom"}));
}

} // namespace
} // namespace daub
