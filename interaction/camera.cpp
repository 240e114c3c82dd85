/*
 * Implements the orbit camera. Free functions do the view arithmetic on a Scene's ViewState: angle
 * wrap, zoom bounding, region and extents fitting, resize scaling and resets. The Camera class
 * maps menu commands, arrow keys and left-button drags onto those functions, then asks the
 * ViewDisplay for a frame. A drag runs begin, then continue for each move, then end. Begin records
 * a Snapshot of the view and the press point. Continue compares each move with the point stored in
 * scene.mouseX/Y, and end restores the still render level and applies a zoom region. Camera keeps
 * the rubber band it drew in m_band so it can erase it, and keeps m_framing between resizes.
 */
#include "interaction/camera.h"

#include "interaction/bookmarks.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace daub {

namespace {

// Masks an unreduced angle to its turn position 0..1023 before it is turned into radians.
constexpr std::int32_t kAngleBits = 1023;
// Zoom Extents turns the vertices with the exact step of 2 pi / 1024 radians.
constexpr float kRadiansPerStep = 0.0061359233f;
// Start values for the extents scan; the first finite vertex replaces both of them.
constexpr float kExtentsStartMin = 1e9f;
constexpr float kExtentsStartMax = -1e9f;
constexpr double kZoomDragRate = 0.005;
constexpr std::int64_t kZoomDragBase = 200;

// A zero zoom would divide by zero in pan arithmetic, and an infinite or NaN zoom would spread
// into the pan.
bool usableZoom(float zoom) { return zoom != 0.0f && std::isfinite(zoom); }

// Stores a float result only when it is finite; an overflowing pan is dropped
// rather than poisoning the view with infinity or NaN.
void storeFinite(float& target, double value)
{
    // The magnitude check is needed because a finite double can still overflow when narrowed to
    // float.
    if (std::isfinite(value) && std::abs(value) <= static_cast<double>(std::numeric_limits<float>::max()))
        target = static_cast<float>(value);
}

} // namespace

// Example: 1020 + 10 gives 1030, whose low 10 bits are 6, the same position as 1030 modulo 1024.
void turnAngle(std::int32_t& angle, std::int64_t amount)
{
    // Unsigned arithmetic wraps; only the low 10 bits are ever used.
    angle = static_cast<std::int32_t>(static_cast<std::uint32_t>(angle) + static_cast<std::uint32_t>(amount));
}

// The two branches meet near 1: d = 1 gives 1.005 and d = -1 gives 1 / (0.005 * 201), about 0.995.
// Further out, d = 100 gives 1.5 and d = -100 gives 1 / 1.5.
double zoomDragFactor(std::int64_t d)
{
    if (d > 0)
        return 1.0 + kZoomDragRate * static_cast<double>(d);
    if (d < 0)
        return 1.0 / (kZoomDragRate * static_cast<double>(kZoomDragBase - d));
    return 1.0;
}

float boundedZoom(double zoom, float fallback)
{
    // NaN falls back because it would otherwise pass through clamp unchanged. An infinite zoom is
    // clamped to kMaxZoomMagnitude, and the negative "not fitted" -1 keeps its sign.
    if (std::isnan(zoom))
        return fallback;
    if (zoom == 0.0)
        return 0.0f;
    const double magnitude = std::clamp(std::abs(zoom), static_cast<double>(kMinZoomMagnitude),
                                        static_cast<double>(kMaxZoomMagnitude));
    return static_cast<float>(zoom < 0.0 ? -magnitude : magnitude);
}

