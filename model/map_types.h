#pragma once
// Map types and their fixed correspondences: layer stack position, stored file
// letter, 3D Studio map slot and the names the user sees.

#include <array>
#include <cstdint>
#include <string_view>

namespace daub {

enum class MapType : std::uint8_t { Colour = 0, Bump = 1, Opacity = 2, SelfIllum = 3, Shininess = 4 };
constexpr int kMapTypeCount = 5;

// Map slots of a material, in stored order. Slot 1 is carried but never read.
enum class MapSlotIndex : std::uint8_t { Colour = 0, Unused = 1, Opacity = 2, Bump = 3, Shininess = 4, SelfIllum = 5 };
constexpr int kMapSlotCount = 6;

struct MapTypeInfo {
    MapType type;
    char fileLetter;             // in stored layer file names ("M%dCM%d.pcx")
    MapSlotIndex slot;           // which map slot feeds this map type
    std::string_view uiName;     // "Colour", "Bump", ...
    std::string_view baseLayerName;
    std::string_view newLayerName;
};

constexpr std::array<MapTypeInfo, kMapTypeCount> kMapTypes{{
    {MapType::Colour, 'C', MapSlotIndex::Colour, "Colour", "Colour Base Layer", "New Colour Layer"},
    {MapType::Bump, 'B', MapSlotIndex::Bump, "Bump", "Bump Base Layer", "New Bump Layer"},
    {MapType::Opacity, 'O', MapSlotIndex::Opacity, "Opacity", "Opacity Base Layer", "New Opacity Layer"},
    {MapType::SelfIllum, 'I', MapSlotIndex::SelfIllum, "Self-Illum", "Illum Base Layer", "New Self Illum Layer"},
    {MapType::Shininess, 'S', MapSlotIndex::Shininess, "Shininess", "Shininess Base Layer", "New Shininess Layer"},
}};

constexpr const MapTypeInfo& mapTypeInfo(MapType type) { return kMapTypes[static_cast<int>(type)]; }
constexpr int index(MapType type) { return static_cast<int>(type); }
// Bytes per texel of a map type's layer images (Colour 3: blue, green, red; the
// others and every alpha plane are 8-bit grey).
constexpr int layerChannels(MapType type) { return type == MapType::Colour ? 3 : 1; }
constexpr int kAlphaBitsPerPixel = 8;

constexpr std::string_view kRendererLayerName = "Renderer Layer (view only)";

} // namespace daub
