#include "app/session.h"
#include "tests/support/scripted_ui.h"
#include "ui/main_frame.h"

#include <QStatusBar>
#include <QtTest>

class MainFrameTest : public QObject {
    Q_OBJECT
private slots:
    void showsReadyAndQuits()
    {
        daub::test::ScriptedUi ui;
        daub::Session session(ui);
        daub::ui::CMainFrame frame(session);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QCOMPARE(frame.statusBar()->currentMessage(), QStringLiteral("Ready"));
        frame.close();
    }
};

QTEST_MAIN(MainFrameTest)
#include "test_main_frame.moc"
