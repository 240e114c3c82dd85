// Feeds arbitrary bytes to the PCX reader in each of its output kinds. Whatever
// decodes must survive a trip through the writer and back unchanged.

#include "platform/pcx.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    for (const daub::PcxTarget target : {daub::PcxTarget::Natural, daub::PcxTarget::Colour, daub::PcxTarget::Grey}) {
        auto decoded = daub::decodePcx(bytes, target);
        if (!decoded)
            continue;
        const daub::CDIB& image = decoded.value();
        auto encoded = daub::encodePcx(image);
        if (!encoded)
            std::abort();
        auto again = daub::decodePcx(encoded.value(), image.bitsPerPixel() == 24 ? daub::PcxTarget::Colour
                                                                                 : daub::PcxTarget::Grey);
        if (!again || again.value().byteSize() != image.byteSize())
            std::abort();
        const std::size_t rowBytes = static_cast<std::size_t>(image.width()) * (image.bitsPerPixel() / 8);
        for (int y = 0; y < image.height(); ++y)
            if (std::memcmp(again.value().row(y), image.row(y), rowBytes) != 0)
                std::abort();
    }
    return 0;
}
