#pragma once
// Session: the one program context. It owns the scene, the settings, the brush and
// paint tables, the undo buffer and the interaction state, and reaches the user
// through the UiServices it is given (not owned). Nothing program-wide lives in a
// global, so tests can run several sessions side by side.

#include "model/layer_memory.h"
#include "model/preferences.h"
#include "model/scene.h"
#include "model/tool.h"
#include "model/ui_services.h"
#include "paint/brush.h"
#include "paint/clone_source.h"
#include "paint/dab_random.h"
#include "paint/head_mask.h"
#include "paint/paint.h"
#include "paint/undo_buffer.h"

#include <optional>
#include <string>
#include <vector>

namespace daub {

class Session {
public:
    explicit Session(UiServices& ui);
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    UiServices& ui() { return m_ui; }

    // Allocates the scene's arrays from its counts and, with Use Undo on (and
    // recordsUndo), the undo buffer. A failed scene array ends the program through
    // the fatal report; a failed undo buffer only switches Use Undo off. Returns
    // false only when the program was asked to terminate and the UiServices
    // returned (tests).
    bool allocateScene(bool keepMaterials);
    // With Use Undo on (and recordsUndo), allocates the undo buffer for the scene just loaded; a failure
    // shows its message and switches Use Undo off.
    void allocateUndo();
    // Frees the scene and the undo buffer.
    void freeScene();

    // Shows the fatal allocation report for a code and terminates the program.
    void fatalAllocationReport(int code);

    Scene scene;
    Preferences prefs;
    BrushTable brushes;
    PaintTable paints;
    PaintValues paintValues;
    // Painting state value kept with the paint system (cleared on every load).
    std::int32_t paintingState = 0;
    int brushScale = kMinBrushScale;
    // The current brush's head at brushScale; rebuild it whenever either changes.
    HeadMask headMask;
    UndoBuffer undo;
    // The program's random generator: Randomize draws the procedural paints' seed
    // (paintValues.noiseSeed) from it.
    DabRandom random;
    // The clone tool's source, once one was picked.
    std::optional<CloneSource> cloneSource;
    // False in batch sessions, which never undo: no undo buffer is allocated whatever
    // the settings say. The settings themselves stay as read, so the projects a batch
    // run writes carry the user's own.
    bool recordsUndo = true;
    Tool currentTool = Tool::Brush;
    RenderLevel renderLevel = RenderLevel::SmoothBumped;
    // Set when a brush or paint file the user chose failed to load: the exit writes
    // are then skipped so the data files are not overwritten with defaults.
    bool dataFileFailed = false;
    std::string documentPath;
    // The painted work changed since the document was opened or last saved (any
    // dab, layer command, image command, undo or redo). Shown in the title; asked
    // about before the document is discarded (app/unsaved_changes.h).
    bool documentChanged = false;
    // Most recent first, at most four.
    std::vector<std::string> recentFiles;
    // How many entries at the front of recentFiles were opened by this program;
    // the exit merges the profile's current list in behind them.
    std::size_t recentFilesOpenedHere = 0;
    // Directory of the last project written by Save As, where the next Save As starts.
    std::string saveDirectory;
    // Directory of the last map saved by "Save all render maps", where the next one starts.
    std::string renderMapDirectory;
    // Scenes whose layers would need more bytes than this are refused before any layer is allocated.
    std::uint64_t layerMemoryLimit = defaultLayerMemoryLimit();

private:
    UiServices& m_ui;
};

} // namespace daub
