/*
 * Chooses cursor resource ids. modeCursor maps a position tool to its cursor, and toolCursor maps
 * a paint tool through a small table with a special case for Clone. displayedCursor then replaces
 * any chosen id except the arrow with the generic cursor when icon cursors are off.
 */
#include "interaction/cursors.h"

namespace daub {

std::int32_t modeCursor(InteractionMode mode)
{
    switch (mode) {
    case InteractionMode::Rotate:
        return kCursorRotate;
    case InteractionMode::Zoom:
        return kCursorZoom;
    case InteractionMode::ZoomRegion:
        return kCursorZoomRegion;
    case InteractionMode::Pan:
        return kCursorPan;
    case InteractionMode::None:
    // None and MoveLight fall through to the arrow.
    case InteractionMode::MoveLight:
        break;
    }
    return kCursorArrow;
}

std::int32_t toolCursor(int toolId, bool choosingCloneSource)
{
    struct Row {
        int tool;
        std::int32_t cursor;
    };
    static constexpr Row kToolCursors[] = {
        {static_cast<int>(Tool::Brush), kCursorBrush},         {static_cast<int>(Tool::Fill), kCursorFill},
        {static_cast<int>(Tool::Line), kCursorLine},           {static_cast<int>(Tool::Text), kCursorText},
        {static_cast<int>(Tool::Selection), kCursorSelection}, {static_cast<int>(Tool::Eraser), kCursorErase},
        {static_cast<int>(Tool::Sampler), kCursorSampler},
    };
    // Clone is handled before the table because its cursor depends on choosingCloneSource.
    if (toolId == static_cast<int>(Tool::Clone))
        return choosingCloneSource ? kCursorCloneSource : kCursorGeneric;
    for (const Row& row : kToolCursors)
        if (row.tool == toolId)
            return row.cursor;
    // Tool 0 and any id not in the table get the arrow.
    return kCursorArrow;
}

std::int32_t displayedCursor(std::int32_t chosen, bool iconCursors)
{
    // The arrow is shown as it is, whatever the IconCursors setting.
    if (chosen == kCursorArrow)
        return kCursorArrow;
    return iconCursors ? chosen : kCursorGeneric;
}

} // namespace daub
