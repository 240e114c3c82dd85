/*
 * The main window. The constructor creates the view, then builds the menus, the position toolbar,
 * the accelerators, the docks, the link and the six-axis input, and then sets each command's
 * enabled and checked state. A command id may own several QActions (menu item, toolbar button, key
 * binding); they are kept in m_actions by id, and setCommandEnabled and setCommandChecked reach
 * all of them. runCommand dispatches one id and then refreshes the check marks, scene commands,
 * undo commands, title and cursor. Opening a file and the link's scene events both end in
 * sceneReplaced, which redraws the view and reloads every dock.
 */
#include "ui/main_frame.h"

#include "app/data_file_commands.h"
#include "app/record_editing.h"
#include "app/painter_link.h"
#include "ui/link_endpoint.h"
#include "ui/three_d_out_dock.h"

#include "app/document.h"
#include "app/render_maps.h"
#include "io/model_formats.h"
#include "session/session.h"
#include "app/startup.h"
#include "app/unsaved_changes.h"
#include "session/undo_preferences.h"
#include "tools/paint_seed.h"
#include "interaction/frame_rate_test.h"
#include "interaction/rendering_options.h"
#include "ui/rendering_options_dialog.h"
#include "ui/brush_settings_window.h"
#include "ui/control_docks.h"
#include "ui/paint_settings_window.h"
#include "ui/daubwerk_view.h"
#include "ui/layers_dock.h"
#include "ui/paint_controls_dock.h"
#include "ui/six_axis_input.h"
#include "ui/six_axis_window.h"
#include "ui/undo_prefs_dialog.h"
#include "ui/map_paths_dialog.h"
#include "ui/tip_dialog.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QStringList>
#include <QToolBar>

#include <algorithm>
#include <vector>

namespace daub::ui {

namespace {

QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

} // namespace

CMainFrame::CMainFrame(Session& session, Application* application, QWidget* parent)
    : QMainWindow(parent), m_session(session), m_application(application)
{
    m_view = new CDaubwerkView(session, this);
    setCentralWidget(m_view);
    connect(m_view, &CDaubwerkView::fileDropped, this, [this](const QString& path) { openFile(path); });
    buildMenus();
    buildPositionToolbar();
    bindAccelerators();
    buildDocks();
    openLink();
    m_sixAxis = new SixAxisInput(session, *m_view, this);
    connect(m_sixAxis, &SixAxisInput::windowRequested, this, &CMainFrame::handleSixAxisRequest);
    connect(m_view, &CDaubwerkView::pointerEventHandled, this, &CMainFrame::refreshUndoCommands);
    connect(m_view, &CDaubwerkView::pointerEventHandled, this, &CMainFrame::refreshTitle);
    connect(m_layers, &LayersDock::commandRun, this, &CMainFrame::refreshTitle);
    // A Ctrl + click samples the foreground colour in the view.
    connect(m_view, &CDaubwerkView::pointerEventHandled, m_paintControls, &PaintControlsDock::refreshColours);
    // Every command starts disabled, and only those in builtCommands() are enabled again.
    for (std::size_t i = 0; i < m_actions.size(); ++i)
        setCommandEnabled(static_cast<CommandId>(i), false);
    for (const CommandId id : builtCommands())
        setCommandEnabled(id, true);
    refreshSceneCommands();
    setCommandChecked(CommandId::PrefBeepOnWarn, m_session.prefs.beepOnWarning != 0);
    setCommandChecked(CommandId::HelpPaintingWizard, m_session.scene.hints != 0);
    refreshRecentFiles();
    refreshViewCommands();
    refreshUndoCommands();
    refreshTitle();
    statusBar()->showMessage(QStringLiteral("Ready"));
    resize(1024, 768);
}

CMainFrame::~CMainFrame()
{
    // The docks close (and say so) while the base class deletes its children,
    // after this frame's members are gone.
    for (QDockWidget* dock : std::initializer_list<QDockWidget*>{m_bookmarks, m_objects, m_lights, m_layers, m_threeDOut})
        if (dock)
            dock->disconnect(this);
}

// The status text splits at its line break. For example, "Opens a file\nOpen" gives the status tip
// "Opens a file" and the tool tip "Open". An empty first part leaves the status tip unset.
QAction* CMainFrame::newAction(CommandId id, const QString& text)
{
    auto* action = new QAction(text, this);
    action->setObjectName(qs(commandName(id)));
    // The status bar shows the prompt while the item is highlighted; the part after
    // the line break names the command in its tip.
    const QStringList status = qs(statusText(id)).split(QLatin1Char('\n'));
    if (!status.front().isEmpty())
        action->setStatusTip(status.front());
    if (status.size() > 1)
        action->setToolTip(status[1]);
    connect(action, &QAction::triggered, this, [this, id] { runCommand(id); });
    m_actions[static_cast<std::size_t>(id)].push_back(action);
    return action;
}

void CMainFrame::buildMenus()
{
    // The table is a flat list with Menu/End rows; a stack of open menus follows it.
    std::vector<QMenu*> open;
    // For example, the rows Menu "File", Item, Menu "Recent", End, End give a submenu under File.
    // Separators and items found outside any open menu are dropped.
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
            // A matching prompt overrides the tips set by newAction; if several match, the last
            // one wins. A prompt with no line break gives both tips the whole text, since front()
            // and back() are then the same part.
            for (const CommandPrompt& prompt : commandPromptTable()) {
                if (prompt.id != entry.id)
                    continue;
                const QStringList parts = qs(prompt.text).split('\n');
                action->setStatusTip(parts.front());
                action->setToolTip(parts.back());
            }
            // Only checkable actions take a check mark later (see setCommandChecked).
            action->setCheckable(entry.row == MenuRow::CheckItem);
            open.back()->addAction(action);
            break;
        }
        }
    }
}

