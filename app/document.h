#pragma once
// The document's file commands over the core: Open by file type, Save, Save As, and
// the loading of map images. A thin front end (the Qt frame, the CLI) calls these
// and adds what only it can do (recent-file menu, wait cursor, redraw).

#include "io/project_file.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace daub {

class CDIB;
class Session;

// Every kind the program opens comes first, so a new user sees models and projects
// alike without choosing a file type.
constexpr std::string_view kSaveAsFilter = "Daubwerk Project File (*.dwk) |*.dwk|All Files (*.*) |*.*||";
constexpr int kRecentFileCount = 4;

struct OpenOptions {
    // Searched after the map paths without asking (batch work); when askForMaps is
    // false a map that is not found is simply left out.
    std::vector<std::filesystem::path> extraMapDirectories;
    bool askForMaps = true;
};

// Opens a project, 3D Studio mesh or project, or Lightwave object; a project's
// directory opens the project inside it (projectFileOfDirectory). On success the
// scene is complete with layers, the view fitted (imports) and the path at the top
// of the recent files. On failure the messages have been shown and the scene is empty.
bool openDocument(Session& session, const std::filesystem::path& path, const OpenOptions& options = {});

// Save: to the document's path when it is a project, otherwise Save As.
bool saveDocument(Session& session, const WindowRect& window = {});
// Save As: asks for a path (only "dwk" is accepted) and writes the project there.
bool saveDocumentAs(Session& session, const WindowRect& window = {});
// Where Save As starts: the document's file name with the extension "dwk", in the
// directory of the last Save As of this session, else in the document's own
// directory. A directory that cannot be written to (per writable) is passed over
// for home, so the dialog never opens silently where the save must fail. Empty
// while there is no document.
using DirectoryWritable = std::function<bool(const std::filesystem::path& directory)>;
std::string saveAsStartPath(const Session& session, const DirectoryWritable& writable,
                            const std::filesystem::path& home);

// Writes the project to path (the "dwk" rule applied), with the status texts.
bool saveDocumentTo(Session& session, const std::filesystem::path& path, const WindowRect& window = {});

// Loads a map image as 24-bit. Returns false only when no image object could be
// made; a GIF, or an unreadable file, is reported and leaves the image empty.
bool loadMapImage(Session& session, const std::filesystem::path& path, CDIB& image);

// Layer files of projects, through the program's PCX codec.
LayerImageFiles& pcxLayerImageFiles();

// Writes a bitmap in the format its path's extension names (render maps).
bool saveImageByExtension(const CDIB& image, const std::filesystem::path& path);

} // namespace daub
