#pragma once
// The orbit camera of the 3D view: the position tools (rotate, zoom, zoom region,
// pan, move light) dragged with the left button, the arrow keys, Zoom Extents,
// Light To Front, Reset To Front, the light and tool locks and Redraw Screen.
//
// Everything here changes Scene::view (and the mouse point and interaction mode)
// and then asks the ViewDisplay for a frame at once. The render level switches to
// the "MoveRenderLevel" preference from button-down to button-up of a drag.
//
// Units: angles are signed counts of 1/1024 turn, never reduced (they wrap as
// 32-bit values, which keeps them right modulo 1024); pan is in model units; zoom
// in pixels per model unit, -1 meaning "not fitted yet".

#include "session/session.h"
#include "interaction/cursors.h"
#include "interaction/view_display.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace daub {

constexpr float kUnfittedZoom = -1.0f;
// A zoom is kept within these magnitudes so that a pan step (a pixel distance
// divided by the zoom) and a zoomed coordinate both stay finite.
constexpr float kMinZoomMagnitude = 1e-20f;
constexpr float kMaxZoomMagnitude = 1e20f;
constexpr std::int32_t kArrowKeyStep = 10;
constexpr std::int32_t kHalfTurn = 512;
// Zoom Extents leaves this margin round the model.
constexpr float kExtentsFill = 0.85f;

constexpr ViewState kResetViewState{}; // rotation 512,0,0; light 512,512,0; zoom -1

// Hints shown in the warning window when a position tool is switched on.
constexpr std::string_view kRotateHint =
    "Rotate: drag with the left mouse button to turn the model. Hold Ctrl while dragging sideways to roll it.";
constexpr std::string_view kZoomHint =
    "Zoom Dynamic: drag up with the left mouse button to zoom in, down to zoom out.";
constexpr std::string_view kZoomRegionHint =
    "Zoom Region: drag a rectangle with the left mouse button round the part of the model to fill the view with.";
constexpr std::string_view kPanHint = "Pan: drag with the left mouse button to slide the model across the view.";

enum class ArrowKey { Left, Right, Up, Down };

// Atomic view arithmetic, usable without a display (scene loaders, tests, CLI).

// Adds a signed amount to an angle with 32-bit wrap-around.
void turnAngle(std::int32_t& angle, std::int64_t amount);

// The zoom factor of a zoom drag for d = (row at the press) - (current row):
// 1 + 0.005 d upwards, 1 / (0.005 (200 - d)) downwards, 1 for d = 0.
double zoomDragFactor(std::int64_t d);

// A zoom value made safe to store: NaN gives `fallback`, 0 stays 0, other values
// keep their sign with the magnitude bounded to kMin/kMaxZoomMagnitude.
float boundedZoom(double zoom, float fallback);

// Zooms so that the rectangle between the two window points fills the view and is
// centred in it. Does nothing (returns false) for a rectangle of zero width or
// height, a view smaller than one pixel or a zoom of 0 or not finite.
bool zoomToRegion(Scene& scene, std::int32_t ax, std::int32_t ay, std::int32_t bx, std::int32_t by);

// Fits the model into the view at the current rotation: zoom 0.85 x the smaller of
// view size / model extent, pan centring the rotated model. A view of 0 pixels is
// taken as 1 pixel wide or high, an extent of 0 (a flat or single-point model) is
// left out of the fit (a single point keeps a positive zoom, or gets 1), NaN and
// infinite vertices are skipped. Returns false and
// changes nothing when no usable vertex exists or no scene is loaded.
bool zoomExtents(Scene& scene);

// The view size a zoom was chosen for (by Zoom Extents, a zoom drag, a bookmark, a
// loaded project, ...), that zoom, and the zoom last derived from them for another
// size. Kept by the view, not stored in files.
struct ViewFraming {
    std::int32_t width = 0;
    std::int32_t height = 0;
    float zoom = 0.0f;
    float derivedZoom = 0.0f;
};

// Scales the zoom for a view that is about to change from scene.viewWidth x
// viewHeight to width x height (call before the new size is stored). The picture
// keeps its centre (the projection adds half the view) and scales by the smaller of
// the two size ratios against the size the zoom was chosen for, so what was in view
// then stays in view, whatever docks open, and closing them again gives back the
// very same zoom. A zoom changed since the last resize is taken as newly chosen at
// the current size. Does nothing without a scene, for a view under one pixel or an
// unusable zoom.
void scaleZoomToViewSize(Scene& scene, ViewFraming& framing, std::int32_t width, std::int32_t height);

// Light angles := rotation X, rotation Y + 512, rotation Z.
void lightToFront(ViewState& view);
// Rotation 512,0,0; light 512,0,0 (so light B stays 0, unlike the "Front" view);
// pan 0,0; zoom and model scale unchanged.
void resetToFront(ViewState& view);
// The view of a new scene: reset rotation and light, zoom -1, interaction mode 0,
// wire frame face step 1. Pan and model scale are left alone.
void resetView(Scene& scene);
// What a scene loader does after filling a new scene: resetView, zoomExtents, then
// the six standard views as the scene's bookmarks. Renders nothing.
void setUpNewSceneView(Scene& scene);

class Camera {
public:
    Camera(Session& session, ViewDisplay& display);

    // "Rotate (R)", "Zoom Dynamic (Z)", "Zoom Region (W)", "Pan (P)", "Move Lights":
    // switches the mode on, or off when it is already on. Rotate, zoom, zoom region
    // and pan also show their hint (when the scene's hints are on) and select their
    // cursor; switching off selects the arrow. Ignored while no scene is loaded.
    void selectMode(InteractionMode mode);
    bool positionToolsEnabled() const;
    bool modeChecked(InteractionMode mode) const;

    void zoomExtentsCommand();   // ignored while no scene is loaded
    void lightToFrontCommand();
    void resetToFrontCommand();
    void toggleLightLock();      // "Light Lock": the LockLight preference
    void toggleToolLock();       // "Lock Position Tools"; switching it off also ends the mode
    void arrowKey(ArrowKey key, bool ctrl);
    void redrawScreen();         // "Redraw Screen" (F5)
    // The view is about to take a new size: scales the zoom with it (see
    // scaleZoomToViewSize). Renders nothing; the resize that follows does.
    void viewResizing(std::int32_t width, std::int32_t height);

    // The navigation drag (left button while the interaction mode is not 0). The
    // view calls begin at the press, continue for every mouse move while it holds
    // the capture, end at the release. Moves outside a drag are ignored.
    void beginNavigationDrag(std::int32_t x, std::int32_t y);
    void continueNavigationDrag(std::int32_t x, std::int32_t y, bool ctrl);
    void endNavigationDrag();
    bool dragging() const { return m_dragging; }

private:
    void dragRotate(std::int64_t dx, std::int64_t dy, bool ctrl);
    void dragZoom(std::int32_t y);
    void dragZoomRegion(std::int32_t x, std::int32_t y);
    void dragPan(std::int64_t dx, std::int64_t dy);
    void dragMoveLight(std::int64_t dx, std::int64_t dy);
    void eraseBand();

    // The view values at the press: the zoom drag scales from this zoom and the
    // zoom-region drag anchors its rectangle at this mouse point.
    struct Snapshot {
        ViewState view;
        std::int32_t mouseX = 0;
        std::int32_t mouseY = 0;
    };

    Session& m_session;
    ViewDisplay& m_display;
    Snapshot m_snapshot;
    bool m_dragging = false;
    std::optional<BandRect> m_band; // the rubber band on screen, if any
    ViewFraming m_framing;
};

} // namespace daub
