// The painting program's end of the host link: a host in this process (the link
// library's own host end, with its own window in the test's link directory) sends a
// scene to the frame and takes the maps back through the 3D Out! page.

#include "link/host_link.h"
#include "session/session.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/frame_test_support.h"
#include "ui/layers_dock.h"
#include "ui/link_endpoint.h"
#include "ui/main_frame.h"
#include "ui/three_d_out_dock.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include <map>

namespace {

// Link timers that never fire: start and stop do nothing, so the host link only moves forward when
// the test hands it the messages waiting at its window through pumpHost.
class ManualTimers : public daub::link::LinkTimers {
public:
    void start(int, std::chrono::milliseconds) override {}
    void stop(int) override {}
};

class ThreeDOutTest : public QObject {
    Q_OBJECT
    daub::test::IsolatedHome isolated;

private slots:
    void init() { isolated.use(); }

    // The 3D Out! command stays enabled with no scene loaded, but then it does not open the page.
    // With the teapot loaded it opens the page, hides the Layers page, and fills the controls from
    // the preferences. Go writes the overwrite choice and the prefix back into the preferences
    // before it finds that no host is listening, and reports that in exactly one message.
    void panelStoresItsChoicesAndGoWithoutAHostSaysSo()
    {
        daub::test::ScriptedUi ui;
        daub::Session session(ui);
        daub::ui::CMainFrame frame(session);
        daub::ui::ThreeDOutDock* dock = frame.threeDOutDock();
        QAction* command = frame.actions(daub::ui::CommandId::ThreeDOut).front();
        QVERIFY(command->isEnabled());
        command->trigger();
        QVERIFY2(!dock->isVisible(), "no scene, no panel");

        // These are set before the scene loads, and the page reads them when it opens:
        // overwriteBitmaps 0 shows as Generate checked and the prefix as "old_".
        session.prefs.overwriteBitmaps = 0;
        session.prefs.bitmapNamePrefix = "old_";
        QVERIFY(daub::test::showWithTeapot(frame));
        frame.layersDock()->show();
        command->trigger();
        QVERIFY(dock->isVisible());
        QVERIFY2(!frame.layersDock()->isVisible(), "the other pages make room");
        QVERIFY(dock->generateButton()->isChecked());
        QCOMPARE(dock->prefixEdit()->text(), QStringLiteral("old_"));
        QCOMPARE(dock->prefixEdit()->maxLength(), 32);

        dock->overwriteButton()->setChecked(true);
        dock->prefixEdit()->setText(QStringLiteral("new_"));
        // Cleared so that the comparison below sees only what Go reports.
        ui.messages.clear();
        dock->goButton()->click();
        QCOMPARE(session.prefs.overwriteBitmaps, 1);
        QCOMPARE(QString::fromStdString(session.prefs.bitmapNamePrefix), QStringLiteral("new_"));
        QCOMPARE(ui.messageTexts(), std::vector<std::string>{"Cant send these materials to 3D Host.\nCommunications lost?"});
    }

    // The host end is built by hand: the running atom is added to the link directory's atom table,
    // a host window is opened there, and a one-triangle mesh is painted to the frame. The frame
    // turns it into a new untitled document, and Go sends the colour map back with the same bytes
    // that were sent.
    void aSceneFromAHostBecomesTheUntitledDocumentAndGoesBack()
    {
        daub::test::ScriptedUi ui;
        daub::Session session(ui);
        daub::ui::CMainFrame frame(session);
        QVERIFY(frame.linkEndpoint());
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));

        const auto dir = daub::platform::linkRuntimeDirectory().value();
        QVERIFY(daub::platform::AtomTable(dir).add(daub::platform::kRunningAtomName));
        auto hostWindow = daub::platform::LinkWindow::open(dir).value();
        ManualTimers timers;
        int collected = 0;
        std::vector<std::uint8_t> back;
        daub::link::HostLink::Events events;
        events.meshCollected = [&] { ++collected; };
        // Any message from the host side fails the test at once.
        events.message = [](std::string_view text) { QFAIL(std::string(text).c_str()); };
        // Keeps the pixels of the first returned material's colour map, which are compared with
        // the bytes that were sent.
        events.returned = [&](const daub::link::LinkReturn& block) {
            const auto& colour = block.materials.at(0).map(daub::link::LinkMapKind::Colour);
            back.assign(colour.pixels.begin(), colour.pixels.end());
        };
        daub::link::HostLink host(hostWindow, dir, daub::link::HostKind::SoftImage, timers, {}, events);
        // Drains every message queued at the host window into the host link. The timers never
        // fire, so each poll of the QTRY waits below calls this to move the exchange on.
        const auto pumpHost = [&] {
            while (auto m = hostWindow.receive())
                host.onMessage(*m);
        };

        // One textured triangle.
        std::vector<std::uint8_t> colour{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
        // Every array is laid out per component. vertex holds x, y and z rows of three values, so
        // the triangle lies in the z = 0 plane. corner holds the face's three corner indices as
        // one-element rows. The face and corner normals are all (0, 0, 1), in the same layout.
        daub::link::LinkMesh mesh;
        mesh.resize(3, 1);
        mesh.objects = {daub::link::LinkObject{3, 1, 0, 0, "tri", 1}};
        mesh.vertex = {std::vector<float>{0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
        mesh.corner = {std::vector<std::int32_t>{0}, {1}, {2}};
        mesh.faceNormal = {std::vector<float>{0}, {0}, {1}};
        mesh.cornerNormal = {std::vector<float>{0}, {0}, {1}, {0}, {0}, {1}, {0}, {0}, {1}};
        mesh.faceMaterial = {1};
        daub::link::LinkMaterial material;
        material.name = "Tri";
        // A 2 x 2 map at 24 bits takes 4 pixels x 3 bytes = 12 bytes, which matches the twelve
        // values in colour.
        material.map(daub::link::LinkMapKind::Colour) = {true, "T.TGA", 2, 2, 24, colour};
        mesh.materials = {material};
        host.paint(mesh);
        // Polls for up to ten seconds, pumping the host on each try, until the host reports that
        // it has collected one mesh.
        QTRY_VERIFY_WITH_TIMEOUT((pumpHost(), collected == 1), 10000);
        QCOMPARE(session.scene.faceCount, 1);
        QCOMPARE(frame.windowTitle(), QStringLiteral("Untitled - Daubwerk"));
        // The painter side keeps the kind of host that sent the scene.
        QCOMPARE(frame.linkEndpoint()->painter().hostKind(), daub::link::HostKind::SoftImage);

        frame.actions(daub::ui::CommandId::ThreeDOut).front()->trigger();
        // With a host listening, Go sends the materials back, and the host's returned event fills
        // back.
        frame.threeDOutDock()->goButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT((pumpHost(), !back.empty()), 10000);
        QCOMPARE(back, colour);
        // The painter stops waiting for collection only after the host has taken the maps. No
        // message is raised anywhere in the round trip.
        QTRY_VERIFY_WITH_TIMEOUT(!frame.linkEndpoint()->painter().awaitingCollection(), 10000);
        QVERIFY(ui.messages.empty());
    }
};

} // namespace

QTEST_MAIN(ThreeDOutTest)
#include "test_three_d_out.moc"
