#include "ui/record_previews.h"

namespace daub::ui {

QImage headMaskImage(const HeadMask& mask)
{
    const int d = mask.dimension();
    QImage image(d, d, QImage::Format_Grayscale8);
    for (int y = 0; y < d; ++y) {
        const std::uint8_t* from = mask.row(y);
        uchar* to = image.scanLine(y);
        for (int x = 0; x < d; ++x)
            to[x] = static_cast<uchar>(255 - from[x]);
    }
    return image;
}

QImage colourImage(const CDIB& image)
{
    if (!image.created() || image.bitsPerPixel() != 24)
        return {};
    // CDIB rows hold blue, green, red; QImage wraps them without a copy, so copy().
    return QImage(image.bits(), image.width(), image.height(), static_cast<qsizetype>(image.stride()),
                  QImage::Format_BGR888)
        .copy();
}

} // namespace daub::ui
