/*
 * Tests the brush and paint file load, save and merge commands against a Session whose UiServices
 * is a scripted UI. That UI hands out queued file choices and merge answers and records file
 * requests, status texts, messages and wait cursor use. The fixture points the session's brush and
 * paint file paths into a fresh temporary directory and resets both tables to their defaults. Each
 * table therefore starts with the default entry alone.
 */
#include "app/data_file_commands.h"

#include "session/session.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <functional>

namespace daub {
namespace {

namespace fs = std::filesystem;

// A three-entry brush file with CRLF line ends. The paint tests load it as the wrong kind of file
// to make the read fail.
const std::string kThreeBrushes = "[General]\r\nBrushCount=3\r\n[Brush_1]\r\nName=Soft\r\n[Brush_2]\r\nName=Hard\r\n"
                                  "Feathering=0\r\n[Brush_3]\r\nName=Speckle\r\n";

// A merge dialog that does something to the file while it is open.
class MergeUi : public test::ScriptedUi {
public:
    // Runs inside chooseMergeEntries before the scripted answer comes back, so a test can change
    // the file between listing its names and merging.
    std::function<void()> whileOpen;
    std::optional<std::vector<int>> chooseMergeEntries(const MergeRequest& request) override
    {
        if (whileOpen)
            whileOpen();
        return ScriptedUi::chooseMergeEntries(request);
    }
};

class DataFileCommands : public ::testing::Test {
protected:
    DataFileCommands()
    {
        session.brushes.resetToDefault();
        session.paints.resetToDefault();
        session.prefs.brushFilePath = (dir / "Brushes.Dat").string();
        session.prefs.paintFilePath = (dir / "Paints.Dat").string();
    }

    // Appends entries named "Mine 1", "Mine 2" and so on after whatever the table already holds.
    void addBrushes(std::size_t count)
    {
        for (std::size_t i = 0; i < count; ++i) {
            session.brushes.brushes.push_back(std::make_unique<Brush>());
            session.brushes.brushes.back()->name = "Mine " + std::to_string(i + 1);
        }
    }

