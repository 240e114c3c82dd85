/*
 * Drives the main frame and its view with synthetic mouse, tablet and drop events, then checks the
 * results in the view's back buffer, the session's scene and preferences, and the saved profile.
 * Each test builds its own scripted or Qt UI, session and frame, and init points the home
 * directory at an isolated location before every test. The helpers in the unnamed namespace read
 * pixels from the back buffer, write a 3D Studio model whose maps differ in size, and record the
 * tool events that reach the painting engine.
 */
#include "app/document.h"
#include "app/recent_files.h"
#include "session/session.h"
#include "app/startup.h"
#include "platform/image_library.h"
#include "platform/profile.h"
#include "tests/support/chunk_writer.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/frame_test_support.h"
#include "ui/control_docks.h"
#include "ui/daubwerk_view.h"
#include "ui/layers_dock.h"
#include "interaction/objects_page.h"
#include "ui/main_frame.h"
#include "ui/qt_ui_services.h"
#include "ui/setup_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSlider>
#include <QTableWidget>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPointingDevice>
#include <QMessageBox>
#include <QSpinBox>
#include <QTimer>
#include "render/pick.h"

#include <QtTest>

#include <filesystem>
#include <functional>
#include <memory>

namespace fs = std::filesystem;

using namespace daub::test;

namespace {

// The pixel at a window point of the back buffer, as grey when all three agree.
QColor pixelAt(const daub::ui::CDaubwerkView& view, int x, int y)
{
    return view.frameImage().pixelColor(x, y);
}

// How many pixels of the centre quarter differ from the backdrop grey.
int modelPixelsInCentre(const daub::ui::CDaubwerkView& view, int backdrop)
{
    // Scans the middle half of each axis. For a 400 x 300 image that is x 100 to 299 and y 75 to
    // 224, a quarter of the area. Any pixel that is not exactly the backdrop grey counts.
    const QImage image = view.frameImage();
    int count = 0;
    for (int y = image.height() / 4; y < image.height() * 3 / 4; ++y)
        for (int x = image.width() / 4; x < image.width() * 3 / 4; ++x)
            if (image.pixelColor(x, y) != QColor(backdrop, backdrop, backdrop))
                ++count;
    return count;
}

// A 3D Studio mesh of one quad whose material has a 256x256 colour map and a
// 512x128 bump map, both PNG files beside it.
fs::path writeMismatchedModel(const fs::path& dir)
{
    // Both maps are written as PNG files filled with 200. If either save fails, the function
    // returns an empty path, which the caller checks.
    daub::ImageLibrary library;
    for (const auto& [name, w, h] : {std::tuple{"colour.png", 256, 256}, std::tuple{"bump.png", 512, 128}}) {
        daub::CDIB image;
        image.createColour(w, h);
        image.fill(200);
        if (!library.saveBitmap(image, dir / name).ok())
            return {};
    }
    daub::test::FixtureMaterial material;
    material.name = "Mixed";
    material.diffuse = {0.5f, 0.5f, 0.5f};
    // The map names are bare file names, so they resolve only beside the model.
    material.textureMap = "colour.png";
    material.bumpMap = "bump.png";
    daub::test::FixtureMesh mesh;
    mesh.name = "Quad";
    // The four corners of a 2 x 2 square in the y = 0 plane, split into two triangles, with one UV
    // per vertex. The group gives both faces the "Mixed" material.
    mesh.vertices = {{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}};
    mesh.faces = {{0, 1, 2}, {0, 2, 3}};
    mesh.uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    mesh.groups = {{"Mixed", {0, 1}}};
    // The mesh and material are serialised to 3DS chunk bytes and saved as mixed.3ds in the given
    // directory.
    const auto bytes = daub::test::build3ds({mesh}, {material});
    const fs::path path = dir / "mixed.3ds";
    daub::test::writeFile(path, std::string(bytes.begin(), bytes.end()));
    return path;
}

// Records what reaches the painting engine.
struct RecordingPainter : daub::ToolPainter {
    // Each kind of event is kept in arrival order so that the test can read back exactly what the
    // view sent.
    std::vector<daub::ToolEvent> presses, moves, releases;
    void press(const daub::ToolEvent& e) override { presses.push_back(e); }
    void move(const daub::ToolEvent& e) override { moves.push_back(e); }
    void release(const daub::ToolEvent& e) override { releases.push_back(e); }
};

} // namespace

class ViewTest : public QObject {
    Q_OBJECT
private slots:
    void init() { m_home.use(); }

