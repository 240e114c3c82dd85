/*
 * Carries out the layer window's commands on one map type's LayerStack of a Material, where slot 0
 * is the renderer layer, slot 1 the base and layers above it are painted over it. Each command
 * first clamps the stack's count and current index, then asks or refuses through UiServices, then
 * edits images, alphas, names and viewers together so the four arrays stay in step. It ends with
 * compositeWholeMap. Collapse down and Collapse all rely on mergeLayer and compositeStackInto to
 * combine layers before removing them.
 */
#include "paint/layer_commands.h"

#include "paint/composite.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace daub {

namespace {

// What a new layer starts as. The base is opaque and neutral so the composite is
// unchanged by its arrival; a layer above it is transparent (its values only show
// once painted), with Bump at flat 128.
constexpr std::array<std::uint8_t, kMapTypeCount> kBaseFill = {128, 128, 0, 0, 0};
// Colour 0 gives black, Bump 128 is flat, and alpha 0 keeps the new layer invisible until painted.
constexpr std::array<std::uint8_t, kMapTypeCount> kUpperFill = {0, 128, 0, 0, 0};
constexpr std::uint8_t kBaseAlpha = 255;
constexpr std::uint8_t kUpperAlpha = 0;

// The word each map type is shown with in a layer view's title.
constexpr std::array<std::string_view, kMapTypeCount> kTitleTypeWords = {"Colour", "Bump", "Opacity", "Illum", "Shiny"};

constexpr int kBaseLayer = 1;

// Refusals need only an Ok button, so the caller learns nothing from the answer.
void refuse(UiServices& ui, std::string_view text) { ui.message(text, "", MessageIcon::Warning, MessageButtons::Ok); }

bool confirm(UiServices& ui, std::string_view question)
{
    return ui.message(question, "", MessageIcon::Question, MessageButtons::YesNo) == MessageAnswer::Yes;
}

// Clamping keeps a corrupt layerCount from indexing past the fixed-size arrays; a negative count
// reads as 0.
int countOf(const LayerStack& stack) { return std::clamp<int>(stack.layerCount, 0, kMaxLayers); }

// The current layer of the stack, or -1 when it does not name a layer of it.
int currentOf(const Material& m, MapType type)
{
    // Both this value and the result are an index into the stack, so -1 lets every caller test
    // validity with one comparison.
    const int k = m.currentLayer[index(type)];
    return k >= 0 && k < countOf(m.stack(type)) ? k : -1;
}

void swapLayers(LayerStack& stack, int a, int b)
{
    // Viewers are not swapped, so each open view stays with its slot rather than following the
    // layer's content.
    std::swap(stack.images[a], stack.images[b]);
    std::swap(stack.alphas[a], stack.alphas[b]);
    std::swap(stack.names[a], stack.names[b]);
}

// Frees layer k and moves the layers above it down one place.
void removeLayer(LayerStack& stack, int k)
{
    // The viewer pointer is taken before the shift so it can be told after the stack is consistent
    // again.
    const int count = countOf(stack);
    LayerViewer* viewer = stack.viewers[k];
    stack.viewers[k] = nullptr;
    stack.images[k].reset();
    stack.alphas[k].reset();
    stack.names[k].clear();
    for (int i = k; i + 1 < count; ++i) {
        stack.images[i] = std::move(stack.images[i + 1]);
        stack.alphas[i] = std::move(stack.alphas[i + 1]);
        stack.names[i] = std::move(stack.names[i + 1]);
        stack.viewers[i] = stack.viewers[i + 1];
    }
    // After the shift the top slot's image and alpha are moved-from and empty; its viewer and name
    // are cleared explicitly. When k is the top layer the loop does nothing and these lines just
    // clear it again.
    stack.viewers[count - 1] = nullptr;
    stack.names[count - 1].clear();
    stack.layerCount = static_cast<std::int8_t>(count - 1);
    if (viewer)
        viewer->layerRemoved();
}

// Two images that were never created never match, even when their sizes agree.
bool sameFormat(const CDIB& a, const CDIB& b)
{
    return a.created() && b.created() && a.width() == b.width() && a.height() == b.height()
        && a.bitsPerPixel() == b.bitsPerPixel();
}

} // namespace

