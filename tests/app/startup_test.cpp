#include "app/document.h"
#include "app/recent_files.h"
#include "session/session.h"
#include "app/startup.h"
#include "app/tips.h"
#include "cli/cli.h"
#include "tests/support/hang_guard.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <sys/stat.h>

namespace daub {
namespace {

// Data files that hold no entry (as the starter files once did).
const std::string kEmptyBrushFile = "[General]\r\nBrushCount=0\r\n";
const std::string kEmptyPaintFile = "[General]\r\nPaintCount=0\r\n";

class StartUp : public ::testing::Test {
protected:
    StartUp()
    {
        setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
        setenv("DAUBWERK_HOME", home.path().c_str(), 1);
        test::writeFile(install / "tips.txt", "A starter tip.\n");
    }

    std::filesystem::path marker() const { return runtime / "daubwerk-link" / "DaubLink:Running"; }
    ProgramPaths paths() const { return {home.path(), install.path()}; }

    test::TempDir home, runtime, install;
    test::ScriptedUi ui;
    Session session{ui};
};

TEST_F(StartUp, FirstRunWithoutAnyFilesReportsTheDataFilesAndExitsWithACleanProfile)
{
    Application app(session, paths());
    app.startUp(parseCommandLine({"/models/ship.3ds"}));

    const std::string dir = home.path().string();
    EXPECT_EQ(ui.messageTexts(),
              (std::vector<std::string>{
                  "There was a problem opening Brushes.Dat, please make sure it is located in: " + dir,
                  "There was a problem opening Paints.Dat, please make sure it is located in: " + dir}));
    ASSERT_EQ(session.brushes.brushes.size(), 1u);
    EXPECT_EQ(session.brushes.currentBrush().name, "<Default Brush>");
    EXPECT_EQ(session.paints.currentPaint().name, "<Default Paint>");
    EXPECT_EQ(session.prefs.brushFilePath, (home / "Brushes.Dat").string());
    EXPECT_EQ(session.prefs.paintFilePath, (home / "Paints.Dat").string());
    EXPECT_EQ(session.scene.cursorId, -1);
    EXPECT_TRUE(session.scene.empty());
    EXPECT_EQ(test::readFile(home / "tips.txt"), "A starter tip.\n") << "starter tips copied on first run";
    EXPECT_FALSE(std::filesystem::exists(marker())) << "the marker comes after the frame";

    EXPECT_TRUE(app.finishStartUp()) << "tips show at start-up by default";
    EXPECT_TRUE(std::filesystem::exists(marker()));
    EXPECT_TRUE(platform::AtomTable(runtime / "daubwerk-link").find(platform::kRunningAtomName));
    EXPECT_EQ(app.fileToOpen(), "/models/ship.3ds");

    app.exitProgram();
    EXPECT_FALSE(std::filesystem::exists(marker()));
    EXPECT_FALSE(std::filesystem::exists(home / "Brushes.Dat")) << "a default-only table is not written";
    EXPECT_FALSE(std::filesystem::exists(home / "Paints.Dat"));
    platform::Profile written;
    ASSERT_EQ(written.load(home / "daubwerk.ini"), platform::Profile::LoadResult::Loaded);
    EXPECT_EQ(written.getInt("General Preferences", "StillRenderLevel", -1), 4);
    EXPECT_EQ(written.getInt("Lighting", "BackgroundColour", -1), 144);
    EXPECT_EQ(written.getInt("Undo", "Buffer Size", -1), 256) << "a new profile gets room for long strokes";
    EXPECT_EQ(written.getInt("Map Paths", "MapPathCount", -1), 0);
    EXPECT_TRUE(session.brushes.brushes.empty());
    EXPECT_TRUE(session.paints.paints.empty());

    app.exitProgram(); // a second exit (signal after Exit) does nothing
    EXPECT_EQ(ui.messages.size(), 2u);
}

TEST_F(StartUp, AbsurdProfileStartsWithDefaultsAndIsRewrittenClean)
{
    test::writeFile(home / "Brushes.Dat", kEmptyBrushFile);
    test::writeFile(home / "Paints.Dat", kEmptyPaintFile);
    test::writeFile(home / "daubwerk.ini", "[General Preferences]\r\nStillRenderLevel=99\r\n"
                                           "[Map Paths]\r\nMapPathCount=1000000\r\nMapPath0=" +
                                               std::string(10000, 'p') + "\r\n\x01\x02garbage\x7f\r\n"
                                               "[Mine]\r\nKeep=this\r\n");
    Application app(session, paths());
    app.startUp({});
    EXPECT_EQ(session.prefs.stillRenderLevel, 4);
    ASSERT_EQ(session.prefs.mapPaths.size(), 1u);
    EXPECT_EQ(session.prefs.mapPaths[0].size(), 255u);
    EXPECT_EQ(ui.messageTexts(),
              std::vector<std::string>{"MapPath1 does not exist in INI file.  No further Map Paths loaded."});

    app.finishStartUp();
    app.exitProgram();
    const std::string text = test::readFile(home / "daubwerk.ini");
    EXPECT_EQ(text.find('\x01'), std::string::npos);
    EXPECT_EQ(text.find(std::string(256, 'p')), std::string::npos);
    platform::Profile written;
    written.loadText(text);
    EXPECT_EQ(written.getInt("General Preferences", "StillRenderLevel", -1), 4);
    EXPECT_EQ(written.getInt("Map Paths", "MapPathCount", -1), 1);
    EXPECT_EQ(written.getString("Mine", "Keep", ""), "this");
    EXPECT_EQ(test::readFile(home / "Brushes.Dat"), kEmptyBrushFile);

    // The next start reads it without any message.
    test::ScriptedUi again;
    Session next(again);
    Application nextApp(next, paths());
    nextApp.startUp({});
    EXPECT_TRUE(again.messages.empty());
}

TEST_F(StartUp, FailedDataFileLoadSkipsEveryExitWrite)
{
    const std::string profile = "[Lighting]\nBackgroundColour=20\n";
    test::writeFile(home / "daubwerk.ini", profile);
    Application app(session, paths());
    app.startUp({});
    app.finishStartUp();
    session.prefs.backgroundColour = 200;
    session.dataFileFailed = true; // a brush file the user chose did not load
    app.exitProgram();
    EXPECT_EQ(test::readFile(home / "daubwerk.ini"), profile);
    EXPECT_FALSE(std::filesystem::exists(home / "Brushes.Dat"));
    EXPECT_FALSE(std::filesystem::exists(marker())) << "the marker goes all the same";
}

// Start-up reads both tables after their default entry; the exit writes them back
// over the same files, keeping sections of their own. A file that is not a data
// file is reported and the table keeps only its default entry.
TEST_F(StartUp, DataFilesAreReadAtStartUpAndWrittenBackAtExit)
{
    test::writeFile(home / "Brushes.Dat", "[General]\r\nBrushCount=2\r\n[Brush_1]\r\nName=Soft\r\n"
                                          "[Brush_2]\r\nName=Hard\r\nFeathering=0\r\n[Mine]\r\nKeep=this\r\n");
    test::writeFile(home / "Paints.Dat", "not a paint file");
    test::writeFile(install / "Brushes.Dat", "[General]\nBrushCount=0\n");
    test::writeFile(install / "StarterTiles.bmp", "tiles");
    Application app(session, paths());
    app.startUp({});
    EXPECT_EQ(test::readFile(home / "StarterTiles.bmp"), "tiles") << "the stamp paint's tiles come with the set";
    EXPECT_NE(test::readFile(home / "Brushes.Dat"), "[General]\nBrushCount=0\n") << "a file of the user's stays";
    const std::string dir = home.path().string();
    EXPECT_EQ(ui.messageTexts(), std::vector<std::string>{
                                     "There was a problem opening Paints.Dat, please make sure it is located in: " + dir});
    ASSERT_EQ(session.brushes.brushes.size(), 3u);
    EXPECT_EQ(session.brushes.current, 0);
    EXPECT_EQ(session.brushes.brushes[2]->name, "Hard");
    EXPECT_EQ(session.brushes.brushes[2]->feathering, 0);
    EXPECT_EQ(session.paints.paints.size(), 1u);

    session.brushes.brushes[1]->name = "Soft Round";
    app.finishStartUp();
    app.exitProgram();
    platform::Profile written;
    ASSERT_EQ(written.load(home / "Brushes.Dat"), platform::Profile::LoadResult::Loaded);
    EXPECT_EQ(written.getString("Brush_1", "Name", ""), "Soft Round");
    EXPECT_EQ(written.getInt("Brush_2", "Feathering", -1), 0);
    EXPECT_EQ(written.getString("Mine", "Keep", ""), "this");
    EXPECT_EQ(test::readFile(home / "Paints.Dat"), "not a paint file") << "a default-only table is not written";
}

TEST_F(StartUp, TipChoiceAndCommandLine)
{
    const CommandLine line = parseCommandLine({"--no-tip", "--", "-odd name.dwk", "extra"});
    EXPECT_FALSE(line.showTip);
    EXPECT_EQ(line.fileToOpen, "-odd name.dwk");
    EXPECT_EQ(line.ignored, std::vector<std::string>{"extra"});

    {
        Application app(session, paths());
        app.startUp(line);
        EXPECT_FALSE(app.finishStartUp());
    }
    EXPECT_FALSE(std::filesystem::exists(marker())) << "an application that never exited leaves no marker";

    // The tip dialog stores its state at once; the exit write keeps it.
    Application app(session, paths());
    app.startUp({});
    platform::Profile profile = app.loadProfile();
    TipOfTheDay tips(profile, app.paths().tipsFile());
    EXPECT_EQ(tips.nextTip(), "A starter tip.");
    tips.close(false);
    ASSERT_TRUE(app.saveProfile(profile));
    EXPECT_FALSE(app.finishStartUp());
    app.exitProgram();
    EXPECT_EQ(app.loadProfile().getInt("Tip", "StartUp", -1), 1);
}

// FIFOs in place of every file of the home directory: a plain open() of one blocks
// until a writer comes. The program starts and ends without waiting, reports the
// data files as it does unreadable ones, and replaces none of them.
TEST_F(StartUp, FifosInTheHomeNeitherBlockNorAreReplaced)
{
    const test::HangGuard guard;
    for (const char* name : {"daubwerk.ini", "Brushes.Dat", "Paints.Dat", "tips.txt"})
        ASSERT_EQ(::mkfifo((home / name).c_str(), 0600), 0) << name;
    Application app(session, paths());
    app.startUp({});
    const std::string dir = home.path().string();
    EXPECT_EQ(ui.messageTexts(),
              (std::vector<std::string>{
                  "There was a problem opening Brushes.Dat, please make sure it is located in: " + dir,
                  "There was a problem opening Paints.Dat, please make sure it is located in: " + dir}));
    EXPECT_TRUE(app.finishStartUp());
    platform::Profile profile = app.loadProfile();
    TipOfTheDay tips(profile, app.paths().tipsFile());
    EXPECT_FALSE(tips.fileFound());
    tips.close(true);
    EXPECT_FALSE(app.saveProfile(profile));
    app.exitProgram();
    for (const char* name : {"daubwerk.ini", "Brushes.Dat", "Paints.Dat", "tips.txt"})
        EXPECT_TRUE(std::filesystem::is_fifo(home / name)) << name;
}

// A profile over the size limit is read as far as the limit and never written back,
// so the keys beyond the limit are not lost.
TEST_F(StartUp, AProfileTooLargeToReadWholeIsNotWrittenBack)
{
    test::writeFile(home / "Brushes.Dat", kEmptyBrushFile);
    test::writeFile(home / "Paints.Dat", kEmptyPaintFile);
    std::string text = "[Lighting]\nBackgroundColour=20\n";
    text.resize(platform::Profile::kMaxFileBytes, '\n');
    text += "[Recent File List]\nFile1=/late.dwk\n";
    test::writeFile(home / "daubwerk.ini", text);
    Application app(session, paths());
    app.startUp({});
    EXPECT_EQ(session.prefs.backgroundColour, 20) << "the part that was read is used";
    app.finishStartUp();
    session.prefs.backgroundColour = 200;
    app.exitProgram();
    EXPECT_TRUE(test::readFile(home / "daubwerk.ini") == text) << "the profile is left as it was";
}

// Two programs on one home: each opens files, then they exit one after the other.
// The second to exit must not wipe out what the first wrote.
TEST_F(StartUp, TwoProgramsSharingAHomeKeepEachOthersRecentFiles)
{
    test::writeFile(home / "Brushes.Dat", kEmptyBrushFile);
    test::writeFile(home / "Paints.Dat", kEmptyPaintFile);
    test::writeFile(home / "daubwerk.ini", "[Recent File List]\nFile1=/old.dwk\n");
    test::ScriptedUi otherUi;
    Session other(otherUi);
    Application first(session, paths()), second(other, paths());
    first.startUp({});
    second.startUp({});
    addRecentFile(session.recentFiles, session.recentFilesOpenedHere, "/first.dwk");
    addRecentFile(other.recentFiles, other.recentFilesOpenedHere, "/second-a.dwk");
    addRecentFile(other.recentFiles, other.recentFilesOpenedHere, "/second-b.dwk");
    first.exitProgram();
    second.exitProgram();
    EXPECT_EQ(readRecentFiles(first.loadProfile()),
              (std::vector<std::string>{"/second-b.dwk", "/second-a.dwk", "/first.dwk", "/old.dwk"}));
}

// A runtime directory that is not private is refused; the program goes on, but
// says once why the host plug-ins will not find it.
TEST_F(StartUp, ARefusedLinkDirectoryIsReportedOnce)
{
    test::writeFile(home / "Brushes.Dat", kEmptyBrushFile);
    test::writeFile(home / "Paints.Dat", kEmptyPaintFile);
    test::TempDir elsewhere;
    std::filesystem::create_directory_symlink(elsewhere.path(), runtime / "daubwerk-link");
    Application app(session, paths());
    app.startUp({});
    app.finishStartUp();
    EXPECT_FALSE(app.markerHeld());
    EXPECT_EQ(ui.warnings, std::vector<std::string>{"Host plug-ins will not find this program: the link directory " +
                                                    (runtime / "daubwerk-link").string() + " is a symbolic link."});
    app.exitProgram();
    EXPECT_EQ(ui.warnings.size(), 1u);
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path())) << "nothing written through the link";
}

