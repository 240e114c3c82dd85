/*
 * Tests the project file: writing a scene and its layer images into a project directory, reading
 * them back, the rules the reader enforces, and what the writer leaves on disk when it fails.
 * RawLayerFiles replaces the image codec with a plain dump, so byte expectations depend only on
 * the project format. buildScene fills a Session with a small scene that has objects, materials,
 * layers, bookmarks and preferences. Damage tests edit the written bytes at fixed offsets, then
 * recompute the header or trailer checksum so the reader gets past those checks to the one under
 * test. The save tests hook each file step through ProjectWriteOptions and fail the writer there,
 * or kill it, comparing directory snapshots.
 */
#include "io/project_file.h"
#include "session/project_session.h"

#include "session/session.h"
#include "io/project_paint_block.h"
#include "platform/byte_io.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace daub {
namespace {

namespace fs = std::filesystem;

// Layer images as a trivial raw format (width, height, bits per pixel, rows), so these
// tests exercise the project's own bytes and file handling, not an image codec.
class RawLayerFiles : public LayerImageFiles {
public:
    // Counts down on each successful save. With 4, four saves get through and the fifth fails with
    // no_space_on_device; every later save fails too, because the count stays at 0.
    int savesBeforeFailure = -1; // fail the n-th save (0-based); -1 never

