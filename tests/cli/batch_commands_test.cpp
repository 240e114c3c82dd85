// convert, info on projects, export-maps and render: the batch road from a model to
// a project, its maps and a picture, without a window.

#include "cli/cli.h"
#include "tests/cli/cli_run.h"
#include "platform/image_library.h"
#include "tests/support/hang_guard.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <sys/stat.h>

namespace daub {
namespace {

namespace fs = std::filesystem;

// Sample models such as teapot.3ds and vase.lwo are read from the source tree, and their maps lie
// beside them.
const fs::path kSamples = fs::path(DAUB_SOURCE_DIR) / "samples";

using test::CliRun;

CliRun run(const std::vector<std::string>& args) { return test::runCli(args); }

// Each test points DAUBWERK_HOME at its own empty directory, so every CLI run reads a fresh
// profile and leaves no settings behind for the next test.
struct BatchCommands : ::testing::Test {
    test::TempDir home;
    test::TempDir dir;
    void SetUp() override { setenv("DAUBWERK_HOME", home.path().c_str(), 1); }
};

TEST_F(BatchCommands, ConvertThenInfoThenExportMaps)
{
    // The teapot's maps lie beside it: found without a map path or a question.
    const CliRun convert = run({"convert", (kSamples / "teapot.3ds").string(), (dir / "pot.dwk").string(),
                                "--texture-size", "32x16"});
    ASSERT_EQ(convert.status, 0) << convert.err;
    // Converting to pot.dwk makes a directory of that name holding the project file pot.dwk, and
    // convert prints that inner path.
    const fs::path project = dir / "pot.dwk" / "pot.dwk";
    EXPECT_EQ(convert.out, project.string() + "\n");

    const CliRun info = run({"info", project.string()});
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("\"format\":\"dwk\""), std::string::npos);
    // A converted project holds the view-only renderer layer followed by one colour base layer.
    EXPECT_NE(info.out.find("\"names\":[\"Renderer Layer (view only)\",\"Colour Base Layer\"]"), std::string::npos);
    EXPECT_NE(info.out.find("\"map_width\":256"), std::string::npos);

    // The maps are written under their own names, here BRICK, with the extension of the chosen
    // format.
    const CliRun exported = run({"export-maps", project.string(), (dir / "maps").string(), "--format", "tga"});
    ASSERT_EQ(exported.status, 0) << exported.err;
    EXPECT_TRUE(fs::exists(dir / "maps" / "BRICK.tga"));
    const auto loaded = ImageLibrary().loadFile(dir / "maps" / "BRICK.tga");
    ASSERT_TRUE(loaded.ok());
    EXPECT_EQ(loaded.value().width(), 256);
}

TEST_F(BatchCommands, ExportGltfWritesAModelThatOpensAgainWithItsMaps)
{
    const fs::path glb = dir / "pot.glb";
    const CliRun r = run({"export-gltf", (kSamples / "teapot.3ds").string(), glb.string(), "--texture-size", "32x16"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, glb.string() + "\n");
    const CliRun info = run({"info", glb.string()});
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("\"format\":\"glb\""), std::string::npos);
    // A "*0" colour reference means the painted map is embedded as the first image of the .glb
    // file, not kept as a separate file.
    EXPECT_NE(info.out.find("\"colour\":\"*0\""), std::string::npos) << info.out; // the painted map, embedded

    // Only the extension of the output name picks glTF, so a .fbx name fails with status 1 and a
    // message before anything is written.
    const CliRun wrong = run({"export-gltf", (kSamples / "teapot.3ds").string(), (dir / "pot.fbx").string()});
    EXPECT_EQ(wrong.status, 1);
    EXPECT_EQ(wrong.err, "Error exporting " + (dir / "pot.fbx").string() + ": the file name must end in .glb or .gltf\n");
}

TEST_F(BatchCommands, RenderDrawsTheModelIntoTheBackdrop)
{
    const fs::path out = dir / "pot.png";
    const CliRun r = run({"render", (kSamples / "teapot.3ds").string(), "--out", out.string(), "--size", "80x60",
                          "--level", "3", "--view", "Top"});
    ASSERT_EQ(r.status, 0) << r.err;
    auto image = ImageLibrary().loadPlaneFile(out, PlaneKind::Colour);
    ASSERT_TRUE(image.ok());
    const CDIB& frame = image.value();
    ASSERT_EQ(frame.width(), 80);
    // The corner shows the backdrop grey, the centre the model.
    EXPECT_EQ(frame.row(0)[0], 144);
    // With three bytes per pixel, the pixel at column 40 of row 30 is the centre of the 80x60
    // frame, where the Top view puts the model.
    const std::uint8_t* centre = frame.row(30) + 40 * 3;
    EXPECT_FALSE(centre[0] == 144 && centre[1] == 144 && centre[2] == 144);
}

TEST_F(BatchCommands, PaintLaysAStrokeIntoANewLayerAndSavesIt)
{
    const CliRun r = run({"paint", (kSamples / "teapot.3ds").string(), (dir / "p.dwk").string(), "--size", "320x240",
                          "--stroke", "130,120 150,120 170,125", "--raw-events", "--colour", "00FF00", "--new-layer"});
    ASSERT_EQ(r.status, 0) << r.err;
    // With raw events, each of the three stroke points lays exactly one dab.
    EXPECT_NE(r.out.find("3 dabs"), std::string::npos) << r.out;
    const CliRun info = run({"info", (dir / "p.dwk" / "p.dwk").string()});
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("\"Colour Base Layer\",\"New Colour Layer\""), std::string::npos);
}