    test::TempDir dir;
    MergeUi ui;
    // Declared after ui so that ui is constructed first, because Session keeps a reference to it.
    Session session{ui};
};

TEST_F(DataFileCommands, LoadReplacesTheTableWithTheFile)
{
    const std::string path = (dir / "set.dat").string();
    test::writeFile(path, kThreeBrushes);
    addBrushes(2);
    // A nonzero current index, so the test can see the load reset it to 0.
    session.brushes.current = 2;
    ui.files = {path};
    EXPECT_TRUE(loadDataFileCommand(session, DataKind::Brushes));

    ASSERT_EQ(ui.fileRequests.size(), 1u);
    EXPECT_EQ(ui.fileRequests[0].filter, "Daubwerk Brushes File (*.dat) |*.dat|All Files (*.*) |*.*||");
    EXPECT_EQ(ui.fileRequests[0].defaultExtension, "dat");
    // The file dialog starts in the directory of the session's brush file path.
    EXPECT_EQ(ui.fileRequests[0].initialPath, dir.path().string());
    EXPECT_EQ(ui.statusTexts, (std::vector<std::string>{"Loading Brush file " + path + "  -  Please wait...", "Ready"}));
    EXPECT_EQ(ui.waitCursorsShown, 1);
    // A depth of 0 after one shown cursor means the wait cursor was removed again.
    EXPECT_EQ(ui.waitCursorDepth, 0);
    EXPECT_TRUE(ui.messages.empty());
    // 4 is the default entry plus the file's three: the two "Mine" entries are gone, so loading
    // replaces the table.
    ASSERT_EQ(session.brushes.brushes.size(), 4u);
    EXPECT_EQ(session.brushes.brushes[0]->name, "<Default Brush>");
    EXPECT_EQ(session.brushes.brushes[2]->name, "Hard");
    EXPECT_EQ(session.brushes.current, 0);
    // Compared byte for byte with a mask built fresh from the new current brush at the same scale.
    const HeadMask expected(*session.brushes.brushes[0], session.brushScale);
    EXPECT_TRUE(std::ranges::equal(session.headMask.bytes(), expected.bytes())) << "the mask follows the new brush";
    EXPECT_FALSE(session.dataFileFailed);

    // Cancel changes nothing.
    EXPECT_FALSE(loadDataFileCommand(session, DataKind::Paints));
    EXPECT_EQ(ui.statusTexts.size(), 2u);
}

// A file that is not a paint file is reported and remembered (the exit then writes
// nothing), and the paints the user had stay: they are not swapped for a table of
// defaults.
TEST_F(DataFileCommands, AFailedLoadIsReportedAndKeepsTheTable)
{
    const std::string path = (dir / "brushes.dat").string();
    test::writeFile(path, kThreeBrushes);
    session.paints.paints.push_back(std::make_unique<Paint>());
    session.paints.paints.back()->name = "Mine";
    ui.files = {path};
    // The brush file is offered to the paint load.
    EXPECT_FALSE(loadDataFileCommand(session, DataKind::Paints));
    EXPECT_EQ(ui.messageTexts(), std::vector<std::string>{"Problem reading " + path});
    EXPECT_EQ(ui.statusTexts.front(), "Loading Paint file " + path + "  -  Please wait...");
    EXPECT_EQ(ui.statusTexts.back(), "Ready");
    EXPECT_EQ(ui.waitCursorDepth, 0);
    EXPECT_TRUE(session.dataFileFailed);
    // 2 is the default entry plus "Mine": the failed load left the table untouched.
    ASSERT_EQ(session.paints.paints.size(), 2u);
    EXPECT_EQ(session.paints.paints[1]->name, "Mine");
}

TEST_F(DataFileCommands, SaveWritesTheTableOrSaysWhyNot)
{
    // Only the default entry: nothing to write.
    const std::string target = (dir / "saved").string();
    ui.files = {target};
    // With only the default entry nothing is written, and the message names the path with the
    // ".dat" default extension added.
    EXPECT_FALSE(saveDataFileCommand(session, DataKind::Paints));
    EXPECT_EQ(ui.messageTexts(), std::vector<std::string>{"Problem writing " + target + ".dat"});
    EXPECT_FALSE(fs::exists(target + ".dat"));

    session.paints.paints.push_back(std::make_unique<Paint>());
    session.paints.paints.back()->name = "Rust";
    ui.messages.clear();
    ui.statusTexts.clear();
    ui.files = {target};
    EXPECT_TRUE(saveDataFileCommand(session, DataKind::Paints));
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(ui.statusTexts,
              (std::vector<std::string>{"Saving Paints file " + target + ".dat  -  Please wait...", "Ready"}));
    EXPECT_EQ(ui.fileRequests.back().filter, "Daubwerk Paints File (*.dat) |*.dat|All Files (*.*) |*.*||");
    PaintTable back;
    back.resetToDefault();
    // The saved file is read back into a fresh default table: the default entry plus "Rust" makes
    // 2.
    ASSERT_EQ(loadPaintFile(target + ".dat", back), DataFileResult::Ok);
    ASSERT_EQ(back.paints.size(), 2u);
    EXPECT_EQ(back.paints[1]->name, "Rust");
}

TEST_F(DataFileCommands, MergeAppendsTheSelectedEntriesInListOrder)
{
    const std::string path = (dir / "set.dat").string();
    test::writeFile(path, kThreeBrushes);
    addBrushes(1);
    ui.files = {path};
    // The answers pick Speckle, then Soft; they are appended in that order, not in the file's
    // order.
    ui.mergeAnswers = {std::vector<int>{2, 0}};
    EXPECT_TRUE(mergeDataFileCommand(session, DataKind::Brushes));
    ASSERT_EQ(ui.mergeRequests.size(), 1u);
    EXPECT_EQ(ui.mergeRequests[0].caption, "Merging Brush file " + path);
    EXPECT_EQ(ui.mergeRequests[0].names, (std::vector<std::string>{"Soft", "Hard", "Speckle"}));
    EXPECT_EQ(ui.statusTexts, (std::vector<std::string>{"Merging Brush file " + path, "Ready"}));
    ASSERT_EQ(session.brushes.brushes.size(), 4u);
    EXPECT_EQ(session.brushes.brushes[1]->name, "Mine 1");
    EXPECT_EQ(session.brushes.brushes[2]->name, "Speckle");
    EXPECT_EQ(session.brushes.brushes[3]->name, "Soft");
    EXPECT_EQ(ui.waitCursorDepth, 0);

    // Into 98 entries: one is appended and the merge stops.
    addBrushes(94);
    ASSERT_EQ(session.brushes.brushes.size(), 98u);
    ui.files = {path};
    ui.mergeAnswers = {std::vector<int>{0, 1, 2}};
    EXPECT_TRUE(mergeDataFileCommand(session, DataKind::Brushes));
    EXPECT_EQ(session.brushes.brushes.size(), 99u);

    // Nothing selected, or Cancel: nothing happens.
    ui.files = {path, path};
    // An empty selection and a cancel (nullopt) both return false, add nothing and show no
    // message.
    ui.mergeAnswers = {std::vector<int>{}, std::nullopt};
    EXPECT_FALSE(mergeDataFileCommand(session, DataKind::Brushes));
    EXPECT_FALSE(mergeDataFileCommand(session, DataKind::Brushes));
    EXPECT_EQ(session.brushes.brushes.size(), 99u);
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(DataFileCommands, MergeReportsFilesItCannotRead)
{
    const std::string path = (dir / "set.dat").string();
    test::writeFile(path, kThreeBrushes);

    // Not a paint file: no dialog.
    ui.files = {path};
    // Reading a brush file as paints fails before any merge dialog opens.
    EXPECT_FALSE(mergeDataFileCommand(session, DataKind::Paints));
    EXPECT_EQ(ui.messageTexts(), std::vector<std::string>{"Problem reading file.  Cannot merge."});
    EXPECT_TRUE(ui.mergeRequests.empty());
    EXPECT_EQ(ui.statusTexts.back(), "Ready");

    // The file stops being a brush file while the dialog is open.
    ui.messages.clear();
    ui.files = {path};
    ui.mergeAnswers = {std::vector<int>{0}};
    // The file shrinks to a bare [General] section, so the merge's second read fails and the table
    // keeps its one default entry.
    ui.whileOpen = [&] { test::writeFile(path, "[General]\n"); };
    EXPECT_FALSE(mergeDataFileCommand(session, DataKind::Brushes));
    EXPECT_EQ(ui.messageTexts(), std::vector<std::string>{"Error reading brush file"});
    EXPECT_EQ(session.brushes.brushes.size(), 1u);
    EXPECT_EQ(ui.waitCursorDepth, 0);
}

} // namespace
} // namespace daub
