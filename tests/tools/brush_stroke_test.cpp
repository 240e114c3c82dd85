// The first stroke on a model: open the sample, render it, drag the brush across it,
// undo, redo, save and reopen. Everything the painting program does, without a window.

#include "app/document.h"
#include "session/session.h"
#include "app/unsaved_changes.h"
#include "interaction/layers_page.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/temp_dir.h"
#include "tools/brush_tool.h"
#include "interaction/camera.h"
#include "interaction/view_interaction.h"

#include <gtest/gtest.h>

#include <cstring>

namespace daub {
namespace {

namespace fs = std::filesystem;

const fs::path kSamples = fs::path(DAUB_SOURCE_DIR) / "samples";
constexpr int kWidth = 160;
constexpr int kHeight = 120;

// The view as the window would be: it renders whole frames on request and counts
// the areas the brush asked to show.
struct FakeView : ViewDisplay {
    Session& session;
    Renderer& renderer;
    int frames = 0;
    FakeView(Session& s, Renderer& r) : session(s), renderer(r) {}
    void renderView() override
    {
        ++frames;
        renderer.renderView(session.scene, static_cast<int>(session.renderLevel), renderSettingsFrom(session.prefs));
    }
    void redrawScreen() override { renderView(); }
    void drawRubberBand(const BandRect&) override {}
    void eraseRubberBand(const BandRect&) override {}
};

std::vector<std::uint8_t> copyOf(const CDIB& image) { return {image.bits(), image.bits() + image.byteSize()}; }

struct BrushStroke : ::testing::Test {
    test::TempDir dir;
    test::ScriptedUi ui;
    Session session{ui};
    Renderer renderer;
    FakeView view{session, renderer};
    Camera camera{session, view};
    std::vector<ScreenRect> repaints;
    BrushTool brush{session, renderer, [this](const ScreenRect& r) { repaints.push_back(r); }};
    ViewInteraction interaction{session, camera, view, brush};

    void SetUp() override
    {
        session.prefs.mapPaths = {kSamples.string()};
        ASSERT_TRUE(openDocument(session, kSamples / "teapot.3ds"));
        ASSERT_TRUE(session.undo.allocated());
        session.scene.viewWidth = kWidth;
        session.scene.viewHeight = kHeight;
        zoomExtents(session.scene);
        renderer.resizeView(session.scene, kWidth, kHeight, static_cast<int>(session.renderLevel),
                            renderSettingsFrom(session.prefs));
        session.currentTool = Tool::Brush;
        session.paintValues.foreground = 0xFF00FF00u; // full-strength green
    }

    // The material under the view's centre and its colour base layer.
    Material& centreMaterial()
    {
        const PickResult pick = pickSurface(session.scene, kWidth / 2, kHeight / 2);
        EXPECT_TRUE(pick.hit());
        return session.scene.materials[static_cast<std::size_t>(session.scene.faceMaterial[pick.face])];
    }