    // An empty frame shows only the backdrop. Opening the sample teapot paints most of the centre,
    // with enough distinct colours to be textured, and adds the file to the recent list. The back
    // buffer then follows a resize of the frame.
    void teapotRendersTexturedWithItsMapsFromItsOwnDirectory()
    {
        // No map path names the samples directory: the frame's open looks beside
        // the model, so no question is asked.
        daub::test::ScriptedUi ui;
        daub::Session session(ui);
        daub::ui::CMainFrame frame(session);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        auto* view = frame.view();
        const int backdrop = session.prefs.backgroundColour;
        QCOMPARE(modelPixelsInCentre(*view, backdrop), 0);

        QVERIFY(frame.openFile(QString::fromStdString((kSamples / "teapot.3ds").string())));
        // On failure, the first message the scripted UI received is shown.
        QVERIFY2(ui.messages.empty(), ui.messages.empty() ? "" : ui.messages.front().text.c_str());
        QCOMPARE(view->frameImage().size(), view->size());
        const QSize size = view->size();
        QVERIFY(pixelAt(*view, size.width() / 2, size.height() / 2) != QColor(backdrop, backdrop, backdrop));
        // More than a sixteenth of the view is more than a quarter of the centre quarter. For an
        // 800 x 600 view the threshold is 30,000 pixels.
        QVERIFY(modelPixelsInCentre(*view, backdrop) > size.width() * size.height() / 16);
        // Textured: a grey-shaded untextured teapot would show far fewer colours.
        const QImage image = view->frameImage().copy();
        // Samples every third pixel in both axes.
        QSet<QRgb> colours;
        for (int y = 0; y < image.height(); y += 3)
            for (int x = 0; x < image.width(); x += 3)
                colours.insert(image.pixel(x, y));
        QVERIFY(colours.size() > 64);
        QCOMPARE(session.recentFiles.front(), (kSamples / "teapot.3ds").string());
        // Setting DAUB_SAVE_VIEW to a file path saves the rendered picture for inspection.
        if (qEnvironmentVariableIsSet("DAUB_SAVE_VIEW"))
            image.save(qEnvironmentVariable("DAUB_SAVE_VIEW"));

        // The back buffer follows the widget.
        frame.resize(frame.width() - 100, frame.height() - 50);
        // QTRY because the back buffer is resized only after the frame's resize has been
        // processed.
        QTRY_COMPARE(view->frameImage().size(), view->size());
    }

    // Opening the Layers window narrows the view: the teapot must shrink with it,
    // whole and centred (its handle and spout were cut off), and closing the window
    // gives back the picture as it was.
    void narrowedViewKeepsTheModelWholeAndCentred()
    {
        daub::test::ScriptedUi ui;
        daub::Session session(ui);
        daub::ui::CMainFrame frame(session);
        QVERIFY(showWithTeapot(frame));
        auto* view = frame.view();
        const QColor backdrop(session.prefs.backgroundColour, session.prefs.backgroundColour,
                              session.prefs.backgroundColour);
        // The box of all pixels that are not the backdrop.
        const auto modelBox = [&] {
            const QImage image = view->frameImage();
            // The union of single-pixel rectangles grows into the bounding box. It stays empty if
            // every pixel is the backdrop.
            QRect box;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (image.pixelColor(x, y) != backdrop)
                        box |= QRect(x, y, 1, 1);
            return box;
        };
        const QImage before = view->frameImage().copy();
        const int widthBefore = view->width();
        frame.layersDock()->show();
        frame.layersDock()->setMinimumWidth(widthBefore / 3); // so the view surely narrows past the margin
        // The dock layout changes asynchronously, so both the narrower view and the matching back
        // buffer are waited for.
        QTRY_VERIFY(view->width() < widthBefore * 3 / 4);
        QTRY_COMPARE(view->frameImage().size(), view->size());
        const QRect box = modelBox();
        QVERIFY(!box.isEmpty());
        // The strict bounds mean no model pixel touches the first or last column or row.
        QVERIFY2(box.left() > 0 && box.right() < view->width() - 1, "the model is cut off at the sides");
        QVERIFY(box.top() > 0 && box.bottom() < view->height() - 1);
        // The model is centred horizontally within 2 pixels.
        QVERIFY(qAbs(box.center().x() - view->width() / 2) <= 2);

        frame.layersDock()->hide();
        QTRY_COMPARE(view->width(), widthBefore);
        // Hiding the dock restores the exact picture from before, pixel for pixel.
        QTRY_COMPARE(view->frameImage(), before);
    }