// Example: an 800x600 view at zoom 2 and the points (100,100) and (300,200) give w 200 and h 100.
// The offsets are 400 - 200 = 200 and 300 - 150 = 150, so the pan grows by 100 and 75 model units.
// The fit is min(4, 6) = 4, so the zoom becomes 8.
bool zoomToRegion(Scene& scene, std::int32_t ax, std::int32_t ay, std::int32_t bx, std::int32_t by)
{
    const std::int64_t w = std::abs(static_cast<std::int64_t>(bx) - ax);
    const std::int64_t h = std::abs(static_cast<std::int64_t>(by) - ay);
    ViewState& view = scene.view;
    if (w == 0 || h == 0 || scene.viewWidth < 1 || scene.viewHeight < 1 || !usableZoom(view.zoom))
        return false;
    // The centre offsets are integer pixel arithmetic (halves truncated) and move the
    // pan by whole model units, truncated toward zero.
    const std::int64_t offsetX = scene.viewWidth / 2 - (w / 2 + std::min(ax, bx));
    const std::int64_t offsetY = scene.viewHeight / 2 - (h / 2 + std::min(ay, by));
    // The pan is moved with the old zoom, since the offsets are pixels at the zoom the rectangle
    // was drawn in.
    storeFinite(view.panX, view.panX + std::trunc(static_cast<double>(offsetX) / view.zoom));
    storeFinite(view.panY, view.panY + std::trunc(static_cast<double>(offsetY) / view.zoom));
    const double fit = std::min(static_cast<double>(scene.viewWidth) / static_cast<double>(w),
                                static_cast<double>(scene.viewHeight) / static_cast<double>(h));
    view.zoom = boundedZoom(view.zoom * fit, view.zoom);
    return true;
}

bool zoomExtents(Scene& scene)
{
    // The array sizes are checked next, so a vertexCount larger than the loaded coordinates never
    // indexes past them.
    if (scene.empty() || scene.vertexCount <= 0)
        return false;
    const auto count = static_cast<std::size_t>(scene.vertexCount);
    if (scene.modelX.size() < count || scene.modelY.size() < count || scene.modelZ.size() < count)
        return false;
    ViewState& view = scene.view;
    const float ax = static_cast<float>(view.rotation[0] & kAngleBits) * kRadiansPerStep;
    const float ay = static_cast<float>(view.rotation[1] & kAngleBits) * kRadiansPerStep;
    const float az = static_cast<float>(view.rotation[2] & kAngleBits) * kRadiansPerStep;
    const float sinX = std::sin(ax), cosX = std::cos(ax);
    const float sinY = std::sin(ay), cosY = std::cos(ay);
    const float sinZ = std::sin(az), cosZ = std::cos(az);

    float minX = kExtentsStartMin, maxX = kExtentsStartMax;
    float minY = kExtentsStartMin, maxY = kExtentsStartMax;
    bool any = false;
    for (std::size_t i = 0; i < count; ++i) {
        const float x = scene.modelX[i], y = scene.modelY[i], z = scene.modelZ[i];
        // The same turns as the projection, about X, then Y, then Z.
        const float y1 = y * cosX - z * sinX;
        const float z1 = z * cosX + y * sinX;
        const float x2 = x * cosY - z1 * sinY;
        // Only the final x and y are kept; the depth after the Z turn is not needed for a 2D
        // extent.
        const float x3 = x2 * cosZ - y1 * sinZ;
        const float y3 = y1 * cosZ + x2 * sinZ;
        // A skipped vertex leaves the extents untouched; if every vertex is skipped, any stays
        // false and nothing is changed.
        if (!std::isfinite(x3) || !std::isfinite(y3))
            continue;
        any = true;
        minX = std::min(minX, x3);
        maxX = std::max(maxX, x3);
        minY = std::min(minY, y3);
        maxY = std::max(maxY, y3);
    }
    if (!any)
        return false;

    // Ranges in double: two extreme floats apart do not overflow.
    const double rangeX = static_cast<double>(maxX) - minX;
    const double rangeY = static_cast<double>(maxY) - minY;
    const double width = std::max(scene.viewWidth, 1);
    const double height = std::max(scene.viewHeight, 1);
    double fit = std::numeric_limits<double>::infinity();
    // A zero range in one axis leaves the fit to the other axis. Example: an 800x600 view and
    // ranges 400 and 100 give a fit of min(2, 6) = 2 and a zoom of 1.7.
    if (rangeX > 0.0)
        fit = std::min(fit, width / rangeX);
    if (rangeY > 0.0)
        fit = std::min(fit, height / rangeY);
    if (std::isfinite(fit))
        view.zoom = boundedZoom(kExtentsFill * fit, view.zoom);
    else if (!(view.zoom > 0.0f) || !std::isfinite(view.zoom))
        view.zoom = 1.0f; // a single point: any zoom shows it, but the view counts as fitted
    // The pan puts the midpoint of the rotated extents at the view centre.
    storeFinite(view.panX, -(minX + rangeX / 2.0));
    storeFinite(view.panY, -(minY + rangeY / 2.0));
    return true;
}