    std::error_code save(const fs::path& path, const CDIB& image) override
    {
        if (savesBeforeFailure == 0)
            return std::make_error_code(std::errc::no_space_on_device);
        if (savesBeforeFailure > 0)
            --savesBeforeFailure;
        // Three little-endian 32-bit ints, for width, height and bits per pixel, then the image's
        // bytes.
        ByteWriter w;
        w.i32le(image.width());
        w.i32le(image.height());
        w.i32le(image.bitsPerPixel());
        w.bytes(image.bits(), image.byteSize());
        test::writeFile(path, std::string(w.buffer().begin(), w.buffer().end()));
        return {};
    }
    bool load(const fs::path& path, CDIB& image, bool colour) override
    {
        const std::string bytes = test::readFile(path);
        ByteReader r(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
        // A file shorter than the 12-byte header sets failed().
        const int w = r.i32le(), h = r.i32le(), bpp = r.i32le();
        // The stored depth must match the kind asked for, 24 for colour and 8 for grey, so a grey
        // file asked for as colour is refused rather than misread.
        if (r.failed() || bpp != (colour ? 24 : 8))
            return false;
        // Width and height come from the file, so a file of another size loads at its own size;
        // any size check is left to the caller.
        if (!(colour ? image.createColour(w, h) : image.createGrey(w, h)))
            return false;
        // Fails when the file holds fewer pixel bytes than the image needs.
        return r.read(image.bits(), image.byteSize());
    }
};

// A scene of two triangles in one object, one textured material with a base and a
// user layer in Colour and a base layer in Bump, and one untextured material.
void buildScene(Session& session)
{
    Scene& s = session.scene;
    // The counts are set before allocateScene, so the arrays it makes match them.
    s.objectCount = 1;
    s.vertexCount = 4;
    s.faceCount = 2;
    s.materialCount = 2;
    ASSERT_TRUE(session.allocateScene(false));
    s.objects[0] = {4, 2, 0, 0, {}, {}, kObjectHasTexture, 0};
    s.objects[0].setName("Box01");
    const float xs[] = {-1, 1, 1, -1}, ys[] = {-1, -1, 1, 1};
    for (int v = 0; v < 4; ++v) {
        s.modelX[v] = xs[v];
        s.modelY[v] = ys[v];
        // A distinct z per vertex (0, 0.25, 0.5, 0.75), so a swapped or dropped vertex shows in
        // the comparison.
        s.modelZ[v] = 0.25f * v;
    }
    // Face 0 is (0, 1, 2) and face 1 is (0, 2, 3), the two halves of the quad.
    const int corners[2][3] = {{0, 1, 2}, {0, 2, 3}};
    for (int f = 0; f < 2; ++f) {
        for (int c = 0; c < 3; ++c) {
            s.corner[c][f] = corners[f][c];
            // Corner arrays are indexed [component][face]. U of corner c on face f is 65536 × c +
            // f, so face 1 corner 2 has 131073; V is -7 × c, so negative values are written too.
            s.cornerUV[2 * c][f] = 65536 * c + f;
            s.cornerUV[2 * c + 1][f] = -7 * c;
            // Only the z component of each corner normal is set, to 1.
            s.cornerNormal[3 * c + 2][f] = 1.0f;
        }
        s.faceNormalZ[f] = 1.0f;
        s.faceFlags[f] = 0x0007;
        // Face 0 is in smoothing bit 1 and face 1 in bit 2.
        s.faceSmoothing[f] = 1u << f;
        // Face 0 uses BRICK WALL (1) and face 1 uses GLASS (2); slot 0 is the Default record.
        s.faceMaterial[f] = static_cast<std::int16_t>(f + 1);
    }
    Material& m = s.materials[1];
    m.setName("BRICK WALL");
    m.diffuse = 0x00C08040;
    m.shininess = 0x4020;
    m.transparency = 12;
    m.selfIllumination = 34;
    m.shading = 3;
    m.twoSided = 1;
    m.mapWidth = 5; // odd width: rows are padded
    m.mapHeight = 3;
    m.slot(MapSlotIndex::Colour).setFileName("BRICK.JPG");
    m.mapSlots[1].bytes[200] = 0x5A; // carried unchanged
    m.textured = 1;
    // Appends one layer to a stack and fills its bytes with seed + i, so the layers differ. Each
    // layer after the first also gets a grey alpha of 200 + seed, which is why no alpha file
    // exists for layer 0.
    auto addLayer = [&](MapType type, const char* name, std::uint8_t seed) {
        LayerStack& st = m.stack(type);
        const int j = st.layerCount++;
        auto image = std::make_unique<CDIB>();
        if (type == MapType::Colour)
            image->createColour(5, 3);
        else
            image->createGrey(5, 3);
        for (std::size_t i = 0; i < image->byteSize(); ++i)
            image->bits()[i] = static_cast<std::uint8_t>(seed + i);
        st.images[j] = std::move(image);
        if (j > 0) {
            st.alphas[j] = std::make_unique<CDIB>();
            st.alphas[j]->createGrey(5, 3);
            st.alphas[j]->fill(static_cast<std::uint8_t>(200 + seed));
        }
        st.names[j] = name;
    };
    // Colour ends with three layers (seeds 1 to 3) and Bump with two (seeds 4 and 5), so Bump
    // layer 1's alpha is 205.
    addLayer(MapType::Colour, "Renderer Layer (view only)", 1);
    addLayer(MapType::Colour, "Colour Base Layer", 2);
    addLayer(MapType::Colour, "Scratches", 3);
    addLayer(MapType::Bump, "Renderer Layer (view only)", 4);
    addLayer(MapType::Bump, "Bump Base Layer", 5);
    // The current layer of each stack, Colour first: Colour is on layer 2 and Bump on layer 1.
    m.currentLayer = {2, 1, 0, 0, 0};
    s.materials[2].setName("GLASS");
    s.view.rotation[1] = 77;
    s.view.zoom = 1.5f;
    s.view.modelScale = 321.0f;
    s.acceleration = 3;
    // One bookmark copies the set view and the other holds a default view, so both kinds are
    // written.
    s.bookmarks.push_back({"Front", s.view});
    s.bookmarks.push_back({"Close up", ViewState{}});
    session.prefs.ambientLevel = 20000;
    session.prefs.stillRenderLevel = 2;
    // The second path has an inner space.
    session.prefs.mapPaths = {"/maps", "/more maps"};
    session.prefs.bitmapNamePrefix = "car_";
}

std::vector<std::uint8_t> fileBytes(const fs::path& p)
{
    const std::string s = test::readFile(p);
    return {s.begin(), s.end()};
}

void writeBytes(const fs::path& p, const std::vector<std::uint8_t>& b)
{
    test::writeFile(p, std::string(b.begin(), b.end()));
}

void resealTrailer(std::vector<std::uint8_t>& b)
{
    // The trailer is the last 8 bytes, sum then xor, each little-endian. It covers the bytes
    // before it, rounded down to whole 4-byte words: for a 150-byte file, 142 bytes precede the
    // trailer and only the first 140 count. The vector must hold at least 8 bytes.
    const ProjectChecksum c = projectChecksum(std::span(b).first(((b.size() - 8) / 4) * 4));
    for (int i = 0; i < 4; ++i) {
        b[b.size() - 8 + i] = static_cast<std::uint8_t>(c.sum >> (8 * i));
        b[b.size() - 4 + i] = static_cast<std::uint8_t>(c.xorWord >> (8 * i));
    }
}

// Each test gets a fresh temporary directory, scripted UI and layer codec. Every Session in a test
// shares the codec, so savesBeforeFailure applies to every save after it is set.
struct ProjectFileTest : ::testing::Test {
    test::TempDir dir;
    test::ScriptedUi ui;
    RawLayerFiles files;
};

TEST_F(ProjectFileTest, NewProjectGetsItsOwnDirectoryAndRoundTripsByteForByte)
{
    Session first(ui);
    buildScene(first);
    const fs::path chosen = dir / "car.dwk";
    // The chosen path is not there yet, so the writer makes a directory of that name and puts the
    // project file inside it under the same name.
    const ProjectWriteResult w = writeProject(first, chosen, {10, 20, 810, 620}, files);
    ASSERT_TRUE(w.ok) << w.error;
    EXPECT_EQ(w.projectPath, chosen / "car.dwk");
    // The writer names layer files by material number, C or B for the stack, M for image or A for
    // alpha, then the layer index.
    for (const char* name : {"M1CM0.pcx", "M1CM1.pcx", "M1CA1.pcx", "M1CM2.pcx", "M1CA2.pcx", "M1BM0.pcx", "M1BM1.pcx",
                             "M1BA1.pcx"})
        EXPECT_TRUE(fs::exists(chosen / name)) << name;
    EXPECT_FALSE(fs::exists(chosen / "M1BA0.pcx"));
    EXPECT_FALSE(fs::exists(chosen / "M2CM0.pcx")); // untextured material: no files

    test::ScriptedUi ui2;
    Session second(ui2);
    const ProjectReadResult r = readProject(second, w.projectPath, files);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_TRUE(ui2.messages.empty());
    // The read returns the window rectangle that was written.
    EXPECT_EQ(r.window.right, 810);
    const Scene& a = first.scene;
    const Scene& b = second.scene;
    EXPECT_EQ(b.objects[0].nameView(), "Box01");
    EXPECT_EQ(b.modelZ, a.modelZ);
    EXPECT_EQ(b.cornerUV, a.cornerUV);
    EXPECT_EQ(b.faceMaterial, a.faceMaterial);
    EXPECT_EQ(b.materials[1].nameView(), "BRICK WALL");
    EXPECT_EQ(b.materials[1].slot(MapSlotIndex::Colour).fileName(), "BRICK.JPG");
    EXPECT_EQ(b.materials[1].mapSlots[1].bytes[200], 0x5A);
    EXPECT_EQ(b.materials[1].stack(MapType::Colour).names[2], "Scratches");
    EXPECT_EQ(b.materials[1].currentLayer[0], 2);
    const CDIB& layer = *b.materials[1].stack(MapType::Colour).images[2];
    // The pixel bytes are compared in full, across the odd width.
    EXPECT_EQ(std::memcmp(layer.bits(), a.materials[1].stack(MapType::Colour).images[2]->bits(), layer.byteSize()), 0);
    // Bump layer 1's alpha was filled with 200 + 5.
    EXPECT_EQ(b.materials[1].stack(MapType::Bump).alphas[1]->bits()[0], 205);
    ASSERT_EQ(b.bookmarks.size(), 2u);
    EXPECT_EQ(b.bookmarks[1].name, "Close up");
    EXPECT_EQ(b.view.rotation[1], 77);
    EXPECT_EQ(b.acceleration, 3);
    EXPECT_EQ(second.prefs.ambientLevel, 20000);
    EXPECT_EQ(second.prefs.mapPaths, first.prefs.mapPaths);
    EXPECT_EQ(second.prefs.bitmapNamePrefix, "car_");

    // Saving what was read gives the same bytes.
    EXPECT_EQ(encodeProject(second, r.window), fileBytes(w.projectPath));
    // As well as matching encodeProject's bytes, a second save over the same project must leave an
    // unchanged layer file exactly as it was.
    const auto before = fileBytes(chosen / "M1CM2.pcx");
    ASSERT_TRUE(writeProject(second, w.projectPath, r.window, files).ok);
    EXPECT_EQ(fileBytes(chosen / "M1CM2.pcx"), before);
}

TEST_F(ProjectFileTest, HeaderFieldsSitAtTheirFixedOffsets)
{
    Session s(ui);
    buildScene(s);
    const auto b = encodeProject(s, {1, 2, 3, 4});
    // The magic is 23 bytes including its newline and terminator; the version string starts at 32.
    EXPECT_EQ(std::memcmp(b.data(), "Daubwerk Project File\n\0", 23), 0);
    EXPECT_EQ(std::memcmp(b.data() + 32, "V01.20\n\0", 8), 0);
    ByteReader r(b);
    r.seek(64);
    EXPECT_EQ(r.i32le(), 1); // objects
    EXPECT_EQ(r.i32le(), 4); // vertices
    EXPECT_EQ(r.i32le(), 2); // faces
    EXPECT_EQ(r.i32le(), 2); // materials
    // Offset 121 holds the acceleration byte, and the bookmark count follows at 122.
    r.seek(121);
    EXPECT_EQ(r.u8(), 3);    // acceleration
    EXPECT_EQ(r.i32le(), 2); // bookmarks at 122
    r.seek(148);
    // Object records start at 148, after the header checksum words at 140 and 144.
    EXPECT_EQ(r.u32le(), 4u); // first object record: vertex count
    // Object records are 36 bytes; the material records follow, 1635 bytes each.
    EXPECT_EQ(std::memcmp(b.data() + 148 + 36, "Default", 8), 0);
    // The first material record is Default, and BRICK WALL is the one after it.
    EXPECT_EQ(std::memcmp(b.data() + 148 + 36 + 1635, "BRICK WALL", 11), 0);
}

TEST_F(ProjectFileTest, DamagedFilesAreRefusedWithTheirMessages)
{
    Session s(ui);
    buildScene(s);
    const ProjectWriteResult w = writeProject(s, dir / "p.dwk", {}, files);
    ASSERT_TRUE(w.ok);
    const auto good = fileBytes(w.projectPath);

    struct Case {
        const char* fault;
        std::function<void(std::vector<std::uint8_t>&)> damage;
        std::string message;
    };
    // Writes v little-endian at offset at, the form the file uses for its 32-bit counts.
    auto setI32 = [](std::vector<std::uint8_t>& b, std::size_t at, std::int32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i));
    };
    // The header checksum covers the first 140 bytes, with the sum at 140 and the xor at 144. Any
    // change inside the header needs it recomputed, or the read stops at the header check with
    // (2).
    auto resealHeader = [](std::vector<std::uint8_t>& b) {
        const ProjectChecksum c = projectChecksum(std::span(b).first(140));
        for (int i = 0; i < 4; ++i) {
            b[140 + i] = static_cast<std::uint8_t>(c.sum >> (8 * i));
            b[144 + i] = static_cast<std::uint8_t>(c.xorWord >> (8 * i));
        }
    };
    // The trailer is checked first. An edit left unsealed is caught there, as (5) in the xor word
    // or (4) in the sum, so each deeper case reseals the trailer, and the header too where it
    // touched it. The number sits in a different place in some messages, and the text must match
    // exactly.
    const std::vector<Case> cases = {
        {"last byte changed", [](auto& b) { b.back() ^= 0x01; }, "Bad Project file (5).  Cannot load"},
        {"trailer sum changed", [](auto& b) { b[b.size() - 8] ^= 0x01; }, "Bad Project file (4).  Cannot load"},
        {"magic changed, trailer recomputed",
         [](auto& b) { b[0] = 'X'; resealTrailer(b); }, "Bad Project file. (1)  Cannot load"},
        {"header changed, trailer recomputed",
         [&](auto& b) { setI32(b, 48, 99); resealTrailer(b); }, "Bad Project file. (2)  Cannot load"},
        {"newer version",
         [&](auto& b) { std::memcpy(b.data() + 32, "V01.30\n", 7); resealHeader(b); resealTrailer(b); },
         "DWK file is version V01.30\n\nThis version of Daubwerk can only read files up to version V01.20"},
        {"face count the file cannot hold",
         [&](auto& b) { setI32(b, 72, 50000000); resealHeader(b); resealTrailer(b); },
         "Bad Project file. (6)  Cannot load"},
        {"negative vertex count",
         [&](auto& b) { setI32(b, 68, -4); resealHeader(b); resealTrailer(b); }, "Bad Project file. (6)  Cannot load"},
        {"corner index beyond the vertex list",
         [&](auto& b) {
             // corner a of face 0 sits after UVs (6*F*4), vertices (3*V*4) and face normals (3*F*4)
             const std::size_t at = 148 + 36 + 3 * 1635 + 6 * 2 * 4 + 3 * 4 * 4 + 3 * 2 * 4;
             // Vertex index 4 is one past the four vertices 0..3.
             setI32(b, at, 4);
             resealTrailer(b);
         },
         "Bad Project file. (7)  Cannot load"},
        // Layer counts of a material record sit at its last five bytes (offset 1630).
        {"Default material with 21 Colour layers",
         [](auto& b) { b[148 + 36 + 1630] = 21; resealTrailer(b); }, "Bad Project file. (6)  Cannot load"},
        {"textured material with a negative Bump count",
         [](auto& b) { b[148 + 36 + 1635 + 1631] = 0xFF; resealTrailer(b); }, "Bad Project file. (6)  Cannot load"},
        {"shorter than a header", [](auto& b) { b.resize(150); resealTrailer(b); }, "Bad Project file. (1)  Cannot load"},
        {"truncated after the header", [](auto& b) { b.resize(400); resealTrailer(b); }, "Bad Project file. (6)  Cannot load"},
        {"empty file", [](auto& b) { b.clear(); }, "Bad Project file (4).  Cannot load"},
    };
    // Each case starts from the good bytes and a new Session. It must give exactly one message, an
    // empty scene and an unchanged current brush: a refused file leaves the session as it was.
    for (const Case& c : cases) {
        auto bytes = good;
        c.damage(bytes);
        writeBytes(w.projectPath, bytes);
        test::ScriptedUi ui2;
        Session reader(ui2);
        // The brush name is taken before the read, so any change from a partial load would show.
        const std::string brushName = reader.brushes.currentBrush().name;
        const ProjectReadResult r = readProject(reader, w.projectPath, files);
        EXPECT_FALSE(r.ok) << c.fault;
        ASSERT_EQ(ui2.messages.size(), 1u) << c.fault;
        EXPECT_EQ(ui2.messages[0].text, c.message) << c.fault;
        EXPECT_TRUE(reader.scene.empty()) << c.fault;
        EXPECT_EQ(reader.brushes.currentBrush().name, brushName) << c.fault;
    }
}

