#pragma once
// The core's preview pictures as Qt images: a brush's head mask (coverage drawn
// dark on white, as paint on paper) and the paint editor's swatch.

#include "paint/head_mask.h"
#include "platform/cdib.h"

#include <QImage>

namespace daub::ui {

QImage headMaskImage(const HeadMask& mask);
// A 24-bit CDIB as an image of its own (the bits are copied).
QImage colourImage(const CDIB& image);

} // namespace daub::ui