void scaleZoomToViewSize(Scene& scene, ViewFraming& framing, std::int32_t width, std::int32_t height)
{
    ViewState& view = scene.view;
    if (scene.empty() || width < 1 || height < 1 || !usableZoom(view.zoom))
        return;
    // The framing is taken afresh at the current size when none exists yet or when the zoom was
    // changed since the last resize. A zoom that still equals derivedZoom means the zoom came from
    // this function.
    if (framing.width < 1 || framing.height < 1 || view.zoom != framing.derivedZoom) {
        // A size of 0 on the way (a minimised window) keeps the framing it had.
        if (scene.viewWidth < 1 || scene.viewHeight < 1)
            return;
        framing = {scene.viewWidth, scene.viewHeight, view.zoom, view.zoom};
    }
    // Example: a framing of 800x600 at zoom 2 resized to 400x600 scales by min(0.5, 1) to zoom 1.
    // Going back to 800x600 finds zoom equal to derivedZoom, keeps the framing and restores
    // exactly 2.
    const double scale = std::min(static_cast<double>(width) / framing.width,
                                  static_cast<double>(height) / framing.height);
    view.zoom = boundedZoom(static_cast<double>(framing.zoom) * scale, view.zoom);
    framing.derivedZoom = view.zoom;
}

void lightToFront(ViewState& view)
{
    view.light[0] = view.rotation[0];
    view.light[1] = view.rotation[1];
    // Half a turn about Y, so the light faces the way the model faces the viewer.
    turnAngle(view.light[1], kHalfTurn);
    view.light[2] = view.rotation[2];
}

void resetToFront(ViewState& view)
{
    view.rotation[0] = kResetViewState.rotation[0];
    view.rotation[1] = kResetViewState.rotation[1];
    view.rotation[2] = kResetViewState.rotation[2];
    // The light takes the reset rotation, not kResetViewState.light, so its Y stays 0.
    view.light[0] = kResetViewState.rotation[0];
    view.light[1] = kResetViewState.rotation[1];
    view.light[2] = kResetViewState.rotation[2];
    view.panX = 0.0f;
    view.panY = 0.0f;
}

void resetView(Scene& scene)
{
    for (int i = 0; i < 3; ++i) {
        scene.view.rotation[i] = kResetViewState.rotation[i];
        scene.view.light[i] = kResetViewState.light[i];
    }
    scene.view.zoom = kUnfittedZoom;
    scene.interactionMode = static_cast<std::uint8_t>(InteractionMode::None);
    scene.acceleration = 1;
}

void setUpNewSceneView(Scene& scene)
{
    // The reset comes first so that the extents are measured at the reset rotation. The standard
    // views come last so that they pick up the fitted zoom.
    resetView(scene);
    zoomExtents(scene);
    createStandardViews(scene);
}

Camera::Camera(Session& session, ViewDisplay& display) : m_session(session), m_display(display) {}

bool Camera::positionToolsEnabled() const { return !m_session.scene.empty(); }

bool Camera::modeChecked(InteractionMode mode) const
{
    return mode != InteractionMode::None && m_session.scene.interactionMode == static_cast<std::uint8_t>(mode);
}

void Camera::selectMode(InteractionMode mode)
{
    Scene& scene = m_session.scene;
    if (!positionToolsEnabled() || mode == InteractionMode::None)
        return;
    // Decided before the mode changes, because selecting the active mode again switches it off.
    const bool switchOff = modeChecked(mode);
    scene.interactionMode = static_cast<std::uint8_t>(switchOff ? InteractionMode::None : mode);
    // Move Lights only flips its mode: no hint, no cursor of its own.
    if (mode == InteractionMode::MoveLight)
        return;
    if (switchOff) {
        scene.cursorId = kCursorArrow;
        return;
    }
    scene.cursorId = modeCursor(mode);
    // Hints appear only when a mode is switched on and the scene's hints flag is set.
    if (!scene.hints)
        return;
    switch (mode) {
    case InteractionMode::Rotate:
        m_session.ui().showWarning(kRotateHint);
        break;
    case InteractionMode::Zoom:
        m_session.ui().showWarning(kZoomHint);
        break;
    case InteractionMode::ZoomRegion:
        m_session.ui().showWarning(kZoomRegionHint);
        break;
    case InteractionMode::Pan:
        m_session.ui().showWarning(kPanHint);
        break;
    case InteractionMode::None:
    case InteractionMode::MoveLight:
        break;
    }
}