TEST_F(ProjectFileTest, MaterialsWithoutLayersReadAsEmptyStacksWithCurrentLayerZero)
{
    // In-range counts on records that can have no layers (the Default material and an
    // untextured one) are settled to empty stacks, and current layers outside their
    // stack to 0, so no consumer indexes a layer that was never loaded.
    Session s(ui);
    buildScene(s);
    const ProjectWriteResult w = writeProject(s, dir / "p.dwk", {}, files);
    ASSERT_TRUE(w.ok);
    auto b = fileBytes(w.projectPath);
    // Material records follow the 36-byte object record, 1635 bytes each. The current layers sit
    // one byte per stack from record offset 1624, and the layer counts from 1630.
    const std::size_t material0 = 148 + 36, material1 = material0 + 1635, material2 = material1 + 1635;
    b[material0 + 1630] = 20;    // Default: Colour count
    b[material0 + 1624] = 19;    // Default: Colour current layer
    b[material2 + 1632] = 5;     // GLASS (untextured): Opacity count
    b[material1 + 1625] = 7;     // BRICK WALL: Bump current layer past its two layers
    resealTrailer(b);
    writeBytes(w.projectPath, b);

    test::ScriptedUi ui2;
    Session reader(ui2);
    ASSERT_TRUE(readProject(reader, w.projectPath, files).ok);
    const auto& m = reader.scene.materials;
    EXPECT_EQ(m[0].stack(MapType::Colour).layerCount, 0);
    EXPECT_EQ(m[0].currentLayer[0], 0);
    EXPECT_EQ(m[2].stack(MapType::Opacity).layerCount, 0);
    EXPECT_EQ(m[1].stack(MapType::Colour).layerCount, 3);
    EXPECT_EQ(m[1].currentLayer[0], 2);
    // Bump's current layer of 7 is outside its two layers and reads as 0, while Colour's in-range
    // 2 is kept.
    EXPECT_EQ(m[1].currentLayer[1], 0);
}

