#include "ui/main_frame.h"

#include "app/session.h"
#include "app/startup.h"
#include "ui/daubwerk_view.h"
#include "ui/map_paths_dialog.h"
#include "ui/tip_dialog.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>

#include <algorithm>
#include <vector>

namespace daub::ui {

namespace {

QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

} // namespace

CMainFrame::CMainFrame(Session& session, Application* application, QWidget* parent)
    : QMainWindow(parent), m_session(session), m_application(application)
{
    setWindowTitle(QStringLiteral("Daubwerk"));
    m_view = new CDaubwerkView(session, this);
    setCentralWidget(m_view);
    buildMenus();
    bindAccelerators();
    for (std::size_t i = 0; i < m_actions.size(); ++i)
        setCommandEnabled(static_cast<CommandId>(i), false);
    for (const CommandId id : builtCommands())
        setCommandEnabled(id, true);
    setCommandChecked(CommandId::PrefBeepOnWarn, m_session.prefs.beepOnWarning != 0);
    setCommandChecked(CommandId::HelpPaintingWizard, m_session.scene.hints != 0);
    statusBar()->showMessage(QStringLiteral("Ready"));
    resize(1024, 768);
}

QAction* CMainFrame::newAction(CommandId id, const QString& text)
{
    auto* action = new QAction(text, this);
    action->setObjectName(qs(commandName(id)));
    connect(action, &QAction::triggered, this, [this, id] { runCommand(id); });
    m_actions[static_cast<std::size_t>(id)].push_back(action);
    return action;
}

void CMainFrame::buildMenus()
{
    // The table is a flat list with Menu/End rows; a stack of open menus follows it.
    std::vector<QMenu*> open;
    for (const MenuEntry& entry : menuBarTable()) {
        switch (entry.row) {
        case MenuRow::Menu: {
            QMenu* menu = open.empty() ? menuBar()->addMenu(qs(entry.text)) : open.back()->addMenu(qs(entry.text));
            open.push_back(menu);
            break;
        }
        case MenuRow::End:
            if (!open.empty())
                open.pop_back();
            break;
        case MenuRow::Separator:
            if (!open.empty())
                open.back()->addSeparator();
            break;
        case MenuRow::Item:
        case MenuRow::CheckItem: {
            if (open.empty())
                break;
            // The text carries its shortcut after "\t"; the keys are bound by the
            // accelerator table, so the menu item gets none of its own.
            QAction* action = newAction(entry.id, qs(entry.text));
            action->setCheckable(entry.row == MenuRow::CheckItem);
            open.back()->addAction(action);
            break;
        }
        }
    }
}

void CMainFrame::bindAccelerators()
{
    for (const Accelerator& accelerator : acceleratorTable()) {
        QAction* action = newAction(accelerator.id, QString());
        action->setShortcut(QKeySequence(qs(accelerator.keys), QKeySequence::PortableText));
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action); // active while the frame (or any child) has focus
    }
}

const std::vector<QAction*>& CMainFrame::actions(CommandId id) const { return m_actions[static_cast<std::size_t>(id)]; }

void CMainFrame::setCommandEnabled(CommandId id, bool enabled)
{
    for (QAction* action : actions(id))
        action->setEnabled(enabled);
}

void CMainFrame::setCommandChecked(CommandId id, bool checked)
{
    for (QAction* action : actions(id))
        if (action->isCheckable())
            action->setChecked(checked);
}

void CMainFrame::runCommand(CommandId id)
{
    switch (id) {
    case CommandId::AppExit:
        close();
        break;
    case CommandId::PrefMapPaths:
        showMapPaths();
        break;
    case CommandId::PrefBeepOnWarn: {
        const std::int32_t on = m_session.prefs.beepOnWarning ? 0 : 1;
        m_session.prefs.beepOnWarning = on;
        m_session.scene.beepOnWarning = on;
        setCommandChecked(id, on != 0);
        break;
    }
    case CommandId::HelpTipOfTheDay:
        showTipOfTheDay();
        break;
    default:
        break;
    }
}

void CMainFrame::showTipOfTheDay()
{
    const ProgramPaths paths = m_application ? m_application->paths() : defaultProgramPaths();
    TipDialog dialog(paths, this);
    dialog.exec();
}

void CMainFrame::showMapPaths()
{
    MapPathsDialog dialog(m_session.prefs.mapPaths, m_session.ui(), this);
    if (dialog.exec() == QDialog::Accepted)
        m_session.prefs.mapPaths = dialog.paths();
}

} // namespace daub::ui
