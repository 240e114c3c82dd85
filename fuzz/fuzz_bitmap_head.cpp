// Feeds arbitrary bytes to the bitmap-head loader: it must refuse or accept
// without reading outside the input, and an accepted head must be usable to build
// a mask at every scale.
#include "paint/brush.h"
#include "paint/head_mask.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto head = daub::loadBitmapHead(std::span<const std::uint8_t>(data, size));
    if (head) {
        daub::Brush brush;
        brush.headType = static_cast<std::int32_t>(daub::HeadType::Bitmap);
        brush.head = *head;
        daub::HeadMask mask(brush, 1 + static_cast<int>(size % 4));
        volatile std::uint8_t sink = mask.footprint(0, 0);
        (void)sink;
    }
    return 0;
}