TEST_F(ProjectFileTest, HugeDeclaredMapsAreRefusedForTheirMemoryBeforeAnyLayerIsMade)
{
    // A small project declaring 16384 x 16384 maps with 20 layers in every stack and no
    // layer files beside it: 16 GB of Colour images, 5 GB of Colour alphas and 10 GB for
    // each other stack, 59 GB in all.
    Session s(ui);
    buildScene(s);
    Material& m = s.scene.materials[1];
    // Only the declared sizes and counts change. No layer images are made, and encodeProject
    // writes just the project bytes.
    m.mapWidth = m.mapHeight = 16384;
    for (LayerStack& st : m.stacks)
        st.layerCount = 20;
    writeBytes(dir / "big.dwk", encodeProject(s, {}));

    test::ScriptedUi ui2;
    Session reader(ui2);
    // 8 << 30 is 8589934592 bytes, which the message shows as 8.0 GB.
    reader.layerMemoryLimit = std::uint64_t{8} << 30;
    EXPECT_FALSE(readProject(reader, dir / "big.dwk", files).ok);
    EXPECT_EQ(ui2.messageTexts(), std::vector<std::string>{
                                      "This scene needs 59 GB of layer memory, more than the 8.0 GB this machine can "
                                      "give.  Cannot load"});
    // Exactly one message means the refusal came before any layer file was looked for; none exist,
    // so a later check would have added load-error messages.
    EXPECT_TRUE(reader.scene.empty());
}

