// Runs a stroke of arbitrary paint records through the effect dispatcher on a small
// scene, as a damaged data or project file could hold them: any effect id, special
// values, dirtiness, area mode, bitmap images of any size and depth, stamp scale,
// clone source, head mask and layer stack. No dab may read or write outside a layer
// (the sanitizers check that), and undoing the stroke must give back every texel,
// which it can only if each dab wrote no texel outside the footprint it recorded.
#include "paint/effects.h"
#include "platform/byte_io.h"
#include "tests/paint_layers/layer_fixtures.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

namespace {

using namespace daub;

constexpr std::int32_t kIds[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
                                 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 5000};

std::unique_ptr<CDIB> image(ByteReader& in)
{
    const int width = 1 + in.u8() % 9;
    const int height = 1 + in.u8() % 9;
    auto dib = std::make_unique<CDIB>();
    if (in.u8() & 1)
        dib->createColour(width, height);
    else
        dib->createGrey(width, height);
    dib->fill(in.u8());
    dib->bits()[0] = in.u8();
    return dib;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ByteReader in(std::span<const std::uint8_t>(data, size));
    Scene scene;
    std::array<int, kMapTypeCount> counts{};
    for (int& c : counts)
        c = in.u8() % 5; // 0: not even a renderer layer
    const int width = 1 + in.u8() % 16;
    const int height = 1 + in.u8() % 16;
    test::setUpScene(scene, width, height, counts);
    scene.materials.resize(3);
    test::setUpMaterial(scene.materials[2], 1 + in.u8() % 16, 1 + in.u8() % 16, {3, 2, 2, 1, 0});
    Material& m = scene.materials[1];
    for (auto& k : m.currentLayer)
        if (in.u8() & 1)
            k = static_cast<std::int8_t>(in.u8());
    for (LayerStack& stack : m.stacks)
        for (int k = 1; k < stack.layerCount; ++k) {
            stack.images[k]->fill(in.u8());
            stack.alphas[k]->fill(in.u8());
        }
    compositeWholeMap(m);

    Paint paint;
    const std::uint8_t idChoice = in.u8();
    paint.effectId = idChoice < 250 ? kIds[idChoice % std::size(kIds)] : in.i32le();
    paint.bitmapPaint = in.u8() & 1;
    paint.specialA = in.u8() & 1 ? in.i32le() : in.u8();
    paint.specialB = in.u8() & 1 ? in.i32le() : in.u8();
    paint.wetness = in.i32le();
    paint.colourOn = in.u8() & 1;
    paint.bumpOn = in.u8() & 1;
    paint.opacityOn = in.u8() & 1;
    paint.selfIllumOn = in.u8() & 1;
    paint.shininessOn = in.u8() & 1;
    paint.alphaFromCorner = in.u8() & 1;
    paint.imagesLoaded = in.u8() & 1;
    for (int i = 0; i < kPaintImageCount; ++i) {
        paint.useImage[i] = in.u8() & 1;
        if (in.u8() & 1)
            paint.images[i] = image(in);
    }

    EffectContext context;
    context.paint = &paint;
    context.background = in.u32le();
    context.noiseSeed = in.u32le();
    context.bitmapPaintScale = std::bit_cast<float>(in.u32le());
    context.materials = scene.materials;
    context.clone.active = in.u8() % 4 == 0;
    if (in.u8() & 1)
        context.clone.source = CloneSource{static_cast<int>(in.u8() % 4) - 1, in.u16le(), in.u16le()};
    for (bool& on : context.clone.mapTypes)
        on = in.u8() & 1;

    const int radius = in.u8() % 12;
    const int diameter = 2 * radius + 1;
    std::vector<std::uint8_t> mask(static_cast<std::size_t>(diameter * diameter));
    for (std::uint8_t& b : mask)
        b = in.atEnd() ? 255 : in.u8();
    DabInput dab;
    dab.mask = mask;
    dab.radius = radius;
    dab.brushDabCount = static_cast<std::int8_t>(in.u8());
    for (MapType type : kPaintingOrder)
        dab.paintsMap[index(type)] = paint.touches(type);
    dab.areaMode = static_cast<AreaMode>(in.u8() % 4);
    dab.level = in.u8();
    dab.dirtiness = in.u8() & 1 ? in.i32le() : in.u8();
    dab.strength = in.u8() & 1 ? in.i32le() : in.u8();
    dab.targets = {in.u8(), in.u8(), in.u8(), in.u8(), in.u8(), in.u8(), in.u8()};

    const auto before = test::snapshot(m);
    UndoBuffer undo;
    undo.allocate(1);
    EffectState state;
    DabRandom random(in.u32le());
    for (int n = 1; n <= 6 && !in.atEnd(); ++n) {
        dab.dabIndex = n;
        dab.u = in.u16le();
        dab.v = in.u16le();
        const bool elsewhere = n > 1 && (in.u8() & 7) == 0; // a dab on the other material
        Material& target = elsewhere ? scene.materials[2] : m;
        dispatchDab(target, elsewhere ? 2 : 1, dab, context, state, random, elsewhere ? nullptr : &undo);
    }
    undo.undo(scene);
    if (test::snapshot(m) != before)
        __builtin_trap();
    return 0;
}
