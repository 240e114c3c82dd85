#include "ui/main_frame.h"

#include "app/session.h"
#include "ui/daubwerk_view.h"

#include <QStatusBar>

namespace daub::ui {

CMainFrame::CMainFrame(Session& session, QWidget* parent) : QMainWindow(parent), m_session(session)
{
    setWindowTitle(QStringLiteral("Daubwerk"));
    m_view = new CDaubwerkView(session, this);
    setCentralWidget(m_view);
    statusBar()->showMessage(QStringLiteral("Ready"));
    resize(1024, 768);
}

} // namespace daub::ui
