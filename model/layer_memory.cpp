/*
 * Sizes a scene's layers in 64-bit bytes before anything is allocated. It takes the memory ceiling
 * from an environment override, or else three quarters of physical memory. It also words the
 * refusal for a scene that exceeds that ceiling, with both sizes rounded up.
 */
#include "model/layer_memory.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace daub {

namespace {

constexpr int kColourBitsPerPixel = 24;
constexpr int kGreyBitsPerPixel = 8;
constexpr std::uint64_t kMegabyte = std::uint64_t{1} << 20;
constexpr std::uint64_t kGigabyte = std::uint64_t{1} << 30;
// When the physical memory cannot be asked: a modest machine.
constexpr std::uint64_t kUnknownMachineBytes = 4 * kGigabyte;

std::string formatBytes(std::uint64_t bytes)
{
    char text[48];
    const double gb = static_cast<double>(bytes) / static_cast<double>(kGigabyte);
    // Rounds up: 94.2 GB shows as 95 GB, 1.23 GB as 1.3 GB, and anything under one megabyte as 1
    // MB.
    if (gb >= 10)
        std::snprintf(text, sizeof text, "%.0f GB", std::ceil(gb));
    else if (gb >= 1)
        std::snprintf(text, sizeof text, "%.1f GB", std::ceil(gb * 10) / 10);
    else
        std::snprintf(text, sizeof text, "%llu MB",
                      static_cast<unsigned long long>(std::max<std::uint64_t>(1, (bytes + kMegabyte - 1) / kMegabyte)));
    return text;
}

} // namespace

std::uint64_t layerImageBytes(int width, int height, bool colour)
{
    if (width <= 0 || height <= 0)
        return 0;
    // The padding rule of CDIB's rows, in 64 bits so no declared size can overflow it.
    const std::uint64_t bitsPerPixel = colour ? kColourBitsPerPixel : kGreyBitsPerPixel;
    // Row bytes are rounded up to a multiple of 4: a colour row of width 5 is 15 bytes, stored as
    // 16.
    const std::uint64_t rowBytes = (static_cast<std::uint64_t>(width) * bitsPerPixel / 8 + 3) & ~std::uint64_t{3};
    return rowBytes * static_cast<std::uint64_t>(height);
}

std::uint64_t layerStackBytes(int width, int height, bool colour, int layerCount)
{
    if (layerCount <= 0)
        return 0;
    const auto count = static_cast<std::uint64_t>(layerCount);
    // Layer 0 has no alpha, hence count - 1 grey planes: three 1024 x 1024 colour layers take 3 x
    // 3145728 + 2 x 1048576 bytes.
    return count * layerImageBytes(width, height, colour) + (count - 1) * layerImageBytes(width, height, false);
}

std::uint64_t defaultLayerMemoryLimit()
{
    if (const char* text = std::getenv("DAUBWERK_LAYER_MEMORY_MB")) {
        std::uint64_t megabytes = 0;
        const char* end = text + std::strlen(text);
        const auto [at, ec] = std::from_chars(text, end, megabytes);
        // A sign, trailing text, zero, an empty value or a count whose bytes would overflow 64
        // bits falls through to the physical memory.
        if (ec == std::errc() && at == end && megabytes > 0 && megabytes < (UINT64_MAX / kMegabyte))
            return megabytes * kMegabyte;
    }
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    // sysconf returns -1 when it cannot tell, which selects the 4 GB guess, and so a 3 GB limit.
    const std::uint64_t physical = pages > 0 && pageSize > 0
                                       ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize)
                                       : kUnknownMachineBytes;
    // The rest is for the program, the undo buffer and everything else the machine runs.
    return physical / 4 * 3;
}

std::string layerMemoryRefusal(std::uint64_t neededBytes, std::uint64_t limitBytes)
{
    return "This scene needs " + formatBytes(neededBytes) + " of layer memory, more than the " +
           formatBytes(limitBytes) + " this machine can give.  Cannot load";
}

} // namespace daub
