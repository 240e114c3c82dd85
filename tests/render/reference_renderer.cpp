/*
 * Draws a scene by plain per-pixel scan conversion in 64-bit integers. referenceRender reads each
 * non-hidden object's faces, drops those wholly past one side of the frame or culled by winding,
 * and collects depth, texel coordinates and three level-specific quantities at the corners.
 * Corners are sorted by row: the long edge from the top corner to the bottom one bounds one side
 * of each row, and the two short edges bound the other. Values step across a row by one gradient
 * per face, and every row and pixel is worked out afresh from the corners, so no error carries
 * from row to row.
 */
#include "tests/render/reference_renderer.h"

#include "render/lighting.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace daub::test {

namespace {

using i64 = std::int64_t;

// Remainder in [0, m) for positive m, so negative texel coordinates wrap to the far side:
// floorMod(-3, 5) is 2 where -3 % 5 is -3.
i64 floorMod(i64 a, i64 m)
{
    const i64 r = a % m;
    return r < 0 ? r + m : r;
}

// Screen position in whole pixels plus the values interpolated over a face; referenceRender sets
// what each slot of q holds at each level.
struct V {
    i64 x, y;
    i64 q[6]; // depth, then the level's quantities
};

// Gives the stack's first image only if it exists, has been created and has exactly the asked bit
// depth; any mismatch yields nullptr, which callers take as no map of that kind.
const CDIB* layer(const Material& m, MapType type, int bits)
{
    const LayerStack& s = m.stack(type);
    if (s.layerCount < 1 || !s.images[0] || !s.images[0]->created() || s.images[0]->bitsPerPixel() != bits)
        return nullptr;
    return s.images[0].get();
}

// Scales a channel by an intensity where 65536 is full: c = 200 at intensity 32768 gives 100.
std::uint8_t lit(i64 c, i64 intensity) { return static_cast<std::uint8_t>((c * intensity) >> 16); }

// Joins one texture coordinate of a face across the seam, in 16.16 units. When the three values
// spread more than 52428, each value below 32768 gains the spread rounded up to whole units:
// {60000, 1000, 62000} spreads 61000, add is 65536, and 1000 becomes 66536.
void repair(i64 (&t)[3])
{
    const i64 lo = std::min({t[0], t[1], t[2]}), hi = std::max({t[0], t[1], t[2]});
    if (hi - lo > 52428) {
        const i64 add = ((hi - lo) + 65535) / 65536 * 65536;
        for (i64& v : t)
            if (v < 32768)
                v += add;
    }
}

} // namespace

