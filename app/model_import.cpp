/*
 * Reads model files into the session's scene. importModelFile frees the current scene and picks a
 * reader by format: the 3ds toolkit, the Lightwave reader or assimp. A successful result goes to
 * installModel, which moves the scene in, centres it, builds normals according to the model's
 * NormalRule and allocates undo. allocated sends allocation failures to the session's fatal
 * report, and any failed import frees the scene again.
 */
#include "app/model_import.h"

#include "io/import_3ds.h"
#include "io/import_assimp.h"
#include "io/import_lwo.h"
#include "model/normals.h"
#include "platform/file_bytes.h"
#include "session/session.h"

namespace daub {

namespace {

constexpr std::string_view kNormalsStatusPrefix = "Creating Normal Arrays for ";
constexpr std::string_view kPleaseWait = "  -  Please wait...";
constexpr std::string_view kNormalsProgressTitle = "Creating Normal Arrays";
constexpr std::string_view kSmoothingProgressTitle = "Smoothing Lightwave Object";
constexpr int kPercent = 100;

// A failed allocation ends the program through the fatal report; false when the
// report returned (tests).
bool allocated(Session& session, AllocFailure failure)
{
    if (failure == AllocFailure::None)
        return true;
    // Reached only on a failure; when the report returns, callers treat the import as failed.
    session.fatalAllocationReport(static_cast<int>(failure));
    return false;
}

} // namespace

namespace {

bool importThroughAssimp(Session& session, AssimpImport&& imported, const std::filesystem::path& path,
                         ModelImportResult& result)
{
    // Allocation is checked before ok, so an allocation failure reaches the fatal report even when
    // the reader also gave a reason.
    if (!allocated(session, imported.allocFailure) || !imported.ok) {
        result.reason = std::move(imported.reason);
        return false;
    }
    installModel(session, std::move(imported.model), path);
    return true;
}

} // namespace

void installModel(Session& session, ImportedModel&& model, const std::filesystem::path& path,
                  const SmoothingProgress& progress)
{
    // Frees whatever scene is held before the new one is moved in.
    session.freeScene();
    Scene& scene = session.scene;
    moveModelInto(scene, std::move(model.scene));
    // Centring uses the box that the reader gathered.
    centreModel(scene, model.box);
    UiServices& ui = session.ui();
    switch (model.normals) {
    case NormalRule::SmoothingGroups:
    case NormalRule::SmoothingGroupsGivenFaces:
        ui.setStatusText(std::string(kNormalsStatusPrefix) + path.string() + std::string(kPleaseWait));
        ui.progressBegin(kNormalsProgressTitle, scene.faceCount);
        // The flag tells computeNormals that face normals came with the model; progress is stepped
        // by done count against faceCount.
        computeNormals(scene, model.normals == NormalRule::SmoothingGroupsGivenFaces,
                       [&ui](int done, int) { ui.progressStep(done); });
        ui.progressEnd();
        break;
    case NormalRule::Given:
        break;
    case NormalRule::SmoothingAngle:
        ui.progressBegin(kSmoothingProgressTitle, kPercent);
        computeFaceNormals(scene);
        // Lightwave smoothing reports percentages both to the progress bar and to the caller's
        // callback, when one is given.
        smoothLightwaveNormals(scene, model.cosThreshold, [&](int percent) {
            ui.progressStep(percent);
            if (progress)
                progress(percent);
        });
        ui.progressEnd();
        break;
    case NormalRule::GivenCorners:
        computeFaceNormals(scene);
        break;
    }
    // Undo is allocated only after the scene and its normals are complete.
    session.allocateUndo();
}

bool importLightwave(Session& session, std::span<const std::uint8_t> bytes, const SmoothingProgress& progress,
                     LightwaveFault* fault)
{
    session.freeScene();
    LightwaveImport read = readLightwave(bytes, session.ui());
    // The fault is reported even on success, so importModelFile can tell an LWO2 file from a
    // damaged one.
    if (fault)
        *fault = read.fault;
    switch (read.fault) {
    case LightwaveFault::None:
        installModel(session, std::move(read.model), {}, progress);
        return true;
    case LightwaveFault::NotLwob:
    case LightwaveFault::Lwo2Form:
        return false; // the caller reports the failed load
    case LightwaveFault::OutOfMemory:
        // Out of memory goes to the fatal report; every other fault apart from the two format ones
        // gets a message naming it.
        allocated(session, read.allocFailure);
        return false;
    default:
        session.ui().message(std::string(kLightwaveDamagedPrefix) + std::string(lightwaveFaultText(read.fault)) + ".",
                             kLightwaveMessageTitle, MessageIcon::Stop);
        return false;
    }
}

ModelImportResult importModelFile(Session& session, const std::filesystem::path& path)
{
    // The previous scene goes first, so that two never take memory at once.
    session.freeScene();
    ModelImportResult result;
    result.format = modelFormatOf(path);
    switch (result.format) {
    case ModelFormat::Studio3ds:
    case ModelFormat::StudioProject: {
        Import3dsResult imported = import3dsFile(path, session.ui());
        result.toolkitErrors = std::move(imported.toolkitErrors);
        result.ok = allocated(session, imported.allocFailure) && imported.ok;
        if (result.ok)
            installModel(session, std::move(imported.model), path);
        break;
    }
    case ModelFormat::Lightwave: {
        std::vector<std::uint8_t> bytes;
        if (platform::readFileBytes(path, bytes) != platform::FileReadError::None)
            break;
        LightwaveFault fault = LightwaveFault::None;
        // An LWO2 file fails the first reader, and then the same bytes are read again through
        // assimp with the lwo hint.
        result.ok = importLightwave(session, bytes, {}, &fault);
        // The newer form of the format is read by the general library.
        if (fault == LightwaveFault::Lwo2Form)
            result.ok = importThroughAssimp(session, importAssimpMemory(bytes, "lwo"), path, result);
        break;
    }
    case ModelFormat::Project:
    case ModelFormat::Unknown:
        break;
    default:
        if (readsThroughAssimp(result.format))
            result.ok = importThroughAssimp(session, importAssimpFile(path), path, result);
        break;
    }
    // Any failure, including an unreadable Lightwave file or an unsupported format, frees the
    // scene so no half-installed model remains.
    if (!result.ok)
        session.freeScene();
    return result;
}

} // namespace daub