std::optional<std::string> askNewLayerName(UiServices& ui, MapType type)
{
    return ui.askText(kNewLayerTitle, "Name:", mapTypeInfo(type).newLayerName);
}

LayerCommandResult newLayer(UiServices& ui, Material& m, MapType type, std::string name)
{
    LayerStack& stack = m.stack(type);
    const int count = countOf(stack);
    // A count of 0 means there is no renderer layer, so there is nothing to stack onto.
    if (count < 1)
        return LayerCommandResult::Unchanged;
    if (count >= kMaxLayers) {
        refuse(ui, kTooManyLayersText);
        return LayerCommandResult::Refused;
    }
    auto image = std::make_unique<CDIB>();
    auto alpha = std::make_unique<CDIB>();
    // Colour layers get a colour image; every other map type, and every alpha, is 8-bit grey.
    const bool made = (type == MapType::Colour ? image->createColour(m.mapWidth, m.mapHeight)
                                               : image->createGrey(m.mapWidth, m.mapHeight))
        && alpha->createGrey(m.mapWidth, m.mapHeight);
    if (!made) {
        refuse(ui, kLayerMemoryText);
        return LayerCommandResult::Refused;
    }
    // With only the renderer present, the new layer lands in slot 1 and becomes the opaque base.
    const bool base = count == kBaseLayer;
    image->fill(base ? kBaseFill[index(type)] : kUpperFill[index(type)]);
    alpha->fill(base ? kBaseAlpha : kUpperAlpha);
    stack.images[count] = std::move(image);
    stack.alphas[count] = std::move(alpha);
    stack.names[count] = std::move(name);
    stack.viewers[count] = nullptr;
    stack.layerCount = static_cast<std::int8_t>(count + 1);
    m.currentLayer[index(type)] = static_cast<std::int8_t>(count);
    compositeWholeMap(m);
    return LayerCommandResult::Done;
}

LayerCommandResult deleteLayer(UiServices& ui, Material& m, MapType type)
{
    // The question comes before the layer is checked, so a refusal can follow a Yes.
    if (!confirm(ui, kDeleteLayerQuestion))
        return LayerCommandResult::Declined;
    const int k = currentOf(m, type);
    if (k < 0)
        return LayerCommandResult::Unchanged;
    if (k == 0) {
        refuse(ui, kDeleteRendererText);
        return LayerCommandResult::Refused;
    }
    removeLayer(m.stack(type), k);
    // The layer below becomes current. It is at least the base, because k is at least 1 here.
    m.currentLayer[index(type)] = static_cast<std::int8_t>(k - 1);
    compositeWholeMap(m);
    return LayerCommandResult::Done;
}

LayerCommandResult promoteLayer(UiServices& ui, Material& m, MapType type)
{
    const int k = currentOf(m, type);
    // Layer 1 may not drop into slot 0, and the renderer cannot move, so only layers 2 and up
    // qualify; an invalid index (-1) is refused too.
    if (k < 2) {
        refuse(ui, kPromoteRefusalText);
        return LayerCommandResult::Refused;
    }
    swapLayers(m.stack(type), k, k - 1);
    m.currentLayer[index(type)] = static_cast<std::int8_t>(k - 1);
    compositeWholeMap(m);
    return LayerCommandResult::Done;
}

LayerCommandResult demoteLayer(UiServices& ui, Material& m, MapType type)
{
    const int k = currentOf(m, type);
    // For example, with 4 layers only k = 1 or 2 can move up; k = 3 is the top.
    if (k < 1 || k >= countOf(m.stack(type)) - 1) {
        refuse(ui, kDemoteRefusalText);
        return LayerCommandResult::Refused;
    }
    swapLayers(m.stack(type), k, k + 1);
    m.currentLayer[index(type)] = static_cast<std::int8_t>(k + 1);
    compositeWholeMap(m);
    return LayerCommandResult::Done;
}