    // With still level 4 and move level 1, pressing in Rotate mode drops the session to the Flat
    // level. Each of five moves renders exactly one frame, and the release restores SmoothBumped
    // with the view turned.
    void rotateDragRendersOneMoveLevelFramePerEvent()
    {
        daub::test::ScriptedUi ui;
        daub::Session session(ui);
        session.prefs.mapPaths = {kSamples.string()};
        session.prefs.stillRenderLevel = 4;
        session.prefs.moveRenderLevel = 1;
        daub::ui::CMainFrame frame(session);
        QVERIFY(showWithTeapot(frame));
        auto* view = frame.view();
        const QImage before = view->frameImage().copy();

        frame.actions(daub::ui::CommandId::PositionRotate).front()->trigger();
        // The Rotate command sets interaction mode 1 and checks its action.
        QCOMPARE(session.scene.interactionMode, std::uint8_t{1});
        QVERIFY(frame.actions(daub::ui::CommandId::PositionRotate).front()->isChecked());
        const daub::ViewState start = session.scene.view;
        const QPoint centre(view->width() / 2, view->height() / 2);
        sendMouse(view, QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton);
        QCOMPARE(session.renderLevel, daub::RenderLevel::Flat);
        const int frames = view->framesRendered();
        for (int i = 1; i <= 5; ++i)
            sendMouse(view, QEvent::MouseMove, centre + QPoint(8 * i, 3 * i), Qt::NoButton, Qt::LeftButton);
        // Five moves, five frames: one render per move event.
        QCOMPARE(view->framesRendered(), frames + 5);
        QVERIFY(!view->lastRepaintRect().isEmpty());
        sendMouse(view, QEvent::MouseButtonRelease, centre + QPoint(40, 15), Qt::LeftButton, Qt::NoButton);
        QCOMPARE(session.renderLevel, daub::RenderLevel::SmoothBumped);
        // Moved right and down: the model turned about both axes.
        QVERIFY(session.scene.view.rotation[0] != start.rotation[0]);
        QVERIFY(session.scene.view.rotation[1] != start.rotation[1]);
        QVERIFY(view->frameImage() != before);
    }