// The undo settings of a project's header: Use Undo (byte 135) and Buffer Size.
std::pair<int, std::int32_t> storedUndo(const std::filesystem::path& project)
{
    const std::string b = test::readFile(project);
    if (b.size() < 140)
        return {-1, -1};
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(b[i]); };
    return {byte(135), static_cast<std::int32_t>(byte(136) | byte(137) << 8 | byte(138) << 16 | byte(139) << 24)};
}

// A batch run records no undo, but neither its projects nor a project saved with
// undo off may switch undo off in the program: the user's own settings stay in
// force and reach the profile at exit, and the file's bytes are kept as they were.
TEST_F(StartUp, ProjectUndoSettingsNeverOverrideTheProgramsOwn)
{
    test::writeFile(home / "daubwerk.ini", "[Undo]\r\nUse Undo=1\r\nBuffer Size=64\r\n");
    const std::filesystem::path teapot = std::filesystem::path(DAUB_SOURCE_DIR) / "samples" / "teapot.3ds";
    test::TempDir dir;
    std::ostringstream out, err;
    ASSERT_EQ(cli::runCli({"convert", teapot.string(), (dir / "cli.dwk").string(), "--texture-size", "8x8"}, out, err), 0)
        << err.str();
    EXPECT_EQ(storedUndo(dir / "cli.dwk" / "cli.dwk"), std::make_pair(1, 64)) << "the CLI stores the profile's settings";

    {
        test::ScriptedUi otherUi; // a program with undo switched off saves a project
        Session other(otherUi);
        other.prefs.useUndo = 0;
        other.prefs.bufferSizeMegabytes = 3;
        other.prefs.mapPaths = {teapot.parent_path().string()};
        ASSERT_TRUE(openDocument(other, teapot));
        ASSERT_TRUE(saveDocumentTo(other, dir / "off.dwk"));
    }
    const std::filesystem::path off = dir / "off.dwk" / "off.dwk";
    ASSERT_EQ(storedUndo(off), std::make_pair(0, 3));

    Application app(session, paths());
    app.startUp({});
    app.finishStartUp();
    ASSERT_TRUE(openDocument(session, off));
    EXPECT_EQ(session.prefs.useUndo, 1);
    EXPECT_EQ(session.prefs.bufferSizeMegabytes, 64);
    EXPECT_EQ(session.undo.byteSize(), std::size_t{64} << 20);
    ASSERT_TRUE(saveDocumentTo(session, off));
    EXPECT_EQ(storedUndo(off), std::make_pair(0, 3)) << "the file's own bytes are written back";
    app.exitProgram();
    const platform::Profile written = app.loadProfile();
    EXPECT_EQ(written.getInt("Undo", "Use Undo", -1), 1);
    EXPECT_EQ(written.getInt("Undo", "Buffer Size", -1), 64);
}

} // namespace
} // namespace daub