LayerCommandResult collapseLayerDown(UiServices& ui, Material& m, MapType type)
{
    if (!confirm(ui, kCollapseQuestion))
        return LayerCommandResult::Declined;
    const int k = currentOf(m, type);
    LayerStack& stack = m.stack(type);
    // Merging into layer 1 is allowed but into the renderer is not, hence k of at least 2.
    // mergeLayer runs only after all four images are checked present, and the layer is removed
    // only if the merge succeeded.
    if (k < 2 || !stack.images[k] || !stack.alphas[k] || !stack.images[k - 1] || !stack.alphas[k - 1]
        || !mergeLayer(*stack.images[k], *stack.alphas[k], *stack.images[k - 1], *stack.alphas[k - 1])) {
        refuse(ui, kCollapseRefusalText);
        return LayerCommandResult::Refused;
    }
    removeLayer(stack, k);
    m.currentLayer[index(type)] = static_cast<std::int8_t>(k - 1);
    compositeWholeMap(m);
    return LayerCommandResult::Done;
}

LayerCommandResult collapseAllLayers(UiServices& ui, Material& m, MapType type)
{
    if (!confirm(ui, kCollapseAllQuestion))
        return LayerCommandResult::Declined;
    LayerStack& stack = m.stack(type);
    const int count = countOf(stack);
    // With fewer than three layers there is nothing above the base to fold in.
    if (count < 3 || !stack.images[0] || !stack.images[kBaseLayer])
        return LayerCommandResult::Unchanged;
    // The base takes the plain composite. It is computed afresh rather than copied
    // from the renderer layer, which holds another layer while the material shows a
    // chosen layer on the object (copying it then would wipe the map).
    CDIB& renderer = *stack.images[0];
    CDIB& base = *stack.images[kBaseLayer];
    if (!sameFormat(renderer, base) || !compositeStackInto(m, type, renderer))
        return LayerCommandResult::Unchanged;
    // Only the image bytes are copied; the base's alpha image is left as it was.
    std::copy_n(renderer.bits(), renderer.byteSize(), base.bits());
    // Removing from the top down means no layer shifts before it is removed.
    for (int k = count - 1; k > kBaseLayer; --k)
        removeLayer(stack, k);
    m.currentLayer[index(type)] = kBaseLayer;
    compositeWholeMap(m);
    return LayerCommandResult::Done;
}

bool mergeLayer(const CDIB& upperImage, const CDIB& upperAlpha, CDIB& lowerImage, CDIB& lowerAlpha)
{
    if (!sameFormat(upperImage, lowerImage) || !sameFormat(upperAlpha, lowerAlpha) || upperAlpha.bitsPerPixel() != 8
        || upperImage.width() != upperAlpha.width() || upperImage.height() != upperAlpha.height())
        return false;
    // For example, 24-bit colour gives 3 channels per texel and 8-bit grey gives 1.
    const int channels = upperImage.bitsPerPixel() / 8;
    for (int y = 0; y < upperImage.height(); ++y) {
        const std::uint8_t* up = upperImage.row(y);
        const std::uint8_t* upAlpha = upperAlpha.row(y);
        std::uint8_t* low = lowerImage.row(y);
        std::uint8_t* lowAlpha = lowerAlpha.row(y);
        for (int x = 0; x < upperImage.width(); ++x) {
            // W runs 1..256, so an upper alpha of 255 gives a full step. For example, with a = 100
            // and W = 256, the lower alpha becomes 100 + (155 x 256 >> 8) = 255.
            const int w = upAlpha[x] + 1;
            const int a = lowAlpha[x];
            lowAlpha[x] = static_cast<std::uint8_t>(a + (((255 - a) * w) >> 8));
            for (int c = 0; c < channels; ++c) {
                const int i = x * channels + c;
                // The test uses the lower alpha from before the update, so a texel that was empty
                // below takes the upper value outright.
                low[i] = a == 0 ? up[i] : static_cast<std::uint8_t>(low[i] + (((up[i] - low[i]) * w) >> 8));
            }
        }
    }
    return true;
}

std::string layerViewTitle(const Material& m, MapType type, int layer)
{
    const LayerStack& stack = m.stack(type);
    // Untextured materials and out-of-range layer indices both get the no-texture title.
    if (!m.textured || layer < 0 || layer >= countOf(stack))
        return std::string(kNoTextureTitle);
    std::string title = "Material: ";
    title += m.nameView();
    title += "  -  Layer: ";
    title += stack.names[layer];
    title += "  -  Type: ";
    title += kTitleTypeWords[index(type)];
    return title;
}

} // namespace daub
