#pragma once
// CMainFrame: the frame window. Holds the 3D view, the menu bar and the status bar.

#include <QMainWindow>

namespace daub {
class Session;
}

namespace daub::ui {

class CDaubwerkView;

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    explicit CMainFrame(Session& session, QWidget* parent = nullptr);

    CDaubwerkView* view() const { return m_view; }

private:
    Session& m_session;
    CDaubwerkView* m_view = nullptr;
};

} // namespace daub::ui
