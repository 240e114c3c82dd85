#pragma once
// What a scene's layers will take, known before any of them is allocated, and the
// limit above which a scene is refused instead of exhausting the machine: a small
// file can declare thousands of materials or maps of 16384 x 16384 texels.

#include <cstdint>
#include <string>

namespace daub {

// Bytes of one layer image, rows padded as CDIB pads them; colour is 24-bit, else 8-bit grey.
std::uint64_t layerImageBytes(int width, int height, bool colour);

// Bytes of a stack of layerCount layers: each layer's image and, from layer 1 on, its alpha.
std::uint64_t layerStackBytes(int width, int height, bool colour, int layerCount);

// The limit: DAUBWERK_LAYER_MEMORY_MB (megabytes) when set to a positive number,
// else three quarters of the physical memory.
std::uint64_t defaultLayerMemoryLimit();

// "This scene needs 94 GB of layer memory, more than the 17 GB this machine can give.  Cannot load"
std::string layerMemoryRefusal(std::uint64_t neededBytes, std::uint64_t limitBytes);

} // namespace daub
