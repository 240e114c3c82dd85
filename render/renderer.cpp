/*
 * Draws the scene into the back buffer at one of five render levels, and redraws the parts of the
 * frame that a changed texture rectangle can touch. renderView projects the vertices and clears
 * every faceVisible mark. It then either draws the wire frame, or clears colour and depth,
 * rebuilds the per-material draw data and runs the rasteriseLevel instantiation for the level. The
 * repaint rectangle it returns joins the previous frame's projected bounds with the current ones.
 * prepareMaterials fills m_materials and m_flatPlane, whose map pointers the shaders hold, so it
 * runs before every rasterising pass. refreshView depends on the faceVisible marks left by the
 * last renderView. It re-walks only those faces of one material whose texel range may meet the
 * changed rectangle, and the refresh policy collects the screen bounds of what it redraws.
 */
#include "render/renderer.h"

#include "render/edge_walker.h"
#include "render/lighting.h"
#include "render/projection.h"
#include "render/scene_ranges.h"
#include "render/span_shaders.h"
#include "render/texture_corners.h"
#include "render/wire_frame.h"

#include <algorithm>
#include <cstring>

namespace daub {

using raster::Corner;
using raster::FrameTarget;
using raster::kFixedShift;

namespace {

// The renderer takes levels as plain numbers; their names are the session's.
constexpr int kLevelWireFrame = static_cast<int>(RenderLevel::WireFrame);
constexpr int kLevelFlat = static_cast<int>(RenderLevel::Flat);
constexpr int kLevelFlatTextured = static_cast<int>(RenderLevel::FlatTextured);
constexpr int kLevelSmooth = static_cast<int>(RenderLevel::Smooth);
constexpr int kLevelBumped = static_cast<int>(RenderLevel::SmoothBumped);
// Colour maps wider or taller than this make prepareMaterials leave the material untextured, drawn
// in its base colour.
constexpr int kMaxTextureSize = 65536;

// The target is filled in only when the back buffer exists, has a depth plane, is 24-bit and has a
// positive size. The shaders write three-byte pixels and test depth, so both planes must be
// present.
bool frameTarget(Scene& scene, FrameTarget& target)
{
    CDIB& frame = scene.backBuffer;
    if (!frame.created() || !frame.hasDepth() || frame.bitsPerPixel() != 24 || frame.width() <= 0
        || frame.height() <= 0)
        return false;
    target = {frame.bits(), frame.stride(), frame.depth(), frame.width(), frame.height()};
    return true;
}

// Whether every texel of an 8-bit plane has one value. Blank Bump layers are common,
// and a map that is not flat usually shows it in its first row. A row is constant when
// it equals itself shifted by one texel; the others must equal it.
bool planeIsFlat(const CDIB& plane)
{
    const auto width = static_cast<std::size_t>(plane.width());
    const std::uint8_t* first = plane.row(0);
    // Example: a first row of {5,5,5} is compared as bytes 0..1 against bytes 1..2, and the two
    // match. A width of 1 skips this test, and only the later rows are compared.
    if (width > 1 && std::memcmp(first, first + 1, width - 1) != 0)
        return false;
    for (int y = 1; y < plane.height(); ++y)
        if (std::memcmp(plane.row(y), first, width) != 0)
            return false;
    return true;
}

bool offScreen(const std::int32_t x[3], const std::int32_t y[3], int width, int height)
{
    // A face is dropped only when all three corners lie past the same edge. A face straddling an
    // edge is kept.
    return (x[0] < 0 && x[1] < 0 && x[2] < 0) || (x[0] > width && x[1] > width && x[2] > width)
           || (y[0] < 0 && y[1] < 0 && y[2] < 0)
           || (y[0] > height - 1 && y[1] > height - 1 && y[2] > height - 1);
}

// Depth is interpolated in slot q[0] as a fixed-point value. It is widened to 64 bits before
// scaling so the product cannot overflow.
std::int64_t depthFixed(std::int32_t depth) { return std::int64_t{depth} * raster::kFixedOne; }

template <int N>
void placeCorners(Corner<N> (&corners)[3], const Scene& scene, const CornerIndices& c)
{
    // Sets the position and depth of each corner from the projected work arrays. The other
    // interpolant slots are left for the caller to fill.
    const std::size_t v[3] = {c.a, c.b, c.c};
    for (int k = 0; k < 3; ++k) {
        corners[k].x = scene.workX[v[k]];
        corners[k].y = scene.workY[v[k]];
        corners[k].q[0] = depthFixed(scene.workZ[v[k]]);
    }
}

std::int32_t faceIntensity(const Scene& scene, std::size_t f, const LightFrame& frame, const LightSettings& light)
{
    // Lights the face by its stored face normal against the view's light frame, then turns the
    // term into an intensity using the ambient and diffuse levels.
    return intensityFromTerm(light,
                             lightTerm(frame, scene.faceNormalX[f], scene.faceNormalY[f], scene.faceNormalZ[f]));
}

// Base colour lit per corner, interpolated as 16.16 per channel.
void gouraudCorners(Corner<raster::GouraudShader::kCount> (&corners)[3], const std::uint8_t base[3],
                    const std::int32_t intensity[3])
{
    // Slots 1 to 3 hold each channel's lit value in fixed point. Slot 0 already holds depth from
    // placeCorners.
    for (int k = 0; k < 3; ++k)
        for (int ch = 0; ch < 3; ++ch)
            corners[k].q[1 + ch] = std::int64_t{raster::lit(base[ch], intensity[k])} << kFixedShift;
}

// The rasteriser of one level: the common per-face steps, then the level's shading.
template <int Level, bool DualLight>
void rasteriseLevel(Scene& scene, const FrameTarget& target, const std::vector<Renderer::MaterialDraw>& materials,
                    const RenderSettings& settings)
{
    // Level and DualLight are template parameters, so each combination is compiled without the
    // branches of the other levels. renderView picks which instantiation runs.
    const LightFrame lightFrame = lightFrameFrom(scene.view);
    const LightSettings& light = settings.light;
    // Level 1 also draws faces seen exactly edge-on; the textured levels need area.
    const std::int64_t minArea = Level == kLevelFlat ? 0 : 1;
    // A face material index outside 0..materialCount-1 falls back to material 0 below. Example:
    // with three prepared materials, an index of 5 or -1 draws with material 0.
    const auto materialCount = static_cast<std::int64_t>(materials.size());

    raster::FlatColourShader flat;
    raster::GouraudShader gouraud;
    raster::FlatTexturedShader<raster::DrawPolicy> flatTextured;
    raster::SmoothTexturedShader<raster::DrawPolicy> smoothTextured;
    raster::BumpedShader<raster::DrawPolicy, DualLight> bumped;
    raster::FlatBumpShader<raster::DrawPolicy, DualLight> flatBumped;
    // Only the two bump shaders take the light levels. The others receive intensities already
    // computed per face or per corner.
    bumped.ambient = flatBumped.ambient = light.ambientLevel;
    bumped.diffuse = flatBumped.diffuse = light.diffuseLevel;
    // The material each textured shader holds the maps of: faces of one material
    // mostly follow each other.
    const Renderer::MaterialDraw* flatTexturedMaterial = nullptr;
    const Renderer::MaterialDraw* smoothTexturedMaterial = nullptr;
    const Renderer::MaterialDraw* bumpedMaterial = nullptr;
    const Renderer::MaterialDraw* flatBumpedMaterial = nullptr;

    // Corner lighting of levels 3 and 4 in one pass over the visible objects' faces,
    // several corners at a time. Faces rejected below get corner data too, which
    // nothing reads: only faces drawn textured are refreshed from it.
    if constexpr (Level >= kLevelSmooth)
        forEachVisibleObjectRange(scene, [&](std::size_t first, std::size_t end) {
            // The flag is true only for the bumped level, the only level that reads shadeNormal
            // below. Level 3 reads only shadeIntensity.
            lightFaceCorners(scene, first, end, lightFrame, light, Level == kLevelBumped);
        });

    forEachVisibleObjectFace(scene, [&](std::size_t f) {
        CornerIndices c;
        if (!cornerIndices(scene, f, c))
            return;
        const std::int32_t x[3] = {scene.workX[c.a], scene.workX[c.b], scene.workX[c.c]};
        const std::int32_t y[3] = {scene.workY[c.a], scene.workY[c.b], scene.workY[c.c]};
        if (offScreen(x, y, target.width, target.height))
            return;
        // At level 1 a face seen edge-on has an area of 0 and is kept. At levels 2 to 4 it is
        // dropped, like any face with a smaller signed area, unless two-sided drawing is forced.
        if (!settings.forceTwoSided && screenArea(x[0], y[0], x[1], y[1], x[2], y[2]) < minArea)
            return;

        const std::int64_t m = scene.faceMaterial[f];
        const Renderer::MaterialDraw& material = materials[static_cast<std::size_t>(m >= 0 && m < materialCount ? m : 0)];
        const bool textured = Level >= kLevelFlatTextured && material.textured;
        // refreshView re-walks only the faces marked here. The mark is set before the zero-height
        // return, so even slivers that draw no row are marked.
        if (textured)
            scene.faceVisible[f] = 1;
        // A face of no height covers no row: it stays pickable, but needs no set-up.
        if (y[0] == y[1] && y[1] == y[2])
            return;

        if constexpr (Level == kLevelFlat || Level == kLevelFlatTextured) {
            // Levels 1 and 2 light the whole face with a single intensity from its face normal.
            const std::int32_t intensity = faceIntensity(scene, f, lightFrame, light);
            if (textured) {
                Corner<3> corners[3];
                placeCorners(corners, scene, c);
                // The last argument of setTexelCorners is the slot where the two texel coordinates
                // start. Slot 0 is depth, so this shader reads u and v from slots 1 and 2.
                setTexelCorners(corners, scene, f, material.maps.width, material.maps.height, 1);
                if (flatTexturedMaterial != &material) {
                    flatTexturedMaterial = &material;
                    flatTextured.maps = material.maps;
                    flatTextured.uv.setSize(material.maps.width, material.maps.height);
                }
                flatTextured.intensity = intensity;
                raster::walkTriangle(target, corners, flatTextured);
            } else {
                Corner<1> corners[3];
                placeCorners(corners, scene, c);
                for (int ch = 0; ch < 3; ++ch)
                    flat.colour[ch] = raster::lit(material.base[ch], intensity);
                raster::walkTriangle(target, corners, flat);
            }
        } else {
            // Lit for every face of the visible objects before this loop.
            const std::int32_t intensity[3] = {scene.shadeIntensity[0][f], scene.shadeIntensity[1][f],
                                               scene.shadeIntensity[2][f]};
            // At levels 3 and 4, untextured faces are Gouraud-shaded from the material's base
            // colour.
            if (!textured) {
                Corner<raster::GouraudShader::kCount> corners[3];
                placeCorners(corners, scene, c);
                gouraudCorners(corners, material.base, intensity);
                raster::walkTriangle(target, corners, gouraud);
            } else if constexpr (Level == kLevelSmooth) {
                // Level 3 puts the corner intensity in slot 1, so the texel coordinates start at
                // slot 2.
                Corner<4> corners[3];
                placeCorners(corners, scene, c);
                for (int k = 0; k < 3; ++k)
                    corners[k].q[1] = intensity[k];
                setTexelCorners(corners, scene, f, material.maps.width, material.maps.height, 2);
                if (smoothTexturedMaterial != &material) {
                    smoothTexturedMaterial = &material;
                    smoothTextured.maps = material.maps;
                    smoothTextured.uv.setSize(material.maps.width, material.maps.height);
                }
                raster::walkTriangle(target, corners, smoothTextured);
            } else if (material.flatBump) {
                Corner<4> corners[3];
                placeCorners(corners, scene, c);
                setTexelCorners(corners, scene, f, material.maps.width, material.maps.height, 1);
                for (int k = 0; k < 3; ++k)
                    corners[k].q[3] = std::int64_t{scene.shadeNormal[static_cast<std::size_t>(k * 3 + 2)][f]} << kFixedShift;
                if (flatBumpedMaterial != &material) {
                    flatBumpedMaterial = &material;
                    flatBumped.maps = material.maps;
                    flatBumped.uv.setSize(material.maps.width, material.maps.height);
                }
                raster::walkTriangle(target, corners, flatBumped);
            } else {
                // Full bump shading puts the texel coordinates in slots 1 and 2 and all three
                // normal components in slots 3 to 5.
                Corner<6> corners[3];
                placeCorners(corners, scene, c);
                setTexelCorners(corners, scene, f, material.maps.width, material.maps.height, 1);
                for (int k = 0; k < 3; ++k)
                    for (int axis = 0; axis < 3; ++axis)
                        corners[k].q[3 + axis] = std::int64_t{scene.shadeNormal[static_cast<std::size_t>(k * 3 + axis)][f]}
                                                 << kFixedShift;
                if (bumpedMaterial != &material) {
                    bumpedMaterial = &material;
                    bumped.maps = material.maps;
                    bumped.uv.setSize(material.maps.width, material.maps.height);
                }
                raster::walkTriangle(target, corners, bumped);
            }
        }
    });
}

// Re-walks the candidate faces with a textured shader under the refresh policy.
template <class Shader, class Prepare>
void refreshFaces(Scene& scene, const FrameTarget& target, int materialIndex, const raster::TextureMaps& maps,
                  Shader& shader, Prepare&& prepare)
{
    // The policy's texel rectangle comes from refreshPolicyFor. It is read here to skip faces, and
    // the walks update it with the screen bounds they draw.
    const raster::RefreshPolicy& rect = shader.policy;
    shader.maps = maps;
    shader.uv.setSize(maps.width, maps.height);
    const auto faceCount = static_cast<std::size_t>(scene.faceCount);
    for (std::size_t f = 0; f < faceCount; ++f) {
        // Only faces of this material that the last renderView marked as drawn textured qualify.
        if (scene.faceMaterial[f] != materialIndex || scene.faceVisible[f] == 0)
            continue;
        CornerIndices c;
        if (!cornerIndices(scene, f, c))
            continue;
        std::int64_t u[3], v[3];
        repairedCornerUV(scene, f, u, v);
        for (int k = 0; k < 3; ++k) {
            // The corner coordinates are scaled by the map size before they are tested against the
            // texel ranges.
            u[k] *= maps.width;
            v[k] *= maps.height;
        }
        if (!texelRangeMayMeet(u, maps.width, rect.colLow, rect.colHigh, rect.colWraps)
            || !texelRangeMayMeet(v, maps.height, rect.rowLow, rect.rowHigh, rect.rowWraps))
            continue;
        Corner<Shader::kCount> corners[3];
        placeCorners(corners, scene, c);
        // prepare fills the level's remaining interpolants (texel slots, intensity or normals) for
        // face f.
        prepare(corners, f);
        raster::walkTriangle(target, corners, shader);
    }
}

// Whole texels covered by [low, high) fractions of a map of `size` texels: the first
// texel at or after `low` up to the last one starting before `high`. A rectangle
// running past either edge of the map continues on the other side.
bool texelRange(std::int32_t low, std::int32_t high, int size, std::int64_t& first, std::int64_t& last, bool& wraps)
{
    // The fractions were truncated towards zero from exact texel edges, so the edge
    // is recovered by rounding away from zero.
    const auto texelEdge = [size](std::int32_t fraction) {
        const std::int64_t scaled = std::int64_t{fraction} * size;
        return scaled >= 0 ? (scaled + raster::kFixedOne - 1) / raster::kFixedOne
                           : -((-scaled + raster::kFixedOne - 1) / raster::kFixedOne);
    };
    // Example: with an 8-texel map, a low of kFixedOne/4 and a high of kFixedOne/2 scale to 2 and
    // 4 texel edges. That gives first 2 and last 3.
    first = texelEdge(low);
    last = texelEdge(high) - 1;
    wraps = false;
    // A rectangle that covers no whole texel, such as one where low equals high, refreshes
    // nothing.
    if (last < first)
        return false;
    // A span as wide as the map or wider covers every texel. It is returned as 0..size-1 and never
    // marked as wrapping.
    if (last - first + 1 >= size) {
        first = 0;
        last = size - 1;
        return true;
    }
    first = raster::wrapInto(first, size);
    last = raster::wrapInto(last, size);
    // After both ends are wrapped into the map, first beyond last marks a range that crosses the
    // map's edge.
    wraps = first > last;
    return true;
}

bool refreshPolicyFor(const TextureRect& changed, int width, int height, raster::RefreshPolicy& policy)
{
    // Both axes must cover at least one texel. u gives the columns and v gives the rows.
    return texelRange(changed.uLow, changed.uHigh, width, policy.colLow, policy.colHigh, policy.colWraps)
           && texelRange(changed.vLow, changed.vHigh, height, policy.rowLow, policy.rowHigh, policy.rowWraps);
}

} // namespace

int effectiveRenderLevel(int storedLevel)
{
    // A stored level outside wire frame..bumped falls back to flat shading.
    return storedLevel >= kLevelWireFrame && storedLevel <= kLevelBumped ? storedLevel : kLevelFlat;
}

void clearFrame(CDIB& frame, std::uint8_t backgroundColour)
{
    if (!frame.created())
        return;
    frame.fill(backgroundColour);
    if (!frame.hasDepth())
        return;
    // 0x8000 in every entry is no byte pattern: the first entries are set one by one and
    // then copied onwards in doubling blocks, at the speed of a block copy.
    std::int16_t* depth = frame.depth();
    const std::size_t count = static_cast<std::size_t>(frame.width()) * static_cast<std::size_t>(frame.height());
    constexpr std::size_t kSeedEntries = 64;
    // Example: a 100x100 frame has 10000 entries. 64 are set directly, then each copy doubles the
    // filled prefix (128, 256 and so on up to 8192), and the last copy is trimmed to 1808. A block
    // is never larger than done, so source and destination never overlap.
    std::size_t done = std::min(count, kSeedEntries);
    std::fill_n(depth, done, kDepthCleared);
    while (done < count) {
        const std::size_t block = std::min(done, count - done);
        std::memcpy(depth + done, depth, block * sizeof(std::int16_t));
        done += block;
    }
}

void Renderer::prepareMaterials(const Scene& scene)
{
    // Example: with materialCount 3 and ten stored materials, 4 entries (0..3) are prepared. A
    // negative count prepares one entry. At least one entry always exists, so the material-0
    // fallback can be read.
    const std::size_t count =
        std::min<std::size_t>(static_cast<std::size_t>(std::max(scene.materialCount, 0)) + 1, scene.materials.size());
    m_materials.assign(std::max<std::size_t>(count, 1), MaterialDraw{});

    // Only the first layer of a stack is used, and only when it is created, has the requested bit
    // depth and has a positive size.
    const auto layerImage = [](const Material& m, MapType type, int bits) -> const CDIB* {
        const LayerStack& stack = m.stack(type);
        if (stack.layerCount < 1 || !stack.images[0])
            return nullptr;
        const CDIB& image = *stack.images[0];
        if (!image.created() || image.bitsPerPixel() != bits || image.width() <= 0 || image.height() <= 0)
            return nullptr;
        return &image;
    };

    std::size_t flatBytes = 0;
    std::vector<const CDIB*> bumps(count, nullptr), glows(count, nullptr);
    for (std::size_t i = 0; i < count; ++i) {
        const Material& m = scene.materials[i];
        MaterialDraw& draw = m_materials[i];
        // The diffuse colour is packed into the low three bytes, with the lowest byte going to
        // base[0].
        draw.base[0] = static_cast<std::uint8_t>(m.diffuse);
        draw.base[1] = static_cast<std::uint8_t>(m.diffuse >> 8);
        draw.base[2] = static_cast<std::uint8_t>(m.diffuse >> 16);
        const CDIB* colour = m.textured ? layerImage(m, MapType::Colour, 24) : nullptr;
        // Larger maps would take texel coordinates out of the walker's exact range.
        if (!colour || colour->width() > kMaxTextureSize || colour->height() > kMaxTextureSize)
            continue;
        draw.textured = true;
        draw.maps.colour = colour->bits();
        draw.maps.colourStride = colour->stride();
        draw.maps.width = colour->width();
        draw.maps.height = colour->height();
        // The 8-bit maps are addressed with the Colour map's texel position, so they
        // are only used when they have its size.
        const auto sameSize = [&](const CDIB* image) {
            return image && image->width() == colour->width() && image->height() == colour->height() ? image : nullptr;
        };
        bumps[i] = sameSize(layerImage(m, MapType::Bump, 8));
        glows[i] = sameSize(layerImage(m, MapType::SelfIllum, 8));
        // A missing bump map counts as flat.
        draw.flatBump = !bumps[i] || planeIsFlat(*bumps[i]);
        // A shared zero-filled plane stands in for a missing Bump or Self Illumination map. It is
        // sized for the largest colour map that needs it.
        if (!bumps[i] || !glows[i])
            flatBytes = std::max(flatBytes, CDIB::strideFor(colour->width(), 8) * static_cast<std::size_t>(colour->height()));
    }
    if (m_flatPlane.size() < flatBytes)
        m_flatPlane.assign(flatBytes, 0);
    for (std::size_t i = 0; i < count; ++i) {
        MaterialDraw& draw = m_materials[i];
        if (!draw.textured)
            continue;
        const std::size_t flatStride = CDIB::strideFor(draw.maps.width, 8);
        // Every 8-bit plane of the map's width has this stride, the stand-in included.
        draw.maps.bump = bumps[i] ? bumps[i]->bits() : m_flatPlane.data();
        draw.maps.selfIllum = glows[i] ? glows[i]->bits() : m_flatPlane.data();
        draw.maps.greyStride = flatStride;
        draw.maps.lastColumn = static_cast<std::size_t>(draw.maps.width - 1);
        // Example: a 256x128 map with a grey stride of 256 gives lastColumn 255 and lastRowOffset
        // 127*256.
        draw.maps.lastRowOffset = static_cast<std::size_t>(draw.maps.height - 1) * flatStride;
    }
}

ScreenRect Renderer::resizeView(Scene& scene, int width, int height, int level, const RenderSettings& settings)
{
    scene.viewWidth = std::max(width, 0);
    scene.viewHeight = std::max(height, 0);
    // If a buffer of the new size cannot be created, it is destroyed. Later renders then find no
    // created frame and draw nothing.
    if (!scene.backBuffer.createWithDepth(scene.viewWidth, scene.viewHeight))
        scene.backBuffer.destroy();
    clearFrame(scene.backBuffer, settings.backgroundColour);
    // The whole view becomes the previous dirty rectangle, so the render below and the next one
    // both repaint every pixel. The repaint rectangle of the render below is not returned.
    m_previousDirty = {0, 0, scene.viewWidth, scene.viewHeight};
    const ScreenRect whole = m_previousDirty;
    renderView(scene, level, settings);
    return whole;
}

ScreenRect Renderer::renderView(Scene& scene, int level, const RenderSettings& settings)
{
    // An empty or unusable scene returns nothing and leaves m_previousDirty unchanged.
    if (scene.empty() || !renderArraysUsable(scene))
        return {};
    level = effectiveRenderLevel(level);
    const ScreenRect projected = projectVertices(scene);

    // Only faces drawn textured in this frame stay pickable, including those of
    // objects that are now hidden and so are not walked.
    std::fill_n(scene.faceVisible.begin(), scene.faceCount, std::uint8_t{0});

    CDIB& frame = scene.backBuffer;
    // Wire frame needs no depth plane, so only the colour plane is cleared.
    if (level == kLevelWireFrame) {
        if (frame.created() && frame.bitsPerPixel() == 24) {
            frame.fill(settings.backgroundColour);
            drawWireFrame(scene, frame, settings);
        }
    } else {
        FrameTarget target;
        if (frameTarget(scene, target)) {
            clearFrame(frame, settings.backgroundColour);
            prepareMaterials(scene);
            // The dual-light flag is only used by the bumped level. The other levels are always
            // compiled without it.
            const bool dual = settings.light.dualLight;
            switch (level) {
            case kLevelFlat:
                rasteriseLevel<kLevelFlat, false>(scene, target, m_materials, settings);
                break;
            case kLevelFlatTextured:
                rasteriseLevel<kLevelFlatTextured, false>(scene, target, m_materials, settings);
                break;
            case kLevelSmooth:
                rasteriseLevel<kLevelSmooth, false>(scene, target, m_materials, settings);
                break;
            default:
                if (dual)
                    rasteriseLevel<kLevelBumped, true>(scene, target, m_materials, settings);
                else
                    rasteriseLevel<kLevelBumped, false>(scene, target, m_materials, settings);
                break;
            }
        }
    }

    // Joining the last frame's bounds with this frame's also repaints pixels the model has moved
    // away from. Example: {10,10,50,50} joined with {30,30,80,80} gives {10,10,80,80}.
    ScreenRect repaint = unite(m_previousDirty, projected);
    if (level == kLevelWireFrame && !repaint.empty()) {
        repaint.left -= kWireFrameDirtyMargin;
        repaint.top -= kWireFrameDirtyMargin;
        repaint.right += kWireFrameDirtyMargin;
        repaint.bottom += kWireFrameDirtyMargin;
    }
    // The bounds are kept unclipped, so a model partly off-screen is still tracked in full next
    // frame.
    m_previousDirty = projected;
    // A destroyed frame has zero size, so the result is then empty.
    return intersect(repaint, {0, 0, frame.width(), frame.height()});
}

ScreenRect Renderer::refreshView(Scene& scene, const TextureRect& changed, int materialIndex, int level,
                                 Tool currentTool, const RenderSettings& settings)
{
    if (currentTool == Tool::Line || scene.empty() || !renderArraysUsable(scene))
        return {};
    FrameTarget target;
    if (!frameTarget(scene, target))
        return {};
    level = effectiveRenderLevel(level);
    if (level < kLevelFlatTextured)
        return {}; // nothing is drawn textured below level 2
    // The draw data is rebuilt so that the maps match the material's current images before any
    // index into m_materials is checked.
    prepareMaterials(scene);
    // Material 0 is never refreshed, and neither is an index beyond the prepared materials.
    if (materialIndex <= 0 || static_cast<std::size_t>(materialIndex) >= m_materials.size())
        return {};
    const MaterialDraw& material = m_materials[static_cast<std::size_t>(materialIndex)];
    if (!material.textured)
        return {};
    const raster::TextureMaps& maps = material.maps;
    raster::RefreshPolicy startPolicy;
    // If the changed rectangle covers no whole texel on either axis, nothing is redrawn.
    if (!refreshPolicyFor(changed, maps.width, maps.height, startPolicy))
        return {};
    const LightSettings& light = settings.light;

    raster::RefreshPolicy result;
    if (level == kLevelFlatTextured) {
        // A level-2 frame lights each face by its face normal and shows no Self
        // Illumination; re-shading the same way keeps the refreshed pixels identical
        // to a full level-2 frame (the stored corner intensities may be stale here).
        const LightFrame lightFrame = lightFrameFrom(scene.view);
        raster::FlatTexturedShader<raster::RefreshPolicy> shader;
        shader.policy = startPolicy;
        refreshFaces(scene, target, materialIndex, maps, shader, [&](Corner<3>(&corners)[3], std::size_t f) {
            setTexelCorners(corners, scene, f, maps.width, maps.height, 1);
            shader.intensity = faceIntensity(scene, f, lightFrame, light);
        });
        result = shader.policy;
    } else if (level == kLevelSmooth) {
        // Level 3 reuses the corner intensities stored by the last full render.
        raster::SmoothTexturedShader<raster::RefreshPolicy> shader;
        shader.policy = startPolicy;
        refreshFaces(scene, target, materialIndex, maps, shader, [&](Corner<4>(&corners)[3], std::size_t f) {
            for (int k = 0; k < 3; ++k)
                corners[k].q[1] = scene.shadeIntensity[static_cast<std::size_t>(k)][f];
            setTexelCorners(corners, scene, f, maps.width, maps.height, 2);
        });
        result = shader.policy;
    } else {
        // A generic lambda runs either dual-light instantiation, because the two shader types
        // differ.
        const auto run = [&](auto& shader) {
            shader.policy = startPolicy;
            shader.ambient = light.ambientLevel;
            shader.diffuse = light.diffuseLevel;
            refreshFaces(scene, target, materialIndex, maps, shader, [&](Corner<6>(&corners)[3], std::size_t f) {
                setTexelCorners(corners, scene, f, maps.width, maps.height, 1);
                for (int k = 0; k < 3; ++k)
                    for (int axis = 0; axis < 3; ++axis)
                        corners[k].q[3 + axis] = std::int64_t{scene.shadeNormal[static_cast<std::size_t>(k * 3 + axis)][f]}
                                                 << kFixedShift;
            });
            result = shader.policy;
        };
        if (light.dualLight) {
            raster::BumpedShader<raster::RefreshPolicy, true> shader;
            run(shader);
        } else {
            raster::BumpedShader<raster::RefreshPolicy, false> shader;
            run(shader);
        }
    }
    // If no face wrote a pixel, any stays false.
    if (!result.any)
        return {};
    // The policy's bounds are inclusive, while the returned right and bottom are exclusive.
    // Example: pixels 10..19 give a right edge of 20.
    return {result.minX, result.minY, result.maxX + 1, result.maxY + 1};
}

} // namespace daub
