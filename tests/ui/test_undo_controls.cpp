// Undo in the frame: the Edit menu's Undo, Undo Single and Redo follow what the undo
// buffer can do, and the Undo Preferences dialog resizes or switches off the buffer.

#include "session/session.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/frame_test_support.h"
#include "ui/daubwerk_view.h"
#include "ui/layers_dock.h"
#include "ui/main_frame.h"
#include "render/pick.h"

#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QtTest>

#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace fs = std::filesystem;
using daub::ui::CommandId;

using namespace daub::test;

namespace {

#if defined(__SANITIZE_ADDRESS__)
// True when the build uses AddressSanitizer, found through GCC's macro or Clang's __has_feature.
// The address-space test below uses it to skip itself.
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// True only when every action registered for the command is enabled. A command with no actions
// counts as enabled.
bool enabled(const daub::ui::CMainFrame& frame, CommandId id)
{
    bool on = true;
    for (QAction* action : frame.actions(id))
        on = on && action->isEnabled();
    return on;
}

// Presses at the view's centre, drags 20 pixels to the right in four 5-pixel steps with the left
// button held, then releases. On the teapot this paints more than one dab.
void strokeAcrossTheCentre(daub::ui::CDaubwerkView* view)
{
    const QPoint centre(view->width() / 2, view->height() / 2);
    sendMouse(view, QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton);
    for (int i = 1; i <= 4; ++i)
        sendMouse(view, QEvent::MouseMove, centre + QPoint(5 * i, 0), Qt::NoButton, Qt::LeftButton);
    sendMouse(view, QEvent::MouseButtonRelease, centre + QPoint(20, 0), Qt::LeftButton, Qt::NoButton);
}

// Precondition: the dialog holds a QDialogButtonBox that has an OK button.
void pressOk(QWidget* dialog)
{
    dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
}

// The process's mapped address space in bytes, from /proc.
std::uint64_t addressSpaceInUse()
{
    // Reads whitespace-separated tokens until "VmSize:", whose value the file gives in kilobytes.
    // If that key never appears, the result is 0.
    std::ifstream status("/proc/self/status");
    std::string key;
    std::uint64_t kilobytes = 0;
    while (status >> key) {
        if (key == "VmSize:") {
            status >> kilobytes;
            break;
        }
    }
    return kilobytes * 1024;
}

} // namespace

class UndoControlsTest : public QObject {
    Q_OBJECT
    daub::test::IsolatedHome isolated;

private slots:
    void init() { isolated.use(); }

    // Checks the enabled state of Undo, Undo Single and Redo after each step: an empty buffer, one
    // stroke, undoing it whole, redoing it, taking back one dab, and loading a new scene.
    void editItemsFollowTheUndoBuffer()
    {
        daub::test::ScriptedUi ui;
        daub::Session session(ui);
        daub::ui::CMainFrame frame(session);
        // Nothing painted yet, nothing to undo or redo.
        for (CommandId id : {CommandId::EditUndo, CommandId::EditUndoSingle, CommandId::EditRedo})
            QVERIFY(!enabled(frame, id));
        // Loading a scene on its own puts nothing in the undo buffer.
        QVERIFY(showWithTeapot(frame));
        QVERIFY(!enabled(frame, CommandId::EditUndo));

        strokeAcrossTheCentre(frame.view());
        QVERIFY(frame.view()->brushTool().dabsPainted() > 1);
        QVERIFY(enabled(frame, CommandId::EditUndo));
        QVERIFY(enabled(frame, CommandId::EditUndoSingle));
        QVERIFY(!enabled(frame, CommandId::EditRedo));

        // Undo of the only stroke: nothing left to undo, the stroke can be redone.
        frame.actions(CommandId::EditUndo).front()->trigger();
        QVERIFY(!enabled(frame, CommandId::EditUndo));
        QVERIFY(!enabled(frame, CommandId::EditUndoSingle));
        QVERIFY(enabled(frame, CommandId::EditRedo));
        frame.actions(CommandId::EditRedo).front()->trigger();
        QVERIFY(enabled(frame, CommandId::EditUndo));
        QVERIFY(!enabled(frame, CommandId::EditRedo));

        // Undo Single takes one dab; the rest of the stroke stays undoable.
        frame.actions(CommandId::EditUndoSingle).front()->trigger();
        QVERIFY(enabled(frame, CommandId::EditUndo));
        QVERIFY(enabled(frame, CommandId::EditRedo));

        // A new scene starts with an empty buffer (the painted one is discarded).
        ui.saveChangesAnswers = {daub::SaveChangesAnswer::Discard};
        // Loading over the painted scene asks whether to save the changes. The scripted Discard
        // answer lets the load go ahead and empties the buffer.
        QVERIFY(showWithTeapot(frame));
        QVERIFY(!enabled(frame, CommandId::EditUndo));
        QVERIFY(!enabled(frame, CommandId::EditRedo));
    }