    // A brush drag from the centre changes the base colour layer of the material under the cursor
    // and the frame. Undo then restores both byte for byte.
    void brushStrokePaintsUnderTheCursorAndCtrlZUndoesIt()
    {
        daub::test::ScriptedUi ui;
        daub::Session session(ui);
        daub::ui::CMainFrame frame(session);
        QVERIFY(showWithTeapot(frame));
        auto* view = frame.view();
        frame.actions(daub::ui::CommandId::ToolBrush).front()->trigger();
        QVERIFY(frame.actions(daub::ui::CommandId::ToolBrush).front()->isChecked());
        session.paintValues.foreground = 0xFF00FF00u;

        const QPoint centre(view->width() / 2, view->height() / 2);
        const daub::PickResult pick = daub::pickSurface(session.scene, centre.x(), centre.y());
        QVERIFY(pick.hit());
        auto& material = session.scene.materials[static_cast<std::size_t>(session.scene.faceMaterial[pick.face])];
        // A reference into the material's colour stack, so the later reads see whatever the stroke
        // and the Undo wrote.
        const daub::CDIB& base = *material.stack(daub::MapType::Colour).images[1];
        const QByteArray layerBefore(reinterpret_cast<const char*>(base.bits()), static_cast<qsizetype>(base.byteSize()));
        const QImage frameBefore = view->frameImage().copy();

        sendMouse(view, QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton);
        for (int i = 1; i <= 6; ++i)
            sendMouse(view, QEvent::MouseMove, centre + QPoint(6 * i, 0), Qt::NoButton, Qt::LeftButton);
        sendMouse(view, QEvent::MouseButtonRelease, centre + QPoint(36, 0), Qt::LeftButton, Qt::NoButton);
        QVERIFY(view->brushTool().dabsPainted() > 1);
        QVERIFY(QByteArray(reinterpret_cast<const char*>(base.bits()), static_cast<qsizetype>(base.byteSize())) !=
                layerBefore);
        QVERIFY(view->frameImage() != frameBefore); // only the changed pixels were re-shaded and shown

        // Undo must restore both the layer's bytes and the shown frame exactly.
        frame.actions(daub::ui::CommandId::EditUndo).front()->trigger();
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(base.bits()), static_cast<qsizetype>(base.byteSize())),
                 layerBefore);
        QCOMPARE(view->frameImage(), frameBefore);
    }

    // In Zoom Window mode, the drag draws a band from the press point to the current point without
    // changing the back buffer. The release clears the band and zooms in.
    void zoomRegionBandIsAnOverlayThatLeavesTheFrameAlone()
    {
        daub::test::ScriptedUi ui;
        daub::Session session(ui);
        session.prefs.mapPaths = {kSamples.string()};
        daub::ui::CMainFrame frame(session);
        QVERIFY(showWithTeapot(frame));
        auto* view = frame.view();
        frame.actions(daub::ui::CommandId::PositionZoomWindow).front()->trigger();
        const QImage before = view->frameImage().copy();
        sendMouse(view, QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton, Qt::LeftButton);
        sendMouse(view, QEvent::MouseMove, {200, 150}, Qt::NoButton, Qt::LeftButton);
        // The band runs from the press at (100, 100) to the current point (200, 150).
        QCOMPARE(view->rubberBand(), std::optional(daub::BandRect{100, 100, 200, 150}));
        sendMouse(view, QEvent::MouseMove, {180, 170}, Qt::NoButton, Qt::LeftButton);
        QCOMPARE(view->rubberBand(), std::optional(daub::BandRect{100, 100, 180, 170}));
        QCOMPARE(view->frameImage(), before); // the band never touches the back buffer
        const float zoom = session.scene.view.zoom;
        sendMouse(view, QEvent::MouseButtonRelease, {180, 170}, Qt::LeftButton, Qt::NoButton);
        QVERIFY(!view->rubberBand());
        QVERIFY(session.scene.view.zoom > zoom);
    }

    // The model's maps differ in size (256 x 256 and 512 x 128). Opening it brings up the size
    // dialog, and choosing the bump map's row sets the material's map size to 512 x 128.
    void texturemapSizeDialogGivesTheChosenMapsSize()
    {
        daub::test::TempDir dir;
        const fs::path model = writeMismatchedModel(dir.path());
        QVERIFY(!model.empty());
        daub::ui::QtUiServices ui;
        daub::Session session(ui);
        daub::ui::CMainFrame frame(session);
        // Real Qt dialogs are used here, parented to the frame, and answerNextModal handles the
        // one that opens.
        ui.setParent(&frame);

        QString offered;
        QStringList listed;
        bool answered = false;
        answerNextModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<daub::ui::TexturemapSizeDialog*>(modal);
            if (!dialog) {
                modal->close(); // an unexpected message: let the test fail below
                return;
            }
            auto* x = dialog->findChild<QSpinBox*>("x");
            auto* y = dialog->findChild<QSpinBox*>("y");
            offered = QStringLiteral("%1x%2").arg(x->value()).arg(y->value());
            auto* maps = dialog->findChild<QListWidget*>("maps");
            for (int i = 0; i < maps->count(); ++i)
                listed << maps->item(i)->text();
            maps->setCurrentRow(1); // the bump map: 512 x 128
            dialog->findChild<QComboBox*>("fit1")->setCurrentIndex(1);
            answered = true;
            dialog->accept();
        });
        QVERIFY(frame.openFile(QString::fromStdString(model.string())));
        QVERIFY(answered);
        // The offered size takes the widest map's width (512, bump) and the tallest map's height
        // (256, colour).
        QCOMPARE(offered, QStringLiteral("512x256"));
        QCOMPARE(listed, QStringList({"Colour: colour.png  (256 x 256)", "Bump: bump.png  (512 x 128)"}));
        QCOMPARE(session.scene.materialCount, 1);
        // The single material sits at index 1 of materials.
        QCOMPARE(session.scene.materials[1].mapWidth, 512);
        QCOMPARE(session.scene.materials[1].mapHeight, 128);
    }

    // A model named on the command line is opened by openStartUpFile after start-up finishes. It
    // shows as the first recent-file action, and on exit it is written to daubwerk.ini in the
    // isolated home.
    void startUpFileOpensAndLandsInTheRecentList()
    {
        daub::test::ScriptedUi ui;
        daub::Session session(ui);
        daub::Application application(session, daub::ProgramPaths{m_home.home(), {}});
        const std::string teapot = (kSamples / "teapot.3ds").string();
        application.startUp(daub::parseCommandLine({"--no-tip", teapot}));
        session.prefs.mapPaths = {kSamples.string()};
        daub::ui::CMainFrame frame(session, &application);
        frame.show();
        application.finishStartUp();
        frame.openStartUpFile();
        QCOMPARE(session.documentPath, teapot);
        QVERIFY(session.scene.objectCount > 0);
        auto* recent = frame.findChild<QAction*>("RecentFile1");
        QVERIFY(recent);
        QCOMPARE(recent->text(), QStringLiteral("&1 ") + QString::fromStdString(teapot));

        application.exitProgram();
        daub::platform::Profile profile;
        profile.load(m_home.home() / "daubwerk.ini");
        // The profile is read back from disk after exitProgram, so the test confirms that the list
        // was saved.
        QCOMPARE(profile.getString("Recent File List", "File1", ""), teapot);
        QCOMPARE(daub::readRecentFiles(profile), std::vector<std::string>{teapot});
    }

    // Each row sends a tablet press, then a mouse press and a release from the same device. The
    // painter's last press must show the row's tool, a hit on the model and the scaled pressure.
    void tabletPressureAndEraserReachThePainter()
    {
        daub::test::ScriptedUi ui;
        daub::Session session(ui);
        session.prefs.mapPaths = {kSamples.string()};
        daub::ui::CMainFrame frame(session);
        QVERIFY(showWithTeapot(frame));
        auto* view = frame.view();
        RecordingPainter painter;
        view->setToolPainter(&painter);
        session.currentTool = daub::Tool::Brush;
        const QPointF centre(view->width() / 2, view->height() / 2);

        struct Row {
            QPointingDevice::PointerType end;
            qreal pressure;
            int expectedTool;
            int expectedPressure; // 0..1 scaled to 0..128, truncated
        };
        // Pressure x 128, truncated: 0.5 gives 64, 0.999 gives 127.87 and so 127, 1.0 gives 128,
        // and the eraser's 0.25 gives 32. The pen end reports tool 1 and the eraser end tool 5000.
        const Row rows[] = {
            {QPointingDevice::PointerType::Pen, 0.5, 1, 64},
            {QPointingDevice::PointerType::Pen, 0.999, 1, 127},
            {QPointingDevice::PointerType::Pen, 1.0, 1, 128},
            {QPointingDevice::PointerType::Eraser, 0.25, 5000, 32},
        };
        for (const Row& r : rows) {
            // Each row builds a new stylus device with the row's pointer end.
            const QPointingDevice pen("pen", 42, QInputDevice::DeviceType::Stylus, r.end,
                                      QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 3);
            QTabletEvent tablet(QEvent::TabletPress, &pen, centre, view->mapToGlobal(centre), r.pressure, 0, 0, 0, 0, 0,
                                Qt::NoModifier, Qt::LeftButton, Qt::LeftButton);
            QCoreApplication::sendEvent(view, &tablet);
            QMouseEvent press(QEvent::MouseButtonPress, centre, view->mapToGlobal(centre), Qt::LeftButton,
                              Qt::LeftButton, Qt::NoModifier, &pen);
            QCoreApplication::sendEvent(view, &press);
            QMouseEvent release(QEvent::MouseButtonRelease, centre, view->mapToGlobal(centre), Qt::LeftButton,
                                Qt::NoButton, Qt::NoModifier, &pen);
            QCoreApplication::sendEvent(view, &release);
            QVERIFY(!painter.presses.empty());
            const daub::ToolEvent& e = painter.presses.back();
            QCOMPARE(e.tool, r.expectedTool);
            QVERIFY(e.pick.hit());
            QCOMPARE(e.pressure, std::optional<std::int32_t>(r.expectedPressure));
        }
        // A plain mouse next to the tablet paints without pressure.
        sendMouse(view, QEvent::MouseButtonPress, centre.toPoint(), Qt::LeftButton, Qt::LeftButton);
        sendMouse(view, QEvent::MouseButtonRelease, centre.toPoint(), Qt::LeftButton, Qt::NoButton);
        QCOMPARE(painter.presses.back().tool, 1);
        // A press with no tablet event before it has no pressure, and the tool is the plain brush,
        // 1.
        QCOMPARE(painter.presses.back().pressure, std::optional<std::int32_t>());
        // Detached before the recording painter goes out of scope, because the view keeps only a
        // pointer to it.
        view->setToolPainter(nullptr);
    }

    void droppedFileOpens()
    {
        daub::test::ScriptedUi ui;
        daub::Session session(ui);
        daub::ui::CMainFrame frame(session);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        // The unique_ptr owns the MIME data. The events only point at it.
        const auto mimeData = std::make_unique<QMimeData>();
        QMimeData* mime = mimeData.get();
        const QString teapot = QString::fromStdString((kSamples / "teapot.3ds").string());
        mime->setUrls({QUrl::fromLocalFile(teapot)});
        const QPointF at(50, 50);
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(frame.view(), &enter);
        // A drag carrying a local file URL is accepted, and the drop opens that file as the
        // document.
        QVERIFY(enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(frame.view(), &drop);
        QCOMPARE(QString::fromStdString(session.documentPath), teapot);
        QVERIFY(session.scene.objectCount > 0);
    }

    // The Bookmarks dock lists the six standard views, moves the view to a clicked one and adds a
    // named bookmark. The Objects dock hides objects and excludes them from picking, and the
    // Lights dock's Mix reaches the preferences on Apply.
    void controlPanelDocksDriveBookmarksObjectsAndLights()
    {
        daub::test::ScriptedUi ui;
        daub::Session session(ui);
        session.prefs.mapPaths = {kSamples.string()};
        daub::ui::CMainFrame frame(session);
        QVERIFY(showWithTeapot(frame));
        auto* view = frame.view();

        // Bookmarks: the standard views of the new scene; clicking one moves there.
        frame.actions(daub::ui::CommandId::WindowBookmarks).front()->trigger();
        QVERIFY(frame.bookmarksDock()->isVisible());
        QVERIFY(frame.actions(daub::ui::CommandId::WindowBookmarks).front()->isChecked());
        auto* list = frame.bookmarksDock()->findChild<QListWidget*>("bookmarkList");
        QStringList names;
        for (int i = 0; i < list->count(); ++i)
            names << list->item(i)->text();
        QCOMPARE(names, QStringList({"Front", "Back", "Left", "Right", "Top", "Bottom"}));
        // Row 4 is "Top". Clicking its centre sets the first rotation component to 256.
        const QRect top = list->visualItemRect(list->item(4));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, top.center());
        QCOMPARE(session.scene.view.rotation[0], 256);
        // The Add button's name prompt takes "Spout", and the new bookmark is appended as the
        // seventh row.
        ui.texts.push_back(std::string("Spout"));
        frame.bookmarksDock()->findChild<QPushButton*>("addBookmark")->click();
        QCOMPARE(list->count(), 7);
        QCOMPARE(list->item(6)->text(), QStringLiteral("Spout"));

        // Objects: hiding the only object empties the picture.
        auto* table = frame.objectsDock()->findChild<QTableWidget*>("objectTable");
        QVERIFY(table->rowCount() > 0);
        const int backdrop = session.prefs.backgroundColour;
        QVERIFY(modelPixelsInCentre(*view, backdrop) > 0);
        // Checking the Hidden column on every row leaves no model pixel in the centre.
        for (int r = 0; r < table->rowCount(); ++r)
            table->item(r, daub::ui::ObjectsDock::kHiddenColumn)->setCheckState(Qt::Checked);
        QVERIFY(daub::objectRows(session.scene).front().hidden);
        QCOMPARE(modelPixelsInCentre(*view, backdrop), 0);
        table->item(0, daub::ui::ObjectsDock::kExcludedColumn)->setCheckState(Qt::Checked);
        QVERIFY(daub::objectRows(session.scene).front().excludedFromPicking);

        // Lights: the mix button, then Apply, reaches the preferences.
        frame.lightsDock()->findChild<QCheckBox*>("autoUpdate")->setChecked(false);
        frame.lightsDock()->findChild<QPushButton*>("mix")->click();
        // Mix sets the ambient slider to kMixStrength. Apply then writes that value to both the
        // ambient and the diffuse levels.
        QCOMPARE(frame.lightsDock()->findChild<QSlider*>("ambient")->value(), daub::kMixStrength);
        frame.lightsDock()->findChild<QPushButton*>("apply")->click();
        QCOMPARE(session.prefs.ambientLevel, daub::kMixStrength);
        QCOMPARE(session.prefs.diffuseLevel, daub::kMixStrength);
        // Its context menu offers the same presets, Apply To Scene and Light To Front.
        QStringList items;
        for (QAction* action : frame.lightsDock()->findChild<QMenu*>("lightingMenu")->actions())
            items << action->text();
        QCOMPARE(items, QStringList({"&Apply To Scene", "&Light To Front", "Am&bient To Full", "&Spot To Full",
                                     "Ambient/Spot &Mix"}));
    }

private:
    daub::test::IsolatedHome m_home;
};

QTEST_MAIN(ViewTest)
#include "test_view.moc"
