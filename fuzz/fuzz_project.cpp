// Project reader on arbitrary bytes. The checksums are recomputed first so that the
// mutations reach the parts after them; layer image files are not touched.
//
// Byte flips rarely hit the few bytes that matter (a layer count among 1635-byte
// material records), so a custom mutator also sets known fields of the header and of
// the material records to values at the edges of what the reader accepts. A file
// the reader accepts must then hold what every consumer relies on: the checks below
// trap where a consumer would index past an array.
#include "app/batch_ui.h"
#include "session/session.h"
#include "io/project_file.h"
#include "session/project_session.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

namespace {

constexpr std::size_t kObjectCountAt = 64;
constexpr std::size_t kMaterialCountAt = 76;
constexpr std::size_t kSceneObjectRecordSize = 36;

void putWord(std::uint8_t* b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint32_t getWord(const std::uint8_t* b, std::size_t at)
{
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
           static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

void reseal(std::uint8_t* b, std::size_t size)
{
    if (size < daub::kProjectHeaderByteSize + 2 * daub::kProjectChecksumByteSize)
        return;
    const auto header = daub::projectChecksum(std::span(b, daub::kProjectHeaderByteSize));
    putWord(b, daub::kProjectHeaderByteSize, header.sum);
    putWord(b, daub::kProjectHeaderByteSize + 4, header.xorWord);
    const auto trailer = daub::projectChecksum(std::span(b, ((size - 8) / 4) * 4));
    putWord(b, size - 8, trailer.sum);
    putWord(b, size - 4, trailer.xorWord);
}

// A field: offset within its record and width in bytes.
struct Field {
    std::size_t offset;
    int width;
};
// Header: the window, the four counts, the bookmark count and the undo buffer size.
constexpr Field kHeaderFields[] = {{48, 4}, {56, 4}, {64, 4}, {68, 4}, {72, 4}, {76, 4}, {122, 4}, {136, 4}};
// Material record: map width and height, textured, five current layers, render layer
// on object, five layer counts.
constexpr Field kMaterialFields[] = {{31, 4},   {35, 4},   {1623, 1}, {1624, 1}, {1625, 1}, {1626, 1}, {1627, 1},
                                     {1628, 1}, {1629, 1}, {1630, 1}, {1631, 1}, {1632, 1}, {1633, 1}, {1634, 1}};
constexpr std::int64_t kEdgeValues[] = {0,  1,  2,   -1,  19,    20,    21,    127,        -128,      255,
                                        16, 64, 512, 4096, 16384, 16385, 32767, 0x7FFFFFFF, -0x7FFFFFFF};

void setField(std::uint8_t* b, std::size_t at, int width, std::int64_t value)
{
    for (int i = 0; i < width; ++i)
        b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> (8 * i));
}

// Sets one known field to an edge value; false when the bytes hold no such field.
bool mutateField(std::uint8_t* b, std::size_t size, std::mt19937& random)
{
    if (size < daub::kProjectHeaderByteSize + daub::kProjectChecksumByteSize)
        return false;
    const std::int64_t value = random() % 4 == 0 ? static_cast<std::int64_t>(static_cast<std::int32_t>(random()))
                                                 : kEdgeValues[random() % std::size(kEdgeValues)];
    if (random() % 4 == 0) {
        const Field f = kHeaderFields[random() % std::size(kHeaderFields)];
        setField(b, f.offset, f.width, value);
        return true;
    }
    const std::uint32_t objects = getWord(b, kObjectCountAt);
    const std::uint32_t materials = getWord(b, kMaterialCountAt);
    const std::uint64_t first = daub::kProjectHeaderByteSize + daub::kProjectChecksumByteSize +
                                std::uint64_t{objects} * kSceneObjectRecordSize;
    const std::uint64_t material = random() % (std::uint64_t{materials} % 64 + 1); // the Default one is 0
    const Field f = kMaterialFields[random() % std::size(kMaterialFields)];
    const std::uint64_t at = first + material * daub::kMaterialRecordByteSize + f.offset;
    if (at + static_cast<std::uint64_t>(f.width) > size)
        return false;
    setField(b, static_cast<std::size_t>(at), f.width, value);
    return true;
}

// What every consumer of a read project relies on.
void checkInvariants(const daub::Scene& s)
{
    for (std::size_t mi = 0; mi < s.materials.size(); ++mi) {
        const daub::Material& m = s.materials[mi];
        for (int t = 0; t < daub::kMapTypeCount; ++t) {
            const int count = m.stacks[static_cast<std::size_t>(t)].layerCount;
            const int current = m.currentLayer[static_cast<std::size_t>(t)];
            if (count < 0 || count > daub::kMaxLayers || current < 0 || current >= std::max(count, 1))
                __builtin_trap();
            if ((mi == 0 || m.textured != 1) && count != 0)
                __builtin_trap();
        }
    }
    for (const daub::SceneObject& o : s.objects)
        if (std::uint64_t{o.firstFace} + o.faceCount > static_cast<std::uint64_t>(s.faceCount) ||
            std::uint64_t{o.firstVertex} + o.vertexCount > static_cast<std::uint64_t>(s.vertexCount))
            __builtin_trap();
    for (std::int16_t m : s.faceMaterial)
        if (m < 0 || m > s.materialCount)
            __builtin_trap();
}

} // namespace

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t maxSize,
                                               unsigned int seed)
{
    std::mt19937 random(seed);
    if (random() % 2 == 0 || !mutateField(data, size, random))
        size = LLVMFuzzerMutate(data, size, maxSize);
    reseal(data, size);
    return size;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::uint8_t> bytes(data, data + size);
    // Plain byte mutations and inputs from elsewhere still reach past the checksums.
    reseal(bytes.data(), bytes.size());
    daub::BatchUi ui = daub::BatchUi::silent();
    daub::Session session(ui);
    session.layerMemoryLimit = std::uint64_t{1} << 30;
    if (daub::decodeProject(session, bytes, ".", nullptr).ok)
        checkInvariants(session.scene);
    return 0;
}
