#pragma once
// Loading a model file into the session's scene: the one entry point the CLI and
// the document use. Dispatches by the lower-cased text after the last dot of the
// path ("3ds" and "prj": 3D Studio; "lwo": Lightwave), frees the previous scene
// first and, for 3D Studio files, computes the normals afterwards (the Lightwave
// importer makes its own).
//
// On failure the scene is left empty and nothing else is shown: the caller reports
// "Bad Mesh File: " + path, followed on the next line by the result's reason when
// there is one (messages of the importers themselves, such as an
// undefined material, have already gone through the session's UiServices).

#include "io/toolkit_errors.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace daub {

class Session;

// Project files are opened by the project reader, not imported; the value lets
// callers dispatch on one function.
enum class ModelFormat { Unknown, Studio3ds, StudioProject, Lightwave, Project };

struct ModelImportResult {
    bool ok = false;
    ModelFormat format = ModelFormat::Unknown;
    // 3D Studio files only: what the toolkit recorded.
    std::vector<tds::ToolkitError> toolkitErrors;
    // On failure, a line that says why when the reader knows more than "bad"
    // (shown after "Bad Mesh File: " + path); empty otherwise.
    std::string reason;
};

constexpr std::string_view kBadMeshFileText = "Bad Mesh File: ";

ModelFormat modelFormatOf(const std::filesystem::path& path);

struct ModelImportOptions {
    bool computeNormals = true;
};

ModelImportResult importModelFile(Session& session, const std::filesystem::path& path,
                                  const ModelImportOptions& options = {});

} // namespace daub
