#include "session/session.h"
#include "app/startup.h"
#include "ui/main_frame.h"
#include "ui/qt_ui_services.h"
#include "ui/signal_bridge.h"

#include <QApplication>
#include <QStatusBar>
#include <QTimer>

#include <random>

#include <string>
#include <vector>

int main(int argc, char** argv)
{
    // Every pointer position is a place a stroke passes through: Qt's merging of mouse
    // moves (and of tablet packets) made a quick drag arrive as a few far-apart
    // positions, which the brush painted as separate dabs.
    QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, false);
    QCoreApplication::setAttribute(Qt::AA_CompressTabletEvents, false);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Daubwerk"));

    // QApplication has taken its own options out of argv by now.
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);

    daub::ui::QtUiServices uiServices;
    // SIGTERM and SIGINT leave the event loop like Exit does, so the exit sequence
    // still runs and writes the profile back. Installed before anything can show a
    // dialog: a start-up warning waits in a loop of its own, where the signal closes
    // it and the start-up is cut short. Also before the marker is added, so no
    // signal can leave a marker behind.
    daub::ui::SignalBridge signalBridge;
    bool terminating = false;
    QObject::connect(&signalBridge, &daub::ui::SignalBridge::terminationRequested, &app, [&] {
        terminating = true;
        uiServices.abandonDialogs();
        // A no-op before exec(): the check after the start-up covers that time, and a
        // signal that comes later waits in the bridge until exec() reads it.
        QCoreApplication::quit();
    });

    daub::Session session(uiServices);
    // Each run of the program starts its random draws (Randomize's seeds) elsewhere.
    session.random = daub::DabRandom(std::random_device{}());
    daub::Application application(session, daub::defaultProgramPaths());
    application.startUp(daub::parseCommandLine(args));
    if (terminating) {
        application.exitProgram();
        return 0;
    }

    daub::ui::CMainFrame frame(session, &application);
    uiServices.setParent(&frame);
    uiServices.setStatusBar(frame.statusBar());
    frame.show();
    const bool showTip = application.finishStartUp();

    // Opened from the loop, once the frame is on screen, so its messages and
    // dialogs have a parent to sit on. The tip follows the whole load: a progress
    // window of a long load processes events, and the tip must not start in there.
    QTimer::singleShot(0, &frame, [&frame, showTip] {
        frame.openStartUpFile();
        if (showTip)
            frame.showTipOfTheDay();
    });

    const int status = QApplication::exec();
    application.exitProgram();
    return status;
}
