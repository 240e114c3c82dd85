#pragma once
// The layer commands of the layers window: New, Delete, Promote, Demote, Collapse
// into the layer below and Collapse all, on one material's stack of one map type,
// and the Merge rule they use. None can be undone; those that lose data ask first
// with a question ending "<No Undo>". Every refusal leaves the stack unchanged.
// Every command that changed the stack recomposites the whole map and redraws the
// material's open layer views; the 3D view's refresh is the caller's.

#include "model/scene.h"
#include "model/ui_services.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace daub {

enum class LayerCommandResult {
    Done,      // the stack changed
    Declined,  // the user answered No
    Refused,   // a refusal message was shown
    Unchanged, // nothing to do (no layers, or too few to collapse)
};

// Texts of the commands, exactly as the user sees them.
constexpr std::string_view kTooManyLayersText = "Cannot create more than 20 layers.";
constexpr std::string_view kLayerMemoryText =
    "Not enough memory to complete this action.  Try increasing virtual memory settings.";
constexpr std::string_view kDeleteLayerQuestion = "Do you really want to delete this layer? <No Undo>";
constexpr std::string_view kDeleteRendererText = "Can't delete Renderer layer";
constexpr std::string_view kPromoteRefusalText = "Can't promote Renderer layer, or Layer 1";
constexpr std::string_view kDemoteRefusalText = "Can't demote Renderer layer, or Top Layer";
constexpr std::string_view kCollapseQuestion = "Do you really want to collapse this layer into the layer below? <No Undo>";
constexpr std::string_view kCollapseRefusalText = "Can't collapse into layer below.";
constexpr std::string_view kCollapseAllQuestion = "Do you really want to collapse all the layers? <No Undo>";
constexpr std::string_view kNewLayerTitle = "New Layer Name";
constexpr std::string_view kNoTextureTitle = "Material has no texture.  No layers defined";

// The map types in the order the New layer list offers them.
constexpr std::array<MapType, kMapTypeCount> kNewLayerTypeOrder = {MapType::Colour, MapType::SelfIllum, MapType::Bump,
                                                                   MapType::Shininess, MapType::Opacity};

// Asks for the new layer's name in the "New Layer Name" dialog, proposing the map
// type's default name ("New Colour Layer", ...). Empty when cancelled.
std::optional<std::string> askNewLayerName(UiServices& ui, MapType type);

// New layer: on top of the stack, filled (as the base: the neutral value, alpha 255;
// above it: Colour black, Bump 128, others 0, alpha 0), and made current. Refused
// with "Cannot create more than 20 layers." on a full stack and with the memory text
// when an image cannot be made. A stack without a renderer layer (an untextured
// material) is left alone (Unchanged).
LayerCommandResult newLayer(UiServices& ui, Material& material, MapType type, std::string name);

// Delete the current layer, after the question. Layer 0 is refused.
LayerCommandResult deleteLayer(UiServices& ui, Material& material, MapType type);
// Promote: swaps the current layer with the one below; refused below layer 2.
LayerCommandResult promoteLayer(UiServices& ui, Material& material, MapType type);
// Demote: swaps the current layer with the one above; refused for layer 0 and the top.
LayerCommandResult demoteLayer(UiServices& ui, Material& material, MapType type);
// Collapse into the layer below, after the question: Merge, then delete the current
// layer; refused below layer 2.
LayerCommandResult collapseLayerDown(UiServices& ui, Material& material, MapType type);
// Collapse all, after the question: with three layers or more, layer 1 takes the
// composite and the layers above it go; the base alpha is kept.
LayerCommandResult collapseAllLayers(UiServices& ui, Material& material, MapType type);

// Merge one layer into another of the same format and size, texel by texel, with
// W = upper alpha + 1: lower alpha a += (255 - a) x W >> 8; lower value takes the
// upper value where the lower alpha was 0, else moves toward it by W / 256.
// False (nothing changed) when the four images do not match.
bool mergeLayer(const CDIB& upperImage, const CDIB& upperAlpha, CDIB& lowerImage, CDIB& lowerAlpha);

// The 2D layer view's title: "Material: <name>  -  Layer: <layer name>  -  Type:
// <Colour|Illum|Bump|Shiny|Opacity>", or "Material has no texture.  No layers
// defined" for a material without layers of that map type.
std::string layerViewTitle(const Material& material, MapType type, int layer);

} // namespace daub