    void drag()
    {
        interaction.press({kWidth / 2 - 10, kHeight / 2});
        for (int x = kWidth / 2 - 9; x <= kWidth / 2 + 10; ++x)
            interaction.move({x, kHeight / 2});
        interaction.release({kWidth / 2 + 10, kHeight / 2});
    }
};

TEST_F(BrushStroke, PaintsTheCurrentLayerRefreshesTheViewAndUndoesWhole)
{
    Material& m = centreMaterial();
    const std::vector<std::uint8_t> baseBefore = copyOf(*m.stack(MapType::Colour).images[1]);
    const std::vector<std::uint8_t> frameBefore = copyOf(session.scene.backBuffer);

    drag();
    EXPECT_GT(brush.dabsPainted(), 1);
    const std::vector<std::uint8_t> baseAfter = copyOf(*m.stack(MapType::Colour).images[1]);
    EXPECT_NE(baseAfter, baseBefore);
    EXPECT_FALSE(repaints.empty());
    EXPECT_NE(copyOf(session.scene.backBuffer), frameBefore); // the view shows the paint
    // The composite took the green: the sample's bricks and checkers hold no strong
    // green before, so texels that are mostly green now came from the stroke.
    const CDIB& composite = *m.stack(MapType::Colour).images[0];
    int greenTexels = 0;
    for (int y = 0; y < composite.height(); ++y)
        for (int x = 0; x < composite.width(); ++x) {
            const std::uint8_t* p = composite.row(y) + x * 3;
            greenTexels += p[1] > 200 && p[0] < 80 && p[2] < 80;
        }
    EXPECT_GT(greenTexels, 20);

    ASSERT_TRUE(runUndoCommand(session, UndoCommand::Undo));
    EXPECT_EQ(copyOf(*m.stack(MapType::Colour).images[1]), baseBefore);
    ASSERT_TRUE(runUndoCommand(session, UndoCommand::Redo));
    EXPECT_EQ(copyOf(*m.stack(MapType::Colour).images[1]), baseAfter);
}

// A Brush press with Shift draws a new noise seed before it paints; the stroke's
// moves, a plain press and a Shift press of another tool keep the seed.
TEST_F(BrushStroke, ShiftPressReseedsTheProceduralPaintsOnce)
{
    const int x = kWidth / 2, y = kHeight / 2;
    session.paintValues.noiseSeed = 0;
    DabRandom expected = session.random; // the same generator, one step ahead of it
    interaction.press({x, y, false, true});
    const std::uint32_t seed = session.paintValues.noiseSeed;
    EXPECT_EQ(seed, expected.next());
    EXPECT_GT(brush.dabsPainted(), 0) << "the press still paints";
    interaction.move({x + 1, y, false, true});
    interaction.release({x + 1, y, false, true});
    EXPECT_EQ(session.paintValues.noiseSeed, seed);

    interaction.press({x, y});
    interaction.release({x, y});
    EXPECT_EQ(session.paintValues.noiseSeed, seed);

    session.currentTool = Tool::Eraser;
    interaction.press({x, y, false, true});
    interaction.release({x, y, false, true});
    session.currentTool = Tool::Brush;
    EXPECT_EQ(session.paintValues.noiseSeed, seed);

    interaction.press({x, y, false, true});
    interaction.release({x, y, false, true});
    EXPECT_EQ(session.paintValues.noiseSeed, expected.next()) << "each Shift press draws again";
}

TEST_F(BrushStroke, CtrlPressSamplesTheForegroundColourAndPaintsNothing)
{
    Material& m = centreMaterial();
    const std::vector<std::uint8_t> before = copyOf(*m.stack(MapType::Colour).images[1]);
    interaction.press({kWidth / 2, kHeight / 2, true});
    interaction.release({kWidth / 2, kHeight / 2, true});
    EXPECT_EQ(copyOf(*m.stack(MapType::Colour).images[1]), before);
    EXPECT_NE(session.paintValues.foreground & 0x00FFFFFFu, 0x0000FF00u);
    EXPECT_EQ(session.paintValues.foreground >> 24, 0xFFu); // strength kept
}

TEST_F(BrushStroke, APaintedProjectReopensWithThePaint)
{
    drag();
    Material& m = centreMaterial();
    const std::vector<std::uint8_t> painted = copyOf(*m.stack(MapType::Colour).images[1]);
    const int materialIndex = static_cast<int>(&m - session.scene.materials.data());
    ASSERT_TRUE(saveDocumentTo(session, dir / "pot.dwk"));

    test::ScriptedUi ui2;
    Session reopened(ui2);
    ASSERT_TRUE(openDocument(reopened, dir / "pot.dwk" / "pot.dwk"));
    EXPECT_EQ(copyOf(*reopened.scene.materials[static_cast<std::size_t>(materialIndex)].stack(MapType::Colour).images[1]),
              painted);
}

// The unsaved-changes flag: a dab, an undo and a layer command set it, a save and
// an open clear it; before the work is discarded the user is asked, and only a
// completed save or Discard lets the caller go on.
TEST_F(BrushStroke, UnsavedChangesAreTrackedAndAskedAboutBeforeDiscarding)
{
    EXPECT_FALSE(session.documentChanged);
    EXPECT_EQ(documentTitle(session), "teapot.3ds - Daubwerk");
    EXPECT_TRUE(confirmDiscardChanges(session)); // nothing to lose: no question
    EXPECT_TRUE(ui.saveChangesQuestions.empty());

    interaction.press({kWidth / 2, kHeight / 2, /*ctrl*/ true}); // sampling changes no work
    interaction.release({kWidth / 2, kHeight / 2});
    EXPECT_FALSE(session.documentChanged);
    drag();
    EXPECT_TRUE(session.documentChanged);
    EXPECT_EQ(documentTitle(session), "teapot.3ds* - Daubwerk");

    // Each row: the answer, what the save dialog returns, whether the caller may go
    // on, and whether the work still counts as unsaved afterwards.
    struct Row {
        const char* fault;
        SaveChangesAnswer answer;
        std::optional<std::string> saveAs;
        bool mayDiscard;
        bool stillChanged;
    };
    const std::string saved = (dir / "pot.dwk").string();
    const Row rows[] = {
        {"Cancel must keep the document", SaveChangesAnswer::Cancel, std::nullopt, false, true},
        {"a cancelled Save As must not count as saved", SaveChangesAnswer::Save, std::nullopt, false, true},
        {"Discard lets the caller go on, nothing saved", SaveChangesAnswer::Discard, std::nullopt, true, true},
        {"Save of an imported model runs Save As", SaveChangesAnswer::Save, saved, true, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.fault);
        ui.saveChangesQuestions.clear();
        ui.saveChangesAnswers = {r.answer};
        ui.files = {r.saveAs};
        EXPECT_EQ(confirmDiscardChanges(session), r.mayDiscard);
        EXPECT_EQ(ui.saveChangesQuestions, std::vector<std::string>{"Save changes to teapot.3ds?"});
        EXPECT_EQ(session.documentChanged, r.stillChanged);
    }
    EXPECT_TRUE(fs::exists(dir / "pot.dwk" / "pot.dwk"));
    EXPECT_EQ(documentTitle(session), "pot.dwk - Daubwerk");

    ASSERT_TRUE(runUndoCommand(session, UndoCommand::Undo));
    EXPECT_TRUE(session.documentChanged);
    ui.saveChangesAnswers = {SaveChangesAnswer::Save}; // a project saves in place, no dialog
    const std::size_t dialogs = ui.fileRequests.size();
    EXPECT_TRUE(confirmDiscardChanges(session));
    EXPECT_EQ(ui.fileRequests.size(), dialogs);
    EXPECT_FALSE(session.documentChanged);

    ui.texts = {std::string("Glaze")};
    const int material = session.scene.faceMaterial[pickSurface(session.scene, kWidth / 2, kHeight / 2).face];
    ASSERT_EQ(runLayerMenuCommand(session, view, material, MapType::Colour, LayerMenuCommand::NewLayer),
              LayerCommandResult::Done);
    EXPECT_TRUE(session.documentChanged);
    ASSERT_TRUE(openDocument(session, kSamples / "teapot.3ds"));
    EXPECT_FALSE(session.documentChanged);
}

// The brush runs the current paint's effect: one that needs a layer beneath refuses
// on the base layer with its message at every dab and paints nothing, and on a layer
// above the base it paints there.
TEST_F(BrushStroke, DabsRunThePaintsEffectAndItsRefusal)
{
    Material& m = centreMaterial();
    ASSERT_EQ(m.currentLayer[index(MapType::Colour)], 1);
    session.paints.currentPaint().effectId = static_cast<std::int32_t>(EffectId::Inverse);
    const std::vector<std::uint8_t> before = copyOf(*m.stack(MapType::Colour).images[1]);
    drag();
    EXPECT_EQ(brush.dabsPainted(), 0);
    EXPECT_EQ(copyOf(*m.stack(MapType::Colour).images[1]), before);
    ASSERT_FALSE(ui.messages.empty());
    for (const test::RecordedMessage& message : ui.messages)
        EXPECT_EQ(message.text, "Can't paint Inverse on the Colour base layer, please add a layer");
    EXPECT_FALSE(session.documentChanged);

    ui.texts = {std::string("Inverted")};
    const int material = static_cast<int>(&m - session.scene.materials.data());
    ASSERT_EQ(runLayerMenuCommand(session, view, material, MapType::Colour, LayerMenuCommand::NewLayer),
              LayerCommandResult::Done);
    const std::size_t refusals = ui.messages.size();
    drag();
    EXPECT_GT(brush.dabsPainted(), 1);
    EXPECT_EQ(ui.messages.size(), refusals);
    // Inverse sets the new layer to 255 minus the base beneath it, texel for texel.
    const CDIB& base = *m.stack(MapType::Colour).images[1];
    const CDIB& layer = *m.stack(MapType::Colour).images[2];
    const CDIB& alpha = *m.stack(MapType::Colour).alphas[2];
    int inverted = 0;
    for (int y = 0; y < layer.height(); ++y)
        for (int x = 0; x < layer.width(); ++x)
            if (alpha.row(y)[x] != 0) {
                ++inverted;
                ASSERT_EQ(layer.row(y)[x * 3], 255 - base.row(y)[x * 3]) << x << "," << y;
            }
    EXPECT_GT(inverted, 20);
}

} // namespace
} // namespace daub
