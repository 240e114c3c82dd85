#pragma once
// Reads a 3D Studio mesh (.3ds) or project (.prj) file into an imported model: one
// object per triangle mesh, one material per material entry, face materials from the
// meshes' material groups, the vertices' box, normals by smoothing groups. Centring
// and normals are the installer's (app/model_import.h).

#include "io/imported_model.h"
#include "io/toolkit_errors.h"
#include "model/ui_services.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

namespace daub {

struct Import3dsResult {
    bool ok = false;
    // What the toolkit recorded, in order; empty when the failure was the importer's
    // own (and shown through the UiServices).
    std::vector<tds::ToolkitError> toolkitErrors;
    // The scene's arrays could not be had: the caller shows the fatal report.
    AllocFailure allocFailure = AllocFailure::None;
    // Complete when ok.
    ImportedModel model;
};

constexpr std::string_view kNoMaterialDefinitionSuffix = "  -  Eeep!  No definition in Mesh file!";
constexpr std::string_view kUnableToOpenFileText = "Error: Unable to open file";

// Reads the file and imports it. Messages (a file that cannot be opened, a material
// without definition) and the reading progress go through ui.
Import3dsResult import3dsFile(const std::filesystem::path& path, UiServices& ui);
// Imports a whole file held in memory.
Import3dsResult import3ds(std::span<const std::uint8_t> file, UiServices& ui);

// Conversions of the import, exposed for tests. A fraction (0..1) becomes 0..255 by
// truncating fraction x 255; values outside 0..1 saturate.
std::uint8_t fractionToByte(float fraction);
// Texture coordinate to 16.16 fixed point, truncated toward zero; saturates at the
// 32-bit range, NaN gives 0.
std::int32_t textureToFixed(float coordinate);

} // namespace daub