    // A stroke is painted on the picked material's colour layer, and then layers are added and
    // reordered around it. Undo must act on the layer the stroke painted, wherever that layer now
    // sits, or leave the other layers untouched.
    void layerCommandsKeepTheUndoOfLayersTheyLeaveAlone()
    {
        daub::test::ScriptedUi ui;
        daub::Session session(ui);
        daub::ui::CMainFrame frame(session);
        QVERIFY(showWithTeapot(frame));
        auto* view = frame.view();
        // The face under the view's centre, which is where the stroke starts, gives the material
        // whose colour stack is watched.
        const daub::PickResult pick = daub::pickSurface(session.scene, view->width() / 2, view->height() / 2);
        QVERIFY(pick.hit());
        const int materialIndex = session.scene.faceMaterial[pick.face];
        daub::Material& material = session.scene.materials[static_cast<std::size_t>(materialIndex)];
        daub::LayerStack& colour = material.stack(daub::MapType::Colour);
        // The stack starts with two layers. images[1] is the layer the stroke changes, as the
        // basePainted check confirms.
        QCOMPARE(colour.layerCount, std::int8_t{2});
        // Copies a layer's raw pixel bytes so that contents can be compared by value before and
        // after each step.
        const auto bytes = [](const daub::CDIB& image) {
            return QByteArray(reinterpret_cast<const char*>(image.bits()), static_cast<qsizetype>(image.byteSize()));
        };
        const QByteArray baseBefore = bytes(*colour.images[1]);
        strokeAcrossTheCentre(view);
        const QByteArray basePainted = bytes(*colour.images[1]);
        QVERIFY(basePainted != baseBefore);

        daub::ui::LayersDock* dock = frame.layersDock();
        // The materials list row is the scene's material number minus one.
        dock->materialList()->setCurrentRow(materialIndex - 1);
        // Finds a Layers context-menu action by its exact text, mnemonic ampersand included. It
        // returns null when no action matches.
        const auto menuItem = [dock](const QString& text) {
            for (QAction* action : dock->contextMenu()->actions())
                if (action->text() == text)
                    return action;
            return static_cast<QAction*>(nullptr);
        };
        // A new layer on top leaves the base where it was: the stroke still undoes.
        ui.texts.push_back(std::string("Glaze"));
        // The New Layer name prompt takes the "Glaze" text queued just before.
        menuItem(QStringLiteral("&New Layer"))->trigger();
        QCOMPARE(colour.layerCount, std::int8_t{3});
        frame.actions(CommandId::EditUndo).front()->trigger();
        QCOMPARE(bytes(*colour.images[1]), baseBefore);
        frame.actions(CommandId::EditRedo).front()->trigger();
        QCOMPARE(bytes(*colour.images[1]), basePainted);

        // Demoting the base moves it to number 2: Undo must not write the stroke's
        // saved texels into "Glaze", which now sits at number 1.
        dock->layerList()->setCurrentRow(1);
        menuItem(QStringLiteral("D&emote Layer"))->trigger();
        // After the demote and Undo, both layers keep the bytes they had: Glaze at number 1 is
        // unchanged, and the moved layer at number 2 still holds the stroke.
        const QByteArray glaze = bytes(*colour.images[1]);
        frame.actions(CommandId::EditUndo).front()->trigger();
        QCOMPARE(bytes(*colour.images[1]), glaze);
        QCOMPARE(bytes(*colour.images[2]), basePainted);
    }

