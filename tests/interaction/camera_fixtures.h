#pragma once
// Shared fixtures of the camera, pick and interaction tests: a display that records
// what it was asked to do, and small scenes whose working arrays are filled the way
// a render fills them.

#include "model/scene.h"
#include "render/pick.h"
#include "interaction/view_display.h"

#include <array>
#include <cmath>
#include <vector>

namespace daub::test {

struct RecordingDisplay : ViewDisplay {
    void renderView() override { ++renders; }
    void redrawScreen() override { ++redraws; }
    void drawRubberBand(const BandRect& band) override { bands.push_back({true, band}); }
    void eraseRubberBand(const BandRect& band) override { bands.push_back({false, band}); }

    struct BandCall {
        bool draw;
        BandRect rect;
        bool operator==(const BandCall&) const = default;
    };
    int renders = 0;
    int redraws = 0;
    std::vector<BandCall> bands;
};

struct Vertex {
    float x, y, z;
};

// One triangle: three model vertices in A, B, C order with their 16.16 U and V.
struct FixtureTriangle {
    Vertex corner[3];
    std::int32_t u[3] = {0, 0, 0};
    std::int32_t v[3] = {0, 0, 0};
    std::uint16_t flags = 0;
};

// A loaded scene of the given triangles (each with its own three vertices), one
// object per entry of `facesPerObject`, every face on material 1 (textured) and
// visible. The view is unrotated with zoom 1, so model (x, y) lands on window
// (x + 50, y + 50) and depth equals z.
inline Scene triangleScene(const std::vector<FixtureTriangle>& faces, const std::vector<int>& facesPerObject)
{
    Scene s;
    s.objectCount = static_cast<std::int32_t>(facesPerObject.size());
    s.faceCount = static_cast<std::int32_t>(faces.size());
    s.vertexCount = 3 * s.faceCount;
    s.materialCount = 1;
    allocateSceneArrays(s, false);
    s.materials[1].textured = 1;
    s.materials[1].mapWidth = s.materials[1].mapHeight = 64;
    s.viewWidth = s.viewHeight = 100;
    s.view.rotation[0] = s.view.rotation[1] = s.view.rotation[2] = 0;
    s.view.zoom = 1.0f;
    s.view.modelScale = 1.0f;
    std::uint32_t first = 0;
    for (std::size_t o = 0; o < facesPerObject.size(); ++o) {
        s.objects[o].firstFace = first;
        s.objects[o].faceCount = static_cast<std::uint32_t>(facesPerObject[o]);
        s.objects[o].firstVertex = 3 * first;
        s.objects[o].vertexCount = 3 * static_cast<std::uint32_t>(facesPerObject[o]);
        first += static_cast<std::uint32_t>(facesPerObject[o]);
    }
    for (std::size_t f = 0; f < faces.size(); ++f) {
        for (std::size_t k = 0; k < 3; ++k) {
            const std::size_t vertex = 3 * f + k;
            s.modelX[vertex] = faces[f].corner[k].x;
            s.modelY[vertex] = faces[f].corner[k].y;
            s.modelZ[vertex] = faces[f].corner[k].z;
            s.corner[k][f] = static_cast<std::int32_t>(vertex);
            s.cornerUV[2 * k][f] = faces[f].u[k];
            s.cornerUV[2 * k + 1][f] = faces[f].v[k];
        }
        s.faceFlags[f] = faces[f].flags;
        s.faceMaterial[f] = 1;
        s.faceVisible[f] = 1;
    }
    return s;
}

// Writes the working arrays as the projection does: the float projection, truncated.
inline void projectLikeRenderer(Scene& s)
{
    const FloatProjection projection(s);
    for (std::size_t i = 0; i < static_cast<std::size_t>(s.vertexCount); ++i) {
        const ProjectedPoint p = projection.project(s.modelX[i], s.modelY[i], s.modelZ[i]);
        s.workX[i] = static_cast<std::int32_t>(p.x);
        s.workY[i] = static_cast<std::int32_t>(p.y);
        s.workZ[i] = static_cast<std::int32_t>(p.depth);
    }
}

// The 20 x 20 model square at depth z split along its diagonal x + y = 20 into two
// front-facing triangles, U running 0..1 with x and V 0..1 with y.
inline std::array<FixtureTriangle, 2> squareHalves(float z)
{
    constexpr std::int32_t kOne = 65536;
    FixtureTriangle upperLeft{{{0, 0, z}, {0, 20, z}, {20, 0, z}}, {0, 0, kOne}, {0, kOne, 0}};
    FixtureTriangle lowerRight{{{20, 20, z}, {20, 0, z}, {0, 20, z}}, {kOne, kOne, 0}, {kOne, 0, kOne}};
    return {upperLeft, lowerRight};
}

} // namespace daub::test
