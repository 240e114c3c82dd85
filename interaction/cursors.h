#pragma once
// Cursor resource ids of the 3D view and which one each interaction mode and tool
// shows. The Qt view maps an id to a cursor shape; -1 is the system arrow.

#include "session/session.h"

#include <cstdint>

namespace daub {

enum CursorId : std::int32_t {
    kCursorArrow = -1,
    kCursorGeneric = 132,     // shown for every mode and tool when IconCursors is off
    kCursorBrush = 158,
    kCursorRotateZ = 160,     // rotate with Ctrl held (roll about the view axis)
    kCursorZoom = 161,
    kCursorRotate = 162,
    kCursorPan = 163,
    kCursorErase = 166,
    kCursorZoomRegion = 167,
    kCursorSampler = 181,
    kCursorFill = 247,
    kCursorCloneSource = 271, // while a clone source is being chosen
    kCursorLine = 272,
    kCursorText = 273,
    kCursorSelection = 274,
};

// Interaction modes of Scene::interactionMode.
enum class InteractionMode : std::uint8_t { None = 0, Rotate = 1, Zoom = 2, ZoomRegion = 3, Pan = 4, MoveLight = 5 };

// The cursor a position tool selects when it is switched on; Move Lights selects
// none (it keeps whatever is shown), nor does mode 0.
std::int32_t modeCursor(InteractionMode mode);

// The cursor of a tool in the 3D view. `toolId` is the raw tool number (0 = none);
// the clone tool shows its own cursor while a clone source is being chosen.
std::int32_t toolCursor(int toolId, bool choosingCloneSource);

// What the set-cursor handler shows for a chosen cursor id: the arrow for -1, the
// chosen cursor with IconCursors on, the generic one with it off.
std::int32_t displayedCursor(std::int32_t chosen, bool iconCursors);

} // namespace daub
