// The brush and paint controls: choosing table entries, the brush scale and the
// colour swatches change what the next dab uses.

#include "session/session.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/temp_dir.h"
#include "ui/main_frame.h"
#include "ui/paint_controls_dock.h"

#include <QListWidget>
#include <QSlider>
#include <QtTest>

class PaintControlsTest : public QObject {
    Q_OBJECT
    daub::test::IsolatedHome isolated;

private slots:
    void init() { isolated.use(); }

    void listsScaleAndColoursReachTheSession()
    {
        daub::test::ScriptedUi ui;
        daub::Session session(ui);
        auto second = std::make_unique<daub::Brush>(daub::makeDefaultBrush());
        second->name = "Big Square";
        second->xSize = second->ySize = 20;
        session.brushes.brushes.push_back(std::move(second));
        daub::ui::CMainFrame frame(session);
        auto* dock = frame.paintControlsDock();
        QVERIFY(dock);
        dock->refresh();
        QCOMPARE(dock->brushList()->count(), 2);
        QCOMPARE(dock->brushList()->item(0)->text(), QStringLiteral("<Default Brush>"));
        QCOMPARE(dock->paintList()->item(0)->text(), QStringLiteral("<Default Paint>"));

        dock->brushList()->setCurrentRow(1);
        QCOMPARE(session.brushes.current, 1);
        dock->scaleSlider()->setValue(3);
        QCOMPARE(session.brushScale, 3);
        QCOMPARE(session.headMask.scale(), 3);
        QCOMPARE(session.headMask.radius(), 45);

        session.paintValues.foreground = 0x80000000u; // strength 128
        dock->setForeground(QColor(10, 20, 30));
        // Red in the low byte, blue in the third; the strength byte is kept.
        QCOMPARE(session.paintValues.foreground, 0x801E140Au);
        dock->setStrength(255);
        QCOMPARE(session.paintValues.foreground, 0xFF1E140Au);
        dock->setBackground(QColor(255, 0, 0));
        QCOMPARE(session.paintValues.background & 0x00FFFFFFu, 0x000000FFu);
    }
};

QTEST_MAIN(PaintControlsTest)
#include "test_paint_controls.moc"
