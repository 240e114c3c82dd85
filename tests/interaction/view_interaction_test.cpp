/*
 * Drives ViewInteraction with mouse and tablet input over the split square and checks what reaches
 * the painter, the warnings, the renders and the camera. Input goes to ViewInteraction, which asks
 * the session and camera what is under the pointer and passes events on to the ToolPainter.
 * RecordingPainter logs those events, ScriptedUi collects warnings and RecordingDisplay counts
 * renders. The fixture rebuilds all of them for each test. The last two tests call the cursor
 * choice and the pressure-scaled colour word directly.
 */
#include "tests/support/scripted_ui.h"
#include "tests/interaction/camera_fixtures.h"

#include "session/session.h"
#include "interaction/camera.h"
#include "interaction/cursors.h"
#include "interaction/view_interaction.h"

#include <gtest/gtest.h>

namespace daub {
namespace {

// Stands in for the painter: each press, move and release is logged as 'p', 'm' or 'r' together
// with its event, and the two queries return whatever the test sets in `painted` and `choosing`.
struct RecordingPainter : ToolPainter {
    std::uint8_t paintedMapTypes(const ToolEvent&) const override { return painted; }
    bool choosingCloneSource() const override { return choosing; }
    void press(const ToolEvent& e) override { calls.push_back({'p', e}); }
    void move(const ToolEvent& e) override { calls.push_back({'m', e}); }
    void release(const ToolEvent& e) override { calls.push_back({'r', e}); }
    void recompositeAll() override { ++recomposites; }

    struct Call {
        char kind;
        ToolEvent event;
    };
    std::vector<Call> calls;
    // Bit set of map types the painter reports for any event; the missing-layer warning is built
    // by comparing it with the material's layers.
    std::uint8_t painted = 0;
    bool choosing = false;
    int recomposites = 0;
};

// The split square (window 50..70) on material 1, the brush current, level 4.
struct InteractionFixture : ::testing::Test {
    InteractionFixture() : session(ui), camera(session, display), view(session, camera, display, painter)
    {
        loadSquare();
        session.currentTool = Tool::Brush;
        session.renderLevel = RenderLevel::SmoothBumped;
    }

    void loadSquare()
    {
        const auto halves = test::squareHalves(0.0f);
        session.scene = test::triangleScene({halves[0], halves[1]}, {2});
        test::projectLikeRenderer(session.scene);
    }

    // Mouse input with no tablet packet; only the Ctrl flag is ever set here.
    static PointerInput at(int x, int y, bool ctrl = false) { return {x, y, ctrl, false, std::nullopt}; }
    static PointerInput pen(int x, int y, int cursor, int pressure)
    {
        return {x, y, false, false, TabletPacket{cursor, pressure}};
    }
    // Joins the logged kinds so a whole sequence compares as one string, e.g. "pmmr".
    std::string kinds() const
    {
        std::string s;
        for (const auto& c : painter.calls)
            s += c.kind;
        return s;
    }

