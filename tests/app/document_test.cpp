#include "platform/cdib.h"
#include "app/document.h"
#include "session/session.h"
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

const fs::path kSamples = fs::path(DAUB_SOURCE_DIR) / "samples";

std::string bytesOf(const fs::path& p) { return test::readFile(p); }

// Where two files' bytes first differ; npos when equal. Keeps failures readable.
std::size_t firstDifference(const std::string& a, const std::string& b)
{
    const auto m = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    return m.first == a.end() && m.second == b.end() ? std::string::npos
                                                      : static_cast<std::size_t>(m.first - a.begin());
}

struct Document : ::testing::Test {
    test::TempDir dir;
    test::ScriptedUi ui;
    Session session{ui};
};

TEST_F(Document, ImportedModelBecomesAProjectThatReopensEqualAndSavesIdentically)
{
    session.prefs.mapPaths = {kSamples.string()};
    ASSERT_TRUE(openDocument(session, kSamples / "teapot.3ds"));
    EXPECT_TRUE(ui.messages.empty()) << ui.messages.front().text;
    const Scene& a = session.scene;
    ASSERT_GT(a.materialCount, 1);
    int textured = 0;
    for (std::size_t m = 1; m < a.materials.size(); ++m)
        textured += a.materials[m].textured;
    EXPECT_EQ(textured, a.materialCount); // mapped ones from their maps, others generated
    EXPECT_EQ(a.bookmarks.size(), 6u);
    EXPECT_GT(a.view.zoom, 0.0f);
    EXPECT_EQ(session.recentFiles.front(), (kSamples / "teapot.3ds").string());

    const fs::path project = dir / "pot.dwk";
    ASSERT_TRUE(saveDocumentTo(session, project));
    EXPECT_EQ(session.documentPath, (project / "pot.dwk").string());
    EXPECT_TRUE(fs::exists(project / "M1CM1.pcx"));

    test::ScriptedUi ui2;
    Session reopened(ui2);
    ASSERT_TRUE(openDocument(reopened, project / "pot.dwk"));
    EXPECT_TRUE(ui2.messages.empty());
    const Scene& b = reopened.scene;
    EXPECT_EQ(b.faceCount, a.faceCount);
    EXPECT_EQ(b.cornerUV, a.cornerUV);
    EXPECT_EQ(b.cornerNormal, a.cornerNormal);
    EXPECT_EQ(b.bookmarks.size(), a.bookmarks.size());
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
    EXPECT_EQ(reopened.prefs.mapPaths, session.prefs.mapPaths);

    // A second save of what was read produces the same files.
    const std::string firstProject = bytesOf(project / "pot.dwk");
    const std::string firstLayer = bytesOf(project / "M1CM1.pcx");
    ASSERT_TRUE(saveDocument(reopened));
    EXPECT_EQ(firstDifference(bytesOf(project / "pot.dwk"), firstProject), std::string::npos);
    EXPECT_EQ(firstDifference(bytesOf(project / "M1CM1.pcx"), firstLayer), std::string::npos);
}

TEST_F(Document, AReadOnlyProjectIsReplacedOnlyWhenTheUserSaysYes)
{
    ASSERT_TRUE(openDocument(session, kSamples / "vase.lwo", {{kSamples}, false}));
    const fs::path project = dir / "vase.dwk";
    ASSERT_TRUE(saveDocumentTo(session, project));
    const fs::path file = project / "vase.dwk";
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    const std::string before = bytesOf(file);
    session.scene.view.zoom *= 2;
    const std::string question = "vase.dwk is read-only.\nReplace it anyway?";

    ui.messages.clear();
    ui.answers = {MessageAnswer::No};
    EXPECT_FALSE(saveDocumentTo(session, file));
    EXPECT_EQ(ui.messageTexts(),
              (std::vector<std::string>{question, "Error saving vase.dwk: the file is read-only"}));
    EXPECT_EQ(ui.messages[0].buttons, MessageButtons::YesNo);
    EXPECT_EQ(bytesOf(file), before);

    ui.messages.clear();
    ui.answers = {MessageAnswer::Yes};
    EXPECT_TRUE(saveDocumentTo(session, file));
    EXPECT_EQ(ui.messageTexts(), std::vector<std::string>{question});
    EXPECT_NE(bytesOf(file), before);
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
}