void CMainFrame::buildPositionToolbar()
{
    m_positionToolbar = addToolBar(QStringLiteral("Position"));
    m_positionToolbar->setObjectName(QStringLiteral("positionToolbar"));
    m_positionToolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Rows whose id is None become separators. The button text replaces any tool tip that
    // newAction set.
    for (const ToolbarButton& button : positionToolbarTable()) {
        if (button.id == CommandId::None) {
            m_positionToolbar->addSeparator();
            continue;
        }
        QAction* action = newAction(button.id, qs(button.text));
        action->setCheckable(button.checkable);
        action->setToolTip(qs(button.text));
        m_positionToolbar->addAction(action);
    }
    // The menu's check mark follows the bar, also when it is closed from its own menu.
    connect(m_positionToolbar, &QToolBar::visibilityChanged, this,
            [this](bool visible) { setCommandChecked(CommandId::ViewPositionToolbar, visible); });
}

void CMainFrame::bindAccelerators()
{
    // These actions have no text and sit in no menu. Added to the frame, their shortcuts still
    // work, while the menu items carry no keys of their own.
    for (const Accelerator& accelerator : acceleratorTable()) {
        QAction* action = newAction(accelerator.id, QString());
        action->setShortcut(QKeySequence(qs(accelerator.keys), QKeySequence::PortableText));
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action); // active while the frame (or any child) has focus
    }
}

// Indexed by the enum's value, so m_actions needs a slot for every CommandId.
const std::vector<QAction*>& CMainFrame::actions(CommandId id) const { return m_actions[static_cast<std::size_t>(id)]; }

void CMainFrame::setCommandEnabled(CommandId id, bool enabled)
{
    for (QAction* action : actions(id))
        action->setEnabled(enabled);
}

void CMainFrame::setCommandChecked(CommandId id, bool checked)
{
    // Non-checkable actions of the same id, such as key bindings, are skipped.
    for (QAction* action : actions(id))
        if (action->isCheckable())
            action->setChecked(checked);
}

