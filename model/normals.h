#pragma once
// Face and corner normals of the scene, computed from the model vertices after every
// load.
//
// Face normal: the normalised cross product (B - A) x (C - A); a face with no area
// gets (0, 0, 0). Corner normals start as the unset marker (1000, 0, 0). Faces with
// two equal corner indices or two corners at the same position are skipped and keep
// the marker. A face in smoothing group 0 takes its face normal at every corner.
// Otherwise each unset corner gets the normalised sum of its face's normal and the
// normals of the later faces of the same object in exactly the same smoothing group
// that use the same vertex, added in face order; the result is stored in all those
// corners. The sum is the one a plain scan of the later faces would form, bit for
// bit, but the faces sharing a vertex are found through an index built once, so the
// cost grows with the faces around each vertex, not with the square of the model.

#include <functional>

namespace daub {

struct Scene;

constexpr float kUnsetCornerNormal = 1000.0f; // x of the marker (1000, 0, 0)

// Called with (faces done, face count) now and then while corners are smoothed.
using NormalsProgress = std::function<void(int done, int total)>;

// Face normals only: the normalised cross product (B - A) x (C - A) of every face;
// a face without area, beyond float range or with a corner outside the vertex list
// gets (0, 0, 0), which lights it dark instead of spreading NaNs into the renderer.
void computeFaceNormals(Scene& scene);

// skipFaceNormals: the caller already filled the face normals.
void computeNormals(Scene& scene, bool skipFaceNormals, const NormalsProgress& progress = {});

} // namespace daub
