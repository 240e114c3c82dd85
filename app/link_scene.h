#pragma once
// A scene received from a host, as one more importer: the mesh block read by the
// link library becomes an ImportedModel that installModel() takes like a file's,
// and the map images the host sent wait beside the map slots for layer production.

#include "io/imported_model.h"
#include "link/link_block.h"
#include "link/link_messages.h"

#include <cstdint>
#include <optional>

namespace daub {

class UiServices;

// The message when an image for a received map cannot be made; the build goes on
// without that map.
constexpr std::string_view kLinkMapMemoryText =
    "Not enough memory to complete this action.  Try increasing virtual memory settings.";

// Brings a face's texture coordinates near the unit square, U first, then V: while
// all three are at least one whole map they move down a map, while all three are
// negative up a map; then a value of exactly one whole map becomes the last texel
// (65535). Values are 16.16 fixed point. Arithmetic rather than a loop, so hostile
// values cost no more than any others.
void shiftFaceTile(std::int32_t (&u)[3], std::int32_t (&v)[3]);

// The model of a checked mesh block: counts and objects (names cut to 16 bytes), vertices
// (not yet centred; the box is filled), V turned back, the tile shift, face arrays,
// corner normals kept for a SoftImage host and left to be made for a MAX host, and
// per material its name, colour and the received maps as 24-bit images beside the
// slots (grey maps with their level in all three channels).
// nullopt when the scene arrays cannot be allocated. ui receives the
// not-enough-memory message for a map whose image cannot be made.
std::optional<ImportedModel> modelFromLink(const link::MeshBlockView& mesh, link::HostKind kind, UiServices& ui);

} // namespace daub