TEST_F(Document, LayerFilesAreCheckedForTheirDeclaredSizeBeforeLoading)
{
    CDIB image;
    ASSERT_TRUE(image.createGrey(5, 3));
    LayerImageFiles& files = pcxLayerImageFiles();
    ASSERT_FALSE(files.save(dir / "M1BM1.pcx", image));
    EXPECT_TRUE(files.mayHold(dir / "M1BM1.pcx", 5, 3));
    EXPECT_FALSE(files.mayHold(dir / "M1BM1.pcx", 16384, 16384)); // declares another size
    EXPECT_FALSE(files.mayHold(dir / "M1BM2.pcx", 5, 3));         // missing
}

TEST_F(Document, OpenDispatchesByExtensionAndReportsBadFiles)
{
    ASSERT_TRUE(openDocument(session, kSamples / "vase.lwo", {{kSamples}, false}));
    EXPECT_GT(session.scene.faceCount, 0);

    test::writeFile(dir / "junk.3ds", "not a mesh");
    EXPECT_FALSE(openDocument(session, dir / "junk.3ds"));
    EXPECT_TRUE(session.scene.empty());
    EXPECT_EQ(ui.messages.back().text, "Bad Mesh File: " + (dir / "junk.3ds").string());

    test::writeFile(dir / "notes.txt", "x");
    EXPECT_FALSE(openDocument(session, dir / "notes.txt"));
    EXPECT_EQ(ui.messages.back().text, "Bad Mesh File: " + (dir / "notes.txt").string());

    // The newer Lightwave form: the reader says why it is refused.
    test::writeFile(dir / "new.lwo", std::string("FORM\0\0\0\4LWO2", 12));
    EXPECT_FALSE(openDocument(session, dir / "new.lwo"));
    EXPECT_EQ(ui.messages.back().text, "Bad Mesh File: " + (dir / "new.lwo").string() +
                                           "\n(LWO2 objects are not supported yet; save as LWOB)");
}

TEST_F(Document, SaveAsRefusesOtherExtensionsAndGifMapsAreRefused)
{
    ui.files.push_back((dir / "pot.max").string());
    session.scene.objectCount = 0;
    EXPECT_FALSE(saveDocumentAs(session));
    EXPECT_EQ(ui.messages.back().text, "max filetype not yet supported");
    EXPECT_EQ(ui.fileRequests.back().defaultExtension, "dwk");

    CDIB image;
    test::writeFile(dir / "logo.gif", "GIF89a");
    EXPECT_TRUE(loadMapImage(session, dir / "logo.gif", image));
    EXPECT_FALSE(image.created());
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
        const auto writable = [&r](const fs::path& d) {
            return std::find(r.writable.begin(), r.writable.end(), d.string()) != r.writable.end();
        };
        EXPECT_EQ(saveAsStartPath(session, writable, "/home/u"), r.expected);
    }

    // Through the dialog: the second Save As starts where the first one saved.
    session.prefs.mapPaths = {kSamples.string()};
    ASSERT_TRUE(openDocument(session, kSamples / "teapot.3ds"));
    fs::create_directory(dir / "out");
    ui.files = {(dir / "out" / "pot.dwk").string(), std::nullopt};
    ASSERT_TRUE(saveDocumentAs(session));
    EXPECT_FALSE(saveDocumentAs(session));
    EXPECT_EQ(ui.fileRequests.back().initialPath, (dir / "out" / "pot.dwk").string());
}

// A map that is not found is looked for by hand starting in the model's directory,
// not wherever the program happened to be started.
TEST_F(Document, LocateMapDialogStartsInTheModelsDirectory)
{
    fs::copy_file(kSamples / "teapot.3ds", dir / "teapot.3ds"); // its maps stay behind
    ui.answers = {MessageAnswer::Yes}; // locate the first map by hand; then cancel
    ASSERT_TRUE(openDocument(session, dir / "teapot.3ds"));
    ASSERT_FALSE(ui.fileRequests.empty());
    const fs::path start = ui.fileRequests.front().initialPath;
    EXPECT_EQ(start.parent_path(), dir.path());
    EXPECT_FALSE(start.filename().empty());
}

} // namespace
} // namespace daub
