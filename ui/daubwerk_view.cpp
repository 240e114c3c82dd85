/*
 * Shows the session's rendered frame in a Qt widget and turns Qt's mouse, tablet, drag and
 * context-menu events into calls on the camera, the interaction object and the session. The
 * renderer draws into session.scene.backBuffer and returns the rectangle it changed. showChanged
 * repaints that part at once, and paintEvent copies it from the buffer through frameImage, then
 * draws any rubber band on top. Tablet events only record the latest pressure packet, which the
 * following mouse events attach to their PointerInput. After each handled press, move or release,
 * the cursor shape is refreshed.
 */
#include "ui/daubwerk_view.h"

#include "session/session.h"
#include "interaction/cursors.h"
#include "render/render_settings.h"
#include "tools/paint_seed.h"

#include <QDragEnterEvent>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointingDevice>
#include <QResizeEvent>
#include <QTabletEvent>
#include <QUrl>

#include <algorithm>

namespace daub::ui {

// Maps the interaction's cursor ids to stock Qt shapes. Every painting tool shares the cross, and
// an id not listed falls back to the arrow.
Qt::CursorShape cursorShapeFor(std::int32_t cursorId)
{
    switch (cursorId) {
    case kCursorRotate: return Qt::SizeAllCursor;
    case kCursorRotateZ: return Qt::SizeHorCursor;
    case kCursorZoom: return Qt::SizeVerCursor;
    case kCursorPan: return Qt::OpenHandCursor;
    case kCursorZoomRegion: return Qt::CrossCursor;
    case kCursorSampler: return Qt::PointingHandCursor;
    case kCursorCloneSource: return Qt::DragCopyCursor;
    case kCursorText: return Qt::IBeamCursor;
    case kCursorGeneric:
    case kCursorBrush:
    case kCursorErase:
    case kCursorFill:
    case kCursorLine:
    case kCursorSelection: return Qt::CrossCursor;
    default: return Qt::ArrowCursor;
    }
}

CDaubwerkView::CDaubwerkView(Session& session, QWidget* parent)
    : QWidget(parent), m_session(session), m_camera(session, *this),
      m_interaction(session, m_camera, *this, m_painterHookup)
{
    // The brush tool reports the area it painted through showChanged, so each dab reaches the
    // screen by the same synchronous path as a render.
    m_brushTool = std::make_unique<BrushTool>(session, m_renderer, [this](const ScreenRect& r) { showChanged(r); });
    setToolPainter(m_brushTool.get());
    // The back buffer covers every pixel, so Qt need not clear behind it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Tablet tracking delivers tablet events while the pen hovers, not only while it touches.
    setAttribute(Qt::WA_TabletTracking);
    setAcceptDrops(true);
    // Takes focus both by tabbing and by clicking.
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(64, 64);
}

// The returned image points into the back buffer, so it must be drawn before the buffer is resized
// or freed; paintEvent uses it immediately. The stride is passed explicitly so padded rows line
// up: a 10-pixel row holds 30 colour bytes and is padded to 32.
QImage CDaubwerkView::frameImage() const
{
    const CDIB& frame = m_session.scene.backBuffer;
    if (!frame.created() || frame.width() <= 0 || frame.height() <= 0)
        return {};
    // Shares the bits: the CDIB is 24-bit blue-green-red, top-down, rows padded to 4.
    return QImage(frame.bits(), frame.width(), frame.height(), static_cast<qsizetype>(frame.stride()),
                  QImage::Format_BGR888);
}

void CDaubwerkView::fitBackBuffer()
{
    const CDIB& frame = m_session.scene.backBuffer;
    // Returns early when the buffer already matches the widget. Otherwise the camera learns the
    // new size before the renderer rebuilds the buffer. The rectangle that resizeView returns is
    // not used here, because sceneChanged redraws the whole screen next.
    if (frame.created() && frame.width() == width() && frame.height() == height())
        return;
    m_camera.viewResizing(width(), height());
    m_renderer.resizeView(m_session.scene, width(), height(), static_cast<int>(m_session.renderLevel),
                          renderSettingsFrom(m_session.prefs));
}

void CDaubwerkView::sceneChanged()
{
    // The old band's coordinates belong to the previous scene, so it is dropped before the redraw.
    m_band.reset();
    fitBackBuffer();
    redrawScreen();
    updateCursor();
}

void CDaubwerkView::showChanged(const ScreenRect& rect)
{
    ++m_framesRendered;
    // Right and bottom are treated as exclusive: {10, 20, 50, 60} becomes a 40 x 40 QRect at (10,
    // 20), then clipped to the widget. The frame counter and m_lastRepaint are updated even when
    // nothing is left to show.
    const QRect area = QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top) & this->rect();
    m_lastRepaint = area;
    if (area.isEmpty())
        return;
    // Synchronous: the frame must be on screen before the next mouse event is
    // handled, so a drag shows one frame per event.
    repaint(area);
}

