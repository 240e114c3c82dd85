// The brush and paint controls: choosing table entries, the brush scale and the
// colour swatches change what the next dab uses.

#include "paint/effect_catalogue.h"
#include "session/session.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/frame_test_support.h"
#include "ui/daubwerk_view.h"
#include "ui/main_frame.h"
#include "ui/paint_controls_dock.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QListWidget>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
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

    // Ctrl + click in the view samples the colour under the cursor: the swatch must
    // show it (it kept showing white), and the strength is left as it was.
    void sampledColourShowsInTheSwatch()
    {
        daub::test::ScriptedUi ui;
        daub::Session session(ui);
        daub::ui::CMainFrame frame(session);
        QVERIFY(daub::test::showWithTeapot(frame));
        auto* dock = frame.paintControlsDock();
        session.paintValues.foreground = 0xC8FFFFFFu; // white at strength 200
        dock->refresh();
        const auto swatchColour = [dock] {
            return dock->foregroundSwatch()->icon().pixmap(24, 24).toImage().pixelColor(12, 12);
        };
        QCOMPARE(swatchColour(), QColor(Qt::white));

        auto* view = frame.view();
        const QPointF centre(view->width() / 2, view->height() / 2);
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, centre, view->mapToGlobal(centre), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::ControlModifier);
            QCoreApplication::sendEvent(view, &event);
        }
        const QColor sampled = daub::ui::colourOfWord(session.paintValues.foreground);
        QVERIFY(sampled != QColor(Qt::white)); // the teapot's brick, not the old colour
        QCOMPARE(swatchColour(), sampled);
        QCOMPARE(dock->strengthSlider()->value(), 200);
    }

    // Choosing a paint in the list makes it the one the next dab runs, effect and all.
    void choosingAPaintMakesItCurrent()
    {
        daub::test::ScriptedUi ui;
        daub::Session session(ui);
        auto darken = std::make_unique<daub::Paint>(daub::makeDefaultPaint());
        darken->name = "Soot";
        darken->effectId = static_cast<std::int32_t>(daub::EffectId::Darken);
        darken->specialA = 40;
        session.paints.paints.push_back(std::move(darken));
        // A bitmap paint with its 64 x 32 image in memory, cut into 2 x 1 cells.
        auto stamp = std::make_unique<daub::Paint>(daub::makeDefaultPaint());
        stamp->name = "Tiles";
        stamp->effectId = daub::kBitmapPaintEffectId;
        stamp->bitmapPaint = 1;
        stamp->xTiling = 2;
        stamp->useImage[static_cast<std::size_t>(daub::PaintImage::Colour)] = 1;
        stamp->images[static_cast<std::size_t>(daub::PaintImage::Colour)] = std::make_unique<daub::CDIB>();
        stamp->images[static_cast<std::size_t>(daub::PaintImage::Colour)]->createColour(64, 32);
        stamp->imagesLoaded = 1;
        session.paints.paints.push_back(std::move(stamp));
        daub::ui::CMainFrame frame(session);
        auto* dock = frame.paintControlsDock();
        dock->refresh();
        const std::int32_t spacing = session.brushes.currentBrush().xSpacing;
        QCOMPARE(dock->paintList()->item(1)->text(), QStringLiteral("Soot"));
        dock->paintList()->setCurrentRow(1);
        QCOMPARE(session.paints.current, 1);
        QCOMPARE(session.paints.currentPaint().effectId, 2);
        QCOMPARE(session.paints.currentPaint().specialA, 40);
        QCOMPARE(session.brushes.currentBrush().xSpacing, spacing); // no images: the brush keeps its own

        dock->paintList()->setCurrentRow(2);
        QCOMPARE(session.paints.current, 2);
        QCOMPARE(session.brushes.currentBrush().xSpacing, 32);
        QCOMPARE(session.brushes.currentBrush().ySpacing, 32);
        dock->paintList()->setCurrentRow(0);
        QCOMPARE(session.paints.current, 0);
    }

    // Tools > Paints > Randomize and Shift + right click in the 3D view each draw the
    // next seed from the session's generator; the click opens no menu.
    void randomizeDrawsANewSeed()
    {
        daub::test::ScriptedUi ui;
        daub::Session session(ui);
        daub::ui::CMainFrame frame(session);
        QVERIFY(daub::test::showWithTeapot(frame));
        daub::DabRandom expected = session.random;

        QAction* randomize = nullptr;
        for (QAction* action : frame.actions(daub::ui::CommandId::PaintRandomize))
            if (!action->text().isEmpty())
                randomize = action;
        QVERIFY(randomize);
        QCOMPARE(randomize->text(), QStringLiteral("&Randomize\tShift+ RClick"));
        QVERIFY(randomize->isEnabled());
        randomize->trigger();
        QCOMPARE(session.paintValues.noiseSeed, expected.next());

        // Should a menu open after all, close it so the test reports instead of waiting.
        bool menuOpened = false;
        QTimer guard;
        QObject::connect(&guard, &QTimer::timeout, [&menuOpened] {
            if (QWidget* popup = QApplication::activePopupWidget()) {
                menuOpened = true;
                popup->close();
            }
        });
        guard.start(10);
        auto* view = frame.view();
        const QPoint centre(view->width() / 2, view->height() / 2);
        // The window system turns a right press into this event (QTest's click does not).
        QContextMenuEvent click(QContextMenuEvent::Mouse, centre, view->mapToGlobal(centre), Qt::ShiftModifier);
        QCoreApplication::sendEvent(view, &click);
        QCOMPARE(session.paintValues.noiseSeed, expected.next());
        QVERIFY(!menuOpened);
    }
};

QTEST_MAIN(PaintControlsTest)
#include "test_paint_controls.moc"
