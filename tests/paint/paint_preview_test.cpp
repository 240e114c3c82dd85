// The paint editor's swatch: a stroke of the real dab engine with the edited paint
// and brush, over a neutral canvas.

#include "paint/paint_preview.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace daub {
namespace {

struct Bgr {
    int blue, green, red;
};

Bgr pixel(const CDIB& image, int x, int y)
{
    const std::uint8_t* p = image.row(y) + static_cast<std::size_t>(x) * 3;
    return {p[0], p[1], p[2]};
}

constexpr int kWidth = 160;
constexpr int kHeight = 64;

// The canvas alone: a paint that touches no map type lays nothing.
CDIB blankCanvas()
{
    Paint none = makeDefaultPaint();
    none.colourOn = 0;
    return renderPaintPreview(none, makeDefaultBrush(), PaintValues{}, 1, kWidth, kHeight);
}

// Pixels that differ from the bare canvas.
int paintedPixels(const CDIB& image)
{
    static const CDIB canvas = blankCanvas();
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width() * 3; x += 3)
            count += !std::equal(image.row(y) + x, image.row(y) + x + 3, canvas.row(y) + x);
    return count;
}

TEST(PaintPreview, ShowsTheStrokeInTheForegroundColourOverTheCanvas)
{
    Paint paint = makeDefaultPaint();
    Brush brush = makeDefaultBrush();
    PaintValues values;
    values.foreground = colourWord(255, 0, 0, 255);
    const CDIB swatch = renderPaintPreview(paint, brush, values, 1, kWidth, kHeight);
    ASSERT_TRUE(swatch.created());
    ASSERT_EQ(swatch.bitsPerPixel(), 24);
    ASSERT_EQ(swatch.width(), kWidth);
    ASSERT_EQ(swatch.height(), kHeight);
    // The wave crosses the middle row at the centre; its dabs cover it fully in red.
    const Bgr centre = pixel(swatch, kWidth / 2, kHeight / 2);
    EXPECT_GT(centre.red, 240);
    EXPECT_LT(centre.green, 16);
    // The corners are far from every dab: the canvas's grey checks, which differ.
    const Bgr corner = pixel(swatch, 0, 0);
    const Bgr nextCheck = pixel(swatch, 8, 0);
    EXPECT_EQ(corner.red, corner.blue);
    EXPECT_GT(corner.red, 150);
    EXPECT_NE(corner.red, nextCheck.red);

    // The brush's own dab count stops the stroke as it would in the view.
    const int unlimited = paintedPixels(swatch);
    brush.dabCount = 1;
    const int oneDab = paintedPixels(renderPaintPreview(paint, brush, values, 1, kWidth, kHeight));
    EXPECT_GT(oneDab, 0);
    EXPECT_LT(oneDab * 3, unlimited);
    // A bigger scale gives a bigger head.
    brush.dabCount = 0;
    EXPECT_GT(paintedPixels(renderPaintPreview(paint, brush, values, 2, kWidth, kHeight)), unlimited);
}

TEST(PaintPreview, APaintWithoutColourShowsItsGreyMap)
{
    Paint paint = makeDefaultPaint();
    paint.colourOn = 0;
    paint.bumpOn = 1;
    PaintValues values;
    values.bumpValue = 255;
    const CDIB swatch = renderPaintPreview(paint, makeDefaultBrush(), values, 1, kWidth, kHeight);
    // Flat bump (128) around a raised stroke, shown as grey.
    const Bgr corner = pixel(swatch, 0, 0);
    EXPECT_NEAR(corner.red, 128, 1);
    EXPECT_EQ(corner.green, corner.red);
    const Bgr centre = pixel(swatch, kWidth / 2, kHeight / 2);
    EXPECT_GT(centre.red, 240);
    EXPECT_EQ(centre.red, centre.blue);
}

TEST(PaintPreview, AbsurdSizesAndFieldsAreClampedNotTrusted)
{
    Brush brush = makeDefaultBrush();
    brush.spacingMode = 3; // continuous
    brush.xSpacing = -2147483647 - 1;
    brush.xSize = 2147483647;
    brush.headType = 0;
    const CDIB tiny = renderPaintPreview(makeDefaultPaint(), brush, PaintValues{}, 99, 0, -5);
    EXPECT_EQ(tiny.width(), kPaintPreviewMinSide);
    EXPECT_EQ(tiny.height(), kPaintPreviewMinSide);
    const CDIB huge = renderPaintPreview(makeDefaultPaint(), brush, PaintValues{}, 4, 1 << 30, 3);
    EXPECT_EQ(huge.width(), kPaintPreviewMaxSide);
}

} // namespace
} // namespace daub
