/*
 * Sets up the Session's starting scene and tables and handles its allocations. Scene arrays come
 * first and then the undo buffer; a scene failure goes to the fatal report, while an undo failure
 * only switches Use Undo off.
 */
#include "session/session.h"

namespace daub {

Session::Session(UiServices& ui) : m_ui(ui)
{
    resetScene(scene);
    brushes.resetToDefault();
    paints.resetToDefault();
}

bool Session::allocateScene(bool keepMaterials)
{
    const AllocFailure failure = allocateSceneArrays(scene, keepMaterials);
    if (failure != AllocFailure::None) {
        fatalAllocationReport(static_cast<int>(failure));
        return false;
    }
    allocateUndo();
    return true;
}

void Session::allocateUndo()
{
    if (recordsUndo && prefs.useUndo && !undo.allocate(prefs.bufferSizeMegabytes)) {
        m_ui.message(kUndoBufferFailureText, kAllocationFailureTitle, MessageIcon::Stop);
        // With useUndo cleared, later calls skip the allocation, so the failure message is shown
        // only once.
        prefs.useUndo = 0;
    }
}

void Session::freeScene()
{
    // An empty scene returns early, which also leaves the undo buffer alone.
    if (scene.empty())
        return;
    daub::freeScene(scene);
    undo.free();
}

void Session::fatalAllocationReport(int code)
{
    m_ui.message(allocationFailureText(code), kAllocationFailureTitle, MessageIcon::Stop);
    m_ui.terminateProgram(0);
}

} // namespace daub
