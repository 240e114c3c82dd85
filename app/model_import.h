#pragma once
// Loading a model file into the session's scene: the one entry point the CLI and
// the document use. The reader the file's format names (io/model_formats.h) reads
// it into a model of its own; installModel then frees the previous scene, moves
// the model in, centres it on its box, makes its corner normals by its rule (with
// their status text and progress) and allocates the undo buffer.
//
// On failure the scene is left empty and nothing else is shown: the caller reports
// "Bad Mesh File: " + path, followed on the next line by the result's reason when
// there is one (messages of the readers themselves, such as an undefined material, have already gone through the session's UiServices, and a
// failed allocation has shown the fatal report).

#include "io/import_lwo.h"
#include "io/imported_model.h"
#include "io/model_formats.h"
#include "io/toolkit_errors.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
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
    // On failure, a line that says why when the reader knows more than "bad"
    // (shown after "Bad Mesh File: " + path); empty otherwise.
    std::string reason;
};

constexpr std::string_view kBadMeshFileText = "Bad Mesh File: ";

ModelImportResult importModelFile(Session& session, const std::filesystem::path& path);

// Called with a percentage 0..100 that only grows while the corner normals of a
// model smoothed by angle are made.
using SmoothingProgress = std::function<void(int percent)>;

// Installs a model a reader returned into the session (see above); path names the
// file in the status text.
void installModel(Session& session, ImportedModel&& model, const std::filesystem::path& path,
                  const SmoothingProgress& progress = {});

// The ".lwo" import of a file held in memory: read, a damaged file reported with its
// fault, the model installed. Not an LWOB file: false without a message (the caller
// reports the failed load). fault, when given, receives the reader's fault.
bool importLightwave(Session& session, std::span<const std::uint8_t> bytes, const SmoothingProgress& progress = {},
                     LightwaveFault* fault = nullptr);

} // namespace daub
