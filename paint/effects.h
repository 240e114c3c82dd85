#pragma once
// The effect dispatcher: every dab of a paint goes through dispatchDab, which picks
// the effect by the paint's id (the default effect for 0 and unknown ids), checks
// the effect's refusals, records the dab for undo and runs the effect's rule in the
// shared texel loop (paint/dab_engine.h).
//
// Three kinds of input: the dab (DabInput: position, head, strength and foreground
// after pressure, the paint values), the settings that hold for the whole stroke
// (EffectContext: the paint, the background, the noise seed, the clone request), and
// the state a few effects carry from dab to dab (EffectState, owned by the tool,
// reset by the dispatcher at a stroke's first dab).

#include "paint/clone_source.h"
#include "paint/dab.h"
#include "paint/effect_catalogue.h"
#include "paint/paint.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace daub {

class ImageLibrary;

inline constexpr std::string_view kNoCloneSourceText = "Please select a clone source";

// What the clone tool asks of a dab. While active, a paint that is not a bitmap
// paint clones instead of running its effect, in the map types switched on here
// (indexed by MapType) rather than the paint's.
struct CloneRequest {
    bool active = false;
    std::optional<CloneSource> source;
    std::array<bool, kMapTypeCount> mapTypes{true, true, true, true, true};
};

// The settings of a whole stroke.
struct EffectContext {
    const Paint* paint = nullptr;   // null: the default effect
    std::uint32_t background = kStartBackground; // colour word; its strength byte is not read
    std::uint32_t noiseSeed = 0;    // the value-noise field's seed (Marbled, Cloud Effect)
    float bitmapPaintScale = 1.0f;  // zero, less or not a number: 1
    // Every material of the scene, index 0 the default material: where a clone
    // source is looked up. May be empty when no clone is requested.
    std::span<Material> materials;
    CloneRequest clone;
};

// What an effect carries from one dab of a stroke to the next. The dispatcher
// resets it at every dab with index 1; the rest is each effect's own.
struct EffectState {
    // Smudge: the previous dab's centre and material (-1: none yet).
    int previousMaterial = -1;
    TexelPoint previousCentre;
    // Spread: the values sampled at the first dab.
    bool spreadSampled = false;
    std::array<std::uint8_t, 3> spreadColour{}; // blue, green, red
    std::array<std::uint8_t, kMapTypeCount> spreadGrey{};
    // Drybrush with wetness: the foreground at the first dab, moved an eighth of the
    // way toward the colour beneath each later dab's centre. Kept for the stroke,
    // not painted with.
    std::array<std::uint8_t, 3> runningColour{};
    // Bitmap paint: the image's anchor, set at the first dab.
    bool anchored = false;
    TexelPoint bitmapAnchor;
    // Clone: centre minus source texel, set at the first dab.
    bool cloneOffsetSet = false;
    TexelPoint cloneOffset;
};

struct DispatchResult {
    DabResult dab;
    // Set when the dab was refused (a base layer, a bitmap paint without images, no
    // clone source): the text for the user. Nothing was painted or recorded.
    std::optional<std::string_view> refusal;
    EffectId effect = EffectId::Default;
};

// One dab of the context's paint into the material (whose index in the scene is
// materialIndex). When undo is given the dab is recorded first; a refused dab is
// neither recorded nor painted. random is drawn by dirtiness and the random effects.
DispatchResult dispatchDab(Material& material, int materialIndex, const DabInput& dab, const EffectContext& context,
                           EffectState& state, DabRandom& random, UndoBuffer* undo = nullptr);

// Loads a bitmap paint's used images from its paths (Colour as 24-bit colour, the
// others as 8-bit grey) and sets imagesLoaded when every used image loaded. A used
// image that cannot be read leaves the paint unloaded, and the bitmap paint then
// refuses with its "not loaded" text; failedPath, when given, names its path. True
// when the images are in memory.
bool loadBitmapPaintImages(Paint& paint, const ImageLibrary& library, std::string* failedPath = nullptr);

} // namespace daub
