/*
 * Allocates and releases CDIB storage. strideFor works out the padded row size, and create checks
 * the size and byte limits before allocating the pixel vector and, if asked, the depth vector. The
 * three public create functions only choose the format. create calls destroy first and sets the
 * size fields only after every allocation has succeeded, so a failed call leaves an empty bitmap.
 */
#include "platform/cdib.h"

#include <algorithm>
#include <limits>
#include <new>
#include <stdexcept>

namespace daub {

namespace {
// A bitmap larger than this is refused rather than attempted: no layer, alpha or
// back buffer of a sane scene comes near it, and it keeps every byte offset in 32 bits.
constexpr std::uint64_t kMaxBitmapBytes = std::uint64_t{1} << 31;
} // namespace

std::size_t CDIB::strideFor(int width, int bitsPerPixel)
{
    if (width <= 0 || (bitsPerPixel != 8 && bitsPerPixel != 24))
        return 0;
    // Rows round up to a multiple of 4 bytes. For example, width 5 at 24 bits is 15 bytes, plus 3
    // is 18, and masking gives 16; width 3 at 8 bits gives 4.
    const std::uint64_t rowBytes = (static_cast<std::uint64_t>(width) * bitsPerPixel / 8 + 3) & ~std::uint64_t{3};
    if (rowBytes > std::numeric_limits<std::uint32_t>::max())
        return 0;
    return static_cast<std::size_t>(rowBytes);
}

bool CDIB::create(int width, int height, int bitsPerPixel, bool withDepth)
{
    destroy();
    if (width <= 0 || height <= 0)
        return false;
    const std::size_t stride = strideFor(width, bitsPerPixel);
    if (stride == 0)
        return false;
    const std::uint64_t bytes = static_cast<std::uint64_t>(stride) * static_cast<std::uint64_t>(height);
    // The depth plane holds 2 bytes per pixel with no row padding, computed in 64 bits so that a
    // large width times height cannot overflow.
    const std::uint64_t depthBytes = withDepth ? static_cast<std::uint64_t>(width) * height * 2 : 0;
    if (bytes > kMaxBitmapBytes || depthBytes > kMaxBitmapBytes)
        return false;
    try {
        // assign zero-fills, so a new bitmap starts black and a new depth plane starts at 0.
        m_bits.assign(static_cast<std::size_t>(bytes), 0);
        if (withDepth)
            m_depth.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    } catch (const std::bad_alloc&) {
        destroy();
        return false;
    } catch (const std::length_error&) {
        destroy();
        return false;
    }
    // The size fields are set only here, after both allocations succeeded.
    m_created = true;
    m_width = width;
    m_height = height;
    m_bitsPerPixel = bitsPerPixel;
    m_stride = stride;
    return true;
}

bool CDIB::createColour(int width, int height) { return create(width, height, 24, false); }
bool CDIB::createGrey(int width, int height) { return create(width, height, 8, false); }
bool CDIB::createWithDepth(int width, int height) { return create(width, height, 24, true); }

void CDIB::destroy()
{
    m_created = false;
    m_width = m_height = m_bitsPerPixel = 0;
    m_stride = 0;
    // Swapping with an empty vector frees the capacity, which clear would keep.
    std::vector<std::uint8_t>().swap(m_bits);
    std::vector<std::int16_t>().swap(m_depth);
}

void CDIB::fill(std::uint8_t value)
{
    // This also fills the row padding bytes. It leaves the depth plane alone and does nothing on
    // an empty bitmap.
    std::fill(m_bits.begin(), m_bits.end(), value);
}

} // namespace daub
