#pragma once
// The painting tools by their program-wide ids. The current tool is interaction state
// of the session; the renderer and the views read it, so its names live down here.

namespace daub {

enum class Tool : int {
    Brush = 1,
    Fill = 2,
    Line = 3,
    Clone = 4,
    Text = 5,
    Selection = 6,
    Eraser = 8,
    Sampler = 9,
    PenEraser = 5000,
};

} // namespace daub