void CDaubwerkView::renderView()
{
    // Only the area the renderer reports as changed is repainted.
    const ScreenRect changed = m_renderer.renderView(m_session.scene, static_cast<int>(m_session.renderLevel),
                                                     renderSettingsFrom(m_session.prefs));
    showChanged(changed);
}

void CDaubwerkView::redrawScreen()
{
    const RenderSettings settings = renderSettingsFrom(m_session.prefs);
    // Without a scene the renderer draws nothing; the backdrop must still replace
    // whatever the last scene left.
    clearFrame(m_session.scene.backBuffer, settings.backgroundColour);
    // The whole widget is repainted whatever renderView reports, because the cleared backdrop may
    // differ everywhere.
    m_renderer.renderView(m_session.scene, static_cast<int>(m_session.renderLevel), settings);
    showChanged({0, 0, width(), height()});
}

void CDaubwerkView::drawRubberBand(const BandRect& band)
{
    m_band = band;
    // A QRect built from two points includes both corners, matching the inclusive outline that
    // paintEvent draws. Only the new band's area is repainted, so an earlier band at another place
    // stays on screen until eraseRubberBand repaints its area.
    repaint(QRect(QPoint(band.left, band.top), QPoint(band.right, band.bottom)));
}

void CDaubwerkView::eraseRubberBand(const BandRect& band)
{
    // The stored band is dropped only if it is the one being erased, so erasing an older band
    // keeps a newer one visible.
    if (m_band == band)
        m_band.reset();
    // The band is an overlay: repainting its area from the untouched back buffer
    // restores exactly what was there.
    repaint(QRect(QPoint(band.left, band.top), QPoint(band.right, band.bottom)));
}

void CDaubwerkView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QImage image = frameImage();
    const QRect area = event->rect();
    // There is no frame yet, so the requested area is filled with the background preference, used
    // as the value of all three channels.
    if (image.isNull()) {
        const int grey = m_session.prefs.backgroundColour;
        painter.fillRect(area, QColor(grey, grey, grey));
    } else {
        // Copies exactly the requested part of the frame to the same place on screen.
        painter.drawImage(area.topLeft(), image, area);
        const QRect outside = area.intersected(image.rect());
        if (outside != area) {
            // A resize is under way: the part the buffer does not cover yet.
            const int grey = m_session.prefs.backgroundColour;
            // Fills the part the frame does not cover. If the widget grew to 120 pixels wide while
            // the buffer is still 100, an update of columns 0 to 119 gets columns 100 to 119 in
            // grey.
            const QRegion rest = QRegion(area).subtracted(QRegion(outside));
            for (const QRect& r : rest)
                painter.fillRect(r, QColor(grey, grey, grey));
        }
    }
    if (m_band) {
        // Inclusive corners: the band runs through the border pixels themselves.
        const QPoint a(m_band->left, m_band->top);
        const QPoint b(m_band->right, m_band->bottom);
        const QPolygon outline({a, QPoint(b.x(), a.y()), b, QPoint(a.x(), b.y()), a});
        // A one-pixel solid white line, then a black dashed line on top of it, so the outline
        // alternates black and white and stays visible over any frame.
        painter.setPen(QPen(Qt::white, 0));
        painter.drawPolyline(outline);
        painter.setPen(QPen(Qt::black, 0, Qt::DashLine));
        painter.drawPolyline(outline);
    }
}

void CDaubwerkView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Drops the band, tells the camera, then lets the renderer resize and redraw the buffer. The
    // screen follows later through update(), as a whole-widget repaint rather than a synchronous
    // one.
    m_band.reset();
    m_camera.viewResizing(width(), height());
    const ScreenRect changed = m_renderer.resizeView(m_session.scene, width(), height(),
                                                     static_cast<int>(m_session.renderLevel),
                                                     renderSettingsFrom(m_session.prefs));
    ++m_framesRendered;
    m_lastRepaint = QRect(changed.left, changed.top, changed.right - changed.left, changed.bottom - changed.top);
    update();
}

