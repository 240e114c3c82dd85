#pragma once
// The one scene the program holds: geometry as parallel per-vertex and per-face
// arrays, objects as contiguous ranges of them, materials (index 0 is the default
// material, never painted) and per material one layer stack per map type.
//
// Ownership: the Scene owns every array, every layer image and alpha, the loaded
// map images beside the map slots, the back buffer and the bookmarks. Other code
// reads and writes the fields directly; there is no second copy.

#include "platform/cdib.h"
#include "model/map_types.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace daub {

// Angles are signed counts of 1/1024 turn, used modulo 1024.
struct ViewState {
    std::int32_t rotation[3] = {512, 0, 0};
    std::int32_t light[3] = {512, 512, 0};
    float panX = 0.0f;
    float panY = 0.0f;
    float zoom = -1.0f; // -1: not yet fitted to the view
    float modelScale = 1.0f;
};
static_assert(sizeof(ViewState) == 40, "ViewState is ten 32-bit values");

// Object flag bits.
constexpr std::uint8_t kObjectHasTexture = 0x01;
constexpr std::uint8_t kObjectHidden = 0x02;
constexpr std::uint8_t kObjectNoPick = 0x04;

constexpr int kObjectNameLength = 16;

// Stored raw (field by field) in the project file; exactly 36 bytes.
struct SceneObject {
    std::uint32_t vertexCount = 0;
    std::uint32_t faceCount = 0;
    std::uint32_t firstFace = 0;
    std::uint32_t firstVertex = 0;
    char name[kObjectNameLength] = {};
    std::uint8_t reserved0[2] = {};
    std::uint8_t flags = 0;
    std::uint8_t reserved1 = 0;

    std::string_view nameView() const;
    void setName(std::string_view text); // truncated to 16 bytes, NUL padded
};
constexpr std::size_t kSceneObjectByteSize = 36;
static_assert(sizeof(SceneObject) == kSceneObjectByteSize);

// A map slot: two 132-byte image references (map, then mask). Each holds a
// NUL-terminated file name at its start, an in-use byte at 124 and, in the stored
// bytes, a 32-bit image pointer at 128 that means nothing to a 64-bit process. The
// loaded images live beside the slot in Material::slotImages; the 264 bytes are kept
// exactly as read so they are stored unchanged.
constexpr std::size_t kMapReferenceByteSize = 132;
constexpr std::size_t kMapSlotByteSize = 2 * kMapReferenceByteSize;
constexpr std::size_t kMapReferenceInUseOffset = 124;
constexpr std::size_t kMapReferencePointerOffset = 128;

struct MapSlot {
    std::array<std::uint8_t, kMapSlotByteSize> bytes{};

    // reference 0 is the map, 1 its mask
    std::string fileName(int reference = 0) const;
    void setFileName(std::string_view name, int reference = 0); // at most 123 characters kept
    bool inUse(int reference = 0) const { return bytes[reference * kMapReferenceByteSize + kMapReferenceInUseOffset] != 0; }
    void setInUse(bool used, int reference = 0)
    {
        bytes[reference * kMapReferenceByteSize + kMapReferenceInUseOffset] = used ? 1 : 0;
    }
};
static_assert(sizeof(MapSlot) == kMapSlotByteSize);

constexpr int kMaxLayers = 20;

// Implemented by a window that shows one layer (the 2D layer view); not owned.
class LayerViewer {
public:
    virtual ~LayerViewer() = default;
    // The layer's texels changed over x0..x1, y0..y1 (both ends included, inside the map).
    virtual void layerChanged(int x0, int x1, int y0, int y1) { (void)x0; (void)x1; (void)y0; (void)y1; }
    // The layer is gone (deleted or collapsed); the stack has already forgotten this viewer.
    virtual void layerRemoved() {}
};

struct LayerStack {
    std::int8_t layerCount = 0; // 0..20; layer 0 is the renderer layer
    std::array<std::unique_ptr<CDIB>, kMaxLayers> images;
    std::array<std::unique_ptr<CDIB>, kMaxLayers> alphas; // none for layer 0
    std::array<std::string, kMaxLayers> names;
    std::array<LayerViewer*, kMaxLayers> viewers{}; // never stored

    void clear();
};

constexpr int kMaterialNameLength = 18; // NUL included

// Names one layer of a material: its map type and its number in that stack.
struct LayerRef {
    MapType type = MapType::Colour;
    std::int8_t layer = 1;
};

struct Material {
    char name[kMaterialNameLength] = {};
    std::uint32_t diffuse = 0;   // 0x00RRGGBB
    std::uint16_t shininess = 0; // high byte shininess, low byte strength
    std::uint8_t transparency = 0;
    std::uint8_t selfIllumination = 0;
    std::uint8_t shading = 0;
    std::uint8_t twoSided = 0;
    std::uint8_t selfIlluminated = 0;
    std::int32_t mapWidth = 0;
    std::int32_t mapHeight = 0;
    std::array<MapSlot, kMapSlotCount> mapSlots{};
    // The images loaded for each slot's map and mask while the scene is set up.
    std::array<std::array<std::unique_ptr<CDIB>, 2>, kMapSlotCount> slotImages;
    std::uint8_t textured = 0;
    std::array<LayerStack, kMapTypeCount> stacks;
    std::array<std::int8_t, kMapTypeCount> currentLayer{};
    std::uint8_t renderLayerOnObject = 0;
    // The layer last chosen in the layers window: what the renderer layers show while
    // renderLayerOnObject is set. Not stored.
    LayerRef shownLayer;