void referenceRender(const Scene& scene, int level, const RenderSettings& settings, CDIB& frame,
                     std::vector<std::uint8_t>& visible)
{
    const int W = frame.width(), H = frame.height();
    frame.fill(settings.backgroundColour);
    // Every depth starts at the lowest int16, so any higher face depth wins the first test.
    for (int i = 0; i < W * H; ++i)
        frame.depth()[i] = -32768;
    visible.assign(static_cast<std::size_t>(scene.faceCount), 0);
    if (level < 0 || level > 4)
        level = 1;
    const LightFrame lf = lightFrameFrom(scene.view);
    const LightSettings& light = settings.light;

    for (const SceneObject& object : scene.objects) {
        if (object.flags & kObjectHidden)
            continue;
        for (std::uint32_t f = object.firstFace; f < object.firstFace + object.faceCount; ++f) {
            const int idx[3] = {scene.corner[0][f], scene.corner[1][f], scene.corner[2][f]};
            i64 sx[3], sy[3];
            for (int k = 0; k < 3; ++k) {
                sx[k] = scene.workX[static_cast<std::size_t>(idx[k])];
                sy[k] = scene.workY[static_cast<std::size_t>(idx[k])];
            }
            // A face is skipped only when all three corners lie beyond the same side; faces that
            // merely overlap the frame are clipped per row and per pixel further on.
            const bool allLeft = sx[0] < 0 && sx[1] < 0 && sx[2] < 0;
            const bool allRight = sx[0] > W && sx[1] > W && sx[2] > W;
            const bool allAbove = sy[0] < 0 && sy[1] < 0 && sy[2] < 0;
            const bool allBelow = sy[0] > H - 1 && sy[1] > H - 1 && sy[2] > H - 1;
            if (allLeft || allRight || allAbove || allBelow)
                continue;
            // Twice the signed screen area. Level 1 keeps zero-area faces while other levels cull
            // them; forceTwoSided keeps every face.
            const i64 s = (sx[0] - sx[1]) * (sy[2] - sy[1]) + (sx[2] - sx[1]) * (sy[1] - sy[0]);
            if (!settings.forceTwoSided && (level == 1 ? s < 0 : s < 1))
                continue;

            const Material& m = scene.materials[static_cast<std::size_t>(scene.faceMaterial[f])];
            const CDIB* colour = m.textured ? layer(m, MapType::Colour, 24) : nullptr;
            // Textures apply from level 2 up and only with a 24-bit colour map. visible marks such
            // a face before any pixel is tested, so it counts even if it wins no pixel.
            const bool textured = level >= 2 && colour;
            if (textured)
                visible[f] = 1;
            const CDIB* bump = colour ? layer(m, MapType::Bump, 8) : nullptr;
            const CDIB* glow = colour ? layer(m, MapType::SelfIllum, 8) : nullptr;
            // Without a colour map TW and TH are 1, so u and v stay in texture units.
            const i64 TW = colour ? colour->width() : 1, TH = colour ? colour->height() : 1;

            // Face intensity lights untextured faces below level 3 and level 2 textures. At level
            // 4 corner intensities come from the light-space normal.
            const i64 faceI = intensityFromTerm(light, lightTerm(lf, scene.faceNormalX[f], scene.faceNormalY[f], scene.faceNormalZ[f]));
            i64 cornerI[3];
            LightSpaceNormal n[3];
            for (int k = 0; k < 3; ++k) {
                const float nx = scene.cornerNormal[static_cast<std::size_t>(k * 3)][f];
                const float ny = scene.cornerNormal[static_cast<std::size_t>(k * 3 + 1)][f];
                const float nz = scene.cornerNormal[static_cast<std::size_t>(k * 3 + 2)][f];
                n[k] = lightSpaceNormal(lf, light, nx, ny, nz);
                cornerI[k] = level == 4 ? n[k].intensity : intensityFromTerm(light, lightTerm(lf, nx, ny, nz));
            }
            i64 tu[3], tv[3];
            for (int k = 0; k < 3; ++k) {
                tu[k] = scene.cornerUV[static_cast<std::size_t>(2 * k)][f];
                tv[k] = scene.cornerUV[static_cast<std::size_t>(2 * k + 1)][f];
            }
            // Face flag bits 8 and 16 ask for the seam join of u and v respectively.
            if (scene.faceFlags[f] & 8)
                repair(tu);
            if (scene.faceFlags[f] & 16)
                repair(tv);
            const std::uint8_t base[3] = {static_cast<std::uint8_t>(m.diffuse), static_cast<std::uint8_t>(m.diffuse >> 8),
                                          static_cast<std::uint8_t>(m.diffuse >> 16)};

            // Quantities: 0 depth, 1 u, 2 v, 3..5 level-specific.
            V v[3];
            for (int k = 0; k < 3; ++k) {
                v[k].x = sx[k];
                v[k].y = sy[k];
                // Depth and texel coordinates carry 16 fraction bits; u times TW counts texels, so
                // a full texture width is TW * 65536.
                v[k].q[0] = i64{scene.workZ[static_cast<std::size_t>(idx[k])]} * 65536;
                v[k].q[1] = tu[k] * TW;
                v[k].q[2] = tv[k] * TH;
                // Level 4 textured faces carry the light-space normal for bump lighting,
                // untextured faces from level 3 carry the three lit colour channels, and all
                // others carry only the corner intensity.
                if (level == 4 && textured) {
                    v[k].q[3] = i64{n[k].x} * 65536;
                    v[k].q[4] = i64{n[k].y} * 65536;
                    v[k].q[5] = i64{n[k].z} * 65536;
                } else if (level >= 3 && !textured) {
                    for (int ch = 0; ch < 3; ++ch)
                        v[k].q[3 + ch] = i64{lit(base[ch], cornerI[k])} * 65536;
                } else {
                    v[k].q[3] = cornerI[k];
                    v[k].q[4] = v[k].q[5] = 0;
                }
            }
            // A face whose corners share one row has no spans; skipping it keeps every later
            // division by a row difference nonzero.
            std::stable_sort(v, v + 3, [](const V& a, const V& b) { return a.y < b.y; });
            if (v[0].y == v[2].y)
                continue;
            const i64 X0 = v[0].x * 65536, X1 = v[1].x * 65536, X2 = v[2].x * 65536;
            // Per-row steps are truncated before being multiplied by the row offset, so the
            // truncation grows with distance from the start row.
            const i64 longSlope = (X2 - X0) / (v[2].y - v[0].y);
            const i64 xLongMid = X0 + (v[1].y - v[0].y) * longSlope;
            // The middle corner's offset from the long edge in whole pixels, truncated toward
            // zero; a gradient is 0 when that offset is under a pixel.
            const i64 dist = (X1 - xLongMid) / 65536;
            i64 grad[6];
            for (int k = 0; k < 6; ++k) {
                const i64 qMid = v[0].q[k] + (v[1].y - v[0].y) * ((v[2].q[k] - v[0].q[k]) / (v[2].y - v[0].y));
                grad[k] = dist != 0 ? (v[1].q[k] - qMid) / dist : 0;
            }
            const bool shortLeft = X1 < xLongMid;
            // Rows run from the top corner's row up to, not including, the bottom's. If the top
            // two corners share a row upper is never true, and if the bottom two do it always is,
            // so b.y - a.y is never zero.
            for (i64 y = v[0].y; y < v[2].y; ++y) {
                if (y < 0 || y >= H)
                    continue;
                const i64 longX = X0 + (y - v[0].y) * longSlope;
                const bool upper = y < v[1].y;
                const V& a = upper ? v[0] : v[1];
                const V& b = upper ? v[1] : v[2];
                const i64 shortX = a.x * 65536 + (y - a.y) * ((b.x * 65536 - a.x * 65536) / (b.y - a.y));
                i64 leftQ[6];
                for (int k = 0; k < 6; ++k)
                    leftQ[k] = shortLeft ? a.q[k] + (y - a.y) * ((b.q[k] - a.q[k]) / (b.y - a.y))
                                         : v[0].q[k] + (y - v[0].y) * ((v[2].q[k] - v[0].q[k]) / (v[2].y - v[0].y));
                // Span ends are the floors of the edge positions, left inclusive, right exclusive:
                // edges at 3.2 and 5.9 cover columns 3 and 4.
                const i64 xs = (shortLeft ? shortX : longX) >> 16;
                const i64 xe = (shortLeft ? longX : shortX) >> 16;
                for (i64 x = xs; x < xe; ++x) {
                    if (x < 0 || x >= W)
                        continue;
                    i64 q[6];
                    for (int k = 0; k < 6; ++k)
                        q[k] = leftQ[k] + (x - xs) * grad[k];
                    std::int16_t& stored = frame.depth()[y * W + x];
                    const i64 z = q[0] >> 16;
                    // Strictly greater depth wins, so on ties the earlier face keeps the pixel.
                    if (!(stored < z))
                        continue;
                    std::uint8_t out[3];
                    if (!textured) {
                        for (int ch = 0; ch < 3; ++ch)
                            out[ch] = level >= 3 ? static_cast<std::uint8_t>(q[3 + ch] >> 16) : lit(base[ch], faceI);
                    } else {
                        const i64 col = floorMod(q[1], TW * 65536) >> 16;
                        const i64 row = floorMod(q[2], TH * 65536) >> 16;
                        const std::uint8_t* t = colour->row(static_cast<int>(row)) + col * 3;
                        // Glow bytes become intensities by times 256: 255 gives 65280, just under
                        // full.
                        const i64 g = glow ? i64{glow->row(static_cast<int>(row))[col]} * 256 : 0;
                        i64 I = faceI;
                        if (level == 3) {
                            I = std::max(q[3], g);
                        } else if (level == 4) {
                            const auto bumpAt = [&](i64 c, i64 r) -> i64 {
                                return bump ? bump->row(static_cast<int>(r))[c] : 0;
                            };
                            // The bump test compares the texel with its left and upper neighbours,
                            // wrapping at the map edges; equal heights use the interpolated
                            // normal's z as it is.
                            const i64 b0 = bumpAt(col, row);
                            const i64 bl = bumpAt(col == 0 ? TW - 1 : col - 1, row);
                            const i64 bu = bumpAt(col, row == 0 ? TH - 1 : row - 1);
                            const i64 lx = q[3] >> 16, ly = q[4] >> 16, lz = q[5] >> 16;
                            i64 tt;
                            if (bl != b0 || bu != b0) {
                                // Height steps tilt x and y by 256 each, reversed under dual light
                                // when the normal faces away; the tilted vector is renormalised so
                                // z is scaled by 32768 over its length.
                                const bool rev = light.dualLight && lz < 0;
                                const i64 px = lx + (rev ? b0 - bl : bl - b0) * 256;
                                const i64 py = ly + (rev ? b0 - bu : bu - b0) * 256;
                                const i64 L = static_cast<i64>(std::floor(std::sqrt(static_cast<long double>(px * px + py * py + lz * lz))));
                                // A zero-length vector ends the rest of this row's span, not only
                                // this pixel.
                                if (L == 0)
                                    break;
                                tt = ((lz * 32768) / L) * light.diffuseLevel >> 15;
                            } else {
                                tt = lz * light.diffuseLevel >> 15;
                            }
                            // Dual light takes light from behind like light from the front;
                            // otherwise negative diffuse is dropped. Glow then sets a floor.
                            I = light.ambientLevel + (light.dualLight ? std::llabs(tt) : std::max<i64>(tt, 0));
                            I = std::max(I, g);
                        }
                        for (int ch = 0; ch < 3; ++ch)
                            out[ch] = lit(t[ch], I);
                    }
                    stored = static_cast<std::int16_t>(z);
                    std::uint8_t* p = frame.row(static_cast<int>(y)) + x * 3;
                    p[0] = out[0];
                    p[1] = out[1];
                    p[2] = out[2];
                }
            }
        }
    }
}

} // namespace daub::test
