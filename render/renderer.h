#pragma once
// The software renderer: draws the scene into the back buffer (24-bit colour with a
// 16-bit depth plane, held in Scene) at one of five render levels, and re-shades
// the pixels that show painted texels.
//
// Levels: 0 wire frame, 1 flat shaded, 2 flat textured, 3 smooth textured (corner
// intensities, Self Illumination map), 4 smooth bumped (per-pixel lighting with the
// Bump map). Any other stored level is drawn as level 1. Levels 2-4 mark the faces
// they draw textured as visible (pickable); every other face is marked invisible.
//
// Single-threaded; owns only the dirty rectangle of the last frame and scratch.

#include "model/scene.h"
#include "model/tool.h"
#include "render/render_settings.h"
#include "render/screen_rect.h"
#include "render/span_shaders.h"

#include <cstdint>
#include <vector>

namespace daub {

constexpr std::int16_t kDepthCleared = -32768; // farther than any face
constexpr int kWireFrameDirtyMargin = 2;

// A changed texture rectangle as 16.16 fractions of the map size (65536 = whole map):
// texel columns x0..x1 are passed as uLow = x0 x 65536 / W and uHigh = (x1 + 1) x
// 65536 / W, truncated, rows likewise. A rectangle may run past either edge of the
// map (negative or above 65536); it then continues on the other side.
struct TextureRect {
    std::int32_t uLow = 0;
    std::int32_t uHigh = 0;
    std::int32_t vLow = 0;
    std::int32_t vHigh = 0;
};

// The level actually drawn for a stored level: 0..4 as they are, anything else 1.
int effectiveRenderLevel(int storedLevel);

// Fills every byte of the frame (row padding included) with the backdrop grey and
// every depth entry with kDepthCleared.
void clearFrame(CDIB& frame, std::uint8_t backgroundColour);

class Renderer {
public:
    // Recreates the back buffer at the new size and clears it; the previous dirty
    // rectangle becomes the whole view, then the scene is rendered. Returns the area
    // to repaint. When the buffer cannot be created the view stays without one and
    // nothing is drawn until a later resize succeeds.
    ScreenRect resizeView(Scene& scene, int width, int height, int level, const RenderSettings& settings);

    // Projects and draws one frame. Returns the area to repaint: the union of the
    // previous and the new bounding rectangle of the projected vertices (enlarged by
    // 2 pixels at level 0), within the view. Draws nothing without a scene or without
    // a back buffer. Levels 3 and 4 also write the corner data refreshView re-uses
    // (shadeIntensity, and shadeNormal at level 4) for every face of the visible
    // objects.
    ScreenRect renderView(Scene& scene, int level, const RenderSettings& settings);

    // Re-shades, after painting, the pixels of visible faces of `materialIndex` that
    // show a texel of `changed` and where the stored depth is the face's own, with the
    // shading of `level` as the last frame drew it (depth is left alone). Returns the
    // bounding rectangle of the rewritten pixels (empty when none was). Does nothing
    // while the line tool is current.
    ScreenRect refreshView(Scene& scene, const TextureRect& changed, int materialIndex, int level, Tool currentTool,
                           const RenderSettings& settings);

    const ScreenRect& previousDirty() const { return m_previousDirty; }

    // What one material draws with, gathered once per frame.
    struct MaterialDraw {
        bool textured = false;
        bool flatBump = false; // every Bump texel equal (or no Bump map): no tilt anywhere
        std::uint8_t base[3] = {255, 255, 255}; // pixel byte order
        raster::TextureMaps maps;
    };

private:
    void prepareMaterials(const Scene& scene);

    ScreenRect m_previousDirty;
    std::vector<MaterialDraw> m_materials;
    std::vector<std::uint8_t> m_flatPlane; // stands in for a missing Bump or Self Illumination map
};

} // namespace daub
