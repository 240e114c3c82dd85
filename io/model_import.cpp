/*
 * Loads a model file into the session's scene. It frees the old scene, picks a reader from the
 * lower-cased extension, runs the 3D Studio import and, if asked, the normal computation with a
 * progress bar, or reads Lightwave bytes and imports them with its own progress. Any failure frees
 * the scene again, so the caller finds it either complete or empty.
 */
#include "io/model_import.h"

#include "app/session.h"
#include "io/import_3ds.h"
#include "io/import_lwo.h"
#include "platform/file_bytes.h"
#include "view3d/normals.h"

#include <algorithm>
#include <cctype>

namespace daub {

namespace {

constexpr std::string_view kNormalsStatusPrefix = "Creating Normal Arrays for ";
constexpr std::string_view kPleaseWait = "  -  Please wait...";
constexpr std::string_view kNormalsProgressTitle = "Creating Normal Arrays";
constexpr std::string_view kSmoothingProgressTitle = "Smoothing Lightwave Object";

// Sets the status line first, then a progress bar whose range is the face count; each step reports
// how many faces are done.
void computeNormalsWithProgress(Session& session, const std::filesystem::path& path)
{
    UiServices& ui = session.ui();
    ui.setStatusText(std::string(kNormalsStatusPrefix) + path.string() + std::string(kPleaseWait));
    ui.progressBegin(kNormalsProgressTitle, session.scene.faceCount);
    computeNormals(session.scene, false, [&ui](int done, int) { ui.progressStep(done); });
    ui.progressEnd();
}

} // namespace

ModelFormat modelFormatOf(const std::filesystem::path& path)
{
    const std::string name = path.filename().string();
    const auto dot = name.rfind('.');
    if (dot == std::string::npos)
        return ModelFormat::Unknown;
    std::string extension = name.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == "3ds")
        return ModelFormat::Studio3ds;
    if (extension == "prj")
        return ModelFormat::StudioProject;
    if (extension == "lwo")
        return ModelFormat::Lightwave;
    if (extension == "dwk")
        return ModelFormat::Project;
    return ModelFormat::Unknown;
}

ModelImportResult importModelFile(Session& session, const std::filesystem::path& path,
                                  const ModelImportOptions& options)
{
    // Freed first so the old model is gone even when the new one fails.
    session.freeScene();
    ModelImportResult result;
    result.format = modelFormatOf(path);
    switch (result.format) {
    case ModelFormat::Studio3ds:
    case ModelFormat::StudioProject: {
        Import3dsResult imported = import3dsFile(session, path);
        result.ok = imported.ok;
        result.toolkitErrors = std::move(imported.toolkitErrors);
        if (result.ok && options.computeNormals)
            computeNormalsWithProgress(session, path);
        break;
    }
    case ModelFormat::Lightwave:
    {
        std::vector<std::uint8_t> bytes;
        // An unreadable file leaves ok false and the reason empty.
        if (platform::readFileBytes(path, bytes) != platform::FileReadError::None)
            break;
        UiServices& ui = session.ui();
        // The range of 100 matches the percentages the Lightwave import reports.
        ui.progressBegin(kSmoothingProgressTitle, 100);
        LightwaveFault fault = LightwaveFault::None;
        result.ok = importLightwave(session, bytes, [&ui](int percent) { ui.progressStep(percent); }, &fault);
        ui.progressEnd();
        // Only an LWO2 form gets a reason line; other faults leave it empty.
        if (fault == LightwaveFault::Lwo2Form)
            result.reason = kLightwaveLwo2Text;
        break;
    }
    // These formats are not imported here, so ok stays false.
    case ModelFormat::Project:
    case ModelFormat::Unknown:
        break;
    }
    // Freed again so a half-filled scene from a failed import is not left behind.
    if (!result.ok)
        session.freeScene();
    return result;
}

} // namespace daub
