#pragma once
// Writing a painted scene as glTF 2.0 (".glb", or ".gltf" with its buffers beside it)
// through the general model library, so it opens textured in other 3D programs.
//
// - One node per scene object, named as the object, holding one mesh per material its
//   faces use. Vertices are written in the model space the scene holds (centred, node
//   transforms of the file it came from applied), turned back to right-handed y-up.
// - Corners that share position, texture coordinate and normal become one vertex.
// - Each textured material's renderer layers go in as PNG images embedded in the file:
//   Colour as the base colour texture, Self Illumination as the emissive texture
//   (with an emissive factor of one, so it shows as painted). The material's colour is
//   the base colour factor of untextured materials.

#include "model/scene.h"

#include <filesystem>
#include <string>

namespace daub {

struct GltfExportResult {
    bool ok = false;
    std::string error; // why it failed, for the user
};

GltfExportResult exportGltf(const Scene& scene, const std::filesystem::path& path);

} // namespace daub
