// Tools > Brushes and Tools > Paints: the file commands from their menu items, with
// their status texts, when they are enabled, the lists they refresh, and the Qt merge
// dialog and wait cursor.

#include "session/session.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/frame_test_support.h"
#include "ui/main_frame.h"
#include "ui/merge_dialog.h"
#include "ui/paint_controls_dock.h"
#include "ui/qt_ui_services.h"

#include <QAction>
#include <QListWidget>
#include <QtTest>

namespace {

using daub::ui::CommandId;

// Returns the first action registered for the command whose text is not empty. The frame can hold
// several actions per command, and only the menu item carries the text and tips checked below.
QAction* menuItem(daub::ui::CMainFrame& frame, CommandId id)
{
    for (QAction* action : frame.actions(id))
        if (!action->text().isEmpty())
            return action;
    // Reached when no action for the command has text; the QVERIFY after the call reports that
    // case, while the enabled-state loops dereference the result directly.
    return nullptr;
}

} // namespace

// Every slot starts from the isolated home that init applies, so data files and the profile a
// command reads or writes stay inside it.
class DataFilesTest : public QObject {
    Q_OBJECT
    daub::test::IsolatedHome isolated;

private slots:
    // QtTest calls init before every test function, so each slot starts from a freshly applied
    // isolated home.
    void init() { isolated.use(); }

    void menuItemsShowTheirStatusTextsAndBrushFilesNeedAScene()
    {
        daub::test::ScriptedUi ui;
        daub::Session session(ui);
        daub::ui::CMainFrame frame(session);
        // Each row pairs a command with its expected status-bar text and tool tip. The text is
        // compared exactly, so a wording change here must match the command table.
        const struct {
            CommandId id;
            const char* status;
            const char* tip;
        } rows[] = {
            {CommandId::BrushLoadFile, "Load a set of previously saved brushes from disk", "Load Brushes"},
            {CommandId::BrushSaveFile, "Save all brushes to a disk file", "Save Brushes"},
            {CommandId::BrushMergeFile, "Merge some or all of the brushes from a previously saved brush file",
             "Merge from brush file"},
            {CommandId::PaintLoadFile, "Load a previously saved paint file", "Load Paints"},
            {CommandId::PaintSaveFile, "Save all paints to a disk file", "Save Paints"},
            {CommandId::PaintMergeFile, "Merge some or all of the brushes from a previously saved paint file",
             "Merge from paint file"},
        };
        for (const auto& row : rows) {
            QAction* action = menuItem(frame, row.id);
            QVERIFY(action);
            QCOMPARE(action->statusTip(), QString::fromLatin1(row.status));
            QCOMPARE(action->toolTip(), QString::fromLatin1(row.tip));
        }
        // Without a loaded scene the brush file commands stay disabled, while the paint file
        // commands are usable at once.
        for (const CommandId id : {CommandId::BrushLoadFile, CommandId::BrushSaveFile, CommandId::BrushMergeFile})
            QVERIFY(!menuItem(frame, id)->isEnabled());
        for (const CommandId id : {CommandId::PaintLoadFile, CommandId::PaintSaveFile, CommandId::PaintMergeFile})
            QVERIFY(menuItem(frame, id)->isEnabled());

        // showWithTeapot returns false if the sample scene could not be shown; once it is shown,
        // the same three brush commands must become enabled.
        QVERIFY(daub::test::showWithTeapot(frame));
        for (const CommandId id : {CommandId::BrushLoadFile, CommandId::BrushSaveFile, CommandId::BrushMergeFile})
            QVERIFY(menuItem(frame, id)->isEnabled());
        frame.close();
    }

    void loadAndMergeRefreshTheLists()
    {
        daub::test::TempDir dir;
        const std::string path = (dir / "set.dat").string();
        // Two paints in the profile-style layout with CRLF line ends, the second carrying an extra
        // key, so the loader must read past keys it does not list by name.
        daub::test::writeFile(path, "[General]\r\nPaintCount=2\r\n[Paint_1]\r\nName=Rust\r\n"
                                    "[Paint_2]\r\nName=Moss\r\nSpecial Paint No.=13\r\n");
        daub::test::ScriptedUi ui;
        daub::Session session(ui);
        // Both lists start from their defaults, so the row counts below are measured against a
        // known start.
        session.brushes.resetToDefault();
        session.paints.resetToDefault();
        daub::ui::CMainFrame frame(session);
        QListWidget* list = frame.paintControlsDock()->paintList();

        ui.files = {path};
        menuItem(frame, CommandId::PaintLoadFile)->trigger();
        // After loading this two-paint file the list holds three rows, with Moss at index 2 and
        // the first row selected again.
        QCOMPARE(list->count(), 3);
        QCOMPARE(list->item(2)->text(), QStringLiteral("Moss"));
        QCOMPARE(list->currentRow(), 0);
        // The status bar must return to "Ready" once the command finishes.
        QCOMPARE(QString::fromStdString(ui.statusTexts.back()), QStringLiteral("Ready"));

        ui.files = {path};
        // The scripted merge picks entry 1 of the file, Moss, so one row is appended: three rows
        // become four, with Moss at index 3.
        ui.mergeAnswers = {std::vector<int>{1}};
        menuItem(frame, CommandId::PaintMergeFile)->trigger();
        QCOMPARE(list->count(), 4);
        QCOMPARE(list->item(3)->text(), QStringLiteral("Moss"));
        // Neither command may raise a message box on this well-formed file.
        QVERIFY(ui.messages.empty());
    }

    // The Qt merge dialog: its caption, every entry by name, several selected rows
    // returned in list order whatever order they were clicked in.
    void mergeDialogReturnsTheSelectedRowsInListOrder()
    {
        daub::ui::QtUiServices services;
        const daub::MergeRequest request{"Merging Brush file /tmp/set.dat", {"Soft", "Hard", "Speckle"}};
        // The callback runs on the next modal dialog that opens, here the one chooseMergeEntries
        // shows.
        daub::test::answerNextModal([](QWidget* modal) {
            auto* dialog = qobject_cast<daub::ui::MergeDialog*>(modal);
            QVERIFY(dialog);
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Merging Brush file /tmp/set.dat"));
            QCOMPARE(dialog->list()->count(), 3);
            // Rows are selected in the order 2 then 0, so the expected {0, 2} shows the result is
            // sorted by list position, not by click order.
            dialog->list()->item(2)->setSelected(true);
            dialog->list()->item(0)->setSelected(true);
            dialog->accept();
        });
        const auto rows = services.chooseMergeEntries(request);
        QVERIFY(rows.has_value());
        QCOMPARE(*rows, (std::vector<int>{0, 2}));

        // Rejecting the dialog is the cancel path: no optional value at all, which differs from an
        // accepted dialog with nothing selected.
        daub::test::answerNextModal([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
        QVERIFY(!services.chooseMergeEntries(request).has_value());

        // The wait cursor is an application override cursor; endWaitCursor must remove it again,
        // leaving no override.
        services.beginWaitCursor();
        QVERIFY(QApplication::overrideCursor());
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        services.endWaitCursor();
        QVERIFY(!QApplication::overrideCursor());
    }
};

QTEST_MAIN(DataFilesTest)
#include "test_data_files.moc"
