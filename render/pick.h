#pragma once
// Surface picking: which face of the last rendered frame lies under a window pixel,
// and where on that face's material map.
//
// The pick reads the working vertex arrays (integer screen x, y and depth written
// by the projection) and the face visible flags of the last frame, and recomputes
// the candidate faces' corners in floating point from the current view state; it
// renders nothing. Only faces drawn textured in the last frame are candidates.

#include "model/scene.h"

#include <cstdint>

namespace daub {

constexpr std::int32_t kNoFace = -1;

struct PickResult {
    std::int32_t face = kNoFace;
    // 16.16 of the face's material map (65536 = one whole width or height), only
    // meaningful when a face was hit. Not reduced into 0..65535: a face whose
    // texture repeats gives larger values, and consumers use the low 16 bits.
    std::int32_t u = 0;
    std::int32_t v = 0;

    bool hit() const { return face != kNoFace; }
};

// The floating-point form of the view's orthographic projection: window x and y
// without truncation and depth in depth-buffer units (larger is nearer).
struct ProjectedPoint {
    float x = 0.0f;
    float y = 0.0f;
    float depth = 0.0f;
};

class FloatProjection {
public:
    // Takes the angles, pan, zoom, model scale and view size of the scene.
    explicit FloatProjection(const Scene& scene);
    ProjectedPoint project(float x, float y, float z) const;

private:
    float m_sinX, m_cosX, m_sinY, m_cosY, m_sinZ, m_cosZ;
    float m_panX, m_panY, m_zoom, m_modelScale;
    float m_halfWidth, m_halfHeight;
};

// The face under window pixel (x, y) and its texture coordinates there. Faces of
// objects that are excluded from picking or hidden, faces whose visible flag is
// clear, back faces and faces of zero projected area are never hit; of the faces
// under the point the nearest wins, and among equally near ones the later face.
// Scenes with arrays shorter than their counts, corner indices out of range or
// non-finite coordinates give no hit for the faces concerned, never a fault.
PickResult pickSurface(const Scene& scene, std::int32_t x, std::int32_t y);

} // namespace daub