    // Declaration order is construction order: session needs ui, camera needs session and display,
    // and view needs all four, so reordering these members would hand a constructor a member that
    // is not built yet.
    test::ScriptedUi ui;
    Session session;
    test::RecordingDisplay display;
    RecordingPainter painter;
    Camera camera;
    ViewInteraction view;
};

// Dab numbers count hits only: press on face 0 is dab 1, (65, 66) on face 1 is dab 2, the miss at
// (10, 10) logs nothing and uses no number, and (56, 52) is dab 3.
TEST_F(InteractionFixture, BrushStrokeCountsDabsOnlyForMovesThatHit)
{
    view.press(at(55, 55));
    view.move(at(65, 66));
    view.move(at(10, 10)); // off the model: no dab, stroke state unchanged
    view.move(at(56, 52));
    view.release(at(56, 52));
    view.move(at(57, 57)); // after the release: ignored
    ASSERT_EQ(kinds(), "pmmr");
    const auto& press = painter.calls[0].event;
    EXPECT_EQ(press.tool, 1);
    EXPECT_EQ(press.dabIndex, 1);
    EXPECT_EQ(press.pick.face, 0);
    // (55 - 50) / 20 = 0.25 of the map, 0.25 x 65536 = 16384.
    EXPECT_EQ(press.pick.u, 16384);
    EXPECT_EQ(press.materialIndex, 1);
    EXPECT_EQ(painter.calls[1].event.dabIndex, 2);
    EXPECT_EQ(painter.calls[1].event.pick.face, 1);
    EXPECT_EQ(painter.calls[2].event.dabIndex, 3);
    EXPECT_EQ(session.scene.cursorId, kCursorBrush);
    EXPECT_TRUE(ui.warnings.empty());
}

// A mesh that came without texture coordinates shows one texel on every face: a dab
// there would recolour the whole object. Such faces are held back like misses, and
// the stroke says why once.
TEST_F(InteractionFixture, FacesWithoutMappingCoordinatesAreNotPaintedAndWarnOncePerStroke)
{
    Scene& s = session.scene;
    s.objects[0].setName("Teapot01");
    for (auto& values : s.cornerUV)
        values[0] = 0; // face 0 (under 55, 55): all corners at one coordinate
    const std::vector<std::string> warned{noMappingWarning("Teapot01")};

    view.press(at(55, 55));
    view.move(at(65, 66)); // face 1 has coordinates: painted
    view.move(at(56, 55));
    view.release(at(56, 55));
    // The press and the last move both land on face 0 and are dropped; only the move onto face 1
    // and the release get through. There is still a single warning, even though face 0 was hit
    // twice.
    EXPECT_EQ(kinds(), "mr");
    EXPECT_EQ(ui.warnings, warned);
    EXPECT_EQ(painter.calls[0].event.pick.face, 1);

    // Each stroke warns again; a Ctrl press (sampling) and the sampler only read.
    ui.warnings.clear();
    painter.calls.clear();
    view.press(at(55, 55));
    view.release(at(55, 55));
    view.press(at(55, 55, true));
    view.release(at(55, 55, true));
    session.currentTool = Tool::Sampler;
    view.press(at(55, 55));
    view.release(at(55, 55));
    // The plain brush press is dropped and leaves only its release. The Ctrl press and the sampler
    // press pass through as "pr" each. Only the first stroke adds a warning.
    EXPECT_EQ(kinds(), "rprpr");
    EXPECT_EQ(ui.warnings, warned);

    // An object that came with coordinates is trusted, whatever one face holds.
    ui.warnings.clear();
    painter.calls.clear();
    session.currentTool = Tool::Brush;
    // With the object flagged as textured, the same face 0 is painted and nothing is warned.
    s.objects[0].flags = kObjectHasTexture;
    view.press(at(55, 55));
    view.release(at(55, 55));
    EXPECT_EQ(kinds(), "pr");
    EXPECT_TRUE(ui.warnings.empty());
}

TEST_F(InteractionFixture, ToolsThatNeedAFaceIgnoreMissesOthersGetEveryEvent)
{
    struct Case {
        Tool tool;
        const char* expected; // calls for press off the model, move onto it, release
    };
    // Each case starts off the model. Brush, eraser and sampler lose that press but get the move
    // onto face 0. Fill gets only the release, while line and selection get every event, hits or
    // not.
    const Case cases[] = {
        {Tool::Brush, "mr"},     {Tool::Eraser, "mr"},    {Tool::Sampler, "mr"},
        {Tool::Fill, "r"},       // paints once per press, never on a move
        {Tool::Line, "pmr"},     {Tool::Selection, "pmr"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.tool));
        painter.calls.clear();
        session.currentTool = c.tool;
        view.press(at(10, 10));
        view.move(at(55, 55));
        view.release(at(55, 55));
        EXPECT_EQ(kinds(), c.expected);
    }
    // The line tool recomposites every map and renders after painting its shape.
    EXPECT_EQ(painter.recomposites, 1);
    EXPECT_EQ(display.renders, 1);
}

TEST_F(InteractionFixture, HintsForNoToolNoSceneAndUntexturedLevels)
{
    struct Case {
        const char* what;
        int tool;
        bool loaded;
        RenderLevel level;
        std::uint8_t hints;
        std::vector<std::string> warnings;
    };
    const std::string noTool(kNoToolHint), noObject(kNoObjectHint), level(kNonTexturedLevelHint);
    // The untextured-level hint comes before the no-tool hint. Without a scene, only the no-object
    // hint is given, and only when there is no tool. A hints byte of 0 silences all of them.
    const Case cases[] = {
        {"no tool", kToolNone, true, RenderLevel::SmoothBumped, 1, {noTool}},
        {"text tool is not driven by a press", static_cast<int>(Tool::Text), true, RenderLevel::SmoothBumped, 1,
         {noTool}},
        {"no scene", kToolNone, false, RenderLevel::SmoothBumped, 1, {noObject}},
        {"untextured level", 1, true, RenderLevel::Flat, 1, {level}},
        {"untextured level and no tool", kToolNone, true, RenderLevel::WireFrame, 1, {level, noTool}},
        {"untextured level without a scene says nothing of the level", 1, false, RenderLevel::Flat, 1, {}},
        {"hints switched off", kToolNone, true, RenderLevel::Flat, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui.warnings.clear();
        session.currentTool = static_cast<Tool>(c.tool);
        session.renderLevel = c.level;
        // Reloaded every case because the previous case may have freed the scene.
        loadSquare();
        session.scene.hints = c.hints;
        if (!c.loaded)
            session.freeScene();
        view.press(at(55, 55));
        view.release(at(55, 55));
        EXPECT_EQ(ui.warnings, c.warnings);
    }
}

TEST_F(InteractionFixture, MissingLayerWarningNamesTheMapTypesInItsOwnOrder)
{
    Material& material = session.scene.materials[1];
    // Five layer slots, one per map type. With Colour, Bump, Shininess and SelfIllum painted, the
    // two that lack a layer are listed, each name followed by a space.
    material.currentLayer = {1, 0, 0, 1, 0}; // Colour and SelfIllum have layers
    painter.painted = mapTypeBit(MapType::Colour) | mapTypeBit(MapType::Bump) | mapTypeBit(MapType::Shininess)
        | mapTypeBit(MapType::SelfIllum);
    view.press(at(55, 55));
    view.release(at(55, 55));
    ASSERT_EQ(ui.warnings.size(), 1u);
    EXPECT_EQ(ui.warnings[0], std::string(kMissingLayerWarning) + "Bump Shininess ");
    EXPECT_EQ(kinds(), "pr") << "the warning does not stop the stroke";

    // With no layers and all five bits set, the names come out in the warning's fixed order, not
    // in the order of the bits.
    EXPECT_EQ(missingLayerText(Material{}, 0x1F),
              std::string(kMissingLayerWarning) + "Bump Self Illumination Opacity Shininess Colour ");
    EXPECT_EQ(missingLayerText(material, mapTypeBit(MapType::Colour)), "");

    // A Ctrl press of the brush samples: nothing is painted, nothing to warn about.
    ui.warnings.clear();
    view.press(at(55, 55, true));
    view.release(at(55, 55));
    EXPECT_TRUE(ui.warnings.empty());
}

// An eraser cursor on one move turns only that event into tool 5000; the next move is the brush
// again, and currentTool never changes. Pressure is passed through from the packet, e.g. 64.
TEST_F(InteractionFixture, PenEraserEndErasesForOneEventAndTheBrushStaysCurrent)
{
    view.press(pen(55, 55, 1, 64));
    view.move(pen(56, 56, kTabletEraserCursor, 128));
    view.move(pen(57, 57, 1, 32));
    view.release(pen(57, 57, 1, 32));
    ASSERT_EQ(kinds(), "pmmr");
    EXPECT_EQ(painter.calls[0].event.tool, 1);
    EXPECT_EQ(painter.calls[0].event.pressure, 64);
    EXPECT_EQ(painter.calls[1].event.tool, 5000);
    EXPECT_EQ(painter.calls[2].event.tool, 1);
    EXPECT_EQ(session.currentTool, Tool::Brush);

    // Turned over at the press: the whole stroke ends as the pen eraser's.
    painter.calls.clear();
    view.press(pen(55, 55, kTabletEraserCursor, 128));
    view.release(pen(55, 55, kTabletEraserCursor, 128));
    EXPECT_EQ(painter.calls[0].event.tool, 5000);
    EXPECT_EQ(painter.calls[1].event.tool, 5000);
    EXPECT_EQ(session.currentTool, Tool::Brush);

    // With sensitivity off, the event carries no pressure at all, not a zero.
    view.setPressureSensitivity(false);
    painter.calls.clear();
    view.press(pen(55, 55, 1, 64));
    EXPECT_FALSE(painter.calls[0].event.pressure.has_value());
}

// The press switches to the move level (1, Flat), and dragging 10 pixels left turns rotation[1] by
// 10. The release restores the still level (4) and clears the mode, because no tool lock is set.
// After that the brush cursor is shown again.
TEST_F(InteractionFixture, APositionToolDragsTheCameraAndWithoutToolLockTheNextPressPaints)
{
    session.scene.interactionMode = static_cast<std::uint8_t>(InteractionMode::Rotate);
    session.prefs.moveRenderLevel = 1;
    session.prefs.stillRenderLevel = 4;
    view.press(at(100, 100));
    EXPECT_EQ(session.renderLevel, RenderLevel::Flat);
    view.move(at(90, 100));
    view.release(at(90, 100));
    EXPECT_EQ(session.scene.view.rotation[1], 10);
    EXPECT_TRUE(painter.calls.empty());
    EXPECT_EQ(session.renderLevel, RenderLevel::SmoothBumped);
    EXPECT_EQ(session.scene.interactionMode, 0);
    EXPECT_EQ(session.scene.cursorId, kCursorBrush);

    // The choice made at the press holds until the release: a position tool chosen
    // in the middle of a stroke does not turn it into a drag.
    view.press(at(55, 55));
    // Rotate is set only after the press, so the stroke still paints ("pmr") and the rotation
    // stays at 10.
    session.scene.interactionMode = static_cast<std::uint8_t>(InteractionMode::Rotate);
    view.move(at(56, 56));
    view.release(at(56, 56));
    EXPECT_EQ(kinds(), "pmr");
    EXPECT_EQ(session.scene.view.rotation[1], 10);
}

// The second argument decides whether the rotate cursor is kept or replaced by the generic one;
// the arrow is kept either way. toolCursor gives -1 for tool 0, and tool 4 with the flag set gives
// 271 instead of 132.
TEST(Cursors, ModeToolAndIconCursorChoice)
{
    EXPECT_EQ(displayedCursor(kCursorArrow, true), kCursorArrow);
    EXPECT_EQ(displayedCursor(kCursorArrow, false), kCursorArrow);
    EXPECT_EQ(displayedCursor(kCursorRotate, true), kCursorRotate);
    EXPECT_EQ(displayedCursor(kCursorRotate, false), kCursorGeneric);

    const std::pair<int, std::int32_t> tools[] = {{0, -1},   {1, 158},   {2, 247},  {3, 272},  {4, 132},
                                                  {5, 273},  {6, 274},   {8, 166},  {9, 181}};
    for (const auto& [tool, cursor] : tools)
        EXPECT_EQ(toolCursor(tool, false), cursor) << tool;
    EXPECT_EQ(toolCursor(4, true), 271);
}

// The top byte is scaled by pressure / 128, clamped to 0..128, then rounded down to an even value;
// the low 24 bits stay. For example 0x07 (7) at full pressure becomes 6, and 0xC9 (201) x 64 / 128
// = 100.5 becomes 100.
TEST(PressureScaledColour, StrengthScalesToAnEvenValueAndColourStays)
{
    struct Case {
        std::uint32_t colour;
        std::int32_t pressure;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {0xFF123456u, 128, 0xFE123456u}, // 255 at full pressure rounds down to 254
        {0xC8ABCDEFu, 64, 0x64ABCDEFu},  // 200 x 64 / 128 = 100
        {0xC9000000u, 64, 0x64000000u},  // 100.5 -> 100
        {0x07FFFFFFu, 128, 0x06FFFFFFu},
        {0xFF000001u, 0, 0x00000001u},
        {0xFF000000u, 500, 0xFE000000u}, // a pressure above full counts as full
        {0xFF000000u, -3, 0x00000000u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pressureColourWord(c.colour, c.pressure), c.expected) << std::hex << c.colour << " " << c.pressure;
}

} // namespace
} // namespace daub
