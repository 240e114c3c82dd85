/*
 * Drives the document layer end to end: opening models by their extension, saving them as project
 * directories, reopening and re-saving them, read-only files, layer file size checks, glTF export
 * and import, Save As start paths, and locating maps by hand. Every test gets a fresh fixture, so
 * its Session starts bound to a new ScriptedUi. That ScriptedUi records each message and file
 * request and replays queued answers and file names. Assertions can therefore check the scene and
 * also the exact texts and dialogs the user would have met. Models come from the samples directory
 * of the source tree, and everything written goes into a temporary directory.
 */
#include "platform/cdib.h"
#include "app/document.h"
#include "session/session.h"
#include "io/export_gltf.h"
#include "io/import_assimp.h"
#include "io/project_file.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sys/stat.h>

namespace daub {
namespace {

namespace fs = std::filesystem;

// Anchored at DAUB_SOURCE_DIR rather than the working directory, so the samples are found wherever
// the tests are run from.
const fs::path kSamples = fs::path(DAUB_SOURCE_DIR) / "samples";

// Whole-file contents, compared as raw bytes in the save round trips.
std::string bytesOf(const fs::path& p) { return test::readFile(p); }

// Where two files' bytes first differ; npos when equal. Keeps failures readable.
std::size_t firstDifference(const std::string& a, const std::string& b)
{
    // Given both ranges, std::mismatch stops at the shorter one. For "abc" against "abcd" it
    // returns offset 3, the length of the prefix they share.
    const auto m = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    // npos only when both iterators reached their ends, that is, equal length and equal bytes.
    return m.first == a.end() && m.second == b.end() ? std::string::npos
                                                      : static_cast<std::size_t>(m.first - a.begin());
}

// ui is declared before session because session is constructed from it. Reordering these members
// would pass session an unconstructed interface.
struct Document : ::testing::Test {
    test::TempDir dir;
    test::ScriptedUi ui;
    Session session{ui};
};

// Open a 3DS sample, save it as a project, reopen it in a separate session, compare everything,
// then save the reopened copy and compare bytes.
TEST_F(Document, ImportedModelBecomesAProjectThatReopensEqualAndSavesIdentically)
{
    // With the samples on the map paths, the teapot's maps are found without asking, so the open
    // is expected to show no message at all.
    session.prefs.mapPaths = {kSamples.string()};
    ASSERT_TRUE(openDocument(session, kSamples / "teapot.3ds"));
    // The streamed text is only built when the check fails, so front() is read only when a message
    // exists.
    EXPECT_TRUE(ui.messages.empty()) << ui.messages.front().text;
    const Scene& a = session.scene;
    ASSERT_GT(a.materialCount, 1);
    int textured = 0;
    // Materials are counted from 1 and entry 0 is skipped, so the sum covers exactly materialCount
    // materials.
    for (std::size_t m = 1; m < a.materials.size(); ++m)
        textured += a.materials[m].textured;
    EXPECT_EQ(textured, a.materialCount); // mapped ones from their maps, others generated
    EXPECT_EQ(a.bookmarks.size(), 6u);
    EXPECT_GT(a.view.zoom, 0.0f);
    // A successful open puts the opened file at the front of the recent files.
    EXPECT_EQ(session.recentFiles.front(), (kSamples / "teapot.3ds").string());

    // The save target is a directory. The project file of the same name is written inside it, next
    // to one image file per layer.
    const fs::path project = dir / "pot.dwk";
    ASSERT_TRUE(saveDocumentTo(session, project));
    EXPECT_EQ(session.documentPath, (project / "pot.dwk").string());
    EXPECT_TRUE(fs::exists(project / "M1CM1.pcx"));

    // A new interface and session, so nothing read back can come from the first session's memory.
    test::ScriptedUi ui2;
    Session reopened(ui2);
    ASSERT_TRUE(openDocument(reopened, project / "pot.dwk"));
    EXPECT_TRUE(ui2.messages.empty());
    const Scene& b = reopened.scene;
    EXPECT_EQ(b.faceCount, a.faceCount);
    EXPECT_EQ(b.cornerUV, a.cornerUV);
    EXPECT_EQ(b.cornerNormal, a.cornerNormal);
    EXPECT_EQ(b.bookmarks.size(), a.bookmarks.size());
    // Every layer of every map type of every material must return with the same size, the same
    // pixel bytes and the same name.
    for (std::size_t m = 1; m < a.materials.size(); ++m) {
        for (int t = 0; t < kMapTypeCount; ++t) {
            const LayerStack& sa = a.materials[m].stacks[static_cast<std::size_t>(t)];
            const LayerStack& sb = b.materials[m].stacks[static_cast<std::size_t>(t)];
            ASSERT_EQ(sa.layerCount, sb.layerCount);
            for (int j = 0; j < sa.layerCount; ++j) {
                ASSERT_EQ(sa.images[j]->byteSize(), sb.images[j]->byteSize());
                EXPECT_EQ(std::memcmp(sa.images[j]->bits(), sb.images[j]->bits(), sa.images[j]->byteSize()), 0);
                EXPECT_EQ(sa.names[j], sb.names[j]);
            }
        }
    }
    EXPECT_EQ(reopened.brushes.brushes.size(), session.brushes.brushes.size());
    EXPECT_EQ(*reopened.brushes.brushes[0], *session.brushes.brushes[0]);
    EXPECT_EQ(reopened.paints.paints[0]->name, session.paints.paints[0]->name);
    // Only the first session set map paths explicitly, yet the reopened one has the same paths.
    EXPECT_EQ(reopened.prefs.mapPaths, session.prefs.mapPaths);

    // A second save of what was read produces the same files.
    const std::string firstProject = bytesOf(project / "pot.dwk");
    // Both files are captured before the re-save, since it overwrites them in place.
    const std::string firstLayer = bytesOf(project / "M1CM1.pcx");
    // With no path given, the save goes to the documentPath that the open set.
    ASSERT_TRUE(saveDocument(reopened));
    EXPECT_EQ(firstDifference(bytesOf(project / "pot.dwk"), firstProject), std::string::npos);
    EXPECT_EQ(firstDifference(bytesOf(project / "M1CM1.pcx"), firstLayer), std::string::npos);
}

TEST_F(Document, AReadOnlyProjectIsReplacedOnlyWhenTheUserSaysYes)
{
    // The braced argument names extra directories in which maps are searched without asking, as in
    // the map search tests.
    ASSERT_TRUE(openDocument(session, kSamples / "vase.lwo", {{kSamples}, false}));
    const fs::path project = dir / "vase.dwk";
    ASSERT_TRUE(saveDocumentTo(session, project));
    const fs::path file = project / "vase.dwk";
    // Mode 0444 makes the project file read-only for everyone.
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    const std::string before = bytesOf(file);
    // A visible change, so that a save that really happens gives different bytes.
    session.scene.view.zoom *= 2;
    const std::string question = "vase.dwk is read-only.\nReplace it anyway?";

    ui.messages.clear();
    // No to the replace question must give a failed save, a second message naming the error, and
    // an untouched file.
    ui.answers = {MessageAnswer::No};
    EXPECT_FALSE(saveDocumentTo(session, file));
    EXPECT_EQ(ui.messageTexts(),
              (std::vector<std::string>{question, "Error saving vase.dwk: the file is read-only"}));
    EXPECT_EQ(ui.messages[0].buttons, MessageButtons::YesNo);
    EXPECT_EQ(bytesOf(file), before);

    ui.messages.clear();
    ui.answers = {MessageAnswer::Yes};
    // Yes replaces the file. The only message is the question itself.
    EXPECT_TRUE(saveDocumentTo(session, file));
    EXPECT_EQ(ui.messageTexts(), std::vector<std::string>{question});
    EXPECT_NE(bytesOf(file), before);
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The mask keeps only the permission bits. The replaced file must still be read-only
    // afterwards.
    EXPECT_EQ(st.st_mode & 07777, 0444u);
}

TEST_F(Document, LayerFilesAreCheckedForTheirDeclaredSizeBeforeLoading)
{
    CDIB image;
    ASSERT_TRUE(image.createGrey(5, 3));
    LayerImageFiles& files = pcxLayerImageFiles();
    ASSERT_FALSE(files.save(dir / "M1BM1.pcx", image));
    // mayHold judges the file by the size it declares, without loading its pixels.
    EXPECT_TRUE(files.mayHold(dir / "M1BM1.pcx", 5, 3));
    EXPECT_FALSE(files.mayHold(dir / "M1BM1.pcx", 16384, 16384)); // declares another size
    EXPECT_FALSE(files.mayHold(dir / "M1BM2.pcx", 5, 3));         // missing
}

TEST_F(Document, OpenDispatchesByExtensionAndReportsBadFiles)
{
    // A Lightwave file with the samples as an extra map directory opens and yields faces.
    ASSERT_TRUE(openDocument(session, kSamples / "vase.lwo", {{kSamples}, false}));
    EXPECT_GT(session.scene.faceCount, 0);

    test::writeFile(dir / "junk.3ds", "not a mesh");
    // A .3ds file that is not a mesh fails, leaves the scene empty and names the file in the
    // error.
    EXPECT_FALSE(openDocument(session, dir / "junk.3ds"));
    EXPECT_TRUE(session.scene.empty());
    EXPECT_EQ(ui.messages.back().text, "Bad Mesh File: " + (dir / "junk.3ds").string());

    test::writeFile(dir / "notes.txt", "x");
    // An unknown extension gets the same message as a bad mesh.
    EXPECT_FALSE(openDocument(session, dir / "notes.txt"));
    EXPECT_EQ(ui.messages.back().text, "Bad Mesh File: " + (dir / "notes.txt").string());

    // The newer Lightwave form goes to the general library, which says why it refuses.
    test::writeFile(dir / "new.lwo", std::string("FORM\0\0\0\4LWO2", 12));
    EXPECT_FALSE(openDocument(session, dir / "new.lwo"));
    // The message must carry more text after the name and newline: the library's reason.
    EXPECT_TRUE(ui.messages.back().text.starts_with("Bad Mesh File: " + (dir / "new.lwo").string() + "\n"));
    EXPECT_GT(ui.messages.back().text.size(), ("Bad Mesh File: " + (dir / "new.lwo").string() + "\n").size());
}

// A quad in the newer Lightwave form: one layer, four points, one polygon.
std::string lwo2Quad()
{
    // Writes the most significant byte first, as IFF chunks need. For example, 12 becomes the
    // bytes 00 00 00 0C.
    auto be32 = [](std::uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    };
    auto be16 = [](std::uint16_t v) { return std::string{static_cast<char>(v >> 8), static_cast<char>(v)}; };
    // memcpy copies the float's bits without breaking aliasing rules, so 1.0f is written as 3F 80
    // 00 00.
    auto f32 = [&](float f) {
        std::uint32_t u;
        std::memcpy(&u, &f, 4);
        return be32(u);
    };
    // A chunk is a 4-byte tag, a 4-byte big-endian length and the data. Every payload here has an
    // even length (18, 48, 14), so no pad byte is needed.
    auto chunk = [&](const char* tag, const std::string& data) { return std::string(tag, 4) + be32(static_cast<std::uint32_t>(data.size())) + data; };
    std::string points;
    // The unit square's four corners at z = 0, three floats each, 48 bytes.
    for (float v : {0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 1.f, 1.f, 0.f, 0.f, 1.f, 0.f})
        points += f32(v);
    // Layer number 0, flags 0, a zero pivot, and an empty name written as two zero bytes to keep
    // the chunk even.
    const std::string layer = be16(0) + be16(0) + f32(0) + f32(0) + f32(0) + std::string(2, '\0');
    // One FACE polygon with a vertex count of 4 and no flag bits, followed by four 2-byte point
    // indices.
    const std::string polygons = "FACE" + be16(4) + be16(0) + be16(1) + be16(2) + be16(3);
    const std::string body = "LWO2" + chunk("LAYR", layer) + chunk("PNTS", points) + chunk("POLS", polygons);
    // The FORM length counts everything after itself, including the LWO2 type.
    return "FORM" + be32(static_cast<std::uint32_t>(body.size())) + body;
}

// Today's formats open like ours: the maps they name are found beside them, layers
// are made at the map's size, and the project they become reopens without them.
TEST_F(Document, ObjWithItsMapAndLwo2OpenAndTheProjectReopensWithoutTheOriginal)
{
    test::writeFile(dir / "newer.lwo", lwo2Quad());
    ASSERT_TRUE(openDocument(session, dir / "newer.lwo", {{}, false}));
    // The one quad arrives as two triangles.
    EXPECT_EQ(session.scene.faceCount, 2);

    fs::create_directories(dir / "model" / "maps");
    test::writeFile(dir / "model" / "quad.obj", "mtllib quad.mtl\no Plane\nv -1 0 1\nv 1 0 1\nv 1 0 -1\nv -1 0 -1\n"
                                                "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nusemtl Brick\nf 1/1 2/2 3/3 4/4\n");
    // The material names its map by a path relative to the model.
    test::writeFile(dir / "model" / "quad.mtl", "newmtl Brick\nKd 0.8 0.4 0.2\nmap_Kd maps/brick.pcx\n");
    CDIB map;
    ASSERT_TRUE(map.createColour(8, 4));
    map.row(1)[3 * 2 + 2] = 200; // one red texel at (2, 1)
    // Written through the extension-based saver, so the file is a real PCX.
    ASSERT_TRUE(saveImageByExtension(map, dir / "model" / "maps" / "brick.pcx"));

    // There are no extra directories, so the map can only be found through the relative path in
    // the .mtl.
    ASSERT_TRUE(openDocument(session, dir / "model" / "quad.obj", {{}, false}));
    ASSERT_EQ(session.scene.materialCount, 1);
    const Material& m = session.scene.materials[1];
    EXPECT_EQ(m.textured, 1);
    // Layers are made at the map's 8 by 4 size, not at a default.
    EXPECT_EQ(m.mapWidth, 8);
    EXPECT_EQ(m.mapHeight, 4);
    // Layer 1 is the base layer made from the map; layer 0 is the composite that is shown.
    ASSERT_TRUE(m.stack(MapType::Colour).images[1]);
    EXPECT_EQ(m.stack(MapType::Colour).images[1]->row(1)[3 * 2 + 2], 200);

    // Out as glTF and in again: the same geometry, UVs and painted texels.
    m.stack(MapType::Colour).images[0]->row(3)[3 * 7 + 1] = 77; // "painted" into the composite
    // The composite now holds a texel absent from the map, to show that the export writes the
    // painted composite.
    const GltfExportResult exported = exportGltf(session.scene, dir / "quad.glb");
    ASSERT_TRUE(exported.ok) << exported.error;
    AssimpImport back = importAssimpFile(dir / "quad.glb");
    ASSERT_TRUE(back.ok) << back.reason;
    const Scene& b = back.model.scene;
    ASSERT_EQ(b.faceCount, 2);
    EXPECT_EQ(b.objects[0].nameView(), "Plane");
    // Corners are matched through each scene's own vertex indices, so the reimport may number its
    // vertices differently.
    for (int f = 0; f < 2; ++f)
        for (int k = 0; k < 3; ++k) {
            const auto va = static_cast<std::size_t>(session.scene.corner[k][f]);
            const auto vb = static_cast<std::size_t>(b.corner[k][f]);
            EXPECT_FLOAT_EQ(b.modelX[vb], session.scene.modelX[va]);
            EXPECT_FLOAT_EQ(b.modelZ[vb], session.scene.modelZ[va]);
            EXPECT_EQ(b.cornerUV[2 * k][f], session.scene.cornerUV[2 * k][f]);
            EXPECT_EQ(b.cornerUV[2 * k + 1][f], session.scene.cornerUV[2 * k + 1][f]);
        }
    // The reimported colour map must hold both the painted texel and the map's original red one.
    const CDIB* texture = b.materials[1].slotImages[static_cast<int>(MapSlotIndex::Colour)][0].get();
    ASSERT_TRUE(texture);
    ASSERT_EQ(texture->width(), 8);
    EXPECT_EQ(texture->row(3)[3 * 7 + 1], 77);
    EXPECT_EQ(texture->row(1)[3 * 2 + 2], 200);

    // The model directory is deleted after the save, so the reopen can use only what the project
    // holds.
    ASSERT_TRUE(saveDocumentTo(session, dir / "quad.dwk", {}));
    fs::remove_all(dir / "model");
    Session reopened{ui};
    ASSERT_TRUE(openDocument(reopened, dir / "quad.dwk"));
    EXPECT_EQ(reopened.scene.faceCount, 2);
    EXPECT_EQ(reopened.scene.objects[0].nameView(), "Plane");
    EXPECT_EQ(reopened.scene.materials[1].stack(MapType::Colour).images[1]->row(1)[3 * 2 + 2], 200);
}

TEST_F(Document, SaveAsRefusesOtherExtensionsAndGifMapsAreRefused)
{
    // The file dialog will answer with a .max name.
    ui.files.push_back((dir / "pot.max").string());
    // An empty scene is enough: the extension is refused before anything is written.
    session.scene.objectCount = 0;
    EXPECT_FALSE(saveDocumentAs(session));
    EXPECT_EQ(ui.messages.back().text, "max filetype not yet supported");
    // The dialog was offered with dwk as its default extension.
    EXPECT_EQ(ui.fileRequests.back().defaultExtension, "dwk");

    CDIB image;
    // Only the GIF signature is written. That is enough for the file to be recognised and refused.
    test::writeFile(dir / "logo.gif", "GIF89a");
    // The load reports true but leaves the image uncreated, so the caller goes on without the map.
    EXPECT_TRUE(loadMapImage(session, dir / "logo.gif", image));
    EXPECT_FALSE(image.created());
    // rfind at position 0 is a starts-with check on the licensing notice.
    EXPECT_EQ(ui.messages.back().text.rfind("Due to Compuserve's GIF licensing", 0), 0u);

    // A GIF renamed to look like a Targa is recognised by its content.
    fs::copy_file(dir / "logo.gif", dir / "logo.tga");
    EXPECT_TRUE(loadMapImage(session, dir / "logo.tga", image));
    EXPECT_FALSE(image.created());
}

// Save As starts where the user saved last, else beside the document, and never in
// a directory it cannot write to (a sample installed read-only, say): there it
// starts in the home directory instead.
TEST_F(Document, SaveAsStartsInTheLastSaveDirectoryAndNeverInAReadOnlyOne)
{
    // One case of the start-path rule: the current document and last save directory, the
    // directories that count as writable, and the expected start path.
    struct Row {
        const char* what;
        std::string documentPath, saveDirectory;
        std::vector<std::string> writable;
        std::string expected;
    };
    const Row rows[] = {
        {"no document", "", "", {}, ""},
        {"beside the model", "/m/teapot.3ds", "", {"/m"}, "/m/teapot.dwk"},
        {"a read-only model directory", "/m/teapot.3ds", "", {}, "/home/u/teapot.dwk"},
        {"the last save directory first", "/m/teapot.3ds", "/out", {"/m", "/out"}, "/out/teapot.dwk"},
        {"a last save directory gone read-only", "/m/teapot.3ds", "/out", {"/m"}, "/m/teapot.dwk"},
        {"a project re-saved in its directory", "/p/car.dwk/car.dwk", "", {"/p/car.dwk"}, "/p/car.dwk/car.dwk"},
        {"a bare file name: the current directory", "vase.lwo", "", {"."}, "vase.dwk"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        session.documentPath = r.documentPath;
        session.saveDirectory = r.saveDirectory;
        // Writability is injected, so these cases never touch the real file system. /home/u stands
        // for the home directory.
        const auto writable = [&r](const fs::path& d) {
            return std::find(r.writable.begin(), r.writable.end(), d.string()) != r.writable.end();
        };
        EXPECT_EQ(saveAsStartPath(session, writable, "/home/u"), r.expected);
    }

    // Through the dialog: the second Save As starts where the first one saved.
    session.prefs.mapPaths = {kSamples.string()};
    ASSERT_TRUE(openDocument(session, kSamples / "teapot.3ds"));
    fs::create_directory(dir / "out");
    // The first Save As receives a path; the second dialog is cancelled, and only its starting
    // path is checked.
    ui.files = {(dir / "out" / "pot.dwk").string(), std::nullopt};
    ASSERT_TRUE(saveDocumentAs(session));
    EXPECT_FALSE(saveDocumentAs(session));
    EXPECT_EQ(ui.fileRequests.back().initialPath, (dir / "out" / "pot.dwk").string());
}

// A map that is not found is looked for by hand starting in the model's directory,
// not wherever the program happened to be started.
TEST_F(Document, LocateMapDialogStartsInTheModelsDirectory)
{
    // Only the model is copied, so its maps are missing from this directory.
    fs::copy_file(kSamples / "teapot.3ds", dir / "teapot.3ds"); // its maps stay behind
    ui.answers = {MessageAnswer::Yes}; // locate the first map by hand; then cancel
    ASSERT_TRUE(openDocument(session, dir / "teapot.3ds"));
    ASSERT_FALSE(ui.fileRequests.empty());
    // The first file dialog is the locate-map request. It must start inside the model's directory
    // and name a file.
    const fs::path start = ui.fileRequests.front().initialPath;
    EXPECT_EQ(start.parent_path(), dir.path());
    EXPECT_FALSE(start.filename().empty());
}

} // namespace
} // namespace daub