// The refreshes at the end run after every id, including those that fall to default.
void CMainFrame::runCommand(CommandId id)
{
    Camera& camera = m_view->camera();
    switch (id) {
    case CommandId::FileOpen:
        fileOpen();
        break;
    case CommandId::FileSave:
        // A save can add the file to the recent list, so the menu is rebuilt.
        saveDocument(m_session, windowRect());
        refreshRecentFiles();
        break;
    case CommandId::FileSaveAs:
        saveDocumentAs(m_session, windowRect());
        refreshRecentFiles();
        break;
    case CommandId::FileSaveAllMaps:
        saveAllRenderMaps(m_session, saveImageByExtension);
        break;
    case CommandId::PrefRenderLevel:
        showRenderingOptions();
        break;
    case CommandId::PositionPan:
        camera.selectMode(InteractionMode::Pan);
        break;
    case CommandId::PositionRotate:
        camera.selectMode(InteractionMode::Rotate);
        break;
    case CommandId::PositionZoomDynamic:
        camera.selectMode(InteractionMode::Zoom);
        break;
    case CommandId::PositionZoomWindow:
        camera.selectMode(InteractionMode::ZoomRegion);
        break;
    case CommandId::LightMove:
        camera.selectMode(InteractionMode::MoveLight);
        break;
    case CommandId::PositionZoomExtents:
        camera.zoomExtentsCommand();
        break;
    case CommandId::LightLockToViewport:
        camera.toggleLightLock();
        break;
    case CommandId::LightToFront:
        camera.lightToFrontCommand();
        break;
    case CommandId::RotateLeft:
    case CommandId::RotateCtrlLeft:
        camera.arrowKey(ArrowKey::Left, id == CommandId::RotateCtrlLeft);
        break;
    case CommandId::RotateRight:
    case CommandId::RotateCtrlRight:
        camera.arrowKey(ArrowKey::Right, id == CommandId::RotateCtrlRight);
        break;
    case CommandId::RotateUp:
        camera.arrowKey(ArrowKey::Up, false);
        break;
    case CommandId::RotateDown:
        camera.arrowKey(ArrowKey::Down, false);
        break;
    case CommandId::RedrawScreen:
        camera.redrawScreen();
        break;
    case CommandId::PositionLockTools:
        camera.toggleToolLock();
        break;
    case CommandId::FrameRateTest:
        runFrameRateTest(m_session, *m_view);
        break;
    case CommandId::ViewPositionToolbar:
        m_positionToolbar->setVisible(!m_positionToolbar->isVisible());
        break;
    case CommandId::ToolBrush:
        m_session.currentTool = Tool::Brush;
        m_session.scene.interactionMode = 0;
        break;
    case CommandId::EditUndo:
    case CommandId::EditUndoSingle:
    case CommandId::EditRedo: {
        // EditUndo maps to Undo, EditUndoSingle to UndoSingle, and anything else to Redo. The view
        // re-renders only when runUndoCommand reports true.
        const UndoCommand command = id == CommandId::EditUndo         ? UndoCommand::Undo
                                    : id == CommandId::EditUndoSingle ? UndoCommand::UndoSingle
                                                                      : UndoCommand::Redo;
        if (runUndoCommand(m_session, command))
            m_view->renderView();
        break;
    }
    case CommandId::WindowBookmarks:
        m_bookmarks->setVisible(!m_bookmarks->isVisible());
        break;
    case CommandId::WindowObjects:
        m_objects->setVisible(!m_objects->isVisible());
        break;
    case CommandId::WindowLights:
        m_lights->setVisible(!m_lights->isVisible());
        break;
    case CommandId::WindowLayers:
        m_layers->setVisible(!m_layers->isVisible());
        break;
    case CommandId::PrefUndo:
        showUndoPreferences();
        break;
    case CommandId::ThreeDOut:
        showThreeDOut();
        break;
    case CommandId::PrefSpaceWare:
        ensureSixAxisWindow().showNormal();
        m_sixAxisWindow->raise();
        m_sixAxisWindow->activateWindow();
        break;
    case CommandId::AppExit:
        close();
        break;
    case CommandId::PrefMapPaths:
        showMapPaths();
        break;
    case CommandId::PrefBeepOnWarn: {
        // Any nonzero value counts as on, so it flips to 0; otherwise it flips to 1. The
        // preference and the scene get the same value.
        const std::int32_t on = m_session.prefs.beepOnWarning ? 0 : 1;
        m_session.prefs.beepOnWarning = on;
        m_session.scene.beepOnWarning = on;
        setCommandChecked(id, on != 0);
        break;
    }
    case CommandId::HelpTipOfTheDay:
        showTipOfTheDay();
        break;
    case CommandId::BrushSettings:
        showBrushSettings();
        break;
    case CommandId::PaintSettings:
        showPaintSettings();
        break;
    case CommandId::PaintRandomize:
        randomizeNoiseSeed(m_session);
        break;
    case CommandId::BrushLoadFile:
    case CommandId::BrushSaveFile:
    case CommandId::BrushMergeFile:
    case CommandId::PaintLoadFile:
    case CommandId::PaintSaveFile:
    case CommandId::PaintMergeFile: {
        // The six data-file commands share one path. The id picks the table kind (brushes or
        // paints) and the action (load, save or merge). The editors and controls are refreshed
        // after a save too.
        const bool brushes = id == CommandId::BrushLoadFile || id == CommandId::BrushSaveFile ||
                             id == CommandId::BrushMergeFile;
        const DataKind kind = brushes ? DataKind::Brushes : DataKind::Paints;
        if (id == CommandId::BrushLoadFile || id == CommandId::PaintLoadFile)
            loadDataFileCommand(m_session, kind);
        else if (id == CommandId::BrushSaveFile || id == CommandId::PaintSaveFile)
            saveDataFileCommand(m_session, kind);
        else
            mergeDataFileCommand(m_session, kind);
        // A loaded or merged table may change the current entries the editors and the head mask show.
        currentRecordsChanged(m_session);
        tablesReplaced();
        m_paintControls->refresh();
        break;
    }
    default:
        break;
    }
    refreshViewCommands();
    refreshSceneCommands();
    refreshUndoCommands();
    refreshTitle();
    m_view->updateCursor();
}

