#pragma once
// CDIB: the program's device-independent bitmap. Plain memory, top-down (row 0 is
// the top row), rows padded to 4 bytes. Three kinds:
//   - 24-bit colour, bytes in blue, green, red order;
//   - 8-bit grey with the implied grey palette (entry i = grey level i);
//   - 24-bit colour plus a 16-bit-per-pixel depth plane (the renderer's back buffer).
// Every create call replaces any previous content. A failed create (absurd size or
// exhausted memory) leaves the bitmap empty and returns false; it never throws.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace daub {

class CDIB {
public:
    CDIB() = default;
    CDIB(const CDIB&) = delete;
    CDIB& operator=(const CDIB&) = delete;
    CDIB(CDIB&&) noexcept = default;
    CDIB& operator=(CDIB&&) noexcept = default;

    bool createColour(int width, int height);
    bool createGrey(int width, int height);
    bool createWithDepth(int width, int height);
    void destroy();

    // Bytes per row for a bitmap of this width and depth, padded to 4; 0 when the
    // row would not fit in 32 bits.
    static std::size_t strideFor(int width, int bitsPerPixel);

    bool created() const { return m_created; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    int bitsPerPixel() const { return m_bitsPerPixel; }
    std::size_t stride() const { return m_stride; }
    std::size_t byteSize() const { return m_bits.size(); }
    bool hasDepth() const { return !m_depth.empty(); }

    std::uint8_t* bits() { return m_bits.data(); }
    const std::uint8_t* bits() const { return m_bits.data(); }
    std::uint8_t* row(int y) { return m_bits.data() + static_cast<std::size_t>(y) * m_stride; }
    const std::uint8_t* row(int y) const { return m_bits.data() + static_cast<std::size_t>(y) * m_stride; }

    // Depth plane: one signed 16-bit value per pixel, rows of exactly width values.
    std::int16_t* depth() { return m_depth.data(); }
    const std::int16_t* depth() const { return m_depth.data(); }

    // Grey palette entry as 0x00RRGGBB (8-bit bitmaps only).
    static std::uint32_t greyPaletteEntry(int index) {
        const auto g = static_cast<std::uint32_t>(index & 0xFF);
        return (g << 16) | (g << 8) | g;
    }

    void fill(std::uint8_t value);

private:
    bool create(int width, int height, int bitsPerPixel, bool withDepth);

    bool m_created = false;
    int m_width = 0;
    int m_height = 0;
    int m_bitsPerPixel = 0;
    std::size_t m_stride = 0;
    std::vector<std::uint8_t> m_bits;
    std::vector<std::int16_t> m_depth;
};

} // namespace daub
