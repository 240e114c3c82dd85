#pragma once
// CMainFrame: the frame window. Holds the 3D view, the menu bar built from the
// command table, the frame's keyboard accelerators and the status bar.

#include "ui/command_table.h"

#include <QMainWindow>

#include <array>
#include <vector>

class QAction;

namespace daub {
class Application;
class Session;
}

namespace daub::ui {

class CDaubwerkView;

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    // application may be null (tests of the window alone); the commands that need
    // it (the tip of the day) then use the default program paths.
    explicit CMainFrame(Session& session, Application* application = nullptr, QWidget* parent = nullptr);

    CDaubwerkView* view() const { return m_view; }

    // Every action of a command: its menu item and its accelerators.
    const std::vector<QAction*>& actions(CommandId id) const;
    void setCommandEnabled(CommandId id, bool enabled);
    void setCommandChecked(CommandId id, bool checked);

public slots:
    void showTipOfTheDay();
    void showMapPaths();

private:
    QAction* newAction(CommandId id, const QString& text);
    void buildMenus();
    void bindAccelerators();
    void runCommand(CommandId id);

    Session& m_session;
    Application* m_application;
    CDaubwerkView* m_view = nullptr;
    std::array<std::vector<QAction*>, static_cast<std::size_t>(CommandId::Count)> m_actions;
};

} // namespace daub::ui