void CMainFrame::refreshSceneCommands()
{
    // Only the brush file commands depend on a loaded scene here.
    const bool sceneLoaded = !m_session.scene.empty();
    for (const CommandId id : {CommandId::BrushLoadFile, CommandId::BrushSaveFile, CommandId::BrushMergeFile})
        setCommandEnabled(id, sceneLoaded);
}

void CMainFrame::refreshTitle() { setWindowTitle(qs(documentTitle(m_session))); }

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // The question may save the document, so the recent files and title are refreshed whether or
    // not the close goes ahead.
    const bool mayClose = confirmDiscardChanges(m_session, windowRect());
    // A save made on the way out lands in the recent files and the title.
    refreshRecentFiles();
    refreshTitle();
    if (mayClose)
        event->accept();
    else
        event->ignore();
}

void CMainFrame::buildDocks()
{
    m_bookmarks = new BookmarksDock(m_session, *m_view, this);
    m_objects = new ObjectsDock(m_session, *m_view, this);
    m_lights = new LightsDock(m_session, *m_view, this);
    m_layers = new LayersDock(m_session, *m_view, this);
    m_paintControls = new PaintControlsDock(m_session, this);
    addDockWidget(Qt::LeftDockWidgetArea, m_paintControls);
    connect(m_paintControls, &PaintControlsDock::editBrushRequested, this, &CMainFrame::showBrushSettings);
    connect(m_paintControls, &PaintControlsDock::editPaintRequested, this, &CMainFrame::showPaintSettings);
    // A brush chosen in the list is what the brush editor edits and what the paint
    // swatch paints with; a paint chosen is what the paint editor edits.
    connect(m_paintControls, &PaintControlsDock::brushChosen, this, [this] {
        if (m_brushSettings)
            m_brushSettings->showCurrent();
        if (m_paintSettings)
            m_paintSettings->refreshPreview();
    });
    connect(m_paintControls, &PaintControlsDock::paintChosen, this, [this] {
        if (m_paintSettings)
            m_paintSettings->showCurrent();
    });
    connect(m_paintControls, &PaintControlsDock::brushScaleChanged, this, [this] {
        if (m_brushSettings)
            m_brushSettings->refreshPreview();
        if (m_paintSettings)
            m_paintSettings->refreshPreview();
    });
    // Return goes back through the link when there is one; without a link the user gets the
    // communications-lost message.
    m_threeDOut = new ThreeDOutDock(m_session, [this] {
        if (m_link)
            m_link->painter().sendReturn();
        else
            m_session.ui().message(kCommunicationsLostText, "", MessageIcon::Stop);
    }, this);
    addDockWidget(Qt::RightDockWidgetArea, m_threeDOut);
    m_threeDOut->hide();
    const std::pair<QDockWidget*, CommandId> docks[] = {
        {m_bookmarks, CommandId::WindowBookmarks},
        {m_objects, CommandId::WindowObjects},
        {m_lights, CommandId::WindowLights},
        {m_layers, CommandId::WindowLayers},
    };
    // The four windows start hidden on the right, with their menu check marks kept in step with
    // their visibility.
    for (const auto& [dock, id] : docks) {
        addDockWidget(Qt::RightDockWidgetArea, dock);
        dock->hide();
        // The check mark follows the window, also when it is closed by its own button.
        connect(dock, &QDockWidget::visibilityChanged, this, [this, dock, id] {
            setCommandChecked(id, dock->isVisible());
        });
    }
}

