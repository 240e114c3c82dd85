/*
 * Manages a scene's parallel arrays. It allocates them in named groups so that a failure reports
 * which group ran out, moves one scene's arrays into another, and frees or resets a scene. An
 * objectCount of kNoScene marks that no scene is loaded. forEachArray is the one list of arrays
 * that both releasing and moving go through. The file also handles fixed-size name fields that
 * need not end in a NUL, finds a face's object and mapping, and checks layer images against their
 * material's map.
 */
#include "model/scene.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>
#include <tuple>
#include <utility>

namespace daub {

namespace {

// Returns the text up to the first NUL, or all capacity bytes when there is none, so a full field
// is never read past its end.
std::string_view boundedView(const char* text, std::size_t capacity)
{
    const void* nul = std::memchr(text, 0, capacity);
    return {text, nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - text) : capacity};
}

template <typename Vec>
void release(Vec& v)
{
    // Swapping with an empty vector gives the memory back, where clear would keep the capacity.
    Vec().swap(v);
}

// Calls fn with the same array of each scene given, for every array the scene owns
// (the geometry, the objects and the materials), element arrays one by one.
template <typename Fn, typename... Scenes>
void forEachArray(Fn&& fn, Scenes&... scenes)
{
    // With two scenes, each pack expansion passes the same member of both; an array left out of
    // this list is neither freed nor moved.
    fn(scenes.objects...);
    fn(scenes.materials...);
    fn(scenes.workX...);
    fn(scenes.workY...);
    fn(scenes.workZ...);
    for (std::size_t i = 0; i < std::tuple_size_v<decltype(Scene::cornerUV)>; ++i)
        fn(scenes.cornerUV[i]...);
    fn(scenes.modelX...);
    fn(scenes.modelY...);
    fn(scenes.modelZ...);
    fn(scenes.faceNormalX...);
    fn(scenes.faceNormalY...);
    fn(scenes.faceNormalZ...);
    for (std::size_t i = 0; i < std::tuple_size_v<decltype(Scene::corner)>; ++i)
        fn(scenes.corner[i]...);
    for (std::size_t i = 0; i < std::tuple_size_v<decltype(Scene::cornerNormal)>; ++i)
        fn(scenes.cornerNormal[i]...);
    for (std::size_t i = 0; i < std::tuple_size_v<decltype(Scene::shadeNormal)>; ++i)
        fn(scenes.shadeNormal[i]...);
    for (std::size_t i = 0; i < std::tuple_size_v<decltype(Scene::shadeIntensity)>; ++i)
        fn(scenes.shadeIntensity[i]...);
    fn(scenes.faceFlags...);
    fn(scenes.faceSmoothing...);
    fn(scenes.faceMaterial...);
    fn(scenes.faceVisible...);
}

void releaseArrays(Scene& s)
{
    forEachArray([](auto& v) { release(v); }, s);
}

// Runs one allocation group; any allocation failure maps to the group's code.
template <typename Fn>
bool tryAllocate(Fn&& fn)
{
    // length_error comes from a count beyond max_size; any other exception is not caught here.
    try {
        fn();
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
}

} // namespace

std::string_view SceneObject::nameView() const { return boundedView(name, sizeof name); }

void SceneObject::setName(std::string_view text)
{
    std::memset(name, 0, sizeof name);
    // The name may fill every byte with no terminating NUL, which nameView allows for.
    std::memcpy(name, text.data(), std::min(text.size(), sizeof name));
}

std::string MapSlot::fileName(int reference) const
{
    // reference selects one block of kMapReferenceByteSize bytes and must lie within bytes; the
    // name is the text before the in-use offset.
    const auto* start = reinterpret_cast<const char*>(bytes.data() + reference * kMapReferenceByteSize);
    return std::string(boundedView(start, kMapReferenceInUseOffset));
}

void MapSlot::setFileName(std::string_view name, int reference)
{
    auto* start = bytes.data() + reference * kMapReferenceByteSize;
    // Clears the whole name field so that a longer old name leaves no tail. It copies one byte
    // less than the field, so a NUL always ends the name.
    std::memset(start, 0, kMapReferenceInUseOffset);
    std::memcpy(start, name.data(), std::min(name.size(), kMapReferenceInUseOffset - 1));
}

void LayerStack::clear()
{
    layerCount = 0;
    for (auto& i : images)
        i.reset();
    for (auto& a : alphas)
        a.reset();
    for (auto& n : names)
        n.clear();
    viewers.fill(nullptr);
}

std::string_view Material::nameView() const { return boundedView(name, sizeof name); }

void Material::setName(std::string_view text)
{
    std::memset(name, 0, sizeof name);
    // Unlike the object name, one byte is always left for the terminating NUL.
    std::memcpy(name, text.data(), std::min(text.size(), sizeof name - 1));
}

void initDefaultMaterial(Material& material)
{
    material = Material{};
    material.setName("Default");
    material.diffuse = 0xFFFFFF;
    material.slot(MapSlotIndex::Colour).setInUse(false);
    material.textured = 0;
}

AllocFailure allocateSceneArrays(Scene& s, bool keepMaterials)
{
    // Arrays of any earlier scene are freed first, and freed again on failure, so a failed call
    // leaves no arrays behind; negative counts report Vertices.
    releaseArrays(s);
    if (s.objectCount < 0 || s.vertexCount < 0 || s.faceCount < 0 || s.materialCount < 0)
        return AllocFailure::Vertices;
    const auto vertices = static_cast<std::size_t>(s.vertexCount);
    const auto faces = static_cast<std::size_t>(s.faceCount);

    struct Group {
        AllocFailure code;
        bool (*run)(Scene&, std::size_t, std::size_t);
    };
    // Group order and codes follow the report's texts: each code names what failed.
    static constexpr Group kGroups[] = {
        {AllocFailure::Vertices, [](Scene& sc, std::size_t v, std::size_t) {
             return tryAllocate([&] { sc.workX.assign(v, 0); sc.workY.assign(v, 0); sc.workZ.assign(v, 0); });
         }},
        {AllocFailure::VertexUV, [](Scene& sc, std::size_t, std::size_t f) {
             return tryAllocate([&] { for (auto& a : sc.cornerUV) a.assign(f, 0); });
         }},
        {AllocFailure::PermanentVertices, [](Scene& sc, std::size_t v, std::size_t) {
             return tryAllocate([&] { sc.modelX.assign(v, 0.0f); sc.modelY.assign(v, 0.0f); sc.modelZ.assign(v, 0.0f); });
         }},
        {AllocFailure::FaceNormals, [](Scene& sc, std::size_t, std::size_t f) {
             return tryAllocate([&] {
                 sc.faceNormalX.assign(f, 0.0f);
                 sc.faceNormalY.assign(f, 0.0f);
                 sc.faceNormalZ.assign(f, 0.0f);
                 for (auto& a : sc.cornerNormal) a.assign(f, 0.0f);
                 for (auto& a : sc.shadeNormal) a.assign(f, 0);
                 for (auto& a : sc.shadeIntensity) a.assign(f, 0);
             });
         }},
        {AllocFailure::FaceVertices, [](Scene& sc, std::size_t, std::size_t f) {
             return tryAllocate([&] { for (auto& a : sc.corner) a.assign(f, 0); });
         }},
        {AllocFailure::EdgeSmoothing, [](Scene& sc, std::size_t, std::size_t f) {
             return tryAllocate([&] { sc.faceFlags.assign(f, 0); sc.faceSmoothing.assign(f, 0); sc.faceVisible.assign(f, 0); });
         }},
        {AllocFailure::FaceMaterials, [](Scene& sc, std::size_t, std::size_t f) {
             return tryAllocate([&] {
                 sc.faceMaterial.assign(f, 0);
                 // Makes materialCount + 1 entries, all value-initialised because the array was
                 // just released; entry 0 is the one made the default below.
                 sc.materials.resize(static_cast<std::size_t>(sc.materialCount) + 1);
             });
         }},
        {AllocFailure::ObjectStarts, [](Scene& sc, std::size_t, std::size_t) {
             return tryAllocate([&] { sc.objects.assign(static_cast<std::size_t>(sc.objectCount), SceneObject{}); });
         }},
    };
    // Groups run in order; the first one that fails frees everything and returns its code, so
    // later groups are never tried.
    for (const Group& g : kGroups) {
        if (!g.run(s, vertices, faces)) {
            releaseArrays(s);
            return g.code;
        }
    }
    // Without keepMaterials, every face points at material 0, which becomes the default; with it,
    // the caller fills faceMaterial and the materials.
    if (!keepMaterials) {
        std::fill(s.faceMaterial.begin(), s.faceMaterial.end(), std::int16_t{0});
        initDefaultMaterial(s.materials[0]);
    }
    return AllocFailure::None;
}

void moveModelInto(Scene& target, Scene&& model)
{
    releaseArrays(target);
    // The target keeps its bookmarks, its undo and its view apart from modelScale; only arrays,
    // counts and scale come from the model.
    forEachArray([](auto& to, auto& from) { to = std::move(from); }, target, model);
    target.objectCount = model.objectCount;
    target.vertexCount = model.vertexCount;
    target.faceCount = model.faceCount;
    target.materialCount = model.materialCount;
    target.view.modelScale = model.view.modelScale;
    // The emptied model now counts as no scene, so a later freeScene on it returns at once.
    model.objectCount = kNoScene;
}

void freeScene(Scene& s)
{
    if (s.objectCount == kNoScene)
        return;
    // Materials own their layer images and alphas; releasing the array frees them.
    s.bookmarks.clear();
    s.projectUndo.reset();
    releaseArrays(s);
    s.objectCount = kNoScene;
}

const SceneObject* objectOfFace(const Scene& s, std::int32_t face)
{
    if (face < 0)
        return nullptr;
    // 64-bit arithmetic keeps firstFace + faceCount from overflowing. The first object whose range
    // holds the face wins, and a face in no object gives null.
    const auto f = static_cast<std::uint64_t>(face);
    for (const SceneObject& o : s.objects)
        if (f >= o.firstFace && f < std::uint64_t{o.firstFace} + o.faceCount)
            return &o;
    return nullptr;
}

bool faceHasMapping(const Scene& s, std::int32_t face)
{
    if (face < 0 || face >= s.faceCount)
        return false;
    const auto f = static_cast<std::size_t>(face);
    // UV arrays shorter than the face, as after a failed or released allocation, count as no
    // mapping rather than being read out of range.
    for (const auto& values : s.cornerUV)
        if (f >= values.size())
            return false;
    const SceneObject* object = objectOfFace(s, face);
    if (object && (object->flags & kObjectHasTexture))
        return true;
    // cornerUV holds the U and V of corner k at 2k and 2k + 1. A face whose three corners share
    // one (U, V) counts as unmapped unless its object carries kObjectHasTexture.
    for (int k = 1; k < 3; ++k)
        if (s.cornerUV[2 * k][f] != s.cornerUV[0][f] || s.cornerUV[2 * k + 1][f] != s.cornerUV[1][f])
            return true;
    return false;
}

void resetScene(Scene& s)
{
    // Marks no scene without releasing the arrays or the bookmarks.
    s.objectCount = kNoScene;
    s.projectUndo.reset();
    s.view = ViewState{};
    s.interactionMode = 0;
    s.acceleration = 1;
}

std::string allocationFailureText(int code)
{
    static constexpr std::string_view kSuffixes[] = {
        "",
        " for vertices.",
        " for vertex (U, V) information",
        " for permanent vertex array.",
        " for face normal array.",
        " for vertex information for faces.",
        " for edge smoothing array.",
        " for face materials array.",
        " for object start vertex array.",
        " for undo buffer.",
    };
    std::string text = "Couldn't allocate memory";
    // Codes 1 to 9 pick a suffix; 0 and codes out of range get the generic text. Code 3 gives
    // "Couldn't allocate memory for permanent vertex array." followed by the terminating line.
    if (code >= 1 && code <= 9)
        text += kSuffixes[code];
    else
        text += ".  Generally out of memory.";
    text += "\nApplication Terminating Ungracefully";
    return text;
}

bool imageFitsMap(const CDIB* image, const Material& m, int bitsPerPixel)
{
    return image && image->created() && image->width() == m.mapWidth && image->height() == m.mapHeight
        && image->bitsPerPixel() == bitsPerPixel;
}

bool layerFits(const Material& m, MapType type, int k)
{
    const LayerStack& stack = m.stack(type);
    // Layer 0 has no alpha, so k starts at 1, and k < kMaxLayers keeps the index in range. Colour
    // needs a 24-bit image, the other types an 8-bit one, and every alpha is 8-bit.
    return k >= 1 && k < stack.layerCount && k < kMaxLayers
        && imageFitsMap(stack.images[k].get(), m, layerChannels(type) * 8)
        && imageFitsMap(stack.alphas[k].get(), m, kAlphaBitsPerPixel);
}

} // namespace daub
