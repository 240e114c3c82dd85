// Feeds arbitrary bytes to the checks that run on image files before FreeImage
// sees them. A BMP rewrite must itself pass the completeness check whenever the
// original did, since it only moves the header.

#include "platform/image_guards.h"

#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    (void)daub::pictHasDirect32(bytes);
    (void)daub::checkTargaComplete(bytes);
    (void)daub::checkJpegComplete(bytes);
    const bool complete = daub::checkBmpComplete(bytes).ok();
    auto rewrite = daub::rewriteBmpHeader(bytes);
    if (rewrite && rewrite.value().needed) {
        const bool rewrittenComplete = daub::checkBmpComplete(rewrite.value().bytes).ok();
        if (complete && !rewrittenComplete)
            std::abort();
    }
    return 0;
}
