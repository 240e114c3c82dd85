#pragma once
// The Layers window's page: the materials, the map types of one material in the
// order New offers them, the layers of one stack, the choice of the layer to paint
// into, the render-layer-on-object switch and the five commands of the window's
// context menu. The window itself is a thin face over these functions.
//
// Every function that changes what the object shows recomposites the material's
// whole map and renders the view before it returns.

#include "model/scene.h"
#include "model/ui_services.h"
#include "paint/layer_commands.h"
#include "interaction/view_display.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace daub {

class Session;

// How layer 0 is listed (its stored name differs in letter case).
constexpr std::string_view kRendererLayerListName = "Renderer Layer (View Only)";
constexpr std::string_view kRenderLayerOnObjectLabel = "Render Layer On Object";

// The map type list's entries, parallel to kNewLayerTypeOrder.
constexpr std::array<std::string_view, kMapTypeCount> kLayerTypeListNames = {"Colour", "Self Illum", "Bump",
                                                                             "Shininess", "Opacity"};

enum class LayerMenuCommand { CollapseAll, NewLayer, DeleteLayer, PromoteLayer, DemoteLayer };

struct LayerMenuItem {
    LayerMenuCommand command;
    std::string_view text;
};

// The context menu of the layers list, in order.
constexpr std::array<LayerMenuItem, 5> kLayerContextMenu{{
    {LayerMenuCommand::CollapseAll, "Collapse &All"},
    {LayerMenuCommand::NewLayer, "&New Layer"},
    {LayerMenuCommand::DeleteLayer, "&Delete Layer"},
    {LayerMenuCommand::PromoteLayer, "&Promote Layer"},
    {LayerMenuCommand::DemoteLayer, "D&emote Layer"},
}};

// The names of materials 1..count (entry i names material i + 1; material 0, the
// default material, is never painted). Empty while no scene is loaded.
std::vector<std::string> layerMaterialNames(const Scene& scene);

// The material with that number when it may be shown in the window (1..count),
// else null.
Material* layerMaterial(Scene& scene, int materialIndex);

// The rows of one stack, bottom first: "Renderer Layer (View Only)", then the names
// of layers 1 and up. Empty for a material without layers (the window then shows
// "Material has no texture.  No layers defined").
std::vector<std::string> layerRowNames(const Material& material, MapType type);

// The layer the stack paints into, or -1 when the material has no such stack.
int currentLayerRow(const Material& material, MapType type);

// Makes the layer the stack's current layer (layer 0 is accepted and means that
// nothing is painted in this map type) and the layer the object shows while the
// render-layer-on-object switch is on; with the switch on the map is recomposited
// and the view renders. False, nothing changed, when the layer does not exist.
bool chooseLayer(Material& material, ViewDisplay& display, MapType type, int layer);

// Sets the render-layer-on-object switch, recomposites and renders.
void setRenderLayerOnObject(Material& material, ViewDisplay& display, bool on);

// Runs one context-menu command on the stack of a material (1..count) and map type,
// with the command's questions and refusals through the session's UiServices; New
// asks for the name first (Cancel does nothing). When the stack changed, the undo
// history stops restoring the dabs recorded before on the layers the command
// renumbered or merged into (their numbers name other layers now), the shown layer
// follows the new current layer and the view renders. An unknown material does
// nothing (Unchanged).
LayerCommandResult runLayerMenuCommand(Session& session, ViewDisplay& display, int materialIndex, MapType type,
                                       LayerMenuCommand command);

} // namespace daub