TEST_F(ProjectFileTest, FailedSaveLeavesThePreviousProjectAsItWas)
{
    Session s(ui);
    buildScene(s);
    const ProjectWriteResult first = writeProject(s, dir / "p.dwk", {}, files);
    ASSERT_TRUE(first.ok);
    const fs::path folder = first.projectPath.parent_path();
    const auto project = fileBytes(first.projectPath);
    // This layer's pixels change below, and it must keep its old bytes after the failed save.
    const auto layer = fileBytes(folder / "M1CM2.pcx");

    s.scene.materials[1].stack(MapType::Colour).images[2]->fill(0xEE);
    s.scene.view.zoom = 9.0f;
    files.savesBeforeFailure = 4; // the disk fills up halfway through the layers
    const ProjectWriteResult second = writeProject(s, first.projectPath, {}, files);
    EXPECT_FALSE(second.ok);
    EXPECT_EQ(second.error, "Error saving p.dwk: No space left on device");
    // Neither the project file nor any layer file is touched by a save that fails partway.
    EXPECT_EQ(fileBytes(first.projectPath), project);
    EXPECT_EQ(fileBytes(folder / "M1CM2.pcx"), layer);
    // No staging entry with ".saving-" in its name is left behind.
    for (const auto& entry : fs::directory_iterator(folder))
        EXPECT_EQ(entry.path().string().find(".saving-"), std::string::npos) << entry.path();
}

TEST_F(ProjectFileTest, SavingFewerLayersRemovesStaleLayerFiles)
{
    Session s(ui);
    buildScene(s);
    const ProjectWriteResult first = writeProject(s, dir / "p.dwk", {}, files);
    ASSERT_TRUE(first.ok);
    const fs::path folder = first.projectPath.parent_path();
    // A file with another extension and an index past the stack is also removed as stale.
    test::writeFile(folder / "M1CM7.tif", "old");
    LayerStack& st = s.scene.materials[1].stack(MapType::Colour);
    // The top Colour layer is dropped, image and alpha, so the next save has layers 0 and 1 only.
    st.layerCount = 2;
    st.images[2].reset();
    st.alphas[2].reset();
    ASSERT_TRUE(writeProject(s, first.projectPath, {}, files).ok);
    EXPECT_FALSE(fs::exists(folder / "M1CM2.pcx"));
    EXPECT_FALSE(fs::exists(folder / "M1CA2.pcx"));
    EXPECT_FALSE(fs::exists(folder / "M1CM7.tif"));
    // The layers that remain keep their files.
    EXPECT_TRUE(fs::exists(folder / "M1CM1.pcx"));
}

TEST_F(ProjectFileTest, OldVersionsReadTifNamesAndShortMapSlots)
{
    // A V01.00 file: 96-byte map slots and ".tif" layer names. Built by rewriting a
    // current file's material records and version.
    Session s(ui);
    buildScene(s);
    auto b = encodeProject(s, {});
    // The 7 bytes copy the new version and newline and leave the terminator at byte 39 in place.
    std::memcpy(b.data() + 32, "V01.00\n", 7);
    // The header and the single object record are copied as they are.
    std::vector<std::uint8_t> old(b.begin(), b.begin() + 148 + 36);
    for (int m = 0; m < 3; ++m) {
        const std::size_t at = 148 + 36 + static_cast<std::size_t>(m) * 1635;
        // Each record's first 39 bytes come before its six 264-byte map slots. The old form keeps
        // only the first 96 bytes of each slot, so an old record is 1635 - 6 × 168 = 627 bytes.
        old.insert(old.end(), b.begin() + at, b.begin() + at + 39); // up to the slots
        for (int slot = 0; slot < 6; ++slot) {
            const auto* p = b.data() + at + 39 + slot * 264;
            old.insert(old.end(), p, p + 96);
        }
        old.insert(old.end(), b.begin() + at + 39 + 6 * 264, b.begin() + at + 1635);
    }
    // The geometry and everything after the material records follow unchanged.
    old.insert(old.end(), b.begin() + 148 + 36 + 3 * 1635, b.end());
    // The version string is inside the checksummed header, so both the header and trailer
    // checksums are recomputed.
    const ProjectChecksum h = projectChecksum(std::span(old).first(140));
    for (int i = 0; i < 4; ++i) {
        old[140 + i] = static_cast<std::uint8_t>(h.sum >> (8 * i));
        old[144 + i] = static_cast<std::uint8_t>(h.xorWord >> (8 * i));
    }
    resealTrailer(old);
    writeBytes(dir / "old.dwk", old);
    // Layer files are read from the directory that holds the project file, here the temporary
    // directory itself.
    const fs::path folder = dir.path();
    for (const auto& [name, colour, alpha] : std::vector<std::tuple<std::string, MapType, bool>>{
             {"M1CM0.tif", MapType::Colour, false}, {"M1CM1.tif", MapType::Colour, false},
             {"M1CA1.tif", MapType::Colour, true}, {"M1CM2.tif", MapType::Colour, false},
             {"M1CA2.tif", MapType::Colour, true}, {"M1BM0.tif", MapType::Bump, false},
             {"M1BM1.tif", MapType::Bump, false}, {"M1BA1.tif", MapType::Bump, true}}) {
        CDIB img;
        if (colour == MapType::Colour && !alpha)
            img.createColour(5, 3);
        else
            img.createGrey(5, 3);
        // Images are filled with 42 and alphas with 99, so the checks can tell which file each
        // layer came from.
        img.fill(alpha ? 99 : 42);
        // save returns an empty error_code on success, which converts to false.
        ASSERT_FALSE(files.save(folder / name, img));
    }
    test::ScriptedUi ui2;
    Session reader(ui2);
    const ProjectReadResult r = readProject(reader, dir / "old.dwk", files);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_TRUE(ui2.messages.empty());
    // The slot's file name survives cutting the slot to 96 bytes.
    EXPECT_EQ(reader.scene.materials[1].slot(MapSlotIndex::Colour).fileName(), "BRICK.JPG");
    EXPECT_EQ(reader.scene.materials[1].stack(MapType::Colour).images[2]->bits()[0], 42);
    EXPECT_EQ(reader.scene.materials[1].stack(MapType::Bump).alphas[1]->bits()[0], 99);
}

