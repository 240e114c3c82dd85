#pragma once
// Stroke: the state of one brush stroke, from the press to the release, and the
// rules that turn cursor positions on the surface into dabs: the brush's spacing
// mode (natural, grid, continuous), the dab-count limit, tablet pressure and the
// pen's eraser end. It also paints straight segments for the line tool.
//
// The stroke only decides where dabs fall; it yields them in a DabBatch and never
// touches layer pixels. Its inputs are picks (a face was hit: a SurfacePoint; no
// face: std::nullopt, which issues nothing and changes nothing) and the settings
// copied from the brush when the stroke begins.

#include "paint/brush.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace daub {

// A picked surface point.
struct SurfacePoint {
    // 16.16 fixed point of the material's map width and height (65536 = the whole
    // map), as picked: a repeating texture gives values beyond 0..65535 or below 0;
    // only the low 16 bits are used.
    std::int32_t u = 0;
    std::int32_t v = 0;
    int materialIndex = 0;
    // The material's map size in texels. A point on a material without maps (a
    // size below 1) has nowhere to paint and counts as no face.
    std::int32_t mapWidth = 0;
    std::int32_t mapHeight = 0;
};

// ---- Tablet -------------------------------------------------------------------------
constexpr int kFullPressure = 128;
constexpr int kPenEraserCursor = 2;
constexpr int kNoPressure = -1;

// The latest tablet packet, as the view read it for this press or move.
struct TabletSample {
    bool active = false;            // a tablet is present and enabled
    bool pressureSensitive = false; // the pressure sensitivity switch
    int cursor = 0;                 // kPenEraserCursor: the pen's eraser end
    int pressure = kFullPressure;   // 0..kFullPressure
};

// A tablet pressure of 0..1 (as a pen event delivers it) on the packet scale
// 0..128, truncated; out-of-range and non-numbers are clamped.
int tabletPressure(double unitPressure);

// The foreground colour word for one dab made with pressure p: the strength S
// becomes (S x p) / 128 rounded down to an even number; the colour bits stay.
// The pressure is clamped to 0..128 first, so an out-of-range packet can never
// wrap the strength round.
std::uint32_t pressureColourWord(std::uint32_t colourWord, int pressure);

// ---- Texel addressing ------------------------------------------------------------------
// Texel of a 16-bit fraction of a map side: trunc(fraction / 65536 x size), in single
// precision exactly as the dab centre is found, so the stroke and the dab agree.
int texelOfFraction(std::uint16_t fraction, std::int32_t size);
// The smallest fraction whose texel is `texel` (any integer; wrapped to the map by
// keeping the low 16 bits). For maps whose side is a power of two this equals
// trunc(texel / size x 65536); for other sizes truncation would fall one texel short.
std::uint16_t fractionOfTexel(std::int64_t texel, std::int32_t size);

// ---- Dabs -------------------------------------------------------------------------------
struct Dab {
    std::int32_t index = 0; // 1 for the first dab of the stroke, +1 for each further dab
    std::uint16_t u = 0;    // fraction of the map width, 0..65535 = 0..1
    std::uint16_t v = 0;
    int materialIndex = 0;
    int brushScale = kMinBrushScale; // the scale the head mask was built at
    int pressure = kNoPressure; // 0..128 when the strength follows the pen
    bool penEraser = false;     // the pen's eraser end: the eraser makes this dab
};

struct DabBatch {
    std::vector<Dab> dabs;
    // The dabs of one continuous-mode move: their dirty rectangles are united and
    // the view redrawn once.
    bool unitedRedraw = false;
    // This call began the stroke (the first dab of a stroke: time for the
    // missing-layer warning).
    bool strokeBegan = false;

    void clear()
    {
        dabs.clear();
        unitedRedraw = false;
        strokeBegan = false;
    }
};

// What a stroke takes from the brush and the paint when it begins.
struct StrokeSettings {
    std::int32_t spacingMode = 0;
    std::int32_t xSpacing = 0;
    std::int32_t ySpacing = 0;
    std::int32_t dabCount = 0;
    int brushScale = kMinBrushScale;
    bool bitmapPaint = false;

    static StrokeSettings of(const Brush& brush, int brushScale, bool bitmapPaint);
};

struct ScreenPoint {
    int x = 0;
    int y = 0;
};
// Picks the surface under a view point; std::nullopt when no face is there.
using PickFn = std::function<std::optional<SurfacePoint>(int x, int y)>;

class Stroke {
public:
    // Mouse press. On a face: dab index 1, the anchor and last grid cell set, the
    // first dab issued. Without a face nothing happens and the stroke stays idle.
    void begin(const StrokeSettings& settings, const std::optional<SurfacePoint>& point,
               const TabletSample& tablet, DabBatch& out);
    // Mouse move with the button held: zero or more dabs by the spacing mode. A move
    // that hits no face changes nothing. When the press missed the model, the first
    // move that hits it begins the stroke there.
    void moveTo(const std::optional<SurfacePoint>& point, const TabletSample& tablet, DabBatch& out);
    // Mouse release: later moves paint nothing. The dab index keeps its value until
    // the next stroke.
    void end()
    {
        m_active = false;
        m_pressed = false;
    }

    // Line tool: a stroke made of straight segments between view points. beginLine
    // resets the dab index; each paintLine walks one segment in view pixels, picking
    // every step: natural mode dabs every step that hits a face, other modes place
    // dabs on a grid anchored at the segment's first hit.
    void beginLine(const StrokeSettings& settings);
    void paintLine(ScreenPoint from, ScreenPoint to, const PickFn& pick, const TabletSample& tablet, DabBatch& out);

    bool active() const { return m_active; }
    std::int32_t dabIndex() const { return m_dabIndex; }
    const StrokeSettings& settings() const { return m_settings; }

private:
    struct Cell {
        std::int64_t x = 0;
        std::int64_t y = 0;
        bool operator==(const Cell&) const = default;
    };

    void start(const StrokeSettings& settings);
    void anchorAt(const SurfacePoint& point, std::int64_t tx, std::int64_t ty);
    void gridStep(const SurfacePoint& point, std::int64_t tx, std::int64_t ty, const TabletSample& tablet,
                  DabBatch& out);
    void continuousStep(const SurfacePoint& point, std::int64_t tx, std::int64_t ty, const TabletSample& tablet,
                        DabBatch& out);
    void issue(std::uint16_t u, std::uint16_t v, int materialIndex, const TabletSample& tablet, DabBatch& out);

    StrokeSettings m_settings;
    bool m_pressed = false; // between press and release
    bool m_active = false;  // a dab has begun the stroke
    std::int32_t m_dabIndex = 0;
    // Anchor texel, grid step sizes, last grid cell and the material of the last dab.
    std::int64_t m_anchorX = 0;
    std::int64_t m_anchorY = 0;
    std::int64_t m_stepX = 1;
    std::int64_t m_stepY = 1;
    Cell m_lastCell;
    int m_lastMaterial = -1;
};

} // namespace daub