PointerInput CDaubwerkView::pointerInput(const QMouseEvent& event) const
{
    PointerInput input;
    // toPoint rounds the fractional position to whole pixels.
    const QPoint p = event.position().toPoint();
    input.x = p.x();
    input.y = p.y();
    input.ctrl = (event.modifiers() & Qt::ControlModifier) != 0;
    input.shift = (event.modifiers() & Qt::ShiftModifier) != 0;
    // Only mouse events made from the pen carry its packet; a real mouse next to
    // an idle tablet paints at full pressure.
    const QPointingDevice* device = event.pointingDevice();
    // Input from a stylus or an airbrush copies the last packet recorded by tabletEvent; any other
    // device leaves the default tablet value.
    if (device && (device->type() == QInputDevice::DeviceType::Stylus ||
                   device->type() == QInputDevice::DeviceType::Airbrush))
        input.tablet = m_tablet;
    return input;
}

void CDaubwerkView::mousePressEvent(QMouseEvent* event)
{
    // Only the left button drives the interaction; other buttons get QWidget's default handling.
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_interaction.press(pointerInput(*event));
    updateCursor();
    emit pointerEventHandled();
}

void CDaubwerkView::mouseMoveEvent(QMouseEvent* event)
{
    // Moves reach the interaction only while it holds the capture that a press started; all other
    // moves are dropped.
    if (m_interaction.captured()) {
        m_interaction.move(pointerInput(*event));
        updateCursor();
        emit pointerEventHandled();
    }
}

void CDaubwerkView::mouseReleaseEvent(QMouseEvent* event)
{
    // A release is forwarded only for the left button and only while captured, so a release
    // without a capture goes to QWidget instead.
    if (event->button() != Qt::LeftButton || !m_interaction.captured()) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_interaction.release(pointerInput(*event));
    updateCursor();
    emit pointerEventHandled();
}

void CDaubwerkView::tabletEvent(QTabletEvent* event)
{
    TabletPacket packet;
    packet.pressure = tabletPressure(event->pressure());
    // The eraser end of the pen gets kTabletEraserCursor, and every other pointer type gets cursor
    // 1.
    packet.cursor = event->pointerType() == QPointingDevice::PointerType::Eraser ? kTabletEraserCursor : 1;
    m_tablet = packet;
    // Left unaccepted, so Qt delivers the matching mouse event, which carries the packet.
    event->ignore();
}

void CDaubwerkView::dragEnterEvent(QDragEnterEvent* event)
{
    const QMimeData* mime = event->mimeData();
    // Only a drag whose first URL is a local file is accepted; any other drag leaves the event
    // refused.
    if (mime->hasUrls() && !mime->urls().isEmpty() && mime->urls().front().isLocalFile())
        event->acceptProposedAction();
}

void CDaubwerkView::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    // Checked again on drop, and only the first URL is emitted even when several files are
    // dropped.
    if (urls.isEmpty() || !urls.front().isLocalFile())
        return;
    event->acceptProposedAction();
    emit fileDropped(urls.front().toLocalFile());
}

void CDaubwerkView::contextMenuEvent(QContextMenuEvent* event)
{
    // Shift + right click is Randomize, not the menu; the menu key still opens it.
    if (event->reason() == QContextMenuEvent::Mouse && (event->modifiers() & Qt::ShiftModifier)) {
        randomizeNoiseSeed(m_session);
        event->accept();
        return;
    }
    QMenu menu(this);
    // The menu is built anew from kViewContextMenu on each request and runs modally through exec,
    // so the menu and its actions, owned by this stack frame, live until a choice is made.
    for (const ViewMenuItem& item : kViewContextMenu) {
        if (item.command == ViewMenuCommand::Separator) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(QString::fromUtf8(item.text.data(), static_cast<qsizetype>(item.text.size())));
        const ViewMenuCommand command = item.command;
        switch (command) {
        case ViewMenuCommand::BrushTool:
        case ViewMenuCommand::EraseTool:
        case ViewMenuCommand::ColourSampler:
            connect(action, &QAction::triggered, this, [this, command] {
                // The three tool entries set the session's current tool directly, then refresh the
                // cursor to match it.
                m_session.currentTool = command == ViewMenuCommand::BrushTool   ? Tool::Brush
                                        : command == ViewMenuCommand::EraseTool ? Tool::Eraser
                                                                                : Tool::Sampler;
                updateCursor();
            });
            break;
        case ViewMenuCommand::ZoomExtents:
            connect(action, &QAction::triggered, this, [this] { m_camera.zoomExtentsCommand(); });
            break;
        case ViewMenuCommand::LightToFront:
            connect(action, &QAction::triggered, this, [this] { m_camera.lightToFrontCommand(); });
            break;
        default:
            // The colour picker, the clipboard and help come with their own windows.
            action->setEnabled(false);
            break;
        }
    }
    menu.exec(event->globalPos());
}

void CDaubwerkView::updateCursor()
{
    // The cursor follows the id the interaction reports, mapped through cursorShapeFor.
    setCursor(QCursor(cursorShapeFor(m_interaction.shownCursor())));
}

} // namespace daub::ui