void CMainFrame::refreshViewCommands()
{
    // Menu check marks follow the camera's state, whichever way it was changed.
    const Camera& camera = m_view->camera();
    setCommandChecked(CommandId::PositionPan, camera.modeChecked(InteractionMode::Pan));
    setCommandChecked(CommandId::PositionRotate, camera.modeChecked(InteractionMode::Rotate));
    setCommandChecked(CommandId::PositionZoomDynamic, camera.modeChecked(InteractionMode::Zoom));
    setCommandChecked(CommandId::PositionZoomWindow, camera.modeChecked(InteractionMode::ZoomRegion));
    setCommandChecked(CommandId::LightMove, camera.modeChecked(InteractionMode::MoveLight));
    setCommandChecked(CommandId::LightLockToViewport, m_session.prefs.lockLight != 0);
    setCommandChecked(CommandId::PositionLockTools, m_session.prefs.toolLock != 0);
    setCommandChecked(CommandId::ToolBrush, m_session.currentTool == Tool::Brush && m_session.scene.interactionMode == 0);
}

void CMainFrame::refreshUndoCommands()
{
    const UndoBuffer& undo = m_session.undo;
    const bool canUndo = undo.canUndo();
    // Redo also needs the undo buffer to be allocated.
    const bool canRedo = undo.allocated() && undo.redoAvailable();
    setCommandEnabled(CommandId::EditUndo, canUndo);
    setCommandEnabled(CommandId::EditUndoSingle, canUndo);
    setCommandEnabled(CommandId::EditRedo, canRedo);
}

WindowRect CMainFrame::windowRect() const
{
    const QRect g = geometry();
    // QRect's right() and bottom() are inclusive, so 1 is added for exclusive edges. A window at x
    // 0 that is 1024 wide has right() 1023, which becomes 1024.
    return {g.left(), g.top(), g.right() + 1, g.bottom() + 1};
}

void CMainFrame::fileOpen()
{
    FileDialogRequest request;
    request.title = "Open";
    request.filter = openFileFilter();
    // Starts the dialog in the current document's folder when there is one.
    if (!m_session.documentPath.empty())
        request.initialPath = QFileInfo(QString::fromStdString(m_session.documentPath)).absolutePath().toStdString();
    const auto chosen = m_session.ui().chooseOpenFile(request);
    if (chosen)
        openFile(QString::fromStdString(*chosen));
}

bool CMainFrame::openFile(const QString& path)
{
    // Declining returns false before the scene is touched. The question itself may save, hence the
    // refreshes.
    const bool mayDiscard = confirmDiscardChanges(m_session, windowRect());
    refreshRecentFiles();
    refreshTitle();
    if (!mayDiscard)
        return false;
    OpenOptions options;
    // A model's maps usually lie beside it; looking there after the map paths lets
    // a scene open textured without a question when no map path names its folder.
    const QString directory = QFileInfo(path).absolutePath();
    options.extraMapDirectories = {std::filesystem::path(directory.toStdString())};
    // The wait cursor is paired with a restore around the open alone. sceneReplaced runs even if
    // the open failed.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool opened = openDocument(m_session, std::filesystem::path(path.toStdString()), options);
    QApplication::restoreOverrideCursor();
    refreshRecentFiles();
    sceneReplaced();
    return opened;
}

