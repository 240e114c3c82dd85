#pragma once
// The left-button state machine of the 3D view: a press either starts a navigation
// drag (when a position tool is active) or drives the current painting tool, and
// that choice holds until the release. Between press and release the view holds
// the mouse capture; moves without it are ignored.
//
// The painting tools are reached through ToolPainter, which the painting engine
// implements; this class decides when to call it and with what: the tool (the
// tablet pen's eraser end turns any tool into the pen eraser for one press or
// move), the picked face and 16.16 texture coordinates, the dab index, modifiers
// and pressure. It also raises the view's hints and warnings and picks the cursor.

#include "session/session.h"
#include "interaction/camera.h"
#include "render/pick.h"
#include "interaction/view_display.h"
#include "paint/stroke.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace daub {

constexpr std::int32_t kTabletEraserCursor = 2; // the tablet cursor number of the pen's eraser end
constexpr int kToolNone = 0;

constexpr std::string_view kNonTexturedLevelHint =
    "Your render level is currently set to a non textured mode. If you wish to see paint on the object, set your "
    "render level to at least 'Flat Textured' mode.";
constexpr std::string_view kNoToolHint =
    "You have no tool selected at the moment, select one from the Control Panel or the Move Toolbar.";
constexpr std::string_view kNoObjectHint =
    "There is no object currently loaded. Select 'Open' from the File Menu or press Ctrl + 'o'.";
constexpr std::string_view kMissingLayerWarning =
    "Your Material does not have a currently selected paintable layer for\nthe following Map Types that your paint "
    "is trying to paint, add layers\nin order to paint these Map types:\n\t";

// Raised once per stroke when it meets a face that cannot be painted (faceHasMapping).
std::string noMappingWarning(std::string_view objectName);

// Bit of a MapType in a set of map types.
constexpr std::uint8_t mapTypeBit(MapType type) { return static_cast<std::uint8_t>(1u << index(type)); }

// The latest tablet packet, when a tablet is active.
struct TabletPacket {
    std::int32_t cursor = 1;
    std::int32_t pressure = kFullPressure; // 0..128
};

struct PointerInput {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool ctrl = false;
    bool shift = false;
    std::optional<TabletPacket> tablet; // present while a tablet is active
};

// One hand-over to the painting engine.
struct ToolEvent {
    int tool = kToolNone;            // raw tool id; 5000 for the pen's eraser end
    std::int32_t x = 0, y = 0;       // window pixels
    bool ctrl = false;
    bool shift = false;              // at a brush press: re-seed the procedural paints first
    std::int32_t dabIndex = 0;       // 1 at the press, +1 for every move that reaches the tool
    PickResult pick;                 // face and 16.16 U, V
    std::int32_t materialIndex = -1; // of the picked face; -1 without a hit
    // 0..128 with a tablet and pressure sensitivity on. Only brush dabs and pen-eraser
    // dabs follow it (pressureColourWord), never samples or clone dabs.
    std::optional<std::int32_t> pressure;
};

class ToolPainter {
public:
    virtual ~ToolPainter() = default;
    // Map types (mapTypeBit set) that the current paint paints with this event; used
    // for the missing-layer warning at brush, fill and clone presses.
    virtual std::uint8_t paintedMapTypes(const ToolEvent& event) const
    {
        (void)event;
        return 0;
    }
    // True while the clone tool waits for its source to be chosen.
    virtual bool choosingCloneSource() const { return false; }
    virtual void press(const ToolEvent& event) = 0;
    virtual void move(const ToolEvent& event) = 0;
    virtual void release(const ToolEvent& event) = 0;
    // After the line tool painted its shape: recomposite every material's whole map.
    virtual void recompositeAll() {}
};

// Whether a tool does nothing at a press or move that hits no face. The line and
// selection tools work with window points and get every event.
bool toolNeedsFace(int tool);
// Whether a tool is one that a press in the 3D view drives (1, 2, 3, 4, 6, 8, 9, 5000).
bool toolActsInView(int tool);

// The text of the missing-layer warning for a material and the map types a paint
// paints, or empty when every painted map type has a paintable layer selected.
std::string missingLayerText(const Material& material, std::uint8_t paintedTypes);

// The 3D view's context menu, in order; separators have empty text.
enum class ViewMenuCommand {
    Separator,
    BrushTool,
    EraseTool,
    ColourSampler,
    ColourPicker,
    ZoomExtents,
    LightToFront,
    Cut,
    Copy,
    Paste,
    WhatsThis,
};
struct ViewMenuItem {
    std::string_view text;
    ViewMenuCommand command;
};
constexpr std::array<ViewMenuItem, 14> kViewContextMenu{{
    {"&Brush Tool", ViewMenuCommand::BrushTool},
    {"&Erase Tool", ViewMenuCommand::EraseTool},
    {"Colour &Sampler", ViewMenuCommand::ColourSampler},
    {"", ViewMenuCommand::Separator},
    {"Co&lour Picker", ViewMenuCommand::ColourPicker},
    {"", ViewMenuCommand::Separator},
    {"&Zoom Extents", ViewMenuCommand::ZoomExtents},
    {"&Light To Front", ViewMenuCommand::LightToFront},
    {"", ViewMenuCommand::Separator},
    {"Cu&t", ViewMenuCommand::Cut},
    {"&Copy", ViewMenuCommand::Copy},
    {"&Paste", ViewMenuCommand::Paste},
    {"", ViewMenuCommand::Separator},
    {"What's This?", ViewMenuCommand::WhatsThis},
}};

class ViewInteraction {
public:
    ViewInteraction(Session& session, Camera& camera, ViewDisplay& display, ToolPainter& painter);

    void press(const PointerInput& input);
    void move(const PointerInput& input);
    void release(const PointerInput& input);

    bool captured() const { return m_captured; }

    // The pressure-sensitivity switch ("Pressure &Sensitivity").
    bool pressureSensitivity() const { return m_pressureSensitivity; }
    void setPressureSensitivity(bool on) { m_pressureSensitivity = on; }

    // The cursor the set-cursor handler shows now (IconCursors applied).
    std::int32_t shownCursor() const;

private:
    enum class PressKind { Navigation, Tool };

    ToolEvent makeEvent(const PointerInput& input, int tool) const;
    // Whether the event would lay paint on a face without usable texture coordinates;
    // such an event is held back like a miss, and the first one of a stroke warns.
    bool refusedForMapping(const ToolEvent& event);
    int toolFor(const PointerInput& input) const;
    void hint(std::string_view text);
    void warnMissingLayers(const ToolEvent& event);

    Session& m_session;
    Camera& m_camera;
    ViewDisplay& m_display;
    ToolPainter& m_painter;
    bool m_captured = false;
    PressKind m_kind = PressKind::Tool;
    int m_pressTool = kToolNone; // the tool the press used (5000 for the pen's eraser end)
    std::int32_t m_dabIndex = 0;
    bool m_pressSamples = false;   // this press samples a colour (or a clone source): it paints nothing
    bool m_mappingWarned = false;  // the no-mapping warning was raised in this stroke
    bool m_pressureSensitivity = true;
};

} // namespace daub