TEST_F(ProjectFileTest, MissingOrMisSizedLayerFileBecomesABlankLayerWithAMessage)
{
    Session s(ui);
    buildScene(s);
    const ProjectWriteResult w = writeProject(s, dir / "p.dwk", {}, files);
    ASSERT_TRUE(w.ok);
    const fs::path folder = w.projectPath.parent_path();
    // One layer file is removed, and another is replaced with a 9 x 9 grey image, which the codec
    // loads at its own size.
    fs::remove(folder / "M1CM2.pcx");
    CDIB wrong;
    wrong.createGrey(9, 9);
    files.save(folder / "M1BM1.pcx", wrong);

    test::ScriptedUi ui2;
    Session reader(ui2);
    ASSERT_TRUE(readProject(reader, w.projectPath, files).ok);
    // The messages come in load order, Colour before Bump, and the read still succeeds.
    EXPECT_EQ(ui2.messageTexts(), (std::vector<std::string>{
                                      "M1CM2.pcx  -  file load error.\nPossibly corrupt or missing file.",
                                      "M1BM1.pcx  -  file load error.\nPossibly corrupt or missing file."}));
    // The mis-sized layer is replaced by a blank image at the material's 5 x 3 map size.
    const CDIB& blank = *reader.scene.materials[1].stack(MapType::Bump).images[1];
    EXPECT_EQ(blank.width(), 5);
    EXPECT_EQ(blank.height(), 3);
}

// A directory tree as relative path -> contents ("/" for a directory), to compare
// a project directory with the exact state before or after a save.
using Snapshot = std::map<std::string, std::string>;

// Keys are paths relative to root. The walk goes into subdirectories, so nested user files are
// compared too.
Snapshot snapshot(const fs::path& root)
{
    Snapshot out;
    for (const auto& e : fs::recursive_directory_iterator(root))
        out[fs::relative(e.path(), root).string()] = e.is_directory() ? "/" : test::readFile(e.path());
    return out;
}

// Rebuilds the tree from nothing, so anything a save added beside the snapshot is removed as well.
void restore(const fs::path& root, const Snapshot& state)
{
    fs::remove_all(root);
    fs::create_directory(root);
    for (const auto& [name, contents] : state) // parents sort before their entries
        if (contents == "/")
            fs::create_directory(root / name);
        else
            test::writeFile(root / name, contents);
}

std::vector<std::string> entryNames(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    // Sorted, so the comparison does not depend on the order of the directory listing.
    std::sort(names.begin(), names.end());
    return names;
}

