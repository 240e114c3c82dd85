#pragma once
// Lightwave object import: an LWOB file (the IFF form "FORM" .. "LWOB") becomes the
// session's scene as one object, one material per surface, triangle fans, texture
// coordinates generated from each surface's projection and corner normals smoothed
// by each surface's smoothing angle.
//
// The input is untrusted: every chunk, polygon and surface setting is checked
// against the bytes present before anything is allocated, and a damaged file is
// refused as a whole (the scene stays empty) with the fault named.

#include "io/imported_model.h"
#include "model/ui_services.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

namespace daub {

// Why an import failed. NotLwob and Lwo2Form are the quiet refusals (not an LWOB
// form at all); every other value means a damaged LWOB file.
enum class LightwaveFault : std::uint8_t {
    None,
    NotLwob,
    Lwo2Form,              // the newer LWO2 form of the container, not read yet
    TruncatedChunk,        // a chunk's length runs past the end of the form
    UnterminatedName,      // a surface name without its NUL inside its chunk
    TooManySurfaces,       // face materials are 16-bit: at most 32767 surfaces
    PartialPoint,          // a point list whose length is not whole points
    BadCoordinate,         // a point coordinate that is infinite or not a number
    TooManyPoints,         // more points than a vertex count can hold
    TruncatedPolygon,      // a polygon (or its detail list) runs past its chunk
    PointIndexOutOfRange,  // a polygon names a point beyond the point list
    TooManyFaces,          // more triangles than a face count can hold
    TruncatedSurfaceValue, // a surface setting runs past its surface or is too short
    OutOfMemory,           // the scene could not be allocated (allocFailure says which array)
};

// The text that completes "Damaged Lightwave object: " for a fault.
std::string_view lightwaveFaultText(LightwaveFault fault);

// Shown (through UiServices) when a damaged file is refused.
constexpr std::string_view kLightwaveDamagedPrefix = "Damaged Lightwave object: ";
constexpr std::string_view kLightwaveMessageTitle = "Daubwerk";
// Shown when polygons with fewer than three points were dropped; the import succeeds.
constexpr std::string_view kLightwaveShortPolygonText =
    "This model has faces with two or less vertices.  These faces will be ignored";

// Called while the corner normals are computed, with a percentage 0..100 that only
// grows; called once per change, not per face. May be empty.
using LightwaveProgress = std::function<void(int percent)>;

struct LightwaveImport {
    LightwaveFault fault = LightwaveFault::None;
    // OutOfMemory: which array could not be had, for the caller's fatal report.
    AllocFailure allocFailure = AllocFailure::None;
    // Complete when fault is None: texture coordinates generated, normals by each
    // surface's smoothing angle.
    ImportedModel model;
};

// Reads an LWOB file into an imported model. Shows only the short-polygon message
// through ui; a damaged file is for the caller to report.
LightwaveImport readLightwave(std::span<const std::uint8_t> bytes, UiServices& ui);

// Smooth corner normals of a scene whose face normals are set: each corner is the
// normalised sum, in face order, of the normals of the same-material faces that
// share its vertex, are not degenerate and lie within the material's smoothing
// threshold (cosThreshold indexed by face material). Uses a vertex-to-face index
// built once; exposed so tests can compare it with a plain scan. Corners of faces
// without area keep the unset marker (1000, 0, 0). A vertex shared by k faces costs
// k x k comparisons; when the whole pass would cost more than 64 per face (and more
// than 2^24), the most crowded vertices take the face normal instead, largest first,
// until the rest fits, so the work stays linear in the file's size.
void smoothLightwaveNormals(Scene& scene, std::span<const float> cosThreshold,
                            const LightwaveProgress& progress = {});

// Whether the face's three corners lie at three distinct positions.
bool lightwaveFaceHasArea(const Scene& scene, std::int32_t face);

} // namespace daub
