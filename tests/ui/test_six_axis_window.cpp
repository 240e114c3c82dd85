// The six-axis controller's preferences window: the controller's buttons show, hide,
// minimise and restore it, and the window edits the controller's settings. The
// device is absent here, so the buttons are pressed through the input object.

#include "session/session.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/temp_dir.h"
#include "ui/main_frame.h"
#include "ui/six_axis_input.h"
#include "ui/six_axis_window.h"

#include <QAction>
#include <QCheckBox>
#include <QListWidget>
#include <QSlider>
#include <QtTest>

using daub::SixAxisAction;

namespace {

std::int32_t code(SixAxisAction action) { return static_cast<std::int32_t>(action); }

} // namespace

class SixAxisWindowTest : public QObject {
    Q_OBJECT
    daub::test::IsolatedHome isolated;

private slots:
    void init() { isolated.use(); }

    void buttonsToggleMinimiseAndFlipSingleAxis()
    {
        daub::test::ScriptedUi ui;
        daub::Session session(ui);
        daub::ui::CMainFrame frame(session);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        daub::ui::SixAxisInput* input = frame.sixAxisInput();
        daub::SixAxisSettings& settings = input->settings();

        // Without a device every button is ignored.
        QVERIFY(!settings.present);
        settings.button1Action = code(SixAxisAction::ToggleWindow);
        input->pressButton(1);
        QVERIFY(!frame.sixAxisWindow());

        settings.present = true;
        // Min/Maximize before the window exists acts as Toggle: made and shown.
        settings.button1Action = code(SixAxisAction::MinMaximizeWindow);
        input->pressButton(1);
        QVERIFY(frame.sixAxisWindow());
        QVERIFY(frame.sixAxisWindow()->isVisible());
        input->pressButton(1);
        QVERIFY(frame.sixAxisWindow()->isMinimized());
        input->pressButton(1);
        QVERIFY(!frame.sixAxisWindow()->isMinimized());

        // Toggle hides it, then shows it again.
        settings.button2Action = code(SixAxisAction::ToggleWindow);
        input->pressButton(2);
        QVERIFY(frame.sixAxisWindow()->isHidden());
        input->pressButton(2);
        QVERIFY(frame.sixAxisWindow()->isVisible());

        // Toggle Single Axis flips the setting and the window's box with it.
        settings.button2Action = code(SixAxisAction::ToggleSingleAxis);
        input->pressButton(2);
        QVERIFY(settings.singleAxis);
        QVERIFY(frame.sixAxisWindow()->singleAxisBox()->isChecked());
        input->pressButton(2);
        QVERIFY(!frame.sixAxisWindow()->singleAxisBox()->isChecked());
    }

    void windowListsTheActionsAndEditsTheSettings()
    {
        daub::test::ScriptedUi ui;
        daub::Session session(ui);
        daub::ui::CMainFrame frame(session);
        frame.actions(daub::ui::CommandId::PrefSpaceWare).front()->trigger();
        daub::ui::SixAxisWindow* window = frame.sixAxisWindow();
        QVERIFY(window && window->isVisible());

        const QStringList actions = {"Toggle This Window", "Light To Front",     "Zoom Extents",
                                     "Reset To Front",     "Toggle Single Axis", "Min/Maximize This"};
        for (QListWidget* list : {window->button1List(), window->button2List()}) {
            QStringList shown;
            for (int i = 0; i < list->count(); ++i)
                shown << list->item(i)->text();
            QCOMPARE(shown, actions);
        }
        // The defaults: button 1 "Min/Maximize This", button 2 "Light To Front".
        QCOMPARE(window->button1List()->currentRow(), 5);
        QCOMPARE(window->button2List()->currentRow(), 1);

        daub::SixAxisSettings& settings = frame.sixAxisInput()->settings();
        window->button1List()->setCurrentRow(3);
        window->button2List()->setCurrentRow(2);
        window->singleAxisBox()->setChecked(true);
        window->sensitivitySlider()->setValue(30);
        QCOMPARE(settings.button1Action, code(SixAxisAction::ResetToFront));
        QCOMPARE(settings.button2Action, code(SixAxisAction::ZoomExtents));
        QVERIFY(settings.singleAxis);
        QCOMPARE(settings.sensitivity, 30);
        // Motion is divided by 31 - sensitivity, so the slider stops at 30.
        QCOMPARE(window->sensitivitySlider()->maximum(), 30);
    }
};

QTEST_MAIN(SixAxisWindowTest)
#include "test_six_axis_window.moc"