void Camera::zoomExtentsCommand()
{
    if (!positionToolsEnabled())
        return;
    zoomExtents(m_session.scene);
    m_display.renderView();
}

void Camera::viewResizing(std::int32_t width, std::int32_t height)
{
    scaleZoomToViewSize(m_session.scene, m_framing, width, height);
}

void Camera::lightToFrontCommand()
{
    lightToFront(m_session.scene.view);
    m_display.renderView();
}

void Camera::resetToFrontCommand()
{
    resetToFront(m_session.scene.view);
    m_display.renderView();
}

void Camera::toggleLightLock() { m_session.prefs.lockLight = m_session.prefs.lockLight ? 0 : 1; }

void Camera::toggleToolLock()
{
    m_session.prefs.toolLock = m_session.prefs.toolLock ? 0 : 1;
    // Without the lock a mode lasts one drag, so an active mode is ended right away and the arrow
    // is restored.
    if (!m_session.prefs.toolLock && m_session.scene.interactionMode != 0) {
        m_session.scene.interactionMode = static_cast<std::uint8_t>(InteractionMode::None);
        m_session.scene.cursorId = kCursorArrow;
    }
}

void Camera::arrowKey(ArrowKey key, bool ctrl)
{
    std::int32_t* rotation = m_session.scene.view.rotation;
    switch (key) {
    case ArrowKey::Left:
        // Ctrl moves the sideways keys from Y to Z. Left adds the step and Right subtracts it, for
        // example 10 steps of 1/1024 turn.
        turnAngle(rotation[ctrl ? 2 : 1], kArrowKeyStep);
        break;
    case ArrowKey::Right:
        turnAngle(rotation[ctrl ? 2 : 1], -kArrowKeyStep);
        break;
    case ArrowKey::Up:
        turnAngle(rotation[0], kArrowKeyStep);
        break;
    case ArrowKey::Down:
        turnAngle(rotation[0], -kArrowKeyStep);
        break;
    }
    m_display.renderView();
}

void Camera::redrawScreen() { m_display.redrawScreen(); }

void Camera::beginNavigationDrag(std::int32_t x, std::int32_t y)
{
    Scene& scene = m_session.scene;
    m_dragging = true;
    // Drags render at the move level until endNavigationDrag restores the still level.
    m_session.renderLevel = static_cast<RenderLevel>(m_session.prefs.moveRenderLevel);
    scene.mouseX = x;
    scene.mouseY = y;
    m_snapshot = {scene.view, x, y};
    // A drag starts with no rubber band recorded.
    m_band.reset();
}

void Camera::continueNavigationDrag(std::int32_t x, std::int32_t y, bool ctrl)
{
    if (!m_dragging)
        return;
    Scene& scene = m_session.scene;
    // Both differences are the stored point minus the new one. Rotate uses them as they are; pan
    // and move light negate them so the model follows the mouse.
    const std::int64_t dx = static_cast<std::int64_t>(scene.mouseX) - x;
    const std::int64_t dy = static_cast<std::int64_t>(scene.mouseY) - y;
    switch (static_cast<InteractionMode>(scene.interactionMode)) {
    case InteractionMode::Rotate:
        dragRotate(dx, dy, ctrl);
        break;
    case InteractionMode::Zoom:
        dragZoom(y);
        return; // the stored point stays at the press: the zoom follows the total distance
    case InteractionMode::ZoomRegion:
        dragZoomRegion(x, y);
        return; // stores the point itself and renders nothing
    case InteractionMode::Pan:
        dragPan(-dx, -dy);
        break;
    case InteractionMode::MoveLight:
        dragMoveLight(-dx, -dy);
        break;
    default:
        // Mode None, or any value outside the enum, changes nothing and renders nothing.
        return;
    }
    // Storing the new point makes the next move relative to this one, so rotate, pan and move
    // light add up small steps.
    scene.mouseX = x;
    scene.mouseY = y;
    m_display.renderView();
}

