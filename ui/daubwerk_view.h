#pragma once
// CDaubwerkView: the 3D view. Shows the renderer's back buffer (the Scene's CDIB)
// through a QImage that wraps its bits, and drives the camera and the press/drag/
// release state machine from the mouse, the tablet and the frame's commands.
//
// Every change renders at once (ViewDisplay); only the rectangle the renderer
// reports as changed is repainted. The back buffer follows the widget's size.
// Until a scene is loaded the view shows the backdrop grey of the preferences.
//
// Painting is reached through a ToolPainter set with setToolPainter(); without one
// a press with a painting tool reaches nothing (the hints still appear).

#include "tools/brush_tool.h"
#include "interaction/camera.h"
#include "render/renderer.h"
#include "interaction/view_display.h"
#include "interaction/view_interaction.h"

#include <QCursor>
#include <QImage>
#include <QWidget>

#include <memory>
#include <optional>

class QMouseEvent;

namespace daub {
class Session;
}

namespace daub::ui {

// The Qt cursor shown for a cursor id of interaction/cursors.h.
Qt::CursorShape cursorShapeFor(std::int32_t cursorId);

class CDaubwerkView : public QWidget, public ViewDisplay {
    Q_OBJECT
public:
    explicit CDaubwerkView(Session& session, QWidget* parent = nullptr);

    Camera& camera() { return m_camera; }
    ViewInteraction& interaction() { return m_interaction; }
    Renderer& renderer() { return m_renderer; }

    // The brush tool the view paints with unless another painter is set.
    BrushTool& brushTool() { return *m_brushTool; }

    // The painting engine's entry; null disconnects it. Not owned.
    void setToolPainter(ToolPainter* painter) { m_painterHookup.target = painter; }

    // After a new scene (or none) arrived: fit the back buffer to the widget and
    // draw the whole view.
    void sceneChanged();

    // ViewDisplay
    void renderView() override;
    void redrawScreen() override;
    void drawRubberBand(const BandRect& band) override;
    void eraseRubberBand(const BandRect& band) override;

    // Shows the cursor the interaction state selects now.
    void updateCursor();

    // The back buffer as an image sharing its bits (null image without a buffer).
    QImage frameImage() const;
    // Frames drawn so far and the widget area the last one repainted (tests, and
    // a cheap way to see that a drag renders once per event).
    int framesRendered() const { return m_framesRendered; }
    QRect lastRepaintRect() const { return m_lastRepaint; }
    std::optional<BandRect> rubberBand() const { return m_band; }

signals:
    void fileDropped(const QString& path);
    // A mouse press, move or release went to the interaction (it may have painted
    // dabs, and so changed what Undo and Redo can do).
    void pointerEventHandled();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void tabletEvent(QTabletEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // Forwards to the painting engine once it is connected; the interaction needs a
    // painter from construction on.
    struct PainterHookup : ToolPainter {
        ToolPainter* target = nullptr;
        std::uint8_t paintedMapTypes(const ToolEvent& e) const override { return target ? target->paintedMapTypes(e) : 0; }
        bool choosingCloneSource() const override { return target && target->choosingCloneSource(); }
        void press(const ToolEvent& e) override { if (target) target->press(e); }
        void move(const ToolEvent& e) override { if (target) target->move(e); }
        void release(const ToolEvent& e) override { if (target) target->release(e); }
        void recompositeAll() override { if (target) target->recompositeAll(); }
    };

    PointerInput pointerInput(const QMouseEvent& event) const;
    void showChanged(const ScreenRect& rect);
    void fitBackBuffer();

    Session& m_session;
    Renderer m_renderer;
    std::unique_ptr<BrushTool> m_brushTool;
    PainterHookup m_painterHookup;
    Camera m_camera;
    ViewInteraction m_interaction;
    std::optional<BandRect> m_band;
    // The latest tablet packet; mouse events Qt synthesises from the pen carry it.
    std::optional<TabletPacket> m_tablet;
    int m_framesRendered = 0;
    QRect m_lastRepaint;
};

} // namespace daub::ui
