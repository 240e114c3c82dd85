// The lighting page, the rendering options, the six-axis controller and the
// frame-rate test: the settings-side controls of the 3D view.
#include "tests/support/scripted_ui.h"
#include "tests/interaction/camera_fixtures.h"

#include "session/session.h"
#include "interaction/frame_rate_test.h"
#include "interaction/lighting_controls.h"
#include "interaction/rendering_options.h"
#include "interaction/six_axis.h"

#include <gtest/gtest.h>

namespace daub {
namespace {

using test::RecordingDisplay;

// One triangle, with a default view at zoom 2; the prefs keep their defaults, so ambientLevel
// starts at 12288.
struct SettingsFixture : ::testing::Test {
    SettingsFixture() : session(ui)
    {
        session.scene = test::triangleScene({test::squareHalves(0.0f)[0]}, {1});
        session.scene.view = ViewState{};
        session.scene.view.zoom = 2.0f;
    }
    test::ScriptedUi ui;
    Session session;
    RecordingDisplay display;
};

// Each case builds a new page after setting the prefs, so the page starts from them. Raising
// ambient to 40000 leaves spot at 65536 - 40000 = 25536, and raising spot to 60000 leaves ambient
// at 5536. A slider moved to 70000 reads back as 65535.
TEST_F(SettingsFixture, StrengthSlidersKeepTheirSumWithinFullBrightness)
{
    struct Case {
        const char* what;
        bool moveAmbient;
        std::int32_t startAmbient, startSpot, moved;
        std::int32_t ambient, spot;
    };
    const Case cases[] = {
        {"ambient up past the sum: spot drops to 65536 - ambient", true, 12288, 53248, 40000, 40000, 25536},
        {"spot up past the sum: ambient drops", false, 12288, 53248, 60000, 5536, 60000},
        {"a sum of exactly 65535 is left alone", true, 12288, 53248, 12287, 12287, 53248},
        {"moving down never changes the other", false, 30000, 30000, 100, 30000, 100},
        {"beyond the slider range is clamped", true, 0, 0, 70000, 65535, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        session.prefs.ambientLevel = c.startAmbient;
        session.prefs.diffuseLevel = c.startSpot;
        LightingPage page(session, display);
        c.moveAmbient ? page.setAmbient(c.moved) : page.setSpot(c.moved);
        EXPECT_EQ(page.ambient(), c.ambient);
        EXPECT_EQ(page.spot(), c.spot);
    }
}

// Without Auto-Update the page holds its own values. Apply then copies ambient, spot and backdrop
// into the prefs and redraws once. A backdrop of 300 is clamped to 255.
TEST_F(SettingsFixture, PresetsAndApplyWithAndWithoutAutoUpdate)
{
    LightingPage page(session, display);
    page.fullAmbient();
    EXPECT_EQ(std::pair(page.ambient(), page.spot()), std::pair(65535, 0));
    page.fullSpot();
    EXPECT_EQ(std::pair(page.ambient(), page.spot()), std::pair(0, 65535));
    page.mix();
    EXPECT_EQ(std::pair(page.ambient(), page.spot()), std::pair(32767, 32767));
    page.setBackdrop(300);
    EXPECT_EQ(page.backdrop(), 255);
    // Auto-Update off: nothing reaches the settings until Apply.
    EXPECT_EQ(session.prefs.ambientLevel, 12288);
    EXPECT_EQ(display.redraws, 0);
    page.apply();
    EXPECT_EQ(session.prefs.ambientLevel, 32767);
    EXPECT_EQ(session.prefs.diffuseLevel, 32767);
    EXPECT_EQ(session.prefs.backgroundColour, 255);
    EXPECT_EQ(display.redraws, 1);

    // With Auto-Update on, each change is written through at once. Spot 50000 pulls ambient from
    // 32767 down to 65536 - 50000 = 15536, and the redraw count goes from 1 to 3.
    page.setAutoUpdate(true);
    EXPECT_EQ(session.prefs.autoUpdate, 1);
    page.setSpot(50000);
    EXPECT_EQ(session.prefs.diffuseLevel, 50000);
    EXPECT_EQ(session.prefs.ambientLevel, 15536);
    page.setBackdrop(12);
    EXPECT_EQ(session.prefs.backgroundColour, 12);
    EXPECT_EQ(display.redraws, 3);
}

TEST_F(SettingsFixture, ContextMenuRunsThePresetsApplyAndLightToFront)
{
    LightingPage page(session, display);
    page.run(LightingMenuCommand::SpotToFull);
    EXPECT_EQ(std::pair(page.ambient(), page.spot()), std::pair(0, 65535));
    page.run(LightingMenuCommand::ApplyToScene);
    EXPECT_EQ(session.prefs.diffuseLevel, 65535);
    EXPECT_EQ(display.redraws, 1);

    session.scene.view.rotation[0] = 100;
    session.scene.view.rotation[1] = 20;
    session.scene.view.rotation[2] = 3;
    // Light yaw is the view yaw plus 512 (20 becomes 532); the other two angles are copied as they
    // are, and the scene renders once.
    page.run(LightingMenuCommand::LightToFront);
    EXPECT_EQ(session.scene.view.light[0], 100);
    EXPECT_EQ(session.scene.view.light[1], 532);
    EXPECT_EQ(session.scene.view.light[2], 3);
    EXPECT_EQ(display.renders, 1);
}

// A stored still level of 9 reads back as 1. Applying still level 2 sets FlatTextured and renders
// once, and acceleration 0 is stored in the scene as 1.
TEST_F(SettingsFixture, RenderingOptionsStoreTheValuesAndRenderAtTheNewStillLevel)
{
    session.prefs.stillRenderLevel = 9; // a stored level above 4 shows as level 1
    RenderingOptions options = renderingOptionsFrom(session);
    EXPECT_EQ(options.stillLevel, 1);
    EXPECT_EQ(options.acceleration, 1);

    options.stillLevel = 2;
    options.moveLevel = 0;
    options.twoSided = true;
    options.dualLight = true;
    options.acceleration = 0; // no face step
    applyRenderingOptions(session, display, options);
    EXPECT_EQ(session.prefs.stillRenderLevel, 2);
    EXPECT_EQ(session.prefs.moveRenderLevel, 0);
    EXPECT_EQ(session.prefs.forceTwoSided, 1);
    EXPECT_EQ(session.prefs.dualLight, 1);
    EXPECT_EQ(session.scene.acceleration, 1);
    EXPECT_EQ(session.renderLevel, RenderLevel::FlatTextured);
    EXPECT_EQ(display.renders, 1);

    // The hint shows once, and never while the scene's hints byte is 0.
    showRenderingOptionsHint(session);
    EXPECT_EQ(ui.warnings.size(), 1u);
    session.scene.hints = 0;
    showRenderingOptionsHint(session);
    EXPECT_EQ(ui.warnings.size(), 1u);
}

// Motion slots 3 to 5 are subtracted from rotation {512, 0, 0}: 23 / 11 = 2 gives 510, -23 / 11 =
// -2 gives 2, and 11 / 11 = 1 gives -1. Zoom uses q = 330 / 11 = 30, so pushing multiplies by 1.1.
// In single-axis mode only the largest magnitude counts: -50 / 11 = -4 turns rotation[1] to 4, and
// on a tie slot 1 wins, so panY = 44 / 11 = 4.
TEST_F(SettingsFixture, SixAxisMotionTurnsPansAndZooms)
{
    struct Case {
        const char* what;
        bool singleAxis;
        SixAxisMotion motion;
        std::int32_t rotation[3];
        float panX, panY, zoom;
    };
    // Sensitivity 20: every value is divided by k = 11, truncated toward zero.
    const Case cases[] = {
        {"rotations subtract", false, {0, 0, 0, 23, -23, 11}, {510, 2, -1}, 0, 0, 2.0f},
        {"small values vanish", false, {10, -10, 0, 10, 10, 10}, {512, 0, 0}, 0, 0, 2.0f},
        {"pan X adds, pan Y subtracts", false, {33, 22, 0, 0, 0, 0}, {512, 0, 0}, 3, -2, 2.0f},
        {"push zooms in by 1 + q / 300", false, {0, 0, 330, 0, 0, 0}, {512, 0, 0}, 0, 0, 2.0f * 1.1f},
        {"pull zooms out by 300 / (300 - q)", false, {0, 0, -330, 0, 0, 0}, {512, 0, 0}, 0, 0, 2.0f / 1.1f},
        {"single axis: the strongest only", true, {33, 22, 0, 0, -50, 0}, {512, 4, 0}, 0, 0, 2.0f},
        {"single axis: a tie goes to the earlier", true, {0, -44, 0, 44, 0, 0}, {512, 0, 0}, 0, 4, 2.0f},
    };
    const SixAxisSettings settings = sixAxisSettingsAtStartUp(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SixAxisSettings s = settings;
        s.singleAxis = c.singleAxis;
        session.scene.view = ViewState{};
        session.scene.view.zoom = 2.0f;
        session.prefs.moveRenderLevel = 1;
        applySixAxisMotion(session, display, s, c.motion);
        const ViewState& v = session.scene.view;
        EXPECT_EQ(std::vector<int>(v.rotation, v.rotation + 3), std::vector<int>(c.rotation, c.rotation + 3));
        EXPECT_FLOAT_EQ(v.panX, c.panX);
        EXPECT_FLOAT_EQ(v.panY, c.panY);
        EXPECT_FLOAT_EQ(v.zoom, c.zoom);
        // Any motion switches to the move level, here 1 (Flat).
        EXPECT_EQ(session.renderLevel, RenderLevel::Flat);
    }
}

TEST_F(SettingsFixture, SixAxisRestAbsenceAndButtons)
{
    SixAxisSettings settings = sixAxisSettingsAtStartUp(true);
    EXPECT_EQ(settings.button1Action, 5);
    EXPECT_EQ(settings.button2Action, 1);
    EXPECT_EQ(settings.sensitivity, 20);

    session.prefs.stillRenderLevel = 3;
    session.renderLevel = RenderLevel::Flat;
    // Zero motion counts as rest: the still level (3, Smooth) comes back and the view renders
    // once.
    applySixAxisMotion(session, display, settings, {});
    EXPECT_EQ(session.renderLevel, RenderLevel::Smooth);
    EXPECT_EQ(display.renders, 1);

    // Sensitivity 31 or more would divide by zero or flip the motion.
    settings.sensitivity = 31;
    // At sensitivity 31 the divisor comes out as 1, so the 5 is subtracted whole.
    applySixAxisMotion(session, display, settings, {0, 0, 0, 5, 0, 0});
    EXPECT_EQ(session.scene.view.rotation[0], 512 - 5);

    struct ButtonCase {
        SixAxisAction action;
        SixAxisWindowRequest request;
    };
    const ButtonCase buttons[] = {
        {SixAxisAction::ToggleWindow, SixAxisWindowRequest::Toggle},
        {SixAxisAction::MinMaximizeWindow, SixAxisWindowRequest::MinimiseOrRestore},
        {SixAxisAction::ToggleSingleAxis, SixAxisWindowRequest::SingleAxisChanged},
        {SixAxisAction::ResetToFront, SixAxisWindowRequest::None},
    };
    // Button 2 is reassigned for each action in turn. ToggleSingleAxis leaves singleAxis true, and
    // ResetToFront puts light[1] back to 0.
    for (const ButtonCase& b : buttons) {
        settings.button2Action = static_cast<std::int32_t>(b.action);
        EXPECT_EQ(pressSixAxisButton(session, display, settings, 2), b.request);
    }
    EXPECT_TRUE(settings.singleAxis);
    EXPECT_EQ(session.scene.view.light[1], 0) << "Reset To Front ran";

    // Without the device, motion and buttons change nothing, render nothing and request nothing.
    const SixAxisSettings absent = sixAxisSettingsAtStartUp(false);
    SixAxisSettings absentCopy = absent;
    const ViewState before = session.scene.view;
    const int renders = display.renders;
    applySixAxisMotion(session, display, absent, {100, 100, 100, 100, 100, 100});
    EXPECT_EQ(pressSixAxisButton(session, display, absentCopy, 1), SixAxisWindowRequest::None);
    EXPECT_EQ(session.scene.view.rotation[0], before.rotation[0]);
    EXPECT_EQ(display.renders, renders);
}

TEST_F(SettingsFixture, FrameRateTestRendersAHundredTurnsAndReportsMinutesAndSeconds)
{
    using Clock = std::chrono::steady_clock;
    // The injected clock returns 0 and then 125.9 s, one value per call. This comes out as 2
    // minutes 5 seconds, shown as "2:5", with the fraction dropped and the seconds not padded.
    Clock::time_point times[] = {Clock::time_point{}, Clock::time_point{} + std::chrono::milliseconds(125900)};
    int calls = 0;
    runFrameRateTest(session, display, [&] { return times[calls++]; });
    EXPECT_EQ(display.renders, 100);
    // 100 renders leave rotation[1] at 99 from a start of 0.
    EXPECT_EQ(session.scene.view.rotation[1], 99);
    EXPECT_EQ(ui.messageTexts(),
              (std::vector<std::string>{"Starting", "Time Elapsed after 100 iterations (mm:ss):-  2:5"}));
}

} // namespace
} // namespace daub
