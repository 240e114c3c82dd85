#pragma once
// The paint system block of a project file: the global paint values, the colour
// swatches and the whole brush and paint tables. A block is read completely into a
// value of its own before anything the user has is replaced.

#include "paint/brush.h"
#include "paint/paint.h"

#include <cstdint>
#include <string>
#include <vector>

namespace daub {

class ByteReader;
class ByteWriter;

struct PaintSystemBlock {
    PaintValues values;
    std::int32_t paintingState = 0;
    std::string brushFilePath; // stored, ignored on reading
    std::string paintFilePath;
    std::vector<Brush> brushes;
    std::vector<Paint> paints;
};

void writePaintSystemBlock(ByteWriter& out, const PaintSystemBlock& block);
// Fails on a short block or on counts the remaining bytes cannot hold.
bool readPaintSystemBlock(ByteReader& in, PaintSystemBlock& block);

} // namespace daub