void CMainFrame::sceneReplaced()
{
    m_view->sceneChanged();
    m_bookmarks->refresh();
    m_objects->refresh();
    m_lights->refresh();
    m_layers->refresh();
    tablesReplaced(); // a project brings its own brush and paint tables
    refreshViewCommands();
    refreshSceneCommands();
    refreshUndoCommands();
    refreshTitle();
}

void CMainFrame::openLink()
{
    PainterLink::Events events;
    // The wait cursor set when the host brings the window forward is restored when a scene arrives
    // or is lost.
    events.bringToFront = [this] {
        showNormal();
        raise();
        activateWindow();
        QApplication::setOverrideCursor(Qt::WaitCursor);
    };
    events.sceneReceived = [this] {
        QApplication::restoreOverrideCursor();
        sceneReplaced();
    };
    events.sceneLost = [this] {
        QApplication::restoreOverrideCursor();
        sceneReplaced();
    };
    // Null when no link could be opened; the 3D-out callback checks for that.
    m_link = LinkEndpoint::open(m_session, std::move(events), this);
}

void CMainFrame::showThreeDOut()
{
    // Does nothing without a scene. Otherwise it hides the four other right-side windows so the
    // 3D-out dock has the area.
    if (m_session.scene.empty())
        return;
    for (QDockWidget* dock : std::initializer_list<QDockWidget*>{m_bookmarks, m_objects, m_lights, m_layers})
        dock->hide();
    m_threeDOut->refresh();
    m_threeDOut->show();
    m_threeDOut->raise();
}

void CMainFrame::openStartUpFile()
{
    if (m_application && !m_application->fileToOpen().empty())
        openFile(QString::fromStdString(m_application->fileToOpen()));
}

void CMainFrame::refreshRecentFiles()
{
    // The placeholder is the FileRecent action that has text (the menu item); key-binding actions
    // have empty text.
    const std::vector<QAction*>& placeholders = actions(CommandId::FileRecent);
    QAction* placeholder = nullptr;
    for (QAction* action : placeholders)
        if (!action->text().isEmpty())
            placeholder = action;
    if (!placeholder)
        return;
    QMenu* menu = nullptr;
    // Finds the menu that holds the placeholder through the objects associated with it.
    for (QObject* widget : placeholder->associatedObjects())
        if ((menu = qobject_cast<QMenu*>(widget)))
            break;
    for (QAction* action : m_recentActions) {
        if (menu)
            menu->removeAction(action);
        // deleteLater, because this can run from inside a recent action's own triggered slot (that
        // slot calls openFile, which calls this method).
        action->deleteLater();
    }
    m_recentActions.clear();
    // As the classic list shows them: "&1 name", most recent first; the placeholder
    // stands (disabled) only while the list is empty.
    placeholder->setVisible(m_session.recentFiles.empty());
    if (!menu)
        return;
    int number = 1;
    for (const std::string& file : m_session.recentFiles) {
        const QString path = QString::fromStdString(file);
        // "&" makes the number the item's mnemonic. number++ inside arg() has already advanced, so
        // the object name uses number - 1 to get the same number. Each item is inserted before the
        // placeholder, so the list keeps its order.
        auto* action = new QAction(QStringLiteral("&%1 %2").arg(number++).arg(path), this);
        action->setObjectName(QStringLiteral("RecentFile%1").arg(number - 1));
        connect(action, &QAction::triggered, this, [this, path] { openFile(path); });
        menu->insertAction(placeholder, action);
        m_recentActions.push_back(action);
    }
}

void CMainFrame::showRenderingOptions()
{
    RenderingOptionsDialog dialog(renderingOptionsFrom(m_session), this);
    // The hint is shown before the dialog opens, and the options apply only when it is accepted.
    showRenderingOptionsHint(m_session);
    if (dialog.exec() == QDialog::Accepted)
        applyRenderingOptions(m_session, *m_view, dialog.options());
}

