#pragma once
// Colour to grey reduction shared by the PCX reader and the image library adapter.

#include <cstdint>

namespace daub {

// Luminance of a colour as an 8-bit grey level (Rec. 709 weights, rounded), the one
// formula every colour-to-grey reduction of the program uses.
constexpr std::uint8_t greyLevel(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    // Weights scaled by 65536; they add up to exactly 65536 so white stays 255.
    constexpr std::uint32_t kRed = 13933, kGreen = 46871, kBlue = 4732;
    static_assert(kRed + kGreen + kBlue == 65536);
    return static_cast<std::uint8_t>((red * kRed + green * kGreen + blue * kBlue + 32768) >> 16);
}

} // namespace daub
