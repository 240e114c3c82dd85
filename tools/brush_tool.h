#pragma once
// The brush tool: turns the view's press, drag and release into a stroke of dabs on
// the picked material's current layers, records each dab for undo first, and has the
// renderer re-shade only the pixels whose texels changed. A Ctrl press samples the
// composite colour under the cursor into the foreground colour instead.
//
// Each dab runs the current paint's effect through the dispatcher; a refused dab
// (an effect that needs a layer beneath on a base layer, a bitmap paint without its
// images) shows its message and paints nothing.

#include "paint/dab_random.h"
#include "paint/effects.h"
#include "paint/stroke.h"
#include "render/renderer.h"
#include "interaction/view_interaction.h"

#include <functional>
#include <string_view>

namespace daub {

class Session;

class BrushTool : public ToolPainter {
public:
    // repaint is called with the view area that changed after each mouse event.
    using Repaint = std::function<void(const ScreenRect& area)>;
    BrushTool(Session& session, Renderer& renderer, Repaint repaint);

    std::uint8_t paintedMapTypes(const ToolEvent& event) const override;
    void press(const ToolEvent& event) override;
    void move(const ToolEvent& event) override;
    void release(const ToolEvent& event) override;

    // Dabs laid since the tool was made (for tests and status texts).
    int dabsPainted() const { return m_dabsPainted; }

private:
    std::optional<SurfacePoint> surfaceOf(const ToolEvent& event) const;
    static TabletSample tabletOf(const ToolEvent& event);
    void paint(const DabBatch& batch);
    void sampleColour(const ToolEvent& event);

    Session& m_session;
    Renderer& m_renderer;
    Repaint m_repaint;
    Stroke m_stroke;
    DabBatch m_batch;
    DabRandom m_random;
    EffectState m_effectState;
    bool m_sampling = false;
    int m_dabsPainted = 0;
};

// Undo, Undo Single and Redo from the Edit menu: swap the recorded texels and redraw
// the frame. False when there was nothing to do. An Undo that could restore only the
// end of a stroke (the ring had overwritten its start) says so in the status bar.
enum class UndoCommand { Undo, UndoSingle, Redo };
inline constexpr std::string_view kPartialUndoText =
    "Only the end of the stroke was undone: its start no longer fitted in the undo buffer "
    "(File > Preferences > Undo Prefs sets its size)";
bool runUndoCommand(Session& session, UndoCommand command);

} // namespace daub
