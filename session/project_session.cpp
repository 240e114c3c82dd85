/*
 * Connects the Session to the project file functions. For writing, capturePaintSystem copies the
 * brush and paint tables and paint values into a PaintSystemBlock, which goes with the scene and
 * settings into a ProjectSource. For reading, readProject calls decodeProject, which decodes
 * against the session's settings and layer memory limit. Only a successful decode reaches
 * installProject, which moves the model, view and settings into the session and then rebuilds the
 * tables and head mask through applyPaintSystem.
 */
#include "session/project_session.h"

#include "platform/durable_files.h"
#include "platform/file_bytes.h"
#include "session/session.h"

#include <memory>
#include <system_error>
#include <utility>

namespace daub {

namespace fs = std::filesystem;

PaintSystemBlock capturePaintSystem(const Session& session)
{
    PaintSystemBlock b;
    b.values = session.paintValues;
    b.paintingState = session.paintingState;
    b.brushFilePath = session.prefs.brushFilePath;
    b.paintFilePath = session.prefs.paintFilePath;
    // Each brush is copied out of its unique_ptr, so the block owns entries separate from the
    // session's table.
    for (const auto& brush : session.brushes.brushes)
        b.brushes.push_back(*brush);
    for (const auto& paint : session.paints.paints)
        b.paints.push_back(*paint);
    return b;
}

void applyPaintSystem(Session& session, PaintSystemBlock&& b)
{
    session.paintValues = b.values;
    session.paintingState = b.paintingState;
    session.brushes.brushes.clear();
    for (Brush& brush : b.brushes)
        session.brushes.brushes.push_back(std::make_unique<Brush>(std::move(brush)));
    session.paints.paints.clear();
    for (Paint& paint : b.paints)
        session.paints.paints.push_back(std::make_unique<Paint>(std::move(paint)));
    // A table is never left without an entry to paint with.
    if (session.brushes.brushes.empty())
        session.brushes.resetToDefault();
    if (session.paints.paints.empty())
        session.paints.resetToDefault();
    // Both indexes go back to 0 because the new tables can be shorter than the old ones. The head
    // mask is rebuilt next because it depends on the current brush.
    session.brushes.current = 0;
    session.paints.current = 0;
    session.headMask.build(session.brushes.currentBrush(), session.brushScale);
}

ProjectWriteResult writeProject(const Session& session, const fs::path& path, const WindowRect& window,
                                LayerImageFiles& files, const ProjectWriteOptions& options)
{
    return writeProject(ProjectSource{session.scene, session.prefs, capturePaintSystem(session)}, path, window,
                        files, options);
}

std::vector<std::uint8_t> encodeProject(const Session& session, const WindowRect& window)
{
    return encodeProject(ProjectSource{session.scene, session.prefs, capturePaintSystem(session)}, window);
}

void installProject(Session& session, ProjectContents&& contents)
{
    Scene& s = session.scene;
    Scene& read = contents.scene;
    // The undo buffer follows the program's own settings, not the file's (those stay
    // in the scene for the next save).
    session.allocateUndo();
    // The view is taken out before the model move and set again after it, so the scene ends with
    // the file's view.
    const ViewState view = read.view;
    moveModelInto(s, std::move(read));
    s.view = view;
    s.interactionMode = read.interactionMode;
    s.acceleration = read.acceleration;
    s.hints = read.hints;
    s.cursorId = read.cursorId;
    s.bookmarks = std::move(read.bookmarks);
    s.beepOnWarning = read.beepOnWarning;
    s.projectUndo = read.projectUndo;

    Preferences& prefs = contents.prefs;
    prefs.useUndo = session.prefs.useUndo; // switched off when the buffer failed
    // The program keeps its own data file locations.
    prefs.brushFilePath = session.prefs.brushFilePath;
    prefs.paintFilePath = session.prefs.paintFilePath;
    session.prefs = std::move(prefs);
    applyPaintSystem(session, std::move(contents.paintSystem));
}

ProjectReadResult decodeProject(Session& session, std::span<const std::uint8_t> bytes, const fs::path& directory,
                                LayerImageFiles* files)
{
    ProjectDecodeResult decoded =
        decodeProject(bytes, directory, files, ProjectReadLimits{session.prefs, session.layerMemoryLimit});
    // A fatal report asks the UI to terminate; when the UI returns (as in tests), the result is
    // still built below.
    if (decoded.allocFailure != AllocFailure::None)
        session.fatalAllocationReport(static_cast<int>(decoded.allocFailure));
    ProjectReadResult result;
    result.message = std::move(decoded.message);
    result.warnings = std::move(decoded.warnings);
    // On a refusal nothing is installed, but the message and warnings still go back to the caller.
    if (!decoded.ok)
        return result;
    result.window = decoded.contents->window;
    installProject(session, std::move(*decoded.contents));
    result.ok = true;
    return result;
}

ProjectReadResult readProject(Session& session, const fs::path& path, LayerImageFiles& files)
{
    std::vector<std::uint8_t> bytes;
    ProjectReadResult result;
    // What killed saves left behind is of no use to anyone; a save still running keeps its own.
    const fs::path directory = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    std::error_code ec;
    // The error_code overload makes a missing or unreadable directory skip the cleanup instead of
    // throwing.
    if (fs::is_directory(directory, ec))
        platform::removeStaleTemporaries(directory);
    // A read failure sets only the message, so the warnings stay empty and ok stays false.
    if (platform::readFileBytes(path, bytes) != platform::FileReadError::None)
        result.message = kUnreadableProjectText;
    else
        result = decodeProject(session, bytes, path.parent_path(), &files);
    for (const std::string& warning : result.warnings)
        session.ui().message(warning, "", MessageIcon::Warning);
    if (!result.ok) {
        // Any failure marks the scene with kNoScene, whatever objectCount it held before.
        session.scene.objectCount = kNoScene;
        session.ui().message(result.message, "", MessageIcon::None);
    }
    return result;
}

} // namespace daub
