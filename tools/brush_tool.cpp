/*
 * Turns mouse events in the view into paint strokes. A press either samples the colour under the
 * cursor (with Ctrl held) or starts a stroke, and each later move extends that stroke. For every
 * event, Stroke fills the reused m_batch with dabs. paint sends each dab through dispatchDab
 * against its material, collects the screen areas the renderer re-shades, and calls the repaint
 * callback once per event. m_sampling is latched at press, so a sampling press never paints during
 * its drag; release ends the stroke and clears the flag. runUndoCommand applies the Edit menu's
 * undo commands to the session's undo buffer.
 */
#include "tools/brush_tool.h"

#include "session/session.h"
#include "paint/dab.h"
#include "paint/dab_input.h"
#include "tools/paint_seed.h"
#include "platform/image_library.h"
#include "render/render_settings.h"

namespace daub {

BrushTool::BrushTool(Session& session, Renderer& renderer, Repaint repaint)
    : m_session(session), m_renderer(renderer), m_repaint(std::move(repaint))
{
}

std::uint8_t BrushTool::paintedMapTypes(const ToolEvent&) const
{
    // The mask gets one bit for each map type the current paint touches; the event itself is not
    // consulted.
    const Paint& paint = m_session.paints.currentPaint();
    std::uint8_t types = 0;
    for (const MapTypeInfo& info : kMapTypes)
        if (paint.touches(info.type))
            types |= mapTypeBit(info.type);
    return types;
}

std::optional<SurfacePoint> BrushTool::surfaceOf(const ToolEvent& event) const
{
    const Scene& scene = m_session.scene;
    // Material indices start at 1 and must lie inside the materials array, so index 0 never yields
    // a point.
    if (!event.pick.hit() || event.materialIndex < 1 ||
        static_cast<std::size_t>(event.materialIndex) >= scene.materials.size())
        return std::nullopt;
    const Material& m = scene.materials[static_cast<std::size_t>(event.materialIndex)];
    // An untextured material, or one with an empty map, gives no point, exactly as a miss does.
    if (!m.textured || m.mapWidth < 1 || m.mapHeight < 1)
        return std::nullopt;
    return SurfacePoint{event.pick.u, event.pick.v, event.materialIndex, m.mapWidth, m.mapHeight};
}

TabletSample BrushTool::tabletOf(const ToolEvent& event)
{
    TabletSample tablet;
    // Without a pressure reading the sample stays inactive and keeps its default pressure.
    if (event.pressure) {
        tablet.active = true;
        tablet.pressureSensitive = true;
        tablet.pressure = *event.pressure;
    }
    if (event.tool == static_cast<int>(Tool::PenEraser))
        tablet.cursor = kPenEraserCursor;
    return tablet;
}

void BrushTool::press(const ToolEvent& event)
{
    // Latched at press, so releasing Ctrl in mid-drag does not start painting.
    m_sampling = event.ctrl;
    if (m_sampling) {
        sampleColour(event);
        return;
    }
    Session& s = m_session;
    // Before the first dab, so the whole stroke paints with the new pattern.
    if (event.shift && event.tool == static_cast<int>(Tool::Brush))
        randomizeNoiseSeed(s);
    // The head mask is rebuilt only when its scale differs from the current brush scale.
    if (s.headMask.scale() != s.brushScale)
        s.headMask.build(s.brushes.currentBrush(), s.brushScale);
    // Bumped once per stroke, before any dab is laid.
    ++s.scene.strokeSequence;
    // A bitmap paint's images are read from its paths on first use (and again after
    // any edit cleared them); when they cannot be, its dabs say so.
    if (Paint& current = s.paints.currentPaint(); current.isBitmapPaint() && !current.imagesLoaded)
        loadBitmapPaintImages(current, ImageLibrary());
    // The batch is reused between events; clearing it stops earlier dabs from being laid again.
    m_batch.clear();
    m_stroke.begin(StrokeSettings::of(s.brushes.currentBrush(), s.brushScale, s.paints.currentPaint().isBitmapPaint()),
                   surfaceOf(event), tabletOf(event), m_batch);
    paint(m_batch);
}

void BrushTool::move(const ToolEvent& event)
{
    if (m_sampling)
        return;
    m_batch.clear();
    m_stroke.moveTo(surfaceOf(event), tabletOf(event), m_batch);
    paint(m_batch);
}

void BrushTool::release(const ToolEvent&)
{
    m_stroke.end();
    m_sampling = false;
}

void BrushTool::paint(const DabBatch& batch)
{
    Session& s = m_session;
    Scene& scene = s.scene;
    const Paint& paintRecord = s.paints.currentPaint();
    const PaintValues& values = s.paintValues;
    // The context and render settings are built once and shared by every dab of this batch.
    EffectContext context;
    context.paint = &paintRecord;
    context.background = values.background;
    context.noiseSeed = values.noiseSeed;
    context.bitmapPaintScale = values.bitmapPaintScale;
    context.materials = scene.materials;
    context.clone.active = s.currentTool == Tool::Clone;
    context.clone.source = s.cloneSource;
    const RenderSettings settings = renderSettingsFrom(s.prefs);
    const int level = static_cast<int>(s.renderLevel);
    ScreenRect changed;
    for (const Dab& dab : batch.dabs) {
        if (dab.materialIndex < 1 || static_cast<std::size_t>(dab.materialIndex) >= scene.materials.size())
            continue;
        Material& material = scene.materials[static_cast<std::size_t>(dab.materialIndex)];
        const std::uint32_t colour =
            dab.pressure == kNoPressure ? values.foreground : pressureColourWord(values.foreground, dab.pressure);

        DabInput input =
            dabInputFor(paintRecord, values, colour, s.headMask, s.brushes.currentBrush().dabCount);
        input.dabIndex = dab.index;
        input.u = dab.u;
        input.v = dab.v;
        input.refreshLayerViews = s.currentTool != Tool::Line;

        // With undo turned off or the buffer unallocated, the dab is not recorded and cannot be
        // undone.
        UndoBuffer* undo = s.prefs.useUndo && s.undo.allocated() ? &s.undo : nullptr;
        const DispatchResult dispatched =
            dispatchDab(material, dab.materialIndex, input, context, m_effectState, m_random, undo);
        // A refusal shows a warning, and the painted check below still decides whether the view is
        // refreshed.
        if (dispatched.refusal)
            s.ui().message(*dispatched.refusal, "", MessageIcon::Warning);
        const DabResult& result = dispatched.dab;
        if (!result.painted)
            continue;
        ++m_dabsPainted;
        s.documentChanged = true;
        // Each painted dab's texel rectangle goes to the renderer, and the returned screen areas
        // are united so that one repaint covers the whole batch.
        changed = unite(changed, m_renderer.refreshView(scene, TextureRect{result.ua, result.ub, result.va, result.vb},
                                                        dab.materialIndex, level, s.currentTool, settings));
    }
    if (!changed.empty() && m_repaint)
        m_repaint(changed);
}

void BrushTool::sampleColour(const ToolEvent& event)
{
    const auto point = surfaceOf(event);
    if (!point)
        return;
    const Material& m = m_session.scene.materials[static_cast<std::size_t>(point->materialIndex)];
    const LayerStack& colour = m.stack(MapType::Colour);
    // Nothing is sampled while the material has no created image in colour layer 0.
    if (colour.layerCount < 1 || !colour.images[0] || !colour.images[0]->created())
        return;
    const int x = texelOfFraction(static_cast<std::uint16_t>(point->u), m.mapWidth);
    const int y = texelOfFraction(static_cast<std::uint16_t>(point->v), m.mapHeight);
    const std::uint8_t* texel = colour.images[0]->row(y) + static_cast<std::size_t>(x) * 3;
    std::uint32_t& fg = m_session.paintValues.foreground;
    // The word holds red in its low byte; the strength byte stays as it was.
    fg = (fg & 0xFF000000u) | std::uint32_t{texel[2]} | std::uint32_t{texel[1]} << 8 | std::uint32_t{texel[0]} << 16;
}

bool runUndoCommand(Session& session, UndoCommand command)
{
    // Without an allocated buffer there is nothing to undo or redo.
    if (!session.undo.allocated())
        return false;
    std::vector<UndoChange> changes;
    switch (command) {
    case UndoCommand::Undo: changes = session.undo.undo(session.scene); break;
    case UndoCommand::UndoSingle: changes = session.undo.undoSingle(session.scene); break;
    case UndoCommand::Redo: changes = session.undo.redo(session.scene); break;
    }
    // The partial-undo note appears whenever an Undo was cut short, even if it restored nothing.
    if (command == UndoCommand::Undo && session.undo.strokeCutShort())
        session.ui().setStatusText(kPartialUndoText);
    if (changes.empty())
        return false;
    // Only a real change marks the document as changed.
    session.documentChanged = true;
    return true;
}

} // namespace daub
