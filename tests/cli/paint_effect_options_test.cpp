// daubwerk-cli paint's effect options: each value lands in the field of the paint
// record (or the paint values) that the dab reads, and a bad one is refused before
// any file is opened. What the effects then paint is the painting engine's to test.

#include "app/document.h"
#include "cli/batch_scene.h"
#include "cli/commands.h"
#include "cli/paint_options.h"
#include "render/pick.h"
#include "render/renderer.h"
#include "session/session.h"
#include "tests/cli/cli_run.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <sstream>

namespace daub {
namespace {

namespace fs = std::filesystem;

const fs::path kSamples = fs::path(DAUB_SOURCE_DIR) / "samples";

using test::CliRun;

struct PaintEffectOptions : ::testing::Test {
    test::TempDir home;
    test::TempDir dir;
    void SetUp() override { setenv("DAUBWERK_HOME", home.path().c_str(), 1); }
};

TEST(EffectNames, ListNamesInAnyCaseAndCatalogueNumbersChooseTheEffect)
{
    struct Row {
        const char* text;
        std::optional<std::int32_t> id;
    };
    const Row rows[] = {
        {"Darken", 2},
        {"dARKEN", 2},
        {"smudge and paint", 27},
        {"Cloud Effect", 29},
        {"default", 1},     // the list shows "<Default>": the brackets are not needed
        {"<DEFAULT>", 1},
        {"0", 0},           // a new paint's own id, which paints as the default
        {"29", 29},
        {"5000", 5000},     // the bitmap paint
        {"30", std::nullopt},
        {"4999", std::nullopt},
        {"-1", std::nullopt},
        {"2x", std::nullopt},
        {"Smudge", 26},
        {"Smudge and", std::nullopt}, // no prefix matching
        {"", std::nullopt},
    };
    for (const Row& row : rows)
        EXPECT_EQ(cli::effectIdFromText(row.text), row.id) << "'" << row.text << "'";
}

// Every option given at once reaches its field; fields not asked for stay as the
// current paint had them.
TEST(PaintOptionFields, EachOptionSetsItsFieldOfThePaintAndThePaintValues)
{
    cli::ParsedArgs args(cli::kPaintCommand);
    std::ostringstream err;
    ASSERT_EQ(cli::parseArguments({"in.3ds", "out.dwk", "--stroke", "1,2", "--effect", "marbled", "--special-a", "7",
                                   "--special-b", "255", "--dirtiness", "0", "--background", "102030", "--area",
                                   "highlight", "--area-level", "90", "--bitmap-scale", "0.25", "--seed", "4242",
                                   "--clone-source", "5,6"},
                                  args, err),
              cli::ParseStatus::Ok)
        << err.str();
    cli::PaintOptions options;
    ASSERT_TRUE(cli::readPaintOptions(args, options, err)) << err.str();
    ASSERT_TRUE(options.cloneSource);
    EXPECT_EQ(options.cloneSource->x, 5);
    EXPECT_EQ(options.cloneSource->y, 6);

    Paint paint = makeDefaultPaint();
    paint.dirtiness = 30;
    paint.bitmapPaint = 1; // a bitmap paint asked for an effect stops stamping
    paint.wetness = 3;
    PaintValues values;
    values.background = 0xAB000000u;
    cli::applyPaintOptions(options, paint, values);
    EXPECT_EQ(paint.effectId, 28);
    EXPECT_FALSE(paint.isBitmapPaint());
    EXPECT_EQ(paint.specialA, 7);
    EXPECT_EQ(paint.specialB, 255);
    EXPECT_EQ(paint.dirtiness, 0);
    EXPECT_EQ(paint.areaMode, static_cast<std::uint8_t>(AreaMode::Highlight));
    EXPECT_EQ(paint.level, 90);
    EXPECT_EQ(paint.wetness, 3);
    // RRGGBB as typed; the word holds red in its low byte and keeps its top byte.
    EXPECT_EQ(values.background, 0xAB302010u);
    EXPECT_EQ(values.bitmapPaintScale, 0.25f);
    EXPECT_EQ(values.noiseSeed, 4242u);
    EXPECT_EQ(values.foreground, PaintValues{}.foreground);

    // Nothing given: nothing changes.
    cli::ParsedArgs none(cli::kPaintCommand);
    ASSERT_EQ(cli::parseArguments({"in.3ds", "out.dwk", "--stroke", "1,2"}, none, err), cli::ParseStatus::Ok);
    cli::PaintOptions noOptions;
    ASSERT_TRUE(cli::readPaintOptions(none, noOptions, err));
    const Paint before = paint;
    cli::applyPaintOptions(noOptions, paint, values);
    EXPECT_EQ(paint.effectId, before.effectId);
    EXPECT_EQ(paint.specialA, before.specialA);
    EXPECT_EQ(paint.areaMode, before.areaMode);
    EXPECT_EQ(values.noiseSeed, 4242u);
}

// The stored fields reach the project the command writes.
TEST_F(PaintEffectOptions, TheProjectKeepsThePaintTheStrokeUsed)
{
    const CliRun r = test::runCli({"paint", (kSamples / "teapot.3ds").string(), (dir / "p.dwk").string(), "--size",
                                   "320x240", "--stroke", "150,120 170,120", "--effect", "Alpha Checkers", "--special-a",
                                   "8", "--dirtiness", "12", "--area", "wash", "--area-level", "200", "--background",
                                   "00FF00"});
    ASSERT_EQ(r.status, 0) << r.err;
    test::ScriptedUi ui;
    Session session(ui);
    ASSERT_TRUE(openDocument(session, dir / "p.dwk"));
    const Paint& paint = *session.paints.paints.at(0);
    EXPECT_EQ(paint.effectId, 12);
    EXPECT_EQ(paint.dirtiness, 12);
    EXPECT_EQ(paint.areaMode, static_cast<std::uint8_t>(AreaMode::Wash));
    EXPECT_EQ(paint.level, 200);
    EXPECT_EQ(session.paintValues.background & 0x00FFFFFFu, 0x0000FF00u);
}

// The bitmap paint's image is read before the stroke: the brush steps one image
// (256 texels) at scale 1, half of it at 0.5; an image that cannot be read fails the
// command and writes nothing.
TEST_F(PaintEffectOptions, ABitmapPaintLoadsItsImageAndSpacesTheBrushByIt)
{
    const CliRun r = test::runCli({"paint", (kSamples / "teapot.3ds").string(), (dir / "b.dwk").string(), "--stroke",
                                   "320,240", "--bitmap-paint", (kSamples / "BRICK.PNG").string(), "--bitmap-scale",
                                   "0.5"});
    ASSERT_EQ(r.status, 0) << r.err;
    test::ScriptedUi ui;
    Session session(ui);
    ASSERT_TRUE(openDocument(session, dir / "b.dwk"));
    const Paint& paint = *session.paints.paints.at(0);
    EXPECT_EQ(paint.effectId, kBitmapPaintEffectId);
    EXPECT_EQ(paint.bitmapPaint, 1);
    EXPECT_EQ(paint.colourPath, (kSamples / "BRICK.PNG").string());
    EXPECT_TRUE(paint.uses(PaintImage::Colour));
    EXPECT_EQ(session.paintValues.bitmapPaintScale, 0.5f);
    EXPECT_EQ(session.brushes.brushes.at(0)->xSpacing, 128);
    EXPECT_EQ(session.brushes.brushes.at(0)->ySpacing, 128);

    const CliRun missing = test::runCli({"paint", (kSamples / "teapot.3ds").string(), (dir / "m.dwk").string(),
                                         "--stroke", "320,240", "--bitmap-paint", (dir / "none.png").string()});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("daubwerk-cli paint: cannot read the bitmap paint image '" + (dir / "none.png").string() +
                               "'"),
              std::string::npos)
        << missing.err;
    EXPECT_FALSE(fs::exists(dir / "m.dwk"));
}

// The clone source is the material and the low 16 bits of U and V under the point,
// as a dab there would be placed; off the model there is none, and the command says so.
TEST_F(PaintEffectOptions, TheCloneSourceIsThePickedMaterialAndPoint)
{
    std::ostringstream messages;
    cli::BatchSession batch(messages);
    ASSERT_TRUE(batch.load(kSamples / "teapot.3ds", {}));
    Renderer renderer;
    ASSERT_TRUE(batch.setUpView(renderer, {{320, 240}, "Front"}, 4));
    const Scene& scene = batch.session().scene;
    const PickResult pick = pickSurface(scene, 160, 120);
    ASSERT_TRUE(pick.hit());
    const auto source = cli::pickCloneSource(scene, {160, 120});
    ASSERT_TRUE(source);
    EXPECT_EQ(source->materialIndex, scene.faceMaterial[static_cast<std::size_t>(pick.face)]);
    EXPECT_EQ(source->u, static_cast<std::uint16_t>(pick.u));
    EXPECT_EQ(source->v, static_cast<std::uint16_t>(pick.v));
    EXPECT_FALSE(cli::pickCloneSource(scene, {0, 0})) << "the corner shows the backdrop";

    const CliRun cloned = test::runCli({"paint", (kSamples / "teapot.3ds").string(), (dir / "c.dwk").string(), "--size",
                                        "320x240", "--stroke", "150,120 170,120", "--clone-source", "160,120"});
    EXPECT_EQ(cloned.status, 0) << cloned.err;
    const CliRun off = test::runCli({"paint", (kSamples / "teapot.3ds").string(), (dir / "o.dwk").string(), "--size",
                                     "320x240", "--stroke", "150,120", "--clone-source", "0,0"});
    EXPECT_EQ(off.status, 1);
    EXPECT_EQ(off.err, "daubwerk-cli paint: --clone-source 0,0 is not on a paintable surface\n");
    EXPECT_FALSE(fs::exists(dir / "o.dwk"));
}

} // namespace
} // namespace daub
