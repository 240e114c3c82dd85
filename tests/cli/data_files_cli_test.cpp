// daubwerk-cli and the Brushes and Paints files: info prints a file's entries as JSON,
// paint chooses its brush and paint from such files.

#include "paint/brush.h"
#include "tests/cli/cli_run.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace daub {
namespace {

namespace fs = std::filesystem;

// DAUB_SOURCE_DIR is a build-time macro naming the source tree, so the sample models are found
// wherever the tests run from.
const fs::path kSamples = fs::path(DAUB_SOURCE_DIR) / "samples";

// Points DAUBWERK_HOME at a fresh empty directory before each test, replacing any value already
// set. dir holds the files each test writes.
struct DataFilesCli : ::testing::Test {
    test::TempDir home;
    test::TempDir dir;
    void SetUp() override { setenv("DAUBWERK_HOME", home.path().c_str(), 1); }
};

TEST_F(DataFilesCli, InfoPrintsEveryEntryWithEveryField)
{
    const std::string path = (dir / "Mixed.DAT").string();
    // CRLF line endings, a name containing quotes, a key written as "Special A: " and a
    // backslashed Windows path are all read.
    test::writeFile(path, "[General]\r\nBrushCount=1\r\nPaintCount=1\r\n"
                          "[Brush_1]\r\nName=Soft \"round\"\r\nX_Size=7\r\n"
                          "[Paint_1]\r\nNotes=rust\r\nSpecial A: =7\r\nBitmap Paint=1\r\nColour Path=C:\\maps\\a.bmp\r\n");
    const test::CliRun r = test::runCli({"info", path});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string head(kBrushHeadByteSize * 2, '0');
    // Fields the file leaves out print their defaults (y_size 10, feathering 4). The head prints
    // as two zero digits per byte. A paint with no Name is named by its section, "Paint_1". Quotes
    // and backslashes come out escaped.
    EXPECT_EQ(r.out,
              "{\"file\":\"" + path + "\",\"format\":\"dat\","
              "\"brushes\":[{\"section\":1,\"name\":\"Soft \\\"round\\\"\",\"notes\":\"\",\"head\":\"" + head +
                  "\",\"bump\":0,\"dab_count\":0,\"spacing_mode\":0,\"x_spacing\":0,\"y_spacing\":0,"
                  "\"auto_repeat\":0,\"fade_time\":0,\"rotation\":0,\"x_size\":7,\"y_size\":10,\"feathering\":4,"
                  "\"head_type\":1,\"shape\":1}],"
              "\"paints\":[{\"section\":1,\"name\":\"Paint_1\",\"notes\":\"rust\",\"level\":0,\"area_mode\":0,"
                  "\"colour_on\":1,\"self_illum_on\":0,\"bump_on\":0,\"shininess_on\":0,\"opacity_on\":0,"
                  "\"effect_id\":0,\"bitmap_paint\":1,\"wetness\":0,\"dirtiness\":0,\"special_a\":7,\"special_b\":0,"
                  "\"x_tiling\":1,\"y_tiling\":1,\"tile_order\":0,\"use_colour_image\":0,\"use_bump_image\":0,"
                  "\"use_self_illum_image\":0,\"use_opacity_image\":0,\"use_shininess_image\":0,"
                  "\"use_alpha_image\":0,\"alpha_from_corner\":1,\"colour_path\":\"C:\\\\maps\\\\a.bmp\","
                  "\"bump_path\":\"\",\"self_illum_path\":\"\",\"shininess_path\":\"\",\"opacity_path\":\"\","
                  "\"alpha_path\":\"\"}]}\n");

    const test::CliRun starter = test::runCli({"info", (fs::path(DAUB_SOURCE_DIR) / "data" / "Brushes.Dat").string()});
    EXPECT_EQ(starter.status, 0) << starter.err;
    // The starter brush file holds only brushes, so no "paints" key is printed at all, not even an
    // empty list.
    EXPECT_EQ(starter.out.find("\"paints\""), std::string::npos) << "only the kinds the file holds";

    // Without the [General] section with its counts, the file is refused with status 1.
    test::writeFile(dir / "other.dat", "[Brush_1]\nName=x\n");
    const test::CliRun bad = test::runCli({"info", (dir / "other.dat").string()});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err, "Not a brush or paint file: " + (dir / "other.dat").string() + "\n");
}

// A brush that allows two dabs per stroke and a paint that touches no map type, both
// from files: the stroke lays two dabs, and the paint leaves the layers as they were.
TEST_F(DataFilesCli, PaintTakesItsBrushAndPaintFromFiles)
{
    const std::string brushes = (dir / "b.dat").string();
    const std::string paints = (dir / "p.dat").string();
    // The wanted brush is the second section, so the choice must go by name, not by position.
    test::writeFile(brushes, "[General]\nBrushCount=2\n[Brush_1]\nName=Other\n[Brush_2]\nName=Two Dabs\nNumberOfDabs=2\n"
                             "Brush_Type=0\n");
    test::writeFile(paints, "[General]\nPaintCount=1\n[Paint_1]\nName=Nothing\nColour Map=0\n");
    const std::string teapot = (kSamples / "teapot.3ds").string();
    const std::string out = (dir / "t.dwk").string();
    const std::vector<std::string> stroke{"--stroke", "200,300 260,300 320,300", "--raw-events"};

    // Removes the output project first, so each run writes a fresh t.dwk.
    auto paint = [&](std::vector<std::string> options) {
        std::vector<std::string> args{"paint", teapot, out};
        args.insert(args.end(), stroke.begin(), stroke.end());
        args.insert(args.end(), options.begin(), options.end());
        fs::remove_all(out);
        return test::runCli(args);
    };
    const test::CliRun twoDabs = paint({"--brushes", brushes, "--brush", "Two Dabs"});
    ASSERT_EQ(twoDabs.status, 0) << twoDabs.err;
    // The stroke's report must contain a line that starts with "2 dabs".
    EXPECT_NE(twoDabs.out.find("\n2 dabs"), std::string::npos) << twoDabs.out;

    // A plain conversion gives the untouched colour map to compare byte for byte.
    ASSERT_EQ(test::runCli({"convert", teapot, (dir / "plain.dwk").string()}).status, 0);
    const test::CliRun nothing = paint({"--paints", paints, "--paint", "Nothing"});
    ASSERT_EQ(nothing.status, 0) << nothing.err;
    EXPECT_EQ(test::readFile(dir / "t.dwk" / "M1CM1.pcx"), test::readFile(dir / "plain.dwk" / "M1CM1.pcx"));

    // An unknown brush name, a paints file given as brushes, and a missing paint file. Each must
    // fail with status 1 and exactly one stderr line.
    const struct {
        std::vector<std::string> options;
        std::string err;
    } failures[] = {
        {{"--brushes", brushes, "--brush", "Missing"},
         "daubwerk-cli paint: no brush named 'Missing' in '" + brushes + "'\n"},
        {{"--brushes", paints, "--brush", "Nothing"}, "daubwerk-cli paint: cannot read the brush file '" + paints + "'\n"},
        {{"--paints", (dir / "none.dat").string(), "--paint", "Nothing"},
         "daubwerk-cli paint: cannot read the paint file '" + (dir / "none.dat").string() + "'\n"},
    };
    for (const auto& f : failures) {
        const test::CliRun r = paint(f.options);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, f.err);
    }
}

} // namespace
} // namespace daub
