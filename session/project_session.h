#pragma once
// Projects and the program context: a project is written from the session's scene,
// settings and tables, and a project read from a file replaces them only once it has
// been read, checked and its layers loaded whole.

#include "io/project_file.h"
#include "io/project_paint_block.h"

#include <filesystem>
#include <span>
#include <vector>

namespace daub {

class Session;

// Between the session's tables and their stored form.
PaintSystemBlock capturePaintSystem(const Session& session);
void applyPaintSystem(Session& session, PaintSystemBlock&& block);

// Writes the session's scene as a project (see writeProject of the project file).
ProjectWriteResult writeProject(const Session& session, const std::filesystem::path& path, const WindowRect& window,
                                LayerImageFiles& files, const ProjectWriteOptions& options = {});
std::vector<std::uint8_t> encodeProject(const Session& session, const WindowRect& window);

// Puts a read project into the session, whose scene must be empty: the scene, the
// settings (the program keeps its own data file locations and undo switch), the paint
// system, and the undo buffer for it.
void installProject(Session& session, ProjectContents&& contents);

// Decodes a project over the session's own settings and limits and installs it.
// Shows nothing but the fatal allocation report: the refusal and the warnings come
// back in the result, and on a refusal the session is as it was.
ProjectReadResult decodeProject(Session& session, std::span<const std::uint8_t> bytes,
                                const std::filesystem::path& directory, LayerImageFiles* files);

// Reads a project file into the session, whose scene must be empty. Removes the
// temporaries of killed saves beside it first. Shows the warnings, then any refusal,
// through the session's UiServices; on failure the scene stays empty and the brush
// and paint tables stay as they were.
ProjectReadResult readProject(Session& session, const std::filesystem::path& path, LayerImageFiles& files);

} // namespace daub