// The texels that differ between two layer files, as separate 8-connected patches.
int changedPatches(const fs::path& before, const fs::path& after)
{
    auto a = ImageLibrary().loadPlaneFile(before, PlaneKind::Colour);
    auto b = ImageLibrary().loadPlaneFile(after, PlaneKind::Colour);
    // A failed load or a size mismatch returns -1, which no test expects as a patch count, so the
    // test fails instead of comparing texels that do not line up.
    if (!a.ok() || !b.ok() || a.value().width() != b.value().width() || a.value().height() != b.value().height())
        return -1;
    const int w = a.value().width(), h = a.value().height();
    // One flag per texel, set where the three colour bytes differ between the two files.
    std::vector<char> changed(static_cast<std::size_t>(w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            changed[static_cast<std::size_t>(y * w + x)] =
                std::memcmp(a.value().row(y) + 3 * x, b.value().row(y) + 3 * x, 3) != 0;
    int patches = 0;
    std::vector<std::pair<int, int>> stack;
    // Each changed texel still flagged starts a new patch, and the flood below clears every texel
    // joined to it.
    for (int start = 0; start < w * h; ++start) {
        if (!changed[static_cast<std::size_t>(start)])
            continue;
        ++patches;
        // A flag is cleared when its texel is pushed, so no texel enters the stack twice and the
        // flood always ends.
        changed[static_cast<std::size_t>(start)] = 0;
        // The index is split back into column and row; with w = 256, index 513 gives x = 1 and y =
        // 2.
        stack.push_back({start % w, start / w});
        while (!stack.empty()) {
            const auto [x, y] = stack.back();
            stack.pop_back();
            // All eight neighbours are checked, so texels that touch only at a corner still join
            // one patch.
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx >= 0 && ny >= 0 && nx < w && ny < h && changed[static_cast<std::size_t>(ny * w + nx)]) {
                        changed[static_cast<std::size_t>(ny * w + nx)] = 0;
                        stack.push_back({nx, ny});
                    }
                }
        }
    }
    return patches;
}

TEST_F(BatchCommands, AStrokeThroughTwoPointsPaintsALineUnlessRawEventsAreAsked)
{
    // A quick drag across the teapot's body: the default brush lays a dab per
    // reported position, so only positions along the way make one line of paint.
    const std::string teapot = (kSamples / "teapot.3ds").string();
    ASSERT_EQ(run({"convert", teapot, (dir / "plain.dwk").string()}).status, 0);
    struct Row {
        const char* option;
        int patches;
    };
    // Two stroke points 240 pixels apart give one joined line by default, but two separate dabs,
    // and so two patches, when raw events are asked for.
    for (const Row& row : {Row{nullptr, 1}, Row{"--raw-events", 2}}) {
        SCOPED_TRACE(row.option ? row.option : "default");
        std::vector<std::string> args{"paint", teapot, (dir / "p.dwk").string(), "--stroke", "200,300 440,300"};
        if (row.option)
            args.push_back(row.option);
        // The output project is removed before each row so that the compared layer file comes from
        // this run alone.
        fs::remove_all(dir / "p.dwk");
        const CliRun r = run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        // M1CM1.pcx is compared against the unpainted conversion, so every changed texel comes
        // from the stroke.
        EXPECT_EQ(changedPatches(dir / "plain.dwk" / "M1CM1.pcx", dir / "p.dwk" / "M1CM1.pcx"), row.patches);
    }
}

