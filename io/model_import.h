#pragma once
// Loading a model file into the session's scene: the one entry point the CLI and
// the document use. Dispatches by the lower-cased text after the last dot of the
// path ("3ds" and "prj": 3D Studio; "lwo": Lightwave), frees the previous scene
// first and, for 3D Studio files, computes the normals afterwards (the Lightwave
// importer makes its own).
//
// On failure the scene is left empty and nothing else is shown: the caller reports
// "Bad Mesh File: " + path (messages of the importers themselves, such as an
// undefined material, have already gone through the session's UiServices).

#include "io/model_formats.h"
#include "io/toolkit_errors.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace daub {

class Session;

struct ModelImportResult {
    bool ok = false;
    ModelFormat format = ModelFormat::Unknown;
    // 3D Studio files only: what the toolkit recorded.
    std::vector<tds::ToolkitError> toolkitErrors;
};

constexpr std::string_view kBadMeshFileText = "Bad Mesh File: ";

struct ModelImportOptions {
    bool computeNormals = true;
};

ModelImportResult importModelFile(Session& session, const std::filesystem::path& path,
                                  const ModelImportOptions& options = {});

} // namespace daub
