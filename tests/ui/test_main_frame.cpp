/*
 * Checks the main frame against hand-written expectations: the full menu bar text and which items
 * are enabled, the keyboard accelerators, the position toolbar, Beep On Warn and the prompts
 * before unsaved work is dropped. It also covers SIGTERM, both in process through SignalBridge and
 * by running the built program as a child process. walk flattens the menu tree into the
 * indented-line format of kExpectedMenus and collects the enabled leaf items in menu order.
 * useIsolatedHome points the child at temporary home and runtime directories and the offscreen
 * platform. init applies the shared IsolatedHome before each slot.
 */
#include "session/session.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/frame_test_support.h"
#include "ui/daubwerk_view.h"
#include "ui/main_frame.h"
#include "ui/qt_ui_services.h"
#include "ui/signal_bridge.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QSignalSpy>
#include <QStatusBar>
#include <QToolBar>
#include <QtTest>

#include <algorithm>
#include <csignal>

namespace {

// The menu bar as it must read, written out independently of the command table:
// one line per entry, submenus indented, separators as "-".
const QStringList kExpectedMenus = {
    "&File",
    "  &Open...\tCtrl + O", "  &Save\tCtrl + S", "  Save &As...", "  -", "  Save all &Maps", "  -",
    "  &Print\tCtrl + P", "  -", "  Recent File", "  -",
    "  &Preferences",
    "    &Render Level...", "    &Map Paths...", "    &Pointer Shape", "    Pressure &Sensitivity",
    "    &Beep On Warn", "    Space&Ware Prefs", "    &Undo Prefs",
    "  -", "  E&xit",
    "&Edit",
    "  &Undo\tCtrl + Z", "  Undo &Single\tCtrl + Alt + Z", "  &Redo\tCtrl + A", "  -",
    "  Cu&t\tCtrl + X", "  &Copy\tCtrl + C", "  &Paste\tCtrl + V", "  &Drop Floater\tCtrl + D", "  C&lear",
    "&View",
    "  &Toolbars", "    &File Toolbar", "    &Position Toolbar", "    &Control Panel",
    "  &Status Bar", "  -", "  &Info Window", "  &Colour Picker", "  Ignore &Warning\ti",
    "&Tools",
    "  Position &Object",
    "    &Pan\tP", "    &Rotate\tR", "    &Zoom Dynamic\tZ", "    Zoom &Window\tW", "    Zoom &Extents\talt+Z",
    "  &Lighting", "    &Lock Light To Viewport", "    Light To &Front", "    &Move Lights",
    "  &Utilities", "    &Bookmarks Window", "    &Layers Window", "    L&ights Window", "    &Objects Window",
    "  Painting &Tools",
    "    &Brush Tool", "    &Fill Tool", "    &Line/Polygon Tool", "    Texture &Paint Tool", "    &Text Tool",
    "    &Sampler Tool", "    &Eraser Tool", "    S&election Tool",
    "  -", "  &3D Out!", "  -",
    "  &Brushes",
    "    &Brush Settings\tCtrl + Shift+B", "    -",
    "    &Load Brush File", "    &Save Brush File", "    &Merge Brush File",
    "  &Paints",
    "    &Paint Settings\tCtrl + Shift+P", "    -",
    "    &Load Paint File", "    &Save Paint File", "    &Merge Paint File", "    -", "    &Randomize\tShift+ RClick",
    "&Help",
    "  &Help Topics", "  What's This&?", "  -", "  &About daubwerk...", "  &Tip Of The Day", "  Painting &Wizard",
};

// In menu order.
// Undo, Undo Single and Redo are built but wait for something to undo.
const QStringList kEnabledNow = {
    "&Open...\tCtrl + O", "&Save\tCtrl + S", "Save &As...", "Save all &Maps", "&Render Level...", "&Map Paths...",
    "&Beep On Warn", "Space&Ware Prefs", "&Undo Prefs", "E&xit", "&Position Toolbar",
    "&Pan\tP", "&Rotate\tR", "&Zoom Dynamic\tZ", "Zoom &Window\tW", "Zoom &Extents\talt+Z",
    "&Lock Light To Viewport", "Light To &Front", "&Move Lights",
    "&Bookmarks Window", "&Layers Window", "L&ights Window", "&Objects Window", "&Brush Tool", "&3D Out!",
    "&Brush Settings\tCtrl + Shift+B", "&Paint Settings\tCtrl + Shift+P", "&Load Paint File", "&Save Paint File",
    "&Merge Paint File", "&Randomize\tShift+ RClick",
    "&Tip Of The Day"};

// The painting program built beside the tests.
QString paintingProgram() { return QCoreApplication::applicationDirPath() + "/../bin/daubwerk"; }

// Runs the real program offscreen with its own home and runtime directories.
void useIsolatedHome(QProcess& process, const daub::test::TempDir& home, const daub::test::TempDir& runtime)
{
    // Starting from the system environment keeps everything else the child needs; the inserts
    // below only override these three variables.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child reads its data files and writes daubwerk.ini here, which is where the SIGTERM
    // tests plant and inspect them.
    env.insert("DAUBWERK_HOME", QString::fromStdString(home.path().string()));
    // The running marker is created under this directory, inside daubwerk-link, so each run gets
    // its own fresh location.
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.path().string()));
    // The offscreen platform lets the child start without a display.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(env);
}

