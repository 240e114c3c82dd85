/*
 * Resets the brush and paint tables to one default-named entry each and selects it.
 */
#include "paint/brush.h"
#include "paint/paint.h"

namespace daub {

void BrushTable::resetToDefault()
{
    brushes.clear();
    auto brush = std::make_unique<Brush>();
    brush->name = kDefaultBrushName;
    brushes.push_back(std::move(brush));
    // Index 0 names the sole entry just added.
    current = 0;
}

void PaintTable::resetToDefault()
{
    paints.clear();
    auto paint = std::make_unique<Paint>();
    paint->name = kDefaultPaintName;
    paints.push_back(std::move(paint));
    current = 0;
}

} // namespace daub