    std::string_view nameView() const;
    void setName(std::string_view text); // at most 17 characters kept
    LayerStack& stack(MapType type) { return stacks[index(type)]; }
    const LayerStack& stack(MapType type) const { return stacks[index(type)]; }
    MapSlot& slot(MapSlotIndex i) { return mapSlots[static_cast<int>(i)]; }
    const MapSlot& slot(MapSlotIndex i) const { return mapSlots[static_cast<int>(i)]; }
};

constexpr int kMaxBookmarks = 20;

struct ViewBookmark {
    std::string name;
    ViewState view;
};

// Object count of the empty state.
constexpr std::int32_t kNoScene = -1;

// The undo settings of a project file's header (Use Undo and Buffer Size).
struct StoredUndoSettings {
    std::uint8_t useUndo = 1;
    std::int32_t bufferSizeMegabytes = 1;
};

struct Scene {
    std::int32_t objectCount = kNoScene;
    std::int32_t vertexCount = 0;
    std::int32_t faceCount = 0;
    std::int32_t materialCount = 0;
    std::int32_t viewWidth = 0;
    std::int32_t viewHeight = 0;
    ViewState view;
    std::int32_t mouseX = 0;
    std::int32_t mouseY = 0;

    std::vector<SceneObject> objects;
    std::vector<Material> materials; // materialCount + 1 entries

    // View-transformed vertex positions, rewritten by the renderer every frame.
    std::vector<std::int32_t> workX, workY, workZ;
    // Corner texture coordinates, 16.16 of the map size: U(a), V(a), U(b), V(b), U(c), V(c).
    std::array<std::vector<std::int32_t>, 6> cornerUV;
    // Model-space positions, centred on the bounding box.
    std::vector<float> modelX, modelY, modelZ;
    std::vector<float> faceNormalX, faceNormalY, faceNormalZ;
    // Global vertex index of corner a, b, c.
    std::array<std::vector<std::int32_t>, 3> corner;
    // Smoothed corner normals: x(a), y(a), z(a), x(b), ... z(c).
    std::array<std::vector<float>, 9> cornerNormal;
    // Working arrays of the smooth render levels: light-space corner normals and
    // corner intensities. Allocated with the scene, never stored.
    std::array<std::vector<std::int32_t>, 9> shadeNormal; // light-space, unit length = 32768
    std::array<std::vector<std::int32_t>, 3> shadeIntensity;
    std::vector<std::uint16_t> faceFlags;
    std::vector<std::uint32_t> faceSmoothing;
    std::vector<std::int16_t> faceMaterial;
    std::vector<std::uint8_t> faceVisible;

    std::uint8_t interactionMode = 0;
    std::int32_t strokeSequence = 0;
    CDIB backBuffer; // 24-bit with a 16-bit depth plane
    std::uint8_t acceleration = 1;
    std::vector<ViewBookmark> bookmarks; // at most 20
    std::uint8_t hints = 1;
    std::int32_t cursorId = -1;
    std::int32_t beepOnWarning = 1;
    // The undo settings the project this scene was read from carried. They are not
    // applied: whether and how much the program records is the user's own setting
    // (a project written by a batch run, which records nothing, must not switch undo
    // off in the program). They are written back unchanged when this project is
    // saved again. Empty for a scene that did not come from a project.
    std::optional<StoredUndoSettings> projectUndo;

    bool empty() const { return objectCount == kNoScene; }
};

// Whether an image exists with the material's map size and the given depth. Layers
// come from files and hosts, so painting, compositing and undo touch only images
// that pass this.
bool imageFitsMap(const CDIB* image, const Material& m, int bitsPerPixel);
// Whether paintable layer k (1 and up) of a map type's stack is there with an image
// and an alpha plane that fit the map.
bool layerFits(const Material& m, MapType type, int k);

// The object whose face range holds face; null when none does.
const SceneObject* objectOfFace(const Scene& scene, std::int32_t face);

// Whether paint laid at the face lands where it is seen. False for a face of an
// object that came without texture coordinates (flag bit 0 clear) whose three
// corners share one coordinate: the whole face shows a single texel, so a dab there
// would recolour it and every face like it at once. (A Lightwave object's flag only
// tells about its last face, so faces that did get coordinates are still paintable.)
// False for a face index out of range.
bool faceHasMapping(const Scene& scene, std::int32_t face);

// Codes of the fatal allocation report; 0 means success.
enum class AllocFailure : int {
    None = 0,
    Vertices = 1,
    VertexUV = 2,
    PermanentVertices = 3,
    FaceNormals = 4,
    FaceVertices = 5,
    EdgeSmoothing = 6,
    FaceMaterials = 7,
    ObjectStarts = 8,
    UndoBuffer = 9,
};

// Fills every array of the scene from its counts. Without keepMaterials every face
// material is set to 0 and material 0 becomes the default material. Returns the
// code of the first allocation that failed (the arrays are then freed again).
// Negative counts are refused as a failure of the first group they affect.
AllocFailure allocateSceneArrays(Scene& scene, bool keepMaterials);

// Moves a model read into a scene of its own (counts, objects, materials, every
// array and the model scale) into the target, whose view, settings and back buffer
// stay as they are. The model is left empty.
void moveModelInto(Scene& target, Scene&& model);

// Releases everything the scene owns and sets the empty state; does nothing when
// the scene is already empty. The view state and settings are left alone.
void freeScene(Scene& scene);

// The start-up state: empty, reset view, interaction mode 0, acceleration 1.
void resetScene(Scene& scene);

void initDefaultMaterial(Material& material);

// Text of the fatal allocation report for a code ("Couldn't allocate memory" + suffix
// + "\nApplication Terminating Ungracefully").
std::string allocationFailureText(int code);
constexpr std::string_view kAllocationFailureTitle = "Memory allocation error.";
constexpr std::string_view kUndoBufferFailureText = "Not enough memory for undo buffer.  Try a smaller size.";

} // namespace daub
