/*
 * Runs the document commands: opening a project or an imported model, saving a project, choosing
 * where Save As starts, and loading map images. Opening first empties the scene. It then reads a
 * "dwk" project through readProject, or imports the model, finds its maps and produces its layers.
 * Any failure empties the scene again. Project layers pass through PcxLayerFiles: they are written
 * as PCX and read back through the image library. Successful opens and saves move the path to the
 * top of the recent files.
 */
#include "app/document.h"

#include "app/layer_production.h"
#include "app/map_search.h"
#include "app/model_import.h"
#include "app/recent_files.h"
#include "session/project_session.h"
#include "session/session.h"
#include "platform/durable_files.h"
#include "platform/image_library.h"
#include "platform/pcx.h"
#include "interaction/camera.h"
#include "model/normals.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <fstream>

#include <unistd.h>

namespace daub {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPleaseWait = "  -  Please wait...";

// For example, "a/b.DWK" gives "dwk" and a path with no dot gives an empty string.
std::string lowerExtension(const fs::path& path)
{
    // The text after the last dot of the whole path, as the user typed it.
    const std::string s = path.string();
    const auto dot = s.find_last_of('.');
    std::string ext = dot == std::string::npos ? std::string() : s.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

void addRecentFile(Session& session, const std::string& path)
{
    // This forwards to the shared recent-file list together with the list of paths opened in this
    // session.
    daub::addRecentFile(session.recentFiles, session.recentFilesOpenedHere, path);
}

// Layer files are written through the PCX encoder but read through the image library, which
// accepts other formats too.
class PcxLayerFiles : public LayerImageFiles {
public:
    std::error_code save(const fs::path& path, const CDIB& image) override
    {
        auto bytes = encodePcx(image);
        if (!bytes.ok())
            return std::make_error_code(std::errc::invalid_argument);
        return platform::writeFileBytes(path, bytes.value());
    }
    bool mayHold(const fs::path& path, int width, int height) override
    {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return false;
        std::array<std::uint8_t, 12> header{};
        // A file shorter than 12 bytes passes only what was read, as counted by gcount, to the
        // size check.
        in.read(reinterpret_cast<char*>(header.data()), header.size());
        const auto declared = pcxDeclaredSize(std::span(header.data(), static_cast<std::size_t>(in.gcount())));
        // Files of other formats (old projects' TIFF layers) are judged after loading.
        return !declared || *declared == std::pair{width, height};
    }
    bool load(const fs::path& path, CDIB& image, bool colour) override
    {
        // The colour flag picks a colour or grey plane.
        auto loaded = m_library.loadPlaneFile(path, colour ? PlaneKind::Colour : PlaneKind::Grey);
        if (!loaded.ok())
            return false;
        image = loaded.take();
        return true;
    }

private:
    ImageLibrary m_library;
};

} // namespace

LayerImageFiles& pcxLayerImageFiles()
{
    // Stateless adapter; one instance serves every session.
    static PcxLayerFiles files;
    return files;
}

bool saveImageByExtension(const CDIB& image, const fs::path& path)
{
    // The image library chooses the format from the path's extension.
    return ImageLibrary().saveBitmap(image, path).ok();
}

bool loadMapImage(Session& session, const fs::path& path, CDIB& image)
{
    UiServices& ui = session.ui();
    // The image is emptied first, so a GIF or a failed load that is only reported leaves it empty.
    image.destroy();
    const std::string text = path.string();
    // These are the last four characters, lowercased. For example, "MAP.GIF" gives ".gif". A path
    // shorter than four characters is compared whole.
    std::string tail = text.size() >= 4 ? text.substr(text.size() - 4) : text;
    std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (tail == ".gif") {
        ui.message("Due to Compuserve's GIF licensing requirements. Daubwerk does not support the GIF format. We "
                   "apologise for this inconvenience but suggest you convert your GIF images to JPEG or TARGA before "
                   "importing.",
                   "", MessageIcon::Warning);
        return true;
    }
    ImageLibrary library;
    auto loaded = library.loadFile(path);
    // A file whose content is GIF is refused even under another extension, unless it ends in
    // ".mat".
    if (loaded.ok() && loaded.value().isGif() && tail != ".mat") {
        ui.message("Much as we admire your persistance trying to load a GIF by renaming it, we're really not allowed "
                   "to do that. We apologise for the inconvenience, complaints should be addressed to Compuserve.",
                   "", MessageIcon::Warning);
        return true;
    }
    // A load failure is carried into the plane result, so a single message covers both a failed
    // load and a failed export.
    auto plane = loaded.ok() ? library.exportAs(loaded.value(), PlaneKind::Colour) : ImageResult<CDIB>(loaded.failure());
    if (!plane.ok()) {
        ui.message(text + "  -  file load error.  Possibly corrupt file, or unsupported file type.", "",
                   MessageIcon::Warning);
        return true;
    }
    image = plane.take();
    return true;
}

bool openDocument(Session& session, const fs::path& given, const OpenOptions& options)
{
    UiServices& ui = session.ui();
    // A project's directory is turned into the project file inside it, and the extension is taken
    // from that file.
    const fs::path path = projectFileOfDirectory(given);
    const std::string ext = lowerExtension(path);
    session.freeScene();
    resetScene(session.scene);
    // Whatever happens now, the work that was open is gone (or was never there).
    session.documentChanged = false;
    ui.setStatusText("Reading file " + path.string() + std::string(kPleaseWait));

    // Only "dwk" is read as a project. Every other extension goes to the model importer, which
    // reports files it cannot read.
    if (ext == "dwk") {
        const ProjectReadResult r = readProject(session, path, pcxLayerImageFiles());
        if (!r.ok) {
            resetScene(session.scene);
            ui.setStatusText("Ready");
            return false;
        }
        // The render level comes from the still-render preference after every successful open.
        session.renderLevel = static_cast<RenderLevel>(session.prefs.stillRenderLevel);
        session.documentPath = path.string();
        addRecentFile(session, path.string());
        session.paintingState = 0;
        ui.setStatusText("Ready");
        return true;
    }

    // The importer computes the normals (with their status text) for 3D Studio files.
    const ModelImportResult imported = importModelFile(session, path);
    if (!imported.ok) {
        std::string text = std::string(kBadMeshFileText) + path.string();
        if (!imported.reason.empty())
            text += "\n" + imported.reason;
        ui.message(text, "", MessageIcon::Stop);
        resetScene(session.scene);
        ui.setStatusText("Ready");
        return false;
    }
    ui.setStatusText("Reading in material bitmaps for " + path.string() + std::string(kPleaseWait));
    MapSearchExtras extras{options.extraMapDirectories, options.askForMaps, path.parent_path()};
    // Today's formats name their textures relative to the model file.
    if (readsThroughAssimp(imported.format))
        extras.directories.insert(extras.directories.begin(), path.parent_path().empty() ? "." : path.parent_path());
    const MapLoader loader = [&session](const fs::path& p, CDIB& image) { return loadMapImage(session, p, image); };
    const int found = findAllMaps(session, loader, extras);
    // Layers are produced only when every map was found. Otherwise production counts as cancelled,
    // and the open succeeds only when the sum is zero.
    const int produced = found == 0 ? produceLayers(session) : kProductionCancelled;
    if (found + produced != 0) {
        ui.message("Bad Material Data: " + path.string(), "", MessageIcon::Stop);
        session.freeScene();
        resetScene(session.scene);
        ui.setStatusText("Ready");
        return false;
    }
    session.renderLevel = static_cast<RenderLevel>(session.prefs.stillRenderLevel);
    // Only imports fit the view here. A project brings its own view.
    setUpNewSceneView(session.scene);
    session.paintingState = 0;
    // An imported model is not yet a project: Save asks where to put it.
    session.documentPath = path.string();
    addRecentFile(session, path.string());
    ui.setStatusText("Ready");
    return true;
}

bool saveDocumentTo(Session& session, const fs::path& path, const WindowRect& window)
{
    UiServices& ui = session.ui();
    const std::string ext = lowerExtension(path);
    // Any other extension is refused before anything is written.
    if (ext != "dwk") {
        ui.message(ext + " filetype not yet supported", "", MessageIcon::Stop);
        return false;
    }
    ui.setStatusText("Saving file " + path.string() + std::string(kPleaseWait));
    ProjectWriteResult w = writeProject(session, path, window, pcxLayerImageFiles());
    // If the answer is No, the first result stays, and its error is shown when it did not succeed.
    if (w.readOnly &&
        ui.message(w.projectPath.filename().string() + " is read-only.\nReplace it anyway?", "",
                   MessageIcon::Question, MessageButtons::YesNo) == MessageAnswer::Yes) {
        ProjectWriteOptions options;
        options.replaceReadOnly = true;
        w = writeProject(session, path, window, pcxLayerImageFiles(), options);
    }
    ui.setStatusText("Ready");
    if (!w.ok) {
        ui.message(w.error, "", MessageIcon::Stop);
        return false;
    }
    // The document takes the path writeProject reports, which may differ from the path given.
    session.documentPath = w.projectPath.string();
    session.documentChanged = false;
    addRecentFile(session, session.documentPath);
    return true;
}

bool saveDocument(Session& session, const WindowRect& window)
{
    // A document that is not a "dwk" project, or has no path at all, goes to Save As.
    if (lowerExtension(session.documentPath) == "dwk")
        return saveDocumentTo(session, session.documentPath, window);
    return saveDocumentAs(session, window);
}

std::string saveAsStartPath(const Session& session, const DirectoryWritable& writable, const fs::path& home)
{
    if (session.documentPath.empty())
        return {};
    // For example, "/models/ship.3ds" gives "ship.dwk".
    const fs::path name = fs::path(session.documentPath).filename().replace_extension(".dwk");
    std::vector<fs::path> candidates;
    if (!session.saveDirectory.empty())
        candidates.emplace_back(session.saveDirectory);
    candidates.push_back(fs::path(session.documentPath).parent_path()); // empty: the current directory
    // The first writable candidate wins: this session's last Save As directory, then the
    // document's own directory.
    for (const fs::path& directory : candidates)
        if (writable(directory.empty() ? fs::path(".") : directory))
            return (directory / name).string();
    // With no home, the bare file name is used, relative to wherever the dialog starts.
    return home.empty() ? name.string() : (home / name).string();
}

bool saveDocumentAs(Session& session, const WindowRect& window)
{
    FileDialogRequest request;
    request.title = "Save As";
    request.filter = std::string(kSaveAsFilter);
    request.defaultExtension = "dwk";
    const char* home = std::getenv("HOME");
    // A directory counts as writable when access grants W_OK.
    request.initialPath = saveAsStartPath(
        session, [](const fs::path& directory) { return ::access(directory.c_str(), W_OK) == 0; },
        home ? fs::path(home) : fs::path());
    const auto chosen = session.ui().chooseSaveFile(request);
    if (!chosen || !saveDocumentTo(session, *chosen, window))
        return false;
    // The directory is remembered only after a successful write, so the next Save As starts there.
    session.saveDirectory = fs::path(*chosen).parent_path().string();
    return true;
}

} // namespace daub
