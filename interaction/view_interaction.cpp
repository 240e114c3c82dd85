/*
 * Routes pointer presses, moves and releases in the 3D view to camera navigation while an
 * interaction mode is set, else to the tool painter. Press fixes the stroke's kind and tool,
 * restarts the dab count, clears the mapping-warning flag and decides whether the stroke only
 * samples; move and release do nothing until a press has captured the pointer. Each tool event
 * carries the picked face's material when it is in range and the tablet pressure when pressure
 * sensitivity is on. Press and move set the session's current tool to the effective tool, the pen
 * eraser for a tablet eraser cursor, and restore it before returning.
 */
#include "interaction/view_interaction.h"

#include "interaction/cursors.h"

#include <algorithm>

namespace daub {

namespace {

constexpr int kPenEraser = static_cast<int>(Tool::PenEraser);
constexpr int kFirstTexturedLevel = static_cast<int>(RenderLevel::FlatTextured);

struct ToolRule {
    int tool;
    bool needsFace;
};
// needsFace marks tools that act only where the pointer hits a surface; Line and Selection also
// act over empty space. A tool missing from this table gets a hint on press and is ignored by move
// and release.
constexpr ToolRule kViewTools[] = {
    {static_cast<int>(Tool::Brush), true},      {static_cast<int>(Tool::Fill), true},
    {static_cast<int>(Tool::Line), false},      {static_cast<int>(Tool::Clone), true},
    {static_cast<int>(Tool::Selection), false}, {static_cast<int>(Tool::Eraser), true},
    {static_cast<int>(Tool::Sampler), true},    {kPenEraser, true},
};

const ToolRule* findTool(int tool)
{
    for (const ToolRule& rule : kViewTools)
        if (rule.tool == tool)
            return &rule;
    return nullptr;
}

// The order in which the missing-layer warning names the map types.
struct MapTypeWord {
    MapType type;
    std::string_view word;
};
constexpr MapTypeWord kMissingLayerWords[] = {
    {MapType::Bump, "Bump "},           {MapType::SelfIllum, "Self Illumination "},
    {MapType::Opacity, "Opacity "},     {MapType::Shininess, "Shininess "},
    {MapType::Colour, "Colour "},
};

} // namespace

bool toolNeedsFace(int tool)
{
    const ToolRule* rule = findTool(tool);
    return rule && rule->needsFace;
}

bool toolActsInView(int tool) { return findTool(tool) != nullptr; }

std::string missingLayerText(const Material& material, std::uint8_t paintedTypes)
{
    std::string words;
    for (const MapTypeWord& entry : kMissingLayerWords)
        if ((paintedTypes & mapTypeBit(entry.type)) && material.currentLayer[index(entry.type)] < 1)
            words += entry.word;
    // An empty result means no warning; the caller tests for it.
    if (words.empty())
        return {};
    return std::string(kMissingLayerWarning) + words;
}

std::string noMappingWarning(std::string_view objectName)
{
    // Without a name the message falls back to "This object".
    const std::string object = objectName.empty() ? std::string("This object") : "The object \"" + std::string(objectName) + "\"";
    return object + " has no mapping coordinates and cannot be painted. Give it mapping coordinates in the modelling "
                    "program to paint it.";
}

ViewInteraction::ViewInteraction(Session& session, Camera& camera, ViewDisplay& display, ToolPainter& painter)
    : m_session(session), m_camera(camera), m_display(display), m_painter(painter)
{
}

int ViewInteraction::toolFor(const PointerInput& input) const
{
    // Turning the tablet's eraser end to the surface overrides the chosen tool with the pen
    // eraser.
    if (input.tablet && input.tablet->cursor == kTabletEraserCursor)
        return kPenEraser;
    return static_cast<int>(m_session.currentTool);
}

ToolEvent ViewInteraction::makeEvent(const PointerInput& input, int tool) const
{
    const Scene& scene = m_session.scene;
    ToolEvent event;
    event.tool = tool;
    event.x = input.x;
    event.y = input.y;
    event.ctrl = input.ctrl;
    event.shift = input.shift;
    event.dabIndex = m_dabIndex;
    event.pick = pickSurface(scene, input.x, input.y);
    // The material index is set only when both the picked face and its material number are in
    // range; otherwise it keeps the value ToolEvent starts with.
    if (event.pick.hit() && static_cast<std::size_t>(event.pick.face) < scene.faceMaterial.size()) {
        const std::int32_t material = scene.faceMaterial[static_cast<std::size_t>(event.pick.face)];
        if (material >= 0 && static_cast<std::size_t>(material) < scene.materials.size())
            event.materialIndex = material;
    }
    // Without a tablet, or with pressure sensitivity off, the event keeps its default pressure.
    if (input.tablet && m_pressureSensitivity)
        event.pressure = std::clamp(input.tablet->pressure, 0, kFullPressure);
    return event;
}

void ViewInteraction::hint(std::string_view text)
{
    if (m_session.scene.hints)
        m_session.ui().showWarning(text);
}

void ViewInteraction::warnMissingLayers(const ToolEvent& event)
{
    const int tool = event.tool;
    // Only presses that lay paint are checked: a Ctrl press of the brush samples,
    // and the clone tool sets its source with Ctrl or while it waits for one.
    const bool paints = (tool == static_cast<int>(Tool::Brush) && !event.ctrl) || tool == static_cast<int>(Tool::Fill)
        || (tool == static_cast<int>(Tool::Clone) && !event.ctrl && !m_painter.choosingCloneSource());
    // Returning on a negative material keeps the materials lookup below in range.
    if (!paints || event.materialIndex < 0)
        return;
    const std::string text = missingLayerText(
        m_session.scene.materials[static_cast<std::size_t>(event.materialIndex)], m_painter.paintedMapTypes(event));
    if (!text.empty())
        m_session.ui().showWarning(text);
}

bool ViewInteraction::refusedForMapping(const ToolEvent& event)
{
    const Scene& scene = m_session.scene;
    // Sampling strokes, misses, tools that need no face and the sampler are never refused; only a
    // hit on a face without mapping coordinates is.
    if (m_pressSamples || !event.pick.hit() || !toolNeedsFace(event.tool) || event.tool == static_cast<int>(Tool::Sampler)
        || faceHasMapping(scene, event.pick.face))
        return false;
    // The warning is shown once per press; later moves over unmapped faces are refused silently.
    if (!m_mappingWarned) {
        m_mappingWarned = true;
        const SceneObject* object = objectOfFace(scene, event.pick.face);
        m_session.ui().showWarning(noMappingWarning(object ? object->nameView() : std::string_view()));
    }
    return true;
}

void ViewInteraction::press(const PointerInput& input)
{
    Scene& scene = m_session.scene;
    const Tool remembered = m_session.currentTool;
    // Navigation presses capture too, so their moves and release reach the camera.
    m_captured = true;
    if (scene.interactionMode != static_cast<std::uint8_t>(InteractionMode::None)) {
        m_kind = PressKind::Navigation;
        m_camera.beginNavigationDrag(input.x, input.y);
        return;
    }
    m_kind = PressKind::Tool;
    const int tool = toolFor(input);
    m_pressTool = tool;
    // For the rest of this press the session's current tool is the effective tool; the remembered
    // one is restored at the end.
    m_session.currentTool = static_cast<Tool>(tool);
    // Dabs are numbered from 1 at each press; move raises the number before each event it passes
    // on.
    m_dabIndex = 1;
    const ToolEvent event = makeEvent(input, tool);
    // A Ctrl press of the brush samples and one of the clone tool (or any press while
    // it waits) chooses its source: both only read the map.
    const bool brushOrClone = tool == static_cast<int>(Tool::Brush) || tool == static_cast<int>(Tool::Clone);
    // The flag holds for the whole stroke, so refusedForMapping lets sampling strokes through over
    // unmapped faces.
    m_pressSamples = (brushOrClone && input.ctrl)
        || (tool == static_cast<int>(Tool::Clone) && m_painter.choosingCloneSource());
    m_mappingWarned = false;

    // Below Flat Textured the painting is not visible, so the hint comes before any painting, and
    // only when the scene has objects.
    if (static_cast<int>(m_session.renderLevel) < kFirstTexturedLevel && scene.objectCount > 0)
        hint(kNonTexturedLevelHint);
    if (toolActsInView(tool)) {
        // A face tool needs a hit; a refused press passes nothing to the painter.
        if ((event.pick.hit() || !toolNeedsFace(tool)) && !refusedForMapping(event)) {
            // Only a hit has a face and so a material to check for missing layers.
            if (event.pick.hit())
                warnMissingLayers(event);
            m_painter.press(event);
        }
    } else {
        // The hint tells apart an empty scene from a tool the view does not handle.
        hint(scene.empty() || scene.objectCount <= 0 ? kNoObjectHint : kNoToolHint);
    }
    m_session.currentTool = remembered;
}

void ViewInteraction::move(const PointerInput& input)
{
    if (!m_captured)
        return;
    if (m_kind == PressKind::Navigation) {
        m_camera.continueNavigationDrag(input.x, input.y, input.ctrl);
        return;
    }
    // Move works out the tool again from this input, while release uses the tool of the press.
    const int tool = toolFor(input);
    // The fill paints once per press; tools outside the view's set do nothing.
    if (!toolActsInView(tool) || tool == static_cast<int>(Tool::Fill))
        return;
    const Tool remembered = m_session.currentTool;
    m_session.currentTool = static_cast<Tool>(tool);
    ToolEvent event = makeEvent(input, tool);
    if ((event.pick.hit() || !toolNeedsFace(tool)) && !refusedForMapping(event)) {
        // The dab number rises only for events that reach the painter.
        event.dabIndex = ++m_dabIndex;
        m_painter.move(event);
    }
    m_session.currentTool = remembered;
}

void ViewInteraction::release(const PointerInput& input)
{
    if (!m_captured)
        return;
    m_captured = false;
    Scene& scene = m_session.scene;
    // Every release, navigation or tool, returns the session to the still render level.
    m_session.renderLevel = static_cast<RenderLevel>(m_session.prefs.stillRenderLevel);
    if (m_kind == PressKind::Navigation) {
        m_camera.endNavigationDrag();
    } else {
        // The stroke ends with the tool that began it (the pen eraser included).
        const int tool = m_pressTool;
        if (toolActsInView(tool)) {
            ToolEvent event = makeEvent(input, tool);
            m_painter.release(event);
            // After a Line release the whole map is recomposited and the view rendered here; other
            // tools' releases do not render here.
            if (tool == static_cast<int>(Tool::Line)) {
                m_painter.recompositeAll();
                m_display.renderView();
            }
        }
    }
    // A position tool kept by ToolLock keeps its own cursor; otherwise the tool's.
    const auto mode = static_cast<InteractionMode>(scene.interactionMode);
    if (mode == InteractionMode::None)
        scene.cursorId = toolCursor(static_cast<int>(m_session.currentTool), m_painter.choosingCloneSource());
    else if (modeCursor(mode) != kCursorArrow)
        scene.cursorId = modeCursor(mode);
}

std::int32_t ViewInteraction::shownCursor() const
{
    // The stored cursor id is mapped by displayedCursor, given whether the IconCursors preference
    // is on.
    return displayedCursor(m_session.scene.cursorId, m_session.prefs.iconCursors != 0);
}

} // namespace daub