    // The dialog is driven three times: OK at 3 MB, Cancel after changing both controls, and OK
    // with Use Undo unchecked.
    void undoPreferencesResizeAndSwitchOffTheBuffer()
    {
        daub::test::ScriptedUi ui;
        daub::Session session(ui);
        // The buffer is allocated at the preferred size before the frame exists, so the dialog
        // starts from a live buffer.
        QVERIFY(session.undo.allocate(session.prefs.bufferSizeMegabytes));
        daub::ui::CMainFrame frame(session);

        QString title, helpTip, helpText;
        int startSize = 0;
        // The callback runs once the dialog is open and modal. It records the dialog's text and
        // starting value, sets 3 MB, and confirms.
        answerNextModal([&](QWidget* dialog) {
            title = dialog->windowTitle();
            auto* slider = dialog->findChild<QSlider*>("bufferSize");
            startSize = slider->value();
            helpTip = slider->toolTip();
            helpText = dialog->findChild<QLabel*>("bufferSizeHelp")->text();
            slider->setValue(3);
            pressOk(dialog);
        });
        frame.actions(CommandId::PrefUndo).front()->trigger();
        QCOMPARE(session.prefs.bufferSizeMegabytes, 3);
        // 3 MB is 3 << 20 = 3,145,728 bytes, so the buffer was reallocated at the new size.
        QCOMPARE(session.undo.byteSize(), std::size_t{3} << 20);
        QCOMPARE(title, QStringLiteral("Undo Preferences"));
        QCOMPARE(startSize, 256); // the default Buffer Size
        // The slider's tooltip and the help label carry the same text.
        const QString help = QStringLiteral("This slider sets how much memory Daubwerk allocates to the Undo buffer. "
                                            "The larger the amount the more levels of Undo and redo you will have "
                                            "available.");
        QCOMPARE(helpText, help);
        QCOMPARE(helpTip, help);

        // Cancel changes nothing.
        answerNextModal([](QWidget* dialog) {
            dialog->findChild<QSlider*>("bufferSize")->setValue(5);
            dialog->findChild<QCheckBox*>("useUndo")->setChecked(false);
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
        });
        // Cancel left both the size (3) and Use Undo (1) as they were.
        frame.actions(CommandId::PrefUndo).front()->trigger();
        QCOMPARE(session.prefs.bufferSizeMegabytes, 3);
        QCOMPARE(session.prefs.useUndo, std::uint8_t{1});

        answerNextModal([](QWidget* dialog) {
            dialog->findChild<QCheckBox*>("useUndo")->setChecked(false);
            pressOk(dialog);
        });
        // Switching Use Undo off through OK frees the buffer and shows no message.
        frame.actions(CommandId::PrefUndo).front()->trigger();
        QCOMPARE(session.prefs.useUndo, std::uint8_t{0});
        QVERIFY(!session.undo.allocated());
        QVERIFY(ui.messages.empty());
    }

    // The process's address space is limited so that a buffer at the slider's maximum cannot be
    // allocated. The test expects exactly one message, then Use Undo off, no buffer and Undo
    // disabled.
    void undoPreferencesReportABufferThatCannotBeHad()
    {
        if (kAddressSanitizer)
            QSKIP("the sanitizer's shadow memory does not live under an address-space limit");
        daub::test::ScriptedUi ui;
        daub::Session session(ui);
        QVERIFY(session.undo.allocate(session.prefs.bufferSizeMegabytes));
        daub::ui::CMainFrame frame(session);

        // The largest size the slider offers, with too little address space left for it.
        rlimit saved{};
        // The current limit is saved first so that it can be restored.
        QCOMPARE(getrlimit(RLIMIT_AS, &saved), 0);
        answerNextModal([&saved](QWidget* dialog) {
            auto* slider = dialog->findChild<QSlider*>("bufferSize");
            slider->setValue(slider->maximum());
            rlimit tight = saved;
            // The limit is applied only once the dialog exists, set to the space in use plus 256
            // MB. The OK allocation at the slider's maximum is expected to fail under it.
            tight.rlim_cur = addressSpaceInUse() + (std::uint64_t{256} << 20);
            // If the limit cannot be set, the test only warns here; the checks below then decide.
            if (setrlimit(RLIMIT_AS, &tight) != 0)
                qWarning("could not limit the address space");
            pressOk(dialog);
        });
        frame.actions(CommandId::PrefUndo).front()->trigger();
        // Restored as soon as the command returns and before any check, because a failing QCOMPARE
        // returns from the test and would otherwise leave the limit in place.
        setrlimit(RLIMIT_AS, &saved);

        QCOMPARE(ui.messageTexts(), std::vector<std::string>({"Not enough memory for Undo Buffer, try a smaller size"}));
        QCOMPARE(session.prefs.useUndo, std::uint8_t{0});
        QVERIFY(!session.undo.allocated());
        QVERIFY(!enabled(frame, CommandId::EditUndo));
    }
};

QTEST_MAIN(UndoControlsTest)
#include "test_undo_controls.moc"