// Walks the menus depth first, writing one line per entry with two more spaces of indent per
// submenu level and "-" for separators. Submenu titles are listed as lines but never counted as
// enabled; only leaf actions are.
void walk(const QList<QAction*>& actions, const QString& indent, QStringList& lines, QStringList& enabled)
{
    for (QAction* action : actions) {
        if (action->isSeparator()) {
            lines << indent + "-";
            continue;
        }
        lines << indent + action->text();
        // Recursing before moving on keeps the lines in menu order, so the result compares
        // directly with kExpectedMenus.
        if (QMenu* menu = action->menu()) {
            walk(menu->actions(), indent + "  ", lines, enabled);
        } else if (action->isEnabled()) {
            enabled << action->text();
        }
    }
}

} // namespace

class MainFrameTest : public QObject {
    Q_OBJECT
private slots:
    void init() { isolated.use(); }

    void menusStatusAndBackdrop()
    {
        daub::test::ScriptedUi ui;
        daub::Session session(ui);
        daub::ui::CMainFrame frame(session);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        // A new frame starts with "Ready" in the status bar.
        QCOMPARE(frame.statusBar()->currentMessage(), QStringLiteral("Ready"));

        QStringList lines, enabled;
        walk(frame.menuBar()->actions(), QString(), lines, enabled);
        // The texts are compared exactly, including the "\t" and shortcut text that each menu item
        // shows.
        QCOMPARE(lines, kExpectedMenus);
        QCOMPARE(enabled, kEnabledNow);

        // The view shows the backdrop grey until a scene is drawn.
        const QImage shot = frame.view()->grab().toImage();
        // Without a scene the centre of the view is the backdrop grey, 144 in each channel.
        QCOMPARE(shot.pixelColor(shot.width() / 2, shot.height() / 2), QColor(144, 144, 144));
        frame.close();
    }

    void acceleratorsAreBoundAndEnabledOnceBuilt()
    {
        daub::test::ScriptedUi ui;
        daub::Session session(ui);
        daub::ui::CMainFrame frame(session);
        struct Row {
            const char* keys;
            daub::ui::CommandId id;
        };
        using enum daub::ui::CommandId;
        // Each row pairs a key sequence in portable text with the command it must trigger. Several
        // commands here have no menu entry, such as RotateCtrlLeft and PreviousPane.
        const Row rows[] = {{"Ctrl+O", FileOpen},      {"Alt+Backspace", EditUndo}, {"Shift+Ins", EditPaste},
                            {"B", ToolBrush},          {"Alt+Z", PositionZoomExtents}, {"Ctrl+Left", RotateCtrlLeft},
                            {"Shift+F6", PreviousPane}, {"Ctrl+Shift+P", PaintSettings}};
        // For each key the test requires two things. At least one action for the command must
        // carry that shortcut. Every action for the command must also be enabled exactly when the
        // command is built, except Undo.
        for (const Row& r : rows) {
            // PortableText parsing gives the same sequence on every platform, so "Ctrl+O" compares
            // equal to the bound shortcut.
            const QKeySequence keys(QString::fromLatin1(r.keys), QKeySequence::PortableText);
            bool bound = false;
            for (QAction* action : frame.actions(r.id))
                bound = bound || action->shortcut() == keys;
            QVERIFY2(bound, r.keys);
            // builtCommands lists the commands that have an implementation; one missing from the
            // list must stay disabled.
            const auto built = daub::ui::builtCommands();
            const bool isBuilt = std::find(built.begin(), built.end(), r.id) != built.end();
            // Undo is built but has nothing to undo in a new frame.
            const bool expected = isBuilt && r.id != EditUndo;
            for (QAction* action : frame.actions(r.id))
                QVERIFY2(action->isEnabled() == expected, r.keys);
        }
        // Menu items carry no shortcut of their own: their "\t" text shows it.
        for (QAction* action : frame.actions(FileOpen))
            if (!action->text().isEmpty())
                QVERIFY(action->shortcut().isEmpty());
    }