// A pid that certainly no longer runs: a child that has exited and been reaped.
long deadPid()
{
    // The child exits at once and waitpid reaps it, so the returned number no longer belongs to a
    // live process.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

TEST_F(ProjectFileTest, AFailureOrAKillAtEveryStepLeavesTheOldOrTheNewProject)
{
    using platform::FileStep;
    Session s(ui);
    buildScene(s);
    const fs::path folder = dir / "p.dwk";
    // This first save creates the folder p.dwk with the project file p.dwk inside it.
    ASSERT_TRUE(writeProject(s, folder, {}, files).ok);
    // The user's own things in the project's directory must survive every outcome.
    test::writeFile(folder / "notes.txt", "mine");
    fs::create_directory(folder / "refs");
    test::writeFile(folder / "refs" / "photo.jpg", "jpeg");
    const Snapshot oldState = snapshot(folder);

    // The new project differs in the project file, in a layer's pixels and in its
    // file list (the Scratches layer is gone).
    Material& m = s.scene.materials[1];
    m.stack(MapType::Colour).images[1]->fill(0xEE);
    m.stack(MapType::Colour).layerCount = 2;
    m.currentLayer[0] = 1;
    s.scene.view.zoom = 9.0f;

    // A full save run first records every file step in order. The failure and kill runs count hook
    // calls against this list, which relies on each run taking the same steps.
    std::vector<FileStep> steps;
    ProjectWriteOptions counting;
    counting.fileStepHook = [&](FileStep step, const fs::path&) {
        steps.push_back(step);
        return std::error_code{};
    };
    ASSERT_TRUE(writeProject(s, folder / "p.dwk", {}, files, counting).ok);
    const Snapshot newState = snapshot(folder);
    ASSERT_NE(newState, oldState);
    EXPECT_FALSE(newState.count("M1CM2.pcx"));
    EXPECT_EQ(newState.at("notes.txt"), "mine");
    // The one step that turns the old project into the new one.
    const std::size_t swapAt =
        static_cast<std::size_t>(std::find(steps.begin(), steps.end(), FileStep::Exchange) - steps.begin());
    EXPECT_LT(swapAt, steps.size());

    // The staging entry this process's own save would leave beside the project folder.
    const std::string ownStaging = "p.dwk" + platform::savingSuffix();
    auto openAndCheck = [&](const std::string& what, bool ownLeftover) {
        test::ScriptedUi readerUi;
        Session reader(readerUi);
        EXPECT_TRUE(readProject(reader, folder / "p.dwk", files).ok) << what;
        EXPECT_TRUE(readerUi.messages.empty()) << what;
        // Opening removed what a killed save left behind; what this still running
        // process could not remove stays until its own next save.
        const std::vector<std::string> expected =
            ownLeftover ? std::vector<std::string>{"p.dwk", ownStaging} : std::vector<std::string>{"p.dwk"};
        // Lists the parent directory. It must hold only the project folder, plus this live
        // process's staging entry when that process's removal step failed.
        EXPECT_EQ(entryNames(dir.path()), expected) << what;
        // Cleared here so the next round starts without it.
        fs::remove_all(dir / ownStaging);
    };

    for (std::size_t n = 0; n < steps.size(); ++n) {
        const std::string what = "step " + std::to_string(n);
        // A failure at step n: the old project whenever the save says it failed.
        restore(folder, oldState);
        std::size_t seen = 0;
        ProjectWriteOptions failing;
        failing.fileStepHook = [&](FileStep, const fs::path&) {
            // Fails only the n-th hook call; every other step succeeds.
            return seen++ == n ? std::make_error_code(std::errc::io_error) : std::error_code{};
        };
        const ProjectWriteResult r = writeProject(s, folder / "p.dwk", {}, files, failing);
        // Only a failure at a RemoveStaging step still counts as a saved project; a failure at any
        // other step must be reported.
        EXPECT_EQ(r.ok, steps[n] == FileStep::RemoveStaging) << what;
        if (!r.ok) {
            EXPECT_EQ(r.error, "Error saving p.dwk: Input/output error") << what;
        }
        // A failed save leaves exactly the old state, and a successful one exactly the new.
        EXPECT_EQ(snapshot(folder), r.ok ? newState : oldState) << what;
        openAndCheck(what + " (failed)", steps[n] == FileStep::RemoveStaging);

        // A kill at step n, in a child process so that nothing after it runs.
        restore(folder, oldState);
        // The save runs in a forked child, so the kill is an _exit at step n and nothing after it
        // runs, not even destructors.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::size_t childSeen = 0;
            ProjectWriteOptions dying;
            dying.fileStepHook = [&](FileStep, const fs::path&) {
                if (childSeen++ == n)
                    ::_exit(0);
                return std::error_code{};
            };
            // Exit 3 means the save finished without ever reaching step n, which the status check
            // catches.
            writeProject(s, folder / "p.dwk", {}, files, dying);
            ::_exit(3);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << what;
        openAndCheck(what + " (killed)", false);
        const Snapshot after = snapshot(folder);
        EXPECT_TRUE(after == oldState || after == newState) << what << ": a mix of old and new";
        // The hook runs before its step, so a kill at the Exchange step itself still leaves the
        // old project; only kills after it leave the new one.
        EXPECT_EQ(after == newState, n > swapAt) << what;
    }
}

TEST_F(ProjectFileTest, OpenAndSaveRemoveTheTemporariesOfProcessesThatNoLongerRun)
{
    Session s(ui);
    buildScene(s);
    const fs::path folder = dir / "p.dwk";
    ASSERT_TRUE(writeProject(s, folder, {}, files).ok);
    const std::string dead = std::to_string(deadPid());
    // Names that carry ".saving-" and the pid of a process no longer running, with or without a
    // ".part" ending, are leftovers to remove.
    const std::vector<std::string> stale = {"M1CM0.pcx.saving-" + dead, "p.dwk.saving-" + dead,
                                            "M1CA1.pcx.saving-" + dead + ".part"};
    // pid 1 always runs; names without a pid are the user's.
    const std::vector<std::string> kept = {"M1CM1.pcx.saving-1", "notes.saving-draft", "M1CM0.pcx.part"};

    // The same leftovers are planted twice, to be removed first by opening and then by saving.
    for (const bool byOpen : {true, false}) {
        const std::string what = byOpen ? "open" : "save";
        for (const std::string& name : stale)
            test::writeFile(folder / name, "left over");
        for (const std::string& name : kept)
            test::writeFile(folder / name, "keep");
        // Staging directories beside the project folder: this project's under a dead pid is
        // removed, pid 1's is kept, and another project's is left alone even under a dead pid.
        fs::create_directory(dir / ("p.dwk.saving-" + dead));
        test::writeFile(dir / ("p.dwk.saving-" + dead) / "p.dwk", "half a save");
        fs::create_directory(dir / "p.dwk.saving-1");
        fs::create_directory(dir / ("other.dwk.saving-" + dead)); // another project's

        if (byOpen) {
            test::ScriptedUi readerUi;
            Session reader(readerUi);
            ASSERT_TRUE(readProject(reader, folder / "p.dwk", files).ok);
        } else {
            ASSERT_TRUE(writeProject(s, folder / "p.dwk", {}, files).ok);
        }
        for (const std::string& name : stale)
            EXPECT_FALSE(fs::exists(folder / name)) << what << " " << name;
        for (const std::string& name : kept)
            EXPECT_EQ(test::readFile(folder / name), "keep") << what << " " << name;
        EXPECT_EQ(entryNames(dir.path()),
                  (std::vector<std::string>{"other.dwk.saving-" + dead, "p.dwk", "p.dwk.saving-1"}))
            << what;
        // Removed by hand so the second round starts from the same state.
        fs::remove(dir / "p.dwk.saving-1");
        fs::remove(dir / ("other.dwk.saving-" + dead));
    }
}

TEST_F(ProjectFileTest, ANewProjectThatCannotBeWrittenLeavesNothingAndSaysWhy)
{
    Session s(ui);
    buildScene(s);
    // The third layer save fails, partway through a brand-new project.
    files.savesBeforeFailure = 2;
    const ProjectWriteResult full = writeProject(s, dir / "n.dwk", {}, files);
    EXPECT_FALSE(full.ok);
    EXPECT_EQ(full.error, "Error saving n.dwk: No space left on device");
    // A failed new project leaves nothing behind, not even its directory.
    EXPECT_TRUE(entryNames(dir.path()).empty());
    files.savesBeforeFailure = -1;

    // A directory the user may not write to. Root may write anywhere, so the attempt
    // runs in a child that has given up root.
    const bool root = ::geteuid() == 0;
    // Without root, the owner keeps read and search but loses write. As root, write is withheld
    // from group and others, and the child takes those roles by switching to user and group 65534,
    // which do not own the directory.
    if (!root)
        fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
    else
        fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                         fs::perms::others_read | fs::perms::others_exec);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Group first, because once setuid gives up root, setgid is no longer allowed; exit 2
        // marks a failure to drop root.
        if (root && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(2);
        // The child exits 0 only for the expected refusal, and 1 for any other outcome.
        const ProjectWriteResult denied = writeProject(s, dir / "n.dwk", {}, files);
        ::_exit(!denied.ok && denied.error == "Error saving n.dwk: Permission denied" ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // Write permission is restored before the checks, so the temporary directory can still be
    // removed.
    fs::permissions(dir.path(), fs::perms::owner_all);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(entryNames(dir.path()).empty());
}

TEST_F(ProjectFileTest, AReadOnlyProjectFileIsReplacedOnlyWhenAllowedAndKeepsItsMode)
{
    Session s(ui);
    buildScene(s);
    const fs::path folder = dir / "p.dwk";
    ASSERT_TRUE(writeProject(s, folder, {}, files).ok);
    const fs::path project = folder / "p.dwk";
    ::chmod(project.c_str(), 0444);
    ::chmod((folder / "M1CM1.pcx").c_str(), 0600);
    // Taken after both modes are set; the layer file's 0600 checks that replaced layer files keep
    // their mode too.
    const Snapshot before = snapshot(folder);
    s.scene.view.zoom = 4.0f;

    // Without replaceReadOnly, the save is refused before anything changes and sets readOnly.
    const ProjectWriteResult refused = writeProject(s, project, {}, files);
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(refused.readOnly);
    EXPECT_EQ(refused.error, "Error saving p.dwk: the file is read-only");
    EXPECT_EQ(snapshot(folder), before);

    ProjectWriteOptions allowed;
    allowed.replaceReadOnly = true;
    ASSERT_TRUE(writeProject(s, project, {}, files, allowed).ok);
    EXPECT_NE(test::readFile(project), before.at("p.dwk"));
    struct stat st {};
    ASSERT_EQ(::stat(project.c_str(), &st), 0);
    // The replacement gets the old file's 0444 mode back.
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    ASSERT_EQ(::stat((folder / "M1CM1.pcx").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST(CountedString, LengthFormsAndTruncation)
{
    // Lengths on both sides of each boundary: 254 and 255, then 65533 and 65534.
    for (std::size_t n : {std::size_t{0}, std::size_t{254}, std::size_t{255}, std::size_t{65533}, std::size_t{65534}}) {
        ByteWriter w;
        writeCountedString(w, std::string(n, 'x'));
        // One prefix byte below 255, three below 0xFFFE, seven from there on; so 255 characters
        // take 3 + 255 bytes, and 65534 take 7 + 65534.
        const std::size_t prefix = n < 255 ? 1 : n < 0xFFFE ? 3 : 7;
        EXPECT_EQ(w.size(), prefix + n) << n;
        ByteReader r(w.buffer());
        std::string back;
        ASSERT_TRUE(readCountedString(r, back));
        EXPECT_EQ(back.size(), n);
    }
    // A prefix that declares more characters than remain in the four bytes; the read must fail
    // rather than run past them.
    const std::uint8_t lying[] = {0xFF, 0x10, 0x00, 'a'};
    ByteReader r(lying);
    std::string s;
    EXPECT_FALSE(readCountedString(r, s));
}

} // namespace
} // namespace daub
