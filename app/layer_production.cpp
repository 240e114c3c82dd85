/*
 * Turns each material's loaded map images into paint layer stacks in two passes. produceLayers
 * first builds a Plan per material from its map sizes and, where needed, the size dialogs, and
 * sums the bytes every stack will take. Only when that sum fits session.layerMemoryLimit does the
 * second pass call produceMaterial for each textured material. A cancel or a failure runs
 * undoProduction over the materials touched so far. Materials are indexed from 1 throughout.
 */
#include "app/layer_production.h"

#include "app/fit_draw.h"
#include "model/layer_memory.h"
#include "session/session.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace daub {

namespace {

// Shown when a planned size is zero or negative, or when produceMaterial cannot allocate a layer.
constexpr std::string_view kNotEnoughMemory =
    "Not enough memory to complete this action.  Try increasing virtual memory settings.";

// Renderer layer contents of a map type that has no map.
constexpr std::uint8_t kDefaultGrey[kMapTypeCount] = {128, 128, 255, 0, 0}; // by MapType

// The map image of a type's slot, or null unless reference 0 of that slot is in use and its image
// was created, so a failed load counts the same as no map.
const CDIB* slotImage(const Material& m, MapType type)
{
    const int slot = static_cast<int>(mapTypeInfo(type).slot);
    if (!m.mapSlots[static_cast<std::size_t>(slot)].inUse(0))
        return nullptr;
    const CDIB* image = m.slotImages[static_cast<std::size_t>(slot)][0].get();
    return image && image->created() ? image : nullptr;
}

// Frees both reference images of every slot once their pixels are in the layers; after this,
// slotImage returns null for the material.
void releaseSlotImages(Material& m)
{
    for (auto& pair : m.slotImages)
        for (auto& image : pair)
            image.reset();
}

// Creates layer j of a stack: its image (24-bit or grey) and, from layer 1 on, an
// alpha filled with 255. False when memory runs out.
bool createLayer(LayerStack& st, int j, bool colour, int w, int h, std::string_view name)
{
    auto image = std::make_unique<CDIB>();
    if (!(colour ? image->createColour(w, h) : image->createGrey(w, h)))
        return false;
    st.images[static_cast<std::size_t>(j)] = std::move(image);
    // Layer 0, the renderer layer, has no alpha; every later layer gets a fully opaque one.
    if (j > 0) {
        auto alpha = std::make_unique<CDIB>();
        if (!alpha->createGrey(w, h))
            return false;
        alpha->fill(255);
        st.alphas[static_cast<std::size_t>(j)] = std::move(alpha);
    }
    st.names[static_cast<std::size_t>(j)] = std::string(name);
    // The count moves to j + 1 only after the image and its alpha both exist, so a failed layer is
    // never counted.
    st.layerCount = static_cast<std::int8_t>(j + 1);
    return true;
}

// rgb is packed as 0xRRGGBB and stored blue, green, red in each 3-byte pixel: 0x336699 writes
// 0x99, 0x66, 0x33.
void fillColour(CDIB& image, std::uint32_t rgb)
{
    const std::uint8_t r = static_cast<std::uint8_t>(rgb >> 16), g = static_cast<std::uint8_t>(rgb >> 8),
                       b = static_cast<std::uint8_t>(rgb);
    for (int y = 0; y < image.height(); ++y) {
        std::uint8_t* p = image.row(y);
        for (int x = 0; x < image.width(); ++x, p += 3) {
            p[0] = b;
            p[1] = g;
            p[2] = r;
        }
    }
}

void copyPixels(const CDIB& from, CDIB& to)
{
    // Copies the smaller of the two byte sizes, so mismatched images never overrun;
    // produceMaterial only copies between layers of equal size.
    std::copy_n(from.bits(), std::min(from.byteSize(), to.byteSize()), to.bits());
}

// Sets up one material; false on an allocation failure.
bool produceMaterial(Material& m, int width, int height, bool generated,
                     const std::array<FitMode, kMapTypeCount>& fit)
{
    // Every type starts on layer 0; a type moves to layer 1 only when it gets a base layer below.
    m.currentLayer.fill(0);
    m.mapWidth = width;
    m.mapHeight = height;

    LayerStack& colour = m.stack(MapType::Colour);
    if (!createLayer(colour, 0, true, width, height, kRendererLayerName))
        return false;
    const CDIB* colourMap = slotImage(m, MapType::Colour);
    // Colour gets a 24-bit base layer when there is a map or a generated colour; the renderer
    // layer is painted first and then copied, so both start identical.
    if (generated || colourMap) {
        if (!createLayer(colour, 1, true, width, height, mapTypeInfo(MapType::Colour).baseLayerName))
            return false;
        m.currentLayer[index(MapType::Colour)] = 1;
        if (generated)
            fillColour(*colour.images[0], m.diffuse);
        else
            drawFitted(*colourMap, *colour.images[0], fit[index(MapType::Colour)]);
        copyPixels(*colour.images[0], *colour.images[1]);
    } else {
        colour.images[0]->fill(kDefaultGrey[index(MapType::Colour)]);
    }

    // These four are grey stacks: a map is drawn at full colour into temp and then reduced to
    // grey.
    for (MapType type : {MapType::Bump, MapType::SelfIllum, MapType::Opacity, MapType::Shininess}) {
        LayerStack& st = m.stack(type);
        if (!createLayer(st, 0, false, width, height, kRendererLayerName))
            return false;
        const CDIB* map = slotImage(m, type);
        if (!map) {
            st.images[0]->fill(kDefaultGrey[index(type)]);
            continue;
        }
        CDIB temp;
        if (!temp.createColour(width, height) ||
            !createLayer(st, 1, false, width, height, mapTypeInfo(type).baseLayerName))
            return false;
        m.currentLayer[index(type)] = 1;
        drawFitted(*map, temp, fit[index(type)]);
        for (int y = 0; y < height; ++y) {
            const std::uint8_t* s = temp.row(y);
            std::uint8_t* r = st.images[0]->row(y);
            std::uint8_t* b = st.images[1]->row(y);
            for (int x = 0; x < width; ++x, s += 3) {
                // Grey is the integer mean of the three channels, summed in int so it cannot wrap:
                // (200, 100, 30) gives 330 / 3 = 110, written to both layers.
                const auto grey = static_cast<std::uint8_t>((s[0] + s[1] + s[2]) / 3);
                r[x] = grey;
                b[x] = grey;
            }
        }
    }
    releaseSlotImages(m);
    return true;
}

void undoProduction(Scene& scene, std::size_t lastMaterial)
{
    // Covers materials 1 to lastMaterial, clipped to the scene's size, so a lastMaterial of 0
    // touches nothing.
    for (std::size_t i = 1; i <= lastMaterial && i < scene.materials.size(); ++i) {
        Material& m = scene.materials[i];
        for (LayerStack& st : m.stacks)
            st.clear();
        m.textured = 0;
        for (MapSlot& slot : m.mapSlots) {
            // Both references of every slot are marked unused, and the images waiting beside the
            // slots are freed just below.
            slot.setInUse(false, 0);
            slot.setInUse(false, 1);
        }
        releaseSlotImages(m);
    }
}

} // namespace