    void positionToolbarLocksToolsAndTimesFrames()
    {
        daub::test::ScriptedUi ui;
        daub::Session session(ui);
        daub::ui::CMainFrame frame(session);
        QVERIFY(daub::test::showWithTeapot(frame));
        // The toolbar is fetched after the teapot is shown, because the expected enabled state of
        // its actions depends on a loaded scene.
        QToolBar* bar = frame.positionToolbar();
        QVERIFY(bar->isVisible());
        QStringList texts;
        for (QAction* action : bar->actions())
            texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
        // Button texts in toolbar order, with "-" for each separator; the lock action read later
        // is the tenth entry, index 9.
        const QStringList expected = {"Rotate (R)", "Zoom Dynamic (Z)", "Zoom Region (W)", "Pan (P)", "Move Lights", "-",
                                      "Zoom Extents (Alt+Z)", "Light To Front", "Light Lock", "Lock Position Tools",
                                      "-", "Rotate Left", "Rotate right", "Redraw Screen", "-", "Rendering Levels",
                                      "Lighting Controls", "View Bookmarks", "Frame Rate Test"};
        QCOMPARE(texts, expected);
        // Every button on the toolbar must be enabled once a scene is loaded.
        for (QAction* action : bar->actions())
            QVERIFY2(action->isSeparator() || action->isEnabled(), qPrintable(action->text()));

        using enum daub::ui::CommandId;
        // The View menu item toggles the toolbar's visibility and its own check mark together.
        QAction* menuItem = frame.actions(ViewPositionToolbar).front();
        QVERIFY(menuItem->isChecked());
        menuItem->trigger();
        QVERIFY(!bar->isVisible());
        QVERIFY(!menuItem->isChecked());
        menuItem->trigger();
        QVERIFY(bar->isVisible());

        // Lock Position Tools: a chosen tool stays after the lock, and unlocking ends it.
        QAction* lock = bar->actions()[9];
        // Rotate is chosen first so the lock has an active tool to hold.
        frame.actions(PositionRotate).front()->trigger();
        lock->trigger();
        // Locking sets toolLock to 1. Unlocking sets it back to 0, clears the interaction mode and
        // unchecks Rotate.
        QCOMPARE(session.prefs.toolLock, 1);
        QVERIFY(lock->isChecked());
        lock->trigger();
        QCOMPARE(session.prefs.toolLock, 0);
        QCOMPARE(session.scene.interactionMode, 0);
        QVERIFY(!frame.actions(PositionRotate).front()->isChecked());

        // The last toolbar button is Frame Rate Test. It reports "Starting" and then the elapsed
        // time as two messages, and leaves view.rotation[1] at 99.
        bar->actions().back()->trigger();
        const std::vector<std::string> messages = ui.messageTexts();
        QVERIFY(messages.size() >= 2);
        QCOMPARE(messages[messages.size() - 2], std::string("Starting"));
        QVERIFY(messages.back().starts_with("Time Elapsed after 100 iterations (mm:ss):-  "));
        QCOMPARE(session.scene.view.rotation[1], 99);
    }

    void beepOnWarnIsACheckItem()
    {
        daub::test::ScriptedUi ui;
        daub::Session session(ui);
        daub::ui::CMainFrame frame(session);
        // Beep On Warn starts checked. One trigger clears both the preference and the scene copy,
        // and unchecks the item.
        QAction* beep = frame.actions(daub::ui::CommandId::PrefBeepOnWarn).front();
        QVERIFY(beep->isCheckable());
        QVERIFY(beep->isChecked());
        beep->trigger();
        QCOMPARE(session.prefs.beepOnWarning, 0);
        QCOMPARE(session.scene.beepOnWarning, 0);
        QVERIFY(!beep->isChecked());
    }

