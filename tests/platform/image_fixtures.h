#pragma once
// Small bitmaps for the image tests, built in memory so every expected pixel can be
// worked out by hand.

#include "platform/cdib.h"

#include <cstdint>
#include <functional>
#include <string>

namespace daub::test {

struct Bgr {
    std::uint8_t b, g, r;
    bool operator==(const Bgr&) const = default;
};

inline Bgr pixelAt(const CDIB& image, int x, int y)
{
    const std::uint8_t* p = image.row(y) + x * 3;
    return {p[0], p[1], p[2]};
}

inline CDIB makeColour(int width, int height, const std::function<Bgr(int, int)>& pixel)
{
    CDIB image;
    image.createColour(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Bgr p = pixel(x, y);
            std::uint8_t* out = image.row(y) + x * 3;
            out[0] = p.b;
            out[1] = p.g;
            out[2] = p.r;
        }
    return image;
}

inline CDIB makeGrey(int width, int height, const std::function<std::uint8_t(int, int)>& level)
{
    CDIB image;
    image.createGrey(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.row(y)[x] = level(x, y);
    return image;
}

// A colour image with every channel different and many values of 0xC0 and above,
// which a PCX writer must escape; long flat stretches make runs past 63.
inline CDIB busyColour(int width, int height)
{
    return makeColour(width, height, [](int x, int y) {
        if (y % 2 == 1)
            return Bgr{0xC1, 0xC1, 0xC1}; // one long run per plane line
        return Bgr{static_cast<std::uint8_t>(x * 37 + y), static_cast<std::uint8_t>(0xC0 + x % 64),
                   static_cast<std::uint8_t>(255 - x * 5)};
    });
}

inline CDIB busyGrey(int width, int height)
{
    return makeGrey(width, height, [](int x, int y) {
        return static_cast<std::uint8_t>(y % 2 == 1 ? 0xFF : x * 53 + y * 7);
    });
}

// Compares the visible pixels (row padding ignored); returns a description of the
// first difference, empty when equal.
inline std::string firstDifference(const CDIB& a, const CDIB& b)
{
    if (a.width() != b.width() || a.height() != b.height() || a.bitsPerPixel() != b.bitsPerPixel())
        return "shape " + std::to_string(a.width()) + "x" + std::to_string(a.height()) + "x"
            + std::to_string(a.bitsPerPixel()) + " vs " + std::to_string(b.width()) + "x"
            + std::to_string(b.height()) + "x" + std::to_string(b.bitsPerPixel());
    const int bytes = a.width() * a.bitsPerPixel() / 8;
    for (int y = 0; y < a.height(); ++y)
        for (int i = 0; i < bytes; ++i)
            if (a.row(y)[i] != b.row(y)[i])
                return "row " + std::to_string(y) + " byte " + std::to_string(i) + ": "
                    + std::to_string(a.row(y)[i]) + " vs " + std::to_string(b.row(y)[i]);
    return {};
}

} // namespace daub::test