TEST_F(BatchCommands, AProjectOpensByItsDirectory)
{
    // Saving car.dwk makes the directory car.dwk holding car.dwk; naming either opens it.
    ASSERT_EQ(run({"convert", (kSamples / "vase.lwo").string(), (dir / "car.dwk").string(), "--texture-size", "8x8"})
                  .status,
              0);
    // The directory, the directory with a trailing slash and the inner file all name the same
    // project.
    for (const fs::path& given : {dir / "car.dwk", fs::path((dir / "car.dwk").string() + "/"), dir / "car.dwk" / "car.dwk"}) {
        const CliRun info = run({"info", given.string()});
        EXPECT_EQ(info.status, 0) << given << ": " << info.err;
        EXPECT_NE(info.out.find("\"format\":\"dwk\""), std::string::npos) << given;
    }
    // The same project is both input and output, and the first line printed is the inner project
    // file it was saved to.
    const CliRun painted = run({"paint", (dir / "car.dwk").string(), (dir / "car.dwk").string(), "--stroke", "320,240"});
    EXPECT_EQ(painted.status, 0) << painted.err;
    EXPECT_EQ(painted.out.substr(0, painted.out.find('\n')), (dir / "car.dwk" / "car.dwk").string());

    // A directory that does not hold its namesake is not a project.
    fs::create_directories(dir / "empty.dwk");
    // A .dwk directory without a file of the same name inside is refused with status 1.
    EXPECT_EQ(run({"info", (dir / "empty.dwk").string()}).status, 1);
}

TEST_F(BatchCommands, HelpGivesTheUnitsAndDefaultsOfTheRenderAngles)
{
    const CliRun help = run({"--help"});
    ASSERT_EQ(help.status, 0);
    // Each text must appear in the help output: the angle unit, the absolute meaning, the default
    // angles and the example rotation.
    for (const char* text : {"1/1024 turn", "absolute", "512,0,0", "512,512,0", "--rotate 0,0,0"})
        EXPECT_NE(help.out.find(text), std::string::npos) << text << " missing from:\n" << help.out;
}

TEST_F(BatchCommands, BadArgumentsAndBadFiles)
{
    struct Row {
        std::vector<std::string> args;
        int status;
    };
    const fs::path junk = dir / "junk.3ds";
    test::writeFile(junk, "junk");
    // Status 2 marks an argument error found before any file is read, such as a missing output, a
    // zero size, an unknown view, a level of 7, a rotation of two numbers, an unknown format, a
    // bad stroke or a bad colour. Status 1 marks a failure on the data itself: an unknown brush, a
    // junk mesh or an unsupported output type.
    const Row rows[] = {
        {{"convert", "only-one.3ds"}, 2},
        {{"render", (kSamples / "vase.lwo").string(), "--out", (dir / "v.png").string(), "--size", "0x5"}, 2},
        {{"render", (kSamples / "vase.lwo").string(), "--out", (dir / "v.png").string(), "--view", "Sideways"}, 2},
        {{"render", (kSamples / "vase.lwo").string(), "--out", (dir / "v.png").string(), "--level", "7"}, 2},
        {{"render", (kSamples / "vase.lwo").string(), "--out", (dir / "v.png").string(), "--rotate", "1,2"}, 2},
        {{"export-maps", "p.dwk", "out", "--format", "gif"}, 2},
        {{"paint", "in.3ds", "out.dwk", "--stroke", "1;2"}, 2},
        {{"paint", "in.3ds", "out.dwk", "--stroke", "1,2", "--colour", "GREEN"}, 2},
        {{"paint", (kSamples / "vase.lwo").string(), (dir / "v.dwk").string(), "--stroke", "1,2", "--brush", "None"}, 1},
        {{"convert", junk.string(), (dir / "j.dwk").string()}, 1},
        {{"convert", (kSamples / "vase.lwo").string(), (dir / "v.max").string()}, 1},
    };
    // The command and the last argument name the failing row.
    for (const Row& row : rows)
        EXPECT_EQ(run(row.args).status, row.status) << row.args[0] << " " << row.args.back();
}

// A FIFO for the profile, and one for the model: a plain open() of either blocks for
// ever. The profile counts as unreadable (defaults), the model as a bad mesh file.
TEST_F(BatchCommands, FifosAreRefusedWithoutBlocking)
{
    const test::HangGuard guard;
    ASSERT_EQ(::mkfifo((home / "daubwerk.ini").c_str(), 0600), 0);
    const fs::path model = dir / "model.3ds";
    ASSERT_EQ(::mkfifo(model.c_str(), 0600), 0);

    // Reading the FIFO model must fail at once as a bad mesh file instead of waiting for a writer.
    const CliRun bad = run({"info", model.string()});
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("Bad Mesh File: " + model.string() + "\n"), std::string::npos) << bad.err;
    const CliRun convert = run({"convert", model.string(), (dir / "m.dwk").string()});
    EXPECT_EQ(convert.status, 1);

    // A render still succeeds with the FIFO profile, which is read as unreadable so the defaults
    // apply.
    const CliRun render = run({"render", (kSamples / "teapot.3ds").string(), "--out", (dir / "pot.png").string(),
                               "--size", "40x30", "--level", "1"});
    EXPECT_EQ(render.status, 0) << render.err;
    // The FIFO profile is left in place, not replaced by a written file.
    EXPECT_TRUE(fs::is_fifo(home / "daubwerk.ini"));
}

} // namespace
} // namespace daub
