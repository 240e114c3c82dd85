#pragma once
// Checks and repairs applied to image files before FreeImage decodes them. Each
// reads only the bytes it is given, bounds-checked, and allocates nothing sized by
// an unchecked field.
//
// FreeImage decodes BMP, Targa and JPEG data that ends early as if the missing
// pixels were black or grey and reports success; the complete-checks find such files
// from their headers first, so a damaged file fails instead of becoming a damaged
// layer. It refuses v4 and v5 BMP headers and corrupts memory on 32-bit direct-colour
// PICT files; rewriteBmpHeader and pictHasDirect32 deal with those.

#include "platform/image_result.h"

#include <cstdint>
#include <span>
#include <vector>

namespace daub {

// True when a PICT file holds a direct-colour pixel map of 32 bits per pixel.
bool pictHasDirect32(std::span<const std::uint8_t> bytes);

struct BmpRewrite {
    bool needed = false;             // false: the file has a header FreeImage reads
    std::vector<std::uint8_t> bytes; // the rewritten file when needed
};

// For a BMP file with a v4 or v5 info header, the same file with a plain 40-byte
// header; other BMP files need no rewrite.
ImageResult<BmpRewrite> rewriteBmpHeader(std::span<const std::uint8_t> bytes);

// Whether the pixel data a header announces is all present (Truncated otherwise).
// Run-length BMP data is not checked.
ImageStatus checkBmpComplete(std::span<const std::uint8_t> bytes);
ImageStatus checkTargaComplete(std::span<const std::uint8_t> bytes);
ImageStatus checkJpegComplete(std::span<const std::uint8_t> bytes);

} // namespace daub
