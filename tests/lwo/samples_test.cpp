// The bundled samples must stay loadable: the Lightwave vase through the importer,
// and the teapot's 3D Studio chunk tree checked here by a small independent walker
// (the 3D Studio importer has tests of its own).
#include "app/model_import.h"
#include "session/session.h"
#include "platform/byte_io.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

namespace daub {
namespace {

const std::filesystem::path kSamples = std::filesystem::path(DAUB_SOURCE_DIR) / "samples";

std::vector<std::uint8_t> readBytes(const std::filesystem::path& path)
{
    const std::string text = test::readFile(path);
    // Each char of the file text becomes one byte, so an unreadable or empty file gives an empty
    // vector, which the test rejects before importing.
    return {text.begin(), text.end()};
}

// Each test reads the committed files from the source tree's samples directory, so a missing or
// moved sample fails here rather than at run time.
TEST(Samples, VaseLoadsWithCylindricalCoordinatesAndSmoothCorners)
{
    test::ScriptedUi ui;
    Session session(ui);
    const auto bytes = readBytes(kSamples / "vase.lwo");
    ASSERT_FALSE(bytes.empty());
    std::vector<int> percents;
    // The importer reports progress through the callback, and the last value it reports must be
    // 100.
    ASSERT_TRUE(importLightwave(session, bytes, [&](int p) { percents.push_back(p); }));
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(percents.back(), 100);

    const Scene& s = session.scene;
    // 32 points round, 25 rings; 24 x 32 wall quads and a 32-sided base fan.
    EXPECT_EQ(s.vertexCount, 800);
    // The counts follow from the comment above: 32 × 25 = 800 points, each wall quad is split into
    // two triangles, and a 32-sided fan gives 32 − 2 = 30 triangles.
    EXPECT_EQ(s.faceCount, 24 * 32 * 2 + 30);
    ASSERT_EQ(s.materialCount, 2);
    EXPECT_EQ(s.materials[1].nameView(), "Base");
    EXPECT_EQ(s.materials[2].nameView(), "Vase");
    EXPECT_EQ(s.objects[0].flags, kObjectHasTexture);
    // Materials are read at indices 1 and 2, the same numbers that faceMaterial holds below. Each
    // one's colour map must name a file that sits beside the sample.
    for (int m = 1; m <= 2; ++m) {
        const std::string map = s.materials[m].slot(MapSlotIndex::Colour).fileName();
        EXPECT_TRUE(std::filesystem::exists(kSamples / map)) << map;
    }

    int smoothed = 0;
    for (int f = 0; f < s.faceCount; ++f) {
        if (s.faceMaterial[f] != 2)
            continue;
        // cornerUV holds u in row 2k and v in row 2k+1 for corner k. The spread of u across one
        // face must stay under the bound, so no triangle wraps around the seam.
        std::int32_t uMin = INT32_MAX, uMax = INT32_MIN;
        for (int k = 0; k < 3; ++k) {
            uMin = std::min(uMin, s.cornerUV[2 * k][f]);
            uMax = std::max(uMax, s.cornerUV[2 * k][f]);
            const std::int32_t v = s.cornerUV[2 * k + 1][f];
            EXPECT_TRUE(v >= -1 && v <= 65537) << "face " << f; // the wall spans the projection's height
        }
        EXPECT_LT(uMax - uMin, 52428) << "face " << f << " sweeps across the seam";
        // A face counts as smoothed when its first corner normal differs in x from the flat face
        // normal.
        smoothed += s.cornerNormal[0][f] != s.faceNormalX[f];
    }
    EXPECT_GT(smoothed, 24 * 32); // the wall is round, not faceted
}

// One chunk of a 3D Studio file: id, data bytes (after the 6-byte header) and children.
struct Chunk3ds {
    std::uint16_t id = 0;
    std::span<const std::uint8_t> data;
    std::vector<Chunk3ds> children;
};

// Chunks that hold only sub-chunks, or a fixed prefix followed by sub-chunks.
std::size_t childOffset(std::uint16_t id, std::span<const std::uint8_t> data)
{
    switch (id) {
    case 0x4D4D: case 0x3D3D: case 0xAFFF: case 0xA010: case 0xA020: case 0xA030: case 0xA040: case 0xA041:
    case 0xA200: case 0x4100:
        return 0;
    case 0x4000: { // name, then sub-chunks
        const auto nul = std::find(data.begin(), data.end(), 0);
        return nul == data.end() ? data.size() : static_cast<std::size_t>(nul - data.begin()) + 1;
    }
    case 0x4120: // face list, then its sub-chunks
        return data.size() >= 2 ? 2 + 8 * std::size_t(data[0] | (data[1] << 8)) : data.size();
    default:
        return data.size(); // a leaf
    }
}

// Each chunk has a 6-byte header: a u16 id, then a u32 length that includes the header. So a
// length of 6 means empty data, and a length below 6 is rejected. Children are parsed recursively,
// so one bad chunk anywhere fails the whole tree. Leftover bytes fewer than a header also fail,
// through atEnd.
bool parseChunks(ByteReader r, std::vector<Chunk3ds>& out)
{
    while (r.remaining() >= 6) {
        Chunk3ds c;
        c.id = r.u16le();
        const std::uint32_t length = r.u32le();
        if (length < 6 || length - 6 > r.remaining())
            return false;
        c.data = r.bytes(length - 6);
        const std::size_t offset = childOffset(c.id, c.data);
        if (offset > c.data.size() || !parseChunks(ByteReader(c.data.subspan(offset)), c.children))
            return false;
        out.push_back(std::move(c));
    }
    return r.atEnd();
}

// Returns only the first child with that id. The pointer points into parent.children and lives as
// long as the tree does.
const Chunk3ds* child(const Chunk3ds& parent, std::uint16_t id)
{
    for (const auto& c : parent.children)
        if (c.id == id)
            return &c;
    return nullptr;
}

// Takes the bytes up to the first NUL, or the whole span if there is none.
std::string cName(std::span<const std::uint8_t> data)
{
    const auto nul = std::find(data.begin(), data.end(), 0);
    return std::string(data.begin(), nul);
}

TEST(Samples, TeapotChunkTreeIsWholeAndConsistent)
{
    const auto bytes = readBytes(kSamples / "teapot.3ds");
    ASSERT_GT(bytes.size(), 6u);
    std::vector<Chunk3ds> roots;
    ASSERT_TRUE(parseChunks(ByteReader(bytes), roots)) << "a chunk runs past its parent";
    ASSERT_EQ(roots.size(), 1u);
    ASSERT_EQ(roots[0].id, 0x4D4D);
    const Chunk3ds* editor = child(roots[0], 0x3D3D);
    ASSERT_NE(editor, nullptr);

    // Materials are collected in a first pass over the editor's children, so that each object's
    // face-group name can be checked against them in the second pass.
    std::set<std::string> materials;
    std::set<std::string> maps;
    for (const Chunk3ds& c : editor->children) {
        if (c.id != 0xAFFF)
            continue;
        const Chunk3ds* name = child(c, 0xA000);
        ASSERT_NE(name, nullptr);
        materials.insert(cName(name->data));
        // Each of these three ids must hold a 0x0011 child whose data is exactly 3 bytes.
        for (std::uint16_t colour : {0xA010, 0xA020, 0xA030}) {
            const Chunk3ds* chunk = child(c, colour);
            ASSERT_NE(chunk, nullptr);
            ASSERT_NE(child(*chunk, 0x0011), nullptr);
            EXPECT_EQ(child(*chunk, 0x0011)->data.size(), 3u);
        }
        if (const Chunk3ds* map = child(c, 0xA200)) {
            ASSERT_NE(child(*map, 0xA300), nullptr);
            const std::string file = cName(child(*map, 0xA300)->data);
            // The map's file name is limited to 12 characters and must exist among the samples.
            EXPECT_LE(file.size(), 12u);
            EXPECT_TRUE(std::filesystem::exists(kSamples / file)) << file;
            maps.insert(file);
        }
    }
    EXPECT_GE(materials.size(), 4u);
    EXPECT_GE(maps.size(), 1u);

    int objects = 0;
    std::size_t totalFaces = 0;
    for (const Chunk3ds& c : editor->children) {
        if (c.id != 0x4000)
            continue;
        ++objects;
        const std::string objectName = cName(c.data);
        SCOPED_TRACE(objectName);
        EXPECT_FALSE(objectName.empty());
        const Chunk3ds* mesh = child(c, 0x4100);
        ASSERT_NE(mesh, nullptr);
        const Chunk3ds* points = child(*mesh, 0x4110);
        const Chunk3ds* uvs = child(*mesh, 0x4140);
        const Chunk3ds* faces = child(*mesh, 0x4120);
        ASSERT_TRUE(points && uvs && faces);
        ByteReader pr(points->data);
        const std::uint16_t vertexCount = pr.u16le();
        // The point chunk is a u16 count followed by 12 bytes per vertex. The UV chunk must give
        // the same count and 8 bytes per vertex, which is read as 2 × count floats that must each
        // lie in [0, 1].
        EXPECT_EQ(points->data.size(), 2u + 12u * vertexCount);
        ByteReader ur(uvs->data);
        ASSERT_EQ(ur.u16le(), vertexCount);
        ASSERT_EQ(uvs->data.size(), 2u + 8u * vertexCount);
        for (int i = 0; i < 2 * vertexCount; ++i) {
            const float t = ur.f32le();
            ASSERT_TRUE(t >= 0.0f && t <= 1.0f);
        }
        ByteReader fr(faces->data);
        const std::uint16_t faceCount = fr.u16le();
        totalFaces += faceCount;
        for (int f = 0; f < faceCount; ++f) {
            // Each face is four u16 values. Only the first three are indices: they must be in
            // range and all different. The fourth is read only to step past it.
            const std::uint16_t a = fr.u16le(), b = fr.u16le(), cc = fr.u16le();
            fr.u16le();
            ASSERT_TRUE(a < vertexCount && b < vertexCount && cc < vertexCount);
            ASSERT_TRUE(a != b && b != cc && a != cc);
        }
        const Chunk3ds* group = child(*faces, 0x4130);
        ASSERT_NE(group, nullptr);
        const std::string material = cName(group->data);
        EXPECT_TRUE(materials.count(material)) << material;
        // The group's data is the material name, its NUL, then a count and that many face indices,
        // so the subspan skips name.size() + 1 bytes.
        ByteReader gr(group->data.subspan(material.size() + 1));
        const std::uint16_t grouped = gr.u16le();
        EXPECT_EQ(grouped, faceCount);
        for (int i = 0; i < grouped; ++i)
            ASSERT_LT(gr.u16le(), faceCount);
        const Chunk3ds* smoothing = child(*faces, 0x4150);
        ASSERT_NE(smoothing, nullptr);
        // The smoothing chunk holds 4 bytes for each face.
        EXPECT_EQ(smoothing->data.size(), 4u * faceCount);
    }
    EXPECT_GE(objects, 4);
    EXPECT_GT(totalFaces, 5000u); // tessellated finely enough to look smooth
}

TEST(Samples, CommittedFilesMatchTheirGenerator)
{
    // A sample edited by hand, or a generator changed without regenerating, drifts
    // apart from the script that documents it.
    if (std::system("python3 --version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3 not available";
    test::TempDir out;
    // The script path and the output directory are wrapped in single quotes so the shell takes
    // each as one argument. The script writes the generated samples into the temporary directory.
    const std::string command = "python3 '" + (std::filesystem::path(DAUB_SOURCE_DIR) / "scripts" / "make_samples.py").string() +
                                "' '" + out.path().string() + "' > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // The images are left out: their compressed bytes depend on the zlib version.
    for (const char* name : {"teapot.3ds", "vase.lwo"}) {
        SCOPED_TRACE(name);
        const std::string generated = test::readFile(out / name);
        ASSERT_FALSE(generated.empty());
        // The comparison is of whole bytes, so any change to a generated sample, or to the script
        // without regenerating, fails here with the command to rerun.
        EXPECT_TRUE(generated == test::readFile(kSamples / name)) << "run scripts/make_samples.py";
    }
}

} // namespace
} // namespace daub