int produceLayers(Session& session)
{
    Scene& scene = session.scene;
    UiServices& ui = session.ui();
    ui.setStatusText("Producing paint layers...");

    // First every material's size and kind, from its maps and the dialogs; nothing is
    // allocated until the whole scene is known to fit.
    struct Plan {
        // textured marks a material whose layers are produced, generated marks a colour filled
        // from the diffuse, width and height give the texture size, and fit holds the fit mode of
        // each map type.
        bool textured = false;
        bool generated = false;
        int width = 0;
        int height = 0;
        std::array<FitMode, kMapTypeCount> fit{};
    };
    std::vector<Plan> plans(scene.materials.size());
    std::uint64_t layerBytes = 0;
    for (std::size_t mi = 1; mi < scene.materials.size(); ++mi) {
        Material& m = scene.materials[mi];
        Plan& plan = plans[mi];
        TexturemapSizeRequest sizes;
        sizes.materialName = std::string(m.nameView());
        bool textured = false;
        bool mismatch = false;
        int firstWidth = 0, firstHeight = 0;
        // The texture size is the largest width and the largest height over all present maps.
        // mismatch is set when any map differs from the first one found: 512x256 and 256x512 give
        // 512x512 with a mismatch.
        for (const MapTypeInfo& info : kMapTypes) {
            const CDIB* map = slotImage(m, info.type);
            if (!map)
                continue;
            auto& entry = sizes.maps[static_cast<std::size_t>(index(info.type))];
            entry = {true, m.slot(info.slot).fileName(), map->width(), map->height()};
            if (textured && (map->width() != firstWidth || map->height() != firstHeight))
                mismatch = true;
            if (!textured) {
                firstWidth = map->width();
                firstHeight = map->height();
            }
            sizes.width = std::max(sizes.width, map->width());
            sizes.height = std::max(sizes.height, map->height());
            textured = true;
        }

        plan.width = sizes.width;
        plan.height = sizes.height;
        // With no map, the user may generate a colour from the diffuse at a chosen size (512x512
        // is offered); declining leaves the material untextured. Cancel undoes the earlier
        // materials and stops.
        if (!textured) {
            const auto choice = ui.askBitmapTexture({sizes.materialName, 512, 512});
            if (!choice) {
                undoProduction(scene, mi - 1);
                return kProductionCancelled;
            }
            if (!choice->generateFromDiffuse)
                continue;
            plan.width = std::abs(choice->width);
            plan.height = std::abs(choice->height);
            plan.generated = true;
        } else if (mismatch) {
            const auto choice = ui.askTexturemapSize(sizes);
            if (!choice) {
                undoProduction(scene, mi - 1);
                return kProductionCancelled;
            }
            plan.width = std::abs(choice->width);
            plan.height = std::abs(choice->height);
            plan.fit = choice->fit;
        }
        plan.textured = true;
        // A renderer layer per map type, and a base layer with its alpha where there is content.
        for (const MapTypeInfo& info : kMapTypes) {
            const bool colour = info.type == MapType::Colour;
            const bool base = slotImage(m, info.type) || (colour && plan.generated);
            // A type counts two layers when it will have a base layer and one otherwise, the same
            // rule that produceMaterial follows.
            layerBytes += layerStackBytes(plan.width, plan.height, colour, base ? 2 : 1);
        }
    }
    // Checked before anything is allocated; on refusal, every material's slots and waiting images
    // are released.
    if (layerBytes > session.layerMemoryLimit) {
        undoProduction(scene, scene.materials.size() - 1);
        ui.message(layerMemoryRefusal(layerBytes, session.layerMemoryLimit), "", MessageIcon::Stop);
        return kProductionCancelled;
    }

    for (std::size_t mi = 1; mi < scene.materials.size(); ++mi) {
        Material& m = scene.materials[mi];
        const Plan& plan = plans[mi];
        for (LayerStack& st : m.stacks)
            st.viewers.fill(nullptr);
        if (!plan.textured) {
            m.textured = 0;
            continue;
        }
        m.textured = 1;
        // A zero size is reported as a memory failure; undoProduction includes material mi, whose
        // stacks may be only partly made.
        if (plan.width <= 0 || plan.height <= 0 ||
            !produceMaterial(m, plan.width, plan.height, plan.generated, plan.fit)) {
            undoProduction(scene, mi);
            ui.message(kNotEnoughMemory, "", MessageIcon::Stop);
            return kProductionCancelled;
        }
    }
    return 0;
}

} // namespace daub
