#pragma once
// Models of today's formats (OBJ, glTF, FBX, Collada, PLY, STL, LWO2) through the
// general model library, converted into the same scene the 3D Studio reader fills.
//
// The library is large and its input comes from anywhere, so nothing it returns is
// trusted: every count, index and array is checked here before it is copied, and a
// scene that does not hold together is refused with a reason.
//
// Conversions:
// - one scene object per mesh reference of a node, in node order (depth first), with
//   the node's world transform applied; the object takes the node's name;
// - faces are triangulated, points and lines dropped; the model is turned from the
//   right-handed y-up space of the library into ours (z negated), as our other
//   importers do;
// - the first texture-coordinate set becomes 16.16 U/V as stored (V up, as in our
//   other formats); objects without one load unpaintable;
// - the file's normals become the corner normals when every mesh has them; otherwise
//   they are computed as for other models, every face of an object smoothed;
// - each material's colour, opacity and shininess, and its textures by kind: base
//   colour or diffuse -> Colour, emissive -> Self Illumination, opacity -> Opacity,
//   height, bump or displacement -> Bump, specular or shininess -> Shininess.
//   Texture files are named in the material's map slots and found like any other
//   map; textures embedded in the file are decoded from memory into the slot.

#include "io/imported_model.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

struct aiScene;

namespace daub {

// Limits of what a model may hold; a larger one is refused with its count.
constexpr std::uint64_t kMaxModelFileBytes = std::uint64_t{1} << 30;
constexpr std::uint64_t kMaxImportFaces = std::uint64_t{1} << 23;
constexpr std::uint64_t kMaxImportVertices = std::uint64_t{1} << 23;
// Face materials are 16-bit in the scene and the project file.
constexpr std::uint64_t kMaxImportMaterials = 0x7FFF;

struct AssimpImport {
    bool ok = false;
    ImportedModel model;
    AllocFailure allocFailure = AllocFailure::None;
    std::string reason; // why it was refused, for the line after "Bad Mesh File: "
};

// Reads a model file. The extension tells the library the format when the content
// does not.
AssimpImport importAssimpFile(const std::filesystem::path& path);

// Reads a model held in memory; hint is the format's extension ("obj", "glb").
AssimpImport importAssimpMemory(std::span<const std::uint8_t> bytes, std::string_view hint);

// The conversion alone, of a scene the library returned (or a test or fuzzer made).
AssimpImport convertAssimpScene(const aiScene& scene);

} // namespace daub
