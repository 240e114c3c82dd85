/*
 * Builds a dab's input record from the current paint, the global paint values, the colour word and
 * the head mask; the dab index, u and v keep the record's defaults for the caller to set.
 */
#include "paint/dab_input.h"

namespace daub {

DabInput dabInputFor(const Paint& paint, const PaintValues& values, std::uint32_t colourWord, const HeadMask& mask,
                     std::int32_t brushDabCount)
{
    DabInput input;
    input.mask = mask.bytes();
    input.radius = mask.radius();
    input.maskStride = mask.stride();
    input.brushDabCount = brushDabCount;
    // Each type listed in kMapTypes gets the paint's own flag, replacing the record's default of
    // Colour only.
    for (const MapTypeInfo& info : kMapTypes)
        input.paintsMap[static_cast<std::size_t>(index(info.type))] = paint.touches(info.type);
    input.areaMode = static_cast<AreaMode>(paint.areaMode);
    input.level = paint.level;
    input.dirtiness = paint.dirtiness;
    // Strength and the three colour targets all come from the one colour word, so a
    // pressure-lowered strength travels with its colour.
    input.strength = strengthOf(colourWord);
    input.targets.red = redOf(colourWord);
    input.targets.green = greenOf(colourWord);
    input.targets.blue = blueOf(colourWord);
    input.targets.bump = static_cast<std::uint8_t>(values.bumpValue);
    input.targets.selfIllum = static_cast<std::uint8_t>(values.selfIllumValue);
    input.targets.opacity = static_cast<std::uint8_t>(values.opacityValue);
    input.targets.shininess = static_cast<std::uint8_t>(values.shininessValue);
    return input;
}

} // namespace daub
