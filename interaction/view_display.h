#pragma once
// What the camera and the view's mouse handling ask of the window that shows the
// frame. The Qt view implements it over the renderer; tests record the calls.
//
// Every camera change renders at once, so the calls come synchronously from inside
// the command or mouse handler that caused them.

namespace daub {

// A rubber-band rectangle in window pixels; both corners are inside it (the band
// is drawn through the pixels of its border).
struct BandRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    bool operator==(const BandRect&) const = default;
};

class ViewDisplay {
public:
    virtual ~ViewDisplay() = default;

    // Draws one frame at the session's current render level and shows the changed
    // area before returning.
    virtual void renderView() = 0;

    // "Redraw Screen": the whole view counts as changed, then one frame is drawn.
    virtual void redrawScreen() = 0;

    // The zoom-region rubber band. Every band drawn is erased later with the same
    // rectangle, so an exclusive-or pen (draw twice = erase) or an overlay that
    // restores exactly both work.
    virtual void drawRubberBand(const BandRect& band) = 0;
    virtual void eraseRubberBand(const BandRect& band) = 0;
};

} // namespace daub
