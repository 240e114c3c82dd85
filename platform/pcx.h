#pragma once
// Our own PCX codec. The image library reads PCX but cannot write it, and project
// layer files are PCX, so the program writes (and, for speed and safety, reads)
// them itself.
//
// Written files: version 5, run-length encoded, 8 bits per plane; 8-bit grey images
// as one plane followed by a 256-entry grey palette, 24-bit images as three planes
// (red, green, blue) per scan line. Each plane line is padded to an even byte count,
// as the format requires, so odd widths carry one zero byte per plane line.
//
// Read files: one-plane 8-bit files with a 256-entry palette (grey or colour, or no
// palette, taken as grey) and three-plane 24-bit files, run-length encoded or raw.
// The reader treats its input as hostile: every size in the header is checked
// against the bytes present before anything is allocated, runs are clipped to their
// scan line, and data that ends early is an error, never a read past the end.

#include "platform/cdib.h"
#include "platform/grey_level.h"
#include "platform/image_result.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <span>
#include <vector>

namespace daub {

// What the reader produces.
enum class PcxTarget {
    Natural, // 8-bit grey for a grey-palette file, 24-bit colour otherwise
    Colour,  // always 24-bit colour (palette entries expanded)
    Grey,    // always 8-bit grey (colour reduced to luminance)
};

// True when the first four bytes are those of a PCX header (maker, version,
// encoding, depth).
bool looksLikePcx(std::span<const std::uint8_t> bytes);

// The image size a PCX header declares (its first 12 bytes suffice), without decoding;
// nothing for bytes that are not a PCX header or declare an empty window.
std::optional<std::pair<int, int>> pcxDeclaredSize(std::span<const std::uint8_t> bytes);

// Encodes an 8-bit grey or 24-bit CDIB (the depth plane of a back buffer is not
// stored). Fails with WrongDepth for an empty bitmap and TooLarge past 65536 pixels
// on a side, which the header cannot express.
ImageResult<std::vector<std::uint8_t>> encodePcx(const CDIB& image);

// Decodes a whole PCX file held in memory. Unsupported: other depths and plane
// counts (1-, 2- and 4-bit files), which callers may hand to the image library.
ImageResult<CDIB> decodePcx(std::span<const std::uint8_t> bytes, PcxTarget target = PcxTarget::Natural);

} // namespace daub