void Camera::dragRotate(std::int64_t dx, std::int64_t dy, bool ctrl)
{
    // dx, dy are stored point minus new point.
    ViewState& view = m_session.scene.view;
    // Example: a mouse moving up 5 rows gives dy = +5, turning X by 5 steps. With the light lock
    // on, the light turns by the same amounts and keeps its place relative to the model.
    turnAngle(view.rotation[0], dy);
    turnAngle(view.rotation[ctrl ? 2 : 1], dx);
    m_session.scene.cursorId = ctrl ? kCursorRotateZ : kCursorRotate;
    if (m_session.prefs.lockLight) {
        turnAngle(view.light[0], dy);
        turnAngle(view.light[ctrl ? 2 : 1], dx);
    }
}

void Camera::dragZoom(std::int32_t y)
{
    // Measured from the press row and applied to the press zoom, so moving back to the press row
    // restores that zoom exactly. Example: a press at row 300 and the mouse now at 200 gives d =
    // 100 and 1.5 times the press zoom.
    const std::int64_t d = static_cast<std::int64_t>(m_snapshot.mouseY) - y;
    ViewState& view = m_session.scene.view;
    view.zoom = boundedZoom(zoomDragFactor(d) * m_snapshot.view.zoom, view.zoom);
    m_display.renderView();
}

void Camera::dragZoomRegion(std::int32_t x, std::int32_t y)
{
    Scene& scene = m_session.scene;
    // The old band is erased before the new one is drawn, so only one band is ever on screen.
    eraseBand();
    // Corners are ordered so the rectangle is valid whichever way the mouse is dragged.
    const BandRect band{std::min(m_snapshot.mouseX, x), std::min(m_snapshot.mouseY, y),
                        std::max(m_snapshot.mouseX, x), std::max(m_snapshot.mouseY, y)};
    m_display.drawRubberBand(band);
    m_band = band;
    // The stored point becomes the far corner that endNavigationDrag passes to zoomToRegion.
    scene.mouseX = x;
    scene.mouseY = y;
}

void Camera::dragPan(std::int64_t dx, std::int64_t dy)
{
    // dx, dy are new point minus stored point; the model follows the mouse.
    ViewState& view = m_session.scene.view;
    if (!usableZoom(view.zoom))
        return;
    // Pixels divided by the zoom give model units. Example: at zoom 2 a 10-pixel move shifts the
    // pan by 5.
    storeFinite(view.panX, view.panX + static_cast<double>(dx) / view.zoom);
    storeFinite(view.panY, view.panY + static_cast<double>(dy) / view.zoom);
}

void Camera::dragMoveLight(std::int64_t dx, std::int64_t dy)
{
    ViewState& view = m_session.scene.view;
    // Sideways motion turns the light about Y and vertical motion turns it about X; the model's
    // rotation is untouched.
    turnAngle(view.light[1], dx);
    turnAngle(view.light[0], dy);
    m_session.scene.cursorId = kCursorRotate;
}

void Camera::eraseBand()
{
    if (m_band) {
        m_display.eraseRubberBand(*m_band);
        m_band.reset();
    }
}

void Camera::endNavigationDrag()
{
    if (!m_dragging)
        return;
    m_dragging = false;
    Scene& scene = m_session.scene;
    m_session.renderLevel = static_cast<RenderLevel>(m_session.prefs.stillRenderLevel);
    const auto mode = static_cast<InteractionMode>(scene.interactionMode);
    // The band is erased before zooming, so the frame that follows does not show it.
    if (mode == InteractionMode::ZoomRegion) {
        eraseBand();
        zoomToRegion(scene, m_snapshot.mouseX, m_snapshot.mouseY, scene.mouseX, scene.mouseY);
    }
    // A frame is rendered even when zoomToRegion refused a zero-size rectangle.
    if (mode != InteractionMode::None)
        m_display.renderView();
    // The mode is cleared only after it has been used above.
    if (!m_session.prefs.toolLock)
        scene.interactionMode = static_cast<std::uint8_t>(InteractionMode::None);
}

} // namespace daub
