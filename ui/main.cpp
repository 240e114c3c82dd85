#include "app/session.h"
#include "ui/main_frame.h"
#include "ui/qt_ui_services.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Daubwerk"));

    daub::ui::QtUiServices uiServices;
    daub::Session session(uiServices);
    daub::ui::CMainFrame frame(session);
    uiServices.setParent(&frame);
    frame.show();
    return QApplication::exec();
}
