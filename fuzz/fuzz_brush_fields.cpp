// Builds head masks and strokes from arbitrary brush fields, as a damaged data or
// project file could hold them: every mask must stay inside its head and every
// stroke must stay bounded.
#include "paint/head_mask.h"
#include "paint/stroke.h"
#include "platform/byte_io.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    daub::ByteReader in(std::span<const std::uint8_t>(data, size));
    daub::Brush brush;
    if (!daub::readBrushFixedFields(in, brush))
        return 0;
    const int scale = in.u8();
    daub::HeadMask mask(brush, scale);

    daub::Stroke stroke;
    daub::DabBatch out;
    const auto settings = daub::StrokeSettings::of(brush, scale, (scale & 0x80) != 0);
    auto point = [&]() {
        return daub::SurfacePoint{in.i32le(), in.i32le(), in.u8(), 1 + (in.u16le() & 0x0FFF), 1 + (in.u16le() & 0x0FFF)};
    };
    stroke.begin(settings, point(), {}, out);
    for (int i = 0; i < 8 && !in.atEnd(); ++i) {
        out.clear();
        stroke.moveTo(point(), {}, out);
    }
    return 0;
}