    // Unsaved work: the title shows it, and Exit, the close box, Open and a recent
    // file ask before they throw it away; Cancel keeps everything as it was.
    void unsavedWorkIsShownAndAskedAboutBeforeItIsDiscarded()
    {
        daub::test::ScriptedUi ui;
        daub::Session session(ui);
        daub::ui::CMainFrame frame(session);
        QCOMPARE(frame.windowTitle(), QStringLiteral("Daubwerk"));
        QVERIFY(daub::test::showWithTeapot(frame));
        // Showing a model puts its file name in the title.
        QCOMPARE(frame.windowTitle(), QStringLiteral("teapot.3ds - Daubwerk"));

        auto* view = frame.view();
        const QPoint centre(view->width() / 2, view->height() / 2);
        // A short left drag on the view paints on the model, which marks the document changed and
        // adds the "*" to the title.
        daub::test::sendMouse(view, QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton);
        daub::test::sendMouse(view, QEvent::MouseMove, centre + QPoint(8, 0), Qt::NoButton, Qt::LeftButton);
        daub::test::sendMouse(view, QEvent::MouseButtonRelease, centre + QPoint(8, 0), Qt::LeftButton, Qt::NoButton);
        QCOMPARE(frame.windowTitle(), QStringLiteral("teapot.3ds* - Daubwerk"));

        // Cancel (the scripted default) on every discarding path: nothing happens.
        const QString lwo = QString::fromStdString((daub::test::kSamples / "vase.lwo").string());
        // With Cancel, opening another file directly returns false and keeps the current document.
        QVERIFY(!frame.openFile(lwo));
        ui.files = {lwo.toStdString()};
        frame.actions(daub::ui::CommandId::FileOpen).front()->trigger();
        // The open dialog offers every kind the program reads first.
        QCOMPARE(daub::ui::qtFilterFromWindows(ui.fileRequests.back().filter).split(";;").first(),
                 QStringLiteral("All supported files (*.dwk *.3ds *.prj *.lwo *.obj *.gltf *.glb *.fbx *.dae *.ply *.stl)"));
        // RecentFile1 is found by object name because its text is the file name.
        frame.findChild<QAction*>(QStringLiteral("RecentFile1"))->trigger();
        // With Cancel the close box is refused.
        QVERIFY(!frame.close());
        frame.actions(daub::ui::CommandId::AppExit).front()->trigger();
        QVERIFY(frame.isVisible());
        // Five questions, one each from openFile, File Open, the recent file, the close box and
        // Exit, all asking about the same document.
        QCOMPARE(ui.saveChangesQuestions,
                 std::vector<std::string>(5, "Save changes to teapot.3ds?"));
        QCOMPARE(frame.windowTitle(), QStringLiteral("teapot.3ds* - Daubwerk"));
        QVERIFY(session.documentPath.ends_with("teapot.3ds"));

        // Save runs Save As for an imported model; then the close goes ahead.
        daub::test::TempDir out;
        // Saving a model imported as .3ds goes through Save As, which takes the path supplied
        // here.
        ui.saveChangesAnswers = {daub::SaveChangesAnswer::Save};
        ui.files = {(out / "teapot.dwk").string()};
        QVERIFY(frame.close());
        // The saved document is a directory named teapot.dwk holding a file of the same name.
        QVERIFY(std::filesystem::exists(out / "teapot.dwk" / "teapot.dwk"));
        // After the save the title names the new document without the "*".
        QCOMPARE(frame.windowTitle(), QStringLiteral("teapot.dwk - Daubwerk"));
    }

    void terminationSignalReachesTheEventLoop()
    {
        // installed() must be true for the bridge to turn a signal into a Qt signal.
        daub::ui::SignalBridge bridge;
        QVERIFY(bridge.installed());
        QSignalSpy spy(&bridge, &daub::ui::SignalBridge::terminationRequested);
        ::raise(SIGTERM);
        // The signal must reach the event loop within two seconds, with the signal number as its
        // argument.
        QVERIFY(spy.wait(2000));
        QCOMPARE(spy.first().first().toInt(), SIGTERM);
    }