void CMainFrame::showUndoPreferences()
{
    UndoPrefsDialog dialog(m_session.prefs.useUndo != 0, m_session.prefs.bufferSizeMegabytes, this);
    if (dialog.exec() == QDialog::Accepted)
        applyUndoPreferences(m_session, dialog.useUndo(), dialog.megabytes());
    // Refreshed even on cancel; it costs only the enable states.
    refreshUndoCommands();
}

SixAxisWindow& CMainFrame::ensureSixAxisWindow()
{
    // Created on first use and kept as a child of the frame.
    if (!m_sixAxisWindow)
        m_sixAxisWindow = new SixAxisWindow(m_sixAxis->settings(), this);
    return *m_sixAxisWindow;
}

void CMainFrame::toggleSixAxisWindow()
{
    ensureSixAxisWindow();
    // After showing or hiding, focus goes back to the view.
    if (m_sixAxisWindow->isHidden())
        m_sixAxisWindow->show();
    else
        m_sixAxisWindow->hide();
    // The controller steers the model: its keys and motion belong to the main view.
    activateWindow();
    m_view->setFocus();
}

void CMainFrame::handleSixAxisRequest(SixAxisWindowRequest request)
{
    switch (request) {
    case SixAxisWindowRequest::Toggle:
        toggleSixAxisWindow();
        break;
    case SixAxisWindowRequest::MinimiseOrRestore:
        // With no window yet, the request creates and shows one instead.
        if (!m_sixAxisWindow)
            toggleSixAxisWindow();
        else if (m_sixAxisWindow->isMinimized())
            m_sixAxisWindow->showNormal();
        else
            m_sixAxisWindow->showMinimized();
        break;
    case SixAxisWindowRequest::SingleAxisChanged:
        if (m_sixAxisWindow)
            m_sixAxisWindow->showSettings();
        break;
    case SixAxisWindowRequest::None:
        break;
    }
}

void CMainFrame::showTipOfTheDay()
{
    // Falls back to the default paths when the frame has no Application.
    const ProgramPaths paths = m_application ? m_application->paths() : defaultProgramPaths();
    TipDialog dialog(paths, this);
    dialog.exec();
}

void CMainFrame::showMapPaths()
{
    MapPathsDialog dialog(m_session.prefs.mapPaths, m_session.ui(), this);
    // The map paths change only when the dialog is accepted.
    if (dialog.exec() == QDialog::Accepted)
        m_session.prefs.mapPaths = dialog.paths();
}

void CMainFrame::showBrushSettings()
{
    // Created once, so tableChanged is connected only once.
    if (!m_brushSettings) {
        m_brushSettings = new BrushSettingsWindow(m_session, this);
        connect(m_brushSettings, &RecordEditorWindow::tableChanged, this, &CMainFrame::recordsChanged);
    }
    m_brushSettings->showCurrent();
    m_brushSettings->show();
    m_brushSettings->raise();
    m_brushSettings->activateWindow();
}

void CMainFrame::showPaintSettings()
{
    if (!m_paintSettings) {
        m_paintSettings = new PaintSettingsWindow(m_session, this);
        connect(m_paintSettings, &RecordEditorWindow::tableChanged, this, &CMainFrame::recordsChanged);
    }
    m_paintSettings->showCurrent();
    m_paintSettings->show();
    m_paintSettings->raise();
    m_paintSettings->activateWindow();
}

void CMainFrame::tablesReplaced()
{
    // Every open editor shows the new current record, because the tables were replaced as a whole.
    m_paintControls->refresh();
    if (m_brushSettings)
        m_brushSettings->showCurrent();
    if (m_paintSettings)
        m_paintSettings->showCurrent();
}

void CMainFrame::recordsChanged()
{
    m_paintControls->refresh();
    // The editor that ran the command already shows the new current record; the
    // other edits another table and keeps its edits (the paint swatch follows the brush).
    if (m_brushSettings)
        m_brushSettings->refreshPreview();
    if (m_paintSettings)
        m_paintSettings->refreshPreview();
}

} // namespace daub::ui
