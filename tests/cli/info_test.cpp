// daubwerk-cli info: the JSON a script reads, and the failure report.

#include "cli/cli.h"
#include "tests/support/chunk_writer.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <sstream>

namespace daub {
namespace {

// The exit status and both captured streams of one in-process run.
struct CliRun {
    int status;
    std::string out, err;
};

// Puts "info" in front, so tests pass only the file and its options.
CliRun info(const std::vector<std::string>& args)
{
    std::ostringstream out, err;
    std::vector<std::string> all{"info"};
    all.insert(all.end(), args.begin(), args.end());
    const int status = cli::runCli(all, out, err);
    return {status, out.str(), err.str()};
}

// One textured triangle in material "RED" and a second, hidden mesh.
std::string sampleFile()
{
    test::FixtureMesh tri;
    tri.name = "Tri";
    tri.vertices = {{0, 0, 0}, {2, 0, 0}, {0, 0, 4}};
    // The fourth value of a face is its flags, which the geometry output reports as 7.
    tri.faces = {{0, 1, 2, 7}};
    tri.uvs = {{0, 0}, {1, 0}, {0.5f, 1}};
    tri.smoothing = {3};
    tri.groups = {{"RED", {0}}};
    // The copy loses its UVs and material groups, so its face falls back to material 0 and zero
    // UVs.
    test::FixtureMesh hidden = tri;
    hidden.name = "Ghost \"q\"";
    hidden.hidden = true;
    hidden.uvs.clear();
    hidden.groups.clear();
    test::FixtureMaterial red;
    red.name = "RED";
    red.diffuse = {1, 0, 0};
    red.textureMap = "RED.TGA";
    const auto bytes = test::build3ds({tri, hidden}, {red});
    return std::string(bytes.begin(), bytes.end());
}

TEST(CliInfo, PrintsTheSceneAsOneJsonObject)
{
    test::TempDir dir;
    const auto path = (dir / "tri.3ds").string();
    test::writeFile(path, sampleFile());
    // Expected values: vertex_count 6 counts both meshes' three corners. Flags are 1 for the
    // visible object and 2 for the hidden one. Materials list a "Default" at index 0 ahead of RED
    // while material_count is 1. Diffuse packs red {1,0,0} as 16711680 (0xFF0000) and white as
    // 16777215.
    const CliRun r = info({path});
    ASSERT_EQ(r.status, 0) << r.err;
    // Model scale: the box is 2 x 4 x 0 (model y is file z), diagonal sqrt 20.
    const std::string expected =
        "{\"file\":\"" + path +
        "\",\"format\":\"3ds\",\"vertex_count\":6,\"face_count\":2,\"object_count\":2,\"material_count\":1,"
        "\"model_scale\":7155.4175,"
        "\"objects\":[{\"name\":\"Tri\",\"vertex_count\":3,\"face_count\":1,\"first_vertex\":0,\"first_face\":0,"
        "\"flags\":1},{\"name\":\"Ghost \\\"q\\\"\",\"vertex_count\":3,\"face_count\":1,\"first_vertex\":3,"
        "\"first_face\":1,\"flags\":2}],"
        "\"materials\":[{\"index\":0,\"name\":\"Default\",\"diffuse\":16777215,\"shininess\":0,\"transparency\":0,"
        "\"self_illumination\":0,\"shading\":0,\"two_sided\":0,\"self_illuminated\":0,\"maps\":{\"colour\":\"\","
        "\"opacity\":\"\",\"bump\":\"\",\"shininess\":\"\",\"self_illumination\":\"\"}},"
        "{\"index\":1,\"name\":\"RED\",\"diffuse\":16711680,\"shininess\":0,\"transparency\":0,"
        "\"self_illumination\":0,\"shading\":3,\"two_sided\":0,\"self_illuminated\":0,\"maps\":{\"colour\":"
        "\"RED.TGA\",\"opacity\":\"\",\"bump\":\"\",\"shininess\":\"\",\"self_illumination\":\"\"}}]}\n";
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(r.err, "");
}

TEST(CliInfo, GeometryAddsCentredVerticesAndFaces)
{
    test::TempDir dir;
    const auto path = (dir / "tri.3ds").string();
    test::writeFile(path, sampleFile());
    // With --geometry the same object also carries the vertex and face lists.
    const CliRun r = info({path, "--geometry"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Centre (1, 2, 0): file vertex (2, 0, 0) becomes model (1, -2, 0).
    EXPECT_NE(r.out.find("\"vertices\":[[-1,-2,0],[1,-2,0],[-1,2,0],"), std::string::npos) << r.out;
    // UVs print as 16.16 fixed point: 1 becomes 65536 and 0.5 becomes 32768. The hidden mesh's
    // face has all-zero UVs and material 0.
    EXPECT_NE(r.out.find("\"faces\":[{\"corners\":[0,1,2],\"uv\":[0,0,65536,0,32768,65536],\"flags\":7,"
                         "\"smoothing\":3,\"material\":1},{\"corners\":[3,4,5],\"uv\":[0,0,0,0,0,0],\"flags\":7,"
                         "\"smoothing\":3,\"material\":0}]}"),
              std::string::npos)
        << r.out;
}

TEST(CliInfo, FailuresExitWithStatusOneAndTheRecordedErrors)
{
    test::TempDir dir;
    const auto path = (dir / "cut.3ds").string();
    // Only the first 40 bytes are kept, so the chunk structure is broken. The report goes to
    // stderr and stdout stays empty.
    test::writeFile(path, sampleFile().substr(0, 40));
    const CliRun cut = info({path});
    EXPECT_EQ(cut.status, 1);
    EXPECT_EQ(cut.out, "");
    EXPECT_EQ(cut.err, "Bad Mesh File: " + path +
                           "\nERR_INVALID_CHUNK: An invalid chunk structure was encountered while reading the "
                           "database. Usually caused by a corrupt database or file\n");

    const auto lwo2 = (dir / "new.lwo").string();
    test::writeFile(lwo2, std::string("FORM\0\0\0\4LWO2", 12));
    // The newer Lightwave form goes to the general library, whose reason follows.
    EXPECT_EQ(info({lwo2}).err, "Bad Mesh File: " + lwo2 + "\nLWO: No meshes loaded\n");

    // A path that does not exist and has an unknown extension gives only the "Bad Mesh File" line,
    // with no reason after it.
    const CliRun unknown = info({(dir / "model.xyz").string()});
    EXPECT_EQ(unknown.status, 1);
    EXPECT_EQ(unknown.err, "Bad Mesh File: " + (dir / "model.xyz").string() + "\n");

    // No file, or an unknown option, is an argument error with status 2, not a load failure.
    EXPECT_EQ(info({}).status, 2);
    EXPECT_EQ(info({path, "--bogus"}).status, 2);
}

} // namespace
} // namespace daub
