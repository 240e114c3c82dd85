/*
 * Drives the program's dialogs through their own widgets, found by object name or button text, and
 * checks what they return or store. Modal dialogs are answered from QTimer::singleShot(0)
 * callbacks or answerNextModal. These fire once the dialog's own event loop is running, so the
 * call that opened the dialog can return. The cases covered are the map path list and its 32-entry
 * limit, the tip dialog and what it writes to the profile, and QtUiServices after abandonDialogs.
 * The bitmap texture question, the progress dialog's lifetime and the rendering options dialog are
 * checked too.
 */
#include "app/startup.h"
#include "tests/support/hang_guard.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/temp_dir.h"
#include "ui/map_paths_dialog.h"
#include "ui/qt_ui_services.h"
#include "ui/rendering_options_dialog.h"
#include "ui/setup_dialogs.h"
#include "ui/tip_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>

namespace {

// Searches every descendant push button and returns the first whose text matches exactly, mnemonic
// ampersand included. It gives null when none matches, which QVERIFY2 reports with the missing
// text.
QPushButton* button(QWidget& dialog, const QString& text)
{
    for (QPushButton* b : dialog.findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

} // namespace

class DialogsTest : public QObject {
    Q_OBJECT
private slots:
    void mapPathsDialogAddsDeletesAndRefusesAFullList()
    {
        daub::test::ScriptedUi ui;
        std::vector<std::string> paths;
        // Starts with 31 paths, /p0 to /p30, so one add reaches the limit of 32 and the next one
        // must be refused.
        for (int i = 0; i < 31; ++i)
            paths.push_back("/p" + std::to_string(i));
        daub::ui::MapPathsDialog dialog(paths, ui);
        for (const char* text : {"&Add New", "&Browse", "&Delete", "&OK", "Cancel"})
            QVERIFY2(button(dialog, text), text);

        auto* edit = dialog.findChild<QLineEdit*>("mapPathEdit");
        auto* list = dialog.findChild<QListWidget*>("mapPathList");
        edit->setText("/textures");
        button(dialog, "&Add New")->click();
        QCOMPARE(list->count(), 32);
        QCOMPARE(list->item(31)->text(), QStringLiteral("/textures"));
        // A successful add clears the edit field.
        QVERIFY(edit->text().isEmpty());

        edit->setText("/one/too/many");
        button(dialog, "&Add New")->click();
        QCOMPARE(list->count(), 32);
        // The refused add leaves the count at 32 and raises exactly one message, titled as below.
        QCOMPARE(ui.messages.size(), std::size_t{1});
        QCOMPARE(QString::fromStdString(ui.messages[0].title), QStringLiteral("Too many Map Paths"));

        // Deleting row 0 removes /p0, and paths() reflects the list, so its first entry becomes
        // /p1.
        list->setCurrentRow(0);
        button(dialog, "&Delete")->click();
        QCOMPARE(list->count(), 31);
        QCOMPARE(dialog.paths().front(), std::string("/p1"));
    }

    void tipDialogShowsTipsAndStoresItsStateOnClose()
    {
        daub::test::TempDir home;
        // Two tips, one per line. The dialog starts on the first and Next Tip advances to the
        // second.
        daub::test::writeFile(home / "tips.txt", "One.\nTwo.\n");
        const daub::ProgramPaths paths{home.path(), {}};
        {
            daub::ui::TipDialog dialog(paths);
            QCOMPARE(dialog.tipText(), QStringLiteral("One."));
            QVERIFY(dialog.showAtStartUp());
            button(dialog, "&Next Tip")->click();
            QCOMPARE(dialog.tipText(), QStringLiteral("Two."));
            // The dialog's only check box controls showAtStartUp; clearing it must carry over to
            // the next dialog.
            dialog.findChild<QCheckBox*>()->setChecked(false);
            button(dialog, "Close")->click();
        }
        daub::platform::Profile profile;
        QCOMPARE(profile.load(paths.profile()), daub::platform::Profile::LoadResult::Loaded);
        // The -1 default tells a missing key apart from the stored value of 1.
        QCOMPARE(profile.getInt("Tip", "StartUp", -1), 1);
        daub::ui::TipDialog again(paths);
        QCOMPARE(again.tipText(), QStringLiteral("One.")); // continues after "Two.", wrapping
        QVERIFY(!again.showAtStartUp());
    }

    void tipDialogWithoutTipsFile()
    {
        daub::test::TempDir home;
        daub::ui::TipDialog dialog(daub::ProgramPaths{home.path(), {}});
        // Without tips.txt in the home directory, the tip text is this fixed message rather than
        // an empty string.
        QCOMPARE(dialog.tipText(), QStringLiteral("I can't find the tips file (TIPS.TXT) in the Daubwerk root "
                                                  "directory, check to make sure it's there."));
    }

    // A termination while a message box waits for an answer: the box closes, the
    // caller gets its answer, and later requests are answered without a dialog.
    void abandonedDialogsCloseAndAnswerAtOnce()
    {
        const daub::test::HangGuard guard;
        daub::ui::QtUiServices services;
        // A zero timer fires inside the message box's event loop, so abandonDialogs runs while the
        // box is waiting.
        QTimer::singleShot(0, [&services] { services.abandonDialogs(); });
        // The abandoned Yes/No box returns No to its caller.
        QCOMPARE(services.message("Waiting", "", daub::MessageIcon::Warning, daub::MessageButtons::YesNo),
                 daub::MessageAnswer::No);
        // After abandonment a Yes/No/Cancel request answers Cancel at once, with no timer to close
        // anything.
        QCOMPARE(services.message("Later", "", daub::MessageIcon::Question, daub::MessageButtons::YesNoCancel),
                 daub::MessageAnswer::Cancel);
        // File and texture questions also return empty answers without showing a dialog.
        QVERIFY(!services.chooseOpenFile({}));
        QVERIFY(!services.askBitmapTexture({}));
        // No top-level widget may be left visible; on failure the class name of the one still
        // shown is printed.
        for (QWidget* widget : QApplication::topLevelWidgets())
            QVERIFY2(!widget->isVisible(), qPrintable(widget->metaObject()->className()));
    }

    void bitmapTextureDialogAnsweredThroughTheServices()
    {
        // Each row: which option is picked and the size typed; the choice must
        // come back as picked (the size is kept even for the diffuse option).
        struct Row {
            const char* option;
            int x, y;
            bool generate;
        };
        // The first row picks the generate option at 300 by 200. The second picks the diffuse
        // option at 64 by 32, whose typed size must still come back.
        const Row rows[] = {{"generate", 300, 200, true}, {"useDiffuse", 64, 32, false}};
        for (const Row& r : rows) {
            daub::ui::QtUiServices services;
            // The callback captures r by reference, which stays valid because askBitmapTexture
            // blocks in its modal loop until the callback answers.
            QTimer::singleShot(0, [&] {
                QWidget* modal = QApplication::activeModalWidget();
                auto* dialog = qobject_cast<daub::ui::BitmapTextureDialog*>(modal);
                // Checking the type and the title keeps the callback from answering some other
                // modal. Closing any other modal ends askBitmapTexture instead of leaving it
                // waiting.
                if (!dialog || dialog->windowTitle() != QStringLiteral("Bitmap Texture")) {
                    if (modal)
                        modal->close(); // the empty answer fails the test below
                    return;
                }
                // The radio buttons and spin boxes are found by object name; "generate" and
                // "useDiffuse" name the two options.
                dialog->findChild<QRadioButton*>(r.option)->setChecked(true);
                dialog->findChild<QSpinBox*>("x")->setValue(r.x);
                dialog->findChild<QSpinBox*>("y")->setValue(r.y);
                dialog->accept();
            });
            // The width and height in the answer come from the typed spin values, not from the
            // 512s in the request.
            const auto choice = services.askBitmapTexture({"Mat", 512, 512});
            QVERIFY(choice);
            QCOMPARE(choice->generateFromDiffuse, r.generate);
            QCOMPARE(choice->width, r.x);
            QCOMPARE(choice->height, r.y);
        }
        // Cancel is an empty answer, which stops the layer production.
        daub::ui::QtUiServices services;
        // Closing the modal without accepting is the cancel path.
        QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
        QVERIFY(!services.askBitmapTexture({"Mat", 512, 512}));
    }

    void progressDialogLivesFromBeginToEnd()
    {
        QWidget parent;
        // The progress dialog is created as a child of this parent, which is how findChild locates
        // it below.
        daub::ui::QtUiServices services(&parent);
        services.progressBegin("Producing paint layers...", 4);
        auto* progress = parent.findChild<QProgressDialog*>();
        QVERIFY(progress);
        QCOMPARE(progress->labelText(), QStringLiteral("Producing paint layers..."));
        services.progressStep(3);
        QCOMPARE(progress->value(), 3);
        services.progressStep(99); // past the end: held at the maximum
        QCOMPARE(progress->value(), 4);
        services.progressEnd();
        // QTRY_VERIFY keeps the event loop running, so the dialog may disappear after progressEnd
        // returns rather than within it.
        QTRY_VERIFY(!parent.findChild<QProgressDialog*>());
        services.progressStep(1); // after the end: ignored, no crash
    }

    void renderingOptionsDialogShowsAndReturnsTheValues()
    {
        daub::RenderingOptions stored;
        stored.stillLevel = 7; // damaged profile: drawn as level 1, so shown as that
        stored.moveLevel = 2;
        stored.dualLight = true;
        stored.acceleration = 3;
        daub::ui::RenderingOptionsDialog dialog(stored);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Rendering Options"));
        auto* still = dialog.findChild<QComboBox*>("still");
        // Level 7 is out of range and is shown as Flat Shaded; move level 2 is shown as Flat
        // Textured.
        QCOMPARE(still->currentText(), QStringLiteral("Flat Shaded"));
        QCOMPARE(dialog.findChild<QComboBox*>("move")->currentText(), QStringLiteral("Flat Textured"));
        // The combo index maps directly to the level, so index 4 becomes stillLevel 4 in the
        // result.
        still->setCurrentIndex(4);
        dialog.findChild<QCheckBox*>("twoSided")->setChecked(true);
        // The other fields, including the move level, dual light and acceleration, must come back
        // exactly as stored.
        daub::RenderingOptions expected = stored;
        expected.stillLevel = 4;
        expected.twoSided = true;
        QVERIFY(dialog.options() == expected);
    }
};

// QTEST_MAIN supplies the main function that creates the application object and runs every private
// slot in order.
QTEST_MAIN(DialogsTest)
#include "test_dialogs.moc"
