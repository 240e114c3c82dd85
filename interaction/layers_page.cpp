#include "interaction/layers_page.h"

#include "session/session.h"
#include "paint/composite.h"

#include <algorithm>

namespace daub {

namespace {

int stackCount(const Material& m, MapType type) { return std::clamp<int>(m.stack(type).layerCount, 0, kMaxLayers); }

bool hasLayers(const Material& m, MapType type) { return m.textured && stackCount(m, type) > 0; }

// Redraws what the object shows after the chosen layer or the switch changed. Only
// the shown-layer view depends on them; the plain composite is left as it is.
void showChosenLayer(Material& m, ViewDisplay& display)
{
    compositeWholeMap(m);
    display.renderView();
}

struct LayerSpan {
    int first = 0;
    int last = -1;
};

// The layer numbers whose layer or contents a command that succeeded changed: New
// gives a number that may have named a deleted layer, Delete moves every layer above
// it down, Promote and Demote swap two, Collapse All merges all into the base.
LayerSpan changedLayers(LayerMenuCommand command, int countBefore, int currentBefore)
{
    switch (command) {
    case LayerMenuCommand::NewLayer: return {countBefore, countBefore};
    case LayerMenuCommand::DeleteLayer: return {currentBefore, countBefore - 1};
    case LayerMenuCommand::PromoteLayer: return {currentBefore - 1, currentBefore};
    case LayerMenuCommand::DemoteLayer: return {currentBefore, currentBefore + 1};
    case LayerMenuCommand::CollapseAll: return {1, countBefore - 1};
    }
    return {};
}

} // namespace

std::vector<std::string> layerMaterialNames(const Scene& scene)
{
    std::vector<std::string> names;
    if (scene.empty())
        return names;
    const int count = std::min<int>(scene.materialCount, static_cast<int>(scene.materials.size()) - 1);
    for (int i = 1; i <= count; ++i)
        names.emplace_back(scene.materials[static_cast<std::size_t>(i)].nameView());
    return names;
}

Material* layerMaterial(Scene& scene, int materialIndex)
{
    if (scene.empty() || materialIndex < 1 || materialIndex > scene.materialCount
        || static_cast<std::size_t>(materialIndex) >= scene.materials.size())
        return nullptr;
    return &scene.materials[static_cast<std::size_t>(materialIndex)];
}

std::vector<std::string> layerRowNames(const Material& m, MapType type)
{
    std::vector<std::string> rows;
    if (!hasLayers(m, type))
        return rows;
    const int count = stackCount(m, type);
    rows.emplace_back(kRendererLayerListName);
    for (int k = 1; k < count; ++k)
        rows.push_back(m.stack(type).names[static_cast<std::size_t>(k)]);
    return rows;
}

int currentLayerRow(const Material& m, MapType type)
{
    if (!hasLayers(m, type))
        return -1;
    return std::clamp<int>(m.currentLayer[index(type)], 0, stackCount(m, type) - 1);
}

bool chooseLayer(Material& m, ViewDisplay& display, MapType type, int layer)
{
    if (!hasLayers(m, type) || layer < 0 || layer >= stackCount(m, type))
        return false;
    m.currentLayer[index(type)] = static_cast<std::int8_t>(layer);
    const LayerRef chosen{type, static_cast<std::int8_t>(layer)};
    const bool shownChanged = m.shownLayer.type != chosen.type || m.shownLayer.layer != chosen.layer;
    m.shownLayer = chosen;
    if (m.renderLayerOnObject && shownChanged)
        showChosenLayer(m, display);
    return true;
}

void setRenderLayerOnObject(Material& m, ViewDisplay& display, bool on)
{
    if ((m.renderLayerOnObject != 0) == on)
        return;
    m.renderLayerOnObject = on ? 1 : 0;
    showChosenLayer(m, display);
}

LayerCommandResult runLayerMenuCommand(Session& session, ViewDisplay& display, int materialIndex, MapType type,
                                       LayerMenuCommand command)
{
    Material* material = layerMaterial(session.scene, materialIndex);
    if (!material)
        return LayerCommandResult::Unchanged;
    Material& m = *material;
    UiServices& ui = session.ui();
    const int countBefore = stackCount(m, type);
    const int currentBefore = m.currentLayer[index(type)];
    LayerCommandResult result = LayerCommandResult::Unchanged;
    switch (command) {
    case LayerMenuCommand::CollapseAll: result = collapseAllLayers(ui, m, type); break;
    case LayerMenuCommand::NewLayer: {
        if (!hasLayers(m, type))
            return LayerCommandResult::Unchanged;
        std::optional<std::string> name = askNewLayerName(ui, type);
        if (!name)
            return LayerCommandResult::Declined;
        result = newLayer(ui, m, type, std::move(*name));
        break;
    }
    case LayerMenuCommand::DeleteLayer: result = deleteLayer(ui, m, type); break;
    case LayerMenuCommand::PromoteLayer: result = promoteLayer(ui, m, type); break;
    case LayerMenuCommand::DemoteLayer: result = demoteLayer(ui, m, type); break;
    }
    if (result != LayerCommandResult::Done)
        return result;
    session.documentChanged = true;
    const LayerSpan changed = changedLayers(command, countBefore, currentBefore);
    session.undo.layersChanged(materialIndex, type, changed.first, changed.last);
    // The highlighted row is the layer the user last chose; after a command it is
    // the stack's new current layer, so the object shows that one too.
    const int current = currentLayerRow(m, type);
    const LayerRef follow{type, static_cast<std::int8_t>(current)};
    const bool shownChanged = m.shownLayer.type != follow.type || m.shownLayer.layer != follow.layer;
    m.shownLayer = follow;
    if (m.renderLayerOnObject && shownChanged)
        compositeWholeMap(m);
    display.renderView();
    return result;
}

} // namespace daub
