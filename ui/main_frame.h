#pragma once
// CMainFrame: the frame window. Holds the 3D view, the menu bar built from the
// command table, the frame's keyboard accelerators and the status bar.

#include "io/project_file.h"
#include "ui/command_table.h"
#include "interaction/six_axis.h"

#include <QMainWindow>

#include <array>
#include <memory>
#include <vector>

class QAction;
class QToolBar;

namespace daub {
class Application;
class Session;
}

namespace daub::ui {

class BookmarksDock;
class BrushSettingsWindow;
class PaintSettingsWindow;
class CDaubwerkView;
class LayersDock;
class LightsDock;
class PaintControlsDock;
class SixAxisInput;
class SixAxisWindow;
class ObjectsDock;
class LinkEndpoint;
class ThreeDOutDock;

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    // application may be null (tests of the window alone); the commands that need
    // it (the tip of the day) then use the default program paths.
    explicit CMainFrame(Session& session, Application* application = nullptr, QWidget* parent = nullptr);
    ~CMainFrame() override;

    CDaubwerkView* view() const { return m_view; }
    BookmarksDock* bookmarksDock() const { return m_bookmarks; }
    ObjectsDock* objectsDock() const { return m_objects; }
    LightsDock* lightsDock() const { return m_lights; }
    PaintControlsDock* paintControlsDock() const { return m_paintControls; }
    LayersDock* layersDock() const { return m_layers; }
    ThreeDOutDock* threeDOutDock() const { return m_threeDOut; }
    // The painter's end of the host link; null when the link directory was refused.
    LinkEndpoint* linkEndpoint() const { return m_link.get(); }
    QToolBar* positionToolbar() const { return m_positionToolbar; }
    SixAxisInput* sixAxisInput() const { return m_sixAxis; }
    // The controller's preferences window; null until first shown.
    SixAxisWindow* sixAxisWindow() const { return m_sixAxisWindow; }
    // The modeless editors; null until first shown.
    BrushSettingsWindow* brushSettingsWindow() const { return m_brushSettings; }
    PaintSettingsWindow* paintSettingsWindow() const { return m_paintSettings; }

    // Every action of a command: its menu item and its accelerators.
    const std::vector<QAction*>& actions(CommandId id) const;
    void setCommandEnabled(CommandId id, bool enabled);
    void setCommandChecked(CommandId id, bool checked);

    // Opens a file as the File menu does (maps are also looked for, without a
    // question, in the file's own directory) and shows the new scene. Returns
    // whether the document opened.
    bool openFile(const QString& path);
    // The file named on the command line, if any (called once the frame is shown).
    void openStartUpFile();

public slots:
    // The title follows the document and whether it has unsaved changes.
    void refreshTitle();
    void showTipOfTheDay();
    void showMapPaths();
    void showRenderingOptions();
    void showUndoPreferences();
    void showBrushSettings();
    void showPaintSettings();
    // After the brush and paint tables were replaced (a project, a data file): the
    // lists and both editors show the new current records, unapplied edits dropped.
    void tablesReplaced();
    // What a controller button asked of its preferences window.
    void handleSixAxisRequest(daub::SixAxisWindowRequest request);

protected:
    // The close box and File > Exit: unsaved changes are offered for saving first,
    // and Cancel keeps the program open.
    void closeEvent(QCloseEvent* event) override;

private:
    QAction* newAction(CommandId id, const QString& text);
    void buildMenus();
    void buildPositionToolbar();
    void bindAccelerators();
    void runCommand(CommandId id);
    void fileOpen();
    void refreshRecentFiles();
    void refreshViewCommands();
    // The brush file commands work only while a scene is loaded.
    void refreshSceneCommands();
    // Undo and Undo Single follow whether the buffer can undo, Redo whether it can redo.
    void refreshUndoCommands();
    SixAxisWindow& ensureSixAxisWindow();
    void toggleSixAxisWindow();
    void buildDocks();
    // After an editor or the lists changed a table or a current record: the lists,
    // both editors and their previews show it.
    void recordsChanged();
    void openLink();
    // After the scene changed under the view (opened, received from a host, lost).
    void sceneReplaced();
    void showThreeDOut();
    WindowRect windowRect() const;

    Session& m_session;
    Application* m_application;
    CDaubwerkView* m_view = nullptr;
    BookmarksDock* m_bookmarks = nullptr;
    ObjectsDock* m_objects = nullptr;
    LightsDock* m_lights = nullptr;
    SixAxisInput* m_sixAxis = nullptr; // owned as a child object
    PaintControlsDock* m_paintControls = nullptr;
    LayersDock* m_layers = nullptr;
    ThreeDOutDock* m_threeDOut = nullptr;
    std::unique_ptr<LinkEndpoint> m_link;
    QToolBar* m_positionToolbar = nullptr;
    SixAxisWindow* m_sixAxisWindow = nullptr; // a child of the frame, made on first use
    BrushSettingsWindow* m_brushSettings = nullptr; // children of the frame, made on first use
    PaintSettingsWindow* m_paintSettings = nullptr;
    std::vector<QAction*> m_recentActions; // "&1 path" ... in front of the placeholder
    std::array<std::vector<QAction*>, static_cast<std::size_t>(CommandId::Count)> m_actions;
};

} // namespace daub::ui