    // The real program: SIGTERM ends it through the exit sequence, which writes the
    // profile and deletes the running marker.
    void sigtermRunsTheExitSequence()
    {
        // The program is looked for beside the test binary; without it the test is skipped rather
        // than failed.
        const QString program = paintingProgram();
        if (!QFileInfo::exists(program))
            QSKIP("daubwerk not built");
        daub::test::TempDir programHome, programRuntime;
        // Valid, empty brush and paint files give start-up nothing to warn about, unlike the empty
        // Brushes.Dat in the next test.
        daub::test::writeFile(programHome / "Brushes.Dat", "[General]\nBrushCount=0\n");
        daub::test::writeFile(programHome / "Paints.Dat", "[General]\nPaintCount=0\n");
        QProcess process;
        useIsolatedHome(process, programHome, programRuntime);
        process.start(program, {"--no-tip", "/models/remembered.dwk"});
        QVERIFY(process.waitForStarted());
        const auto marker = programRuntime / "daubwerk-link" / "DaubLink:Running";
        // The marker shows the program is running; the test allows up to ten seconds for it to
        // appear.
        QTRY_VERIFY_WITH_TIMEOUT(std::filesystem::exists(marker), 10000);

        ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
        // The exit must be normal with code 0, and the marker must be gone, removed by the exit
        // sequence.
        QVERIFY(process.waitForFinished(10000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        QVERIFY(!std::filesystem::exists(marker));
        const std::string profile = daub::test::readFile(programHome / "daubwerk.ini");
        QVERIFY(profile.find("[General Preferences]") != std::string::npos);
        // The profile written on exit holds the general preferences, here with no map paths.
        QVERIFY(profile.find("MapPathCount=0") != std::string::npos);
    }

    // SIGTERM while a start-up warning (an unreadable Brushes.Dat) waits for an
    // answer: the program still ends through the exit sequence and writes its
    // profile back, keeping what the profile held.
    void sigtermDuringAStartUpWarningRunsTheExitSequence()
    {
        const QString program = paintingProgram();
        if (!QFileInfo::exists(program))
            QSKIP("daubwerk not built");
        daub::test::TempDir programHome, programRuntime;
        // An empty file, unlike the header-only Paints.Dat, is what triggers the warning at
        // start-up.
        daub::test::writeFile(programHome / "Brushes.Dat", ""); // empty: reported at start-up
        daub::test::writeFile(programHome / "Paints.Dat", "[General]\nPaintCount=0\n");
        // A section the program does not use; it must still be in the profile written on exit.
        daub::test::writeFile(programHome / "daubwerk.ini", "[Mine]\nKeep=this\n");
        QProcess process;
        useIsolatedHome(process, programHome, programRuntime);
        process.start(program, {"--no-tip"});
        QVERIFY(process.waitForStarted());
        // The starter tips are copied just before the data files are read; the
        // warning box then stays up, as nobody answers it. Any moment of the
        // start-up must end the same way, so the wait only makes it likely that
        // the signal finds the box.
        QTRY_VERIFY_WITH_TIMEOUT(std::filesystem::exists(programHome / "tips.txt"), 10000);
        // A fixed pause after the tips copy gives the warning box time to appear before the
        // signal.
        QTest::qWait(1500);
        const auto marker = programRuntime / "daubwerk-link" / "DaubLink:Running";
        // No marker yet means start-up has not got past the warning.
        QVERIFY2(!std::filesystem::exists(marker), "the start-up is still waiting on the warning");

        ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
        QVERIFY(process.waitForFinished(10000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        QVERIFY(!std::filesystem::exists(marker));
        const std::string profile = daub::test::readFile(programHome / "daubwerk.ini");
        QVERIFY(profile.find("[General Preferences]") != std::string::npos);
        // The written profile both adds the general preferences and keeps the planted section.
        QVERIFY(profile.find("Keep=this") != std::string::npos);
    }

private:
    // Shared by every slot; init applies it again before each one.
    daub::test::IsolatedHome isolated;
};

// QTEST_MAIN supplies the main function that creates the application and runs the slots in order.
QTEST_MAIN(MainFrameTest)
#include "test_main_frame.moc"
