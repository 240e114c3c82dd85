#include "paint/undo_buffer.h"

#include "model/scene.h"
#include "paint/blend_kernels.h"

#include <algorithm>
#include <cstring>
#include <cstdlib>

namespace daub {

namespace {

constexpr std::uint64_t kMegabyte = std::uint64_t{1} << 20;
// A block side beyond any map keeps the size arithmetic far from overflow; such a
// record could never fit a ring anyway.
constexpr std::int32_t kMaxBlockSide = 1 << 16;
constexpr std::size_t kRecordFrameBytes = 2 * kUndoHeaderByteSize;

// Layer numbers in the header are stored in this order.
constexpr std::array<MapType, kMapTypeCount> kHeaderLayerOrder = {MapType::Colour, MapType::Bump, MapType::SelfIllum,
                                                                  MapType::Shininess, MapType::Opacity};
// Texel bytes of the saved block come in this order, which is also the order of the
// flag bits from high to low.
constexpr std::array<MapType, kMapTypeCount> kSavedOrder = {MapType::Colour, MapType::SelfIllum, MapType::Bump,
                                                            MapType::Opacity, MapType::Shininess};

constexpr std::size_t kHeaderFieldBytes = 5 * 4 + 1 + kMapTypeCount;
static_assert(kHeaderFieldBytes + 2 == kUndoHeaderByteSize, "five 32-bit fields, flags, five layers, two spare");

// Bytes a saved texel of a map type takes: the alpha, then the value.
constexpr int savedTexelBytes(MapType type) { return 1 + layerChannels(type); }

void putI32(std::uint8_t* p, std::int32_t value)
{
    const auto v = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::int32_t getI32(const std::uint8_t* p)
{
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<std::uint32_t>(p[i]) << (8 * i);
    return static_cast<std::int32_t>(v);
}

// The image and alpha of a recorded layer, when it still exists in the material with
// the material's map size; null otherwise.
struct SavedPlane {
    CDIB* image = nullptr;
    CDIB* alpha = nullptr;
    int channels = 0;
    int offset = 0; // of this map type's bytes inside a saved texel
};

int planesOf(const Material& m, const UndoHeader& h, std::array<SavedPlane, kMapTypeCount>& planes, int& texelBytes)
{
    int n = 0;
    texelBytes = 0;
    for (MapType type : kSavedOrder) {
        if (!(h.flags & undoSavedFlag(type)))
            continue;
        SavedPlane p;
        p.channels = layerChannels(type);
        p.offset = texelBytes;
        texelBytes += savedTexelBytes(type);
        const int k = h.layers[index(type)];
        if (layerFits(m, type, k)) {
            p.image = m.stack(type).images[k].get();
            p.alpha = m.stack(type).alphas[k].get();
        }
        planes[n++] = p;
    }
    return n;
}

// The block's rows (or columns) clamped into the map.
int clampInto(int value, int size) { return std::clamp(value, 0, size - 1); }

TexelRect blockRect(const Material& m, const UndoHeader& h)
{
    const int x0 = h.centreX - h.blockWidth / 2;
    const int y0 = h.centreY - h.blockHeight / 2;
    return {clampInto(x0, m.mapWidth), clampInto(x0 + h.blockWidth - 1, m.mapWidth), clampInto(y0, m.mapHeight),
            clampInto(y0 + h.blockHeight - 1, m.mapHeight)};
}

bool validHeader(const UndoHeader& h)
{
    return h.blockWidth >= 1 && h.blockWidth <= kMaxBlockSide && h.blockHeight >= 1 && h.blockHeight <= kMaxBlockSide;
}

// Copies one block row of one map type: per texel its alpha then its value bytes,
// texelBytes apart.
// (Plain pointers and counts only: byte stores may alias anything, and a container
// read inside the loop would be reloaded after every one.)
template <int Channels>
void gatherRow(std::uint8_t* out, int texelBytes, const std::uint8_t* alpha, const std::uint8_t* image,
               const int* columns, int count)
{
    for (int i = 0; i < count; ++i) {
        const int x = columns[i];
        const std::uint8_t* value = image + static_cast<std::ptrdiff_t>(x) * Channels;
        out[0] = alpha[x];
        for (int c = 0; c < Channels; ++c)
            out[1 + c] = value[c];
        out += texelBytes;
    }
}

void addChange(std::vector<UndoChange>& changes, int materialIndex, const TexelRect& rect)
{
    for (UndoChange& c : changes) {
        if (c.materialIndex == materialIndex) {
            c.texels.unite(rect);
            return;
        }
    }
    changes.push_back({materialIndex, rect});
}

Material* materialAt(Scene& scene, int index)
{
    if (index < 1 || index > scene.materialCount || static_cast<std::size_t>(index) >= scene.materials.size())
        return nullptr;
    Material& m = scene.materials[static_cast<std::size_t>(index)];
    return m.mapWidth > 0 && m.mapHeight > 0 ? &m : nullptr;
}

void recomposite(Scene& scene, const std::vector<UndoChange>& changes)
{
    for (const UndoChange& c : changes) {
        if (Material* m = materialAt(scene, c.materialIndex))
            composite(*m, c.texels);
    }
}

} // namespace

std::uint8_t undoSavedFlag(MapType type)
{
    switch (type) {
    case MapType::Colour: return kUndoColourSaved;
    case MapType::SelfIllum: return kUndoSelfIllumSaved;
    case MapType::Bump: return kUndoBumpSaved;
    case MapType::Opacity: return kUndoOpacitySaved;
    case MapType::Shininess: return kUndoShininessSaved;
    }
    return 0;
}

void UndoHeader::encode(std::span<std::uint8_t, kUndoHeaderByteSize> out) const
{
    std::uint8_t* p = out.data();
    putI32(p + 0, materialIndex);
    putI32(p + 4, blockWidth);
    putI32(p + 8, blockHeight);
    putI32(p + 12, centreX);
    putI32(p + 16, centreY);
    p[20] = flags;
    for (int i = 0; i < kMapTypeCount; ++i)
        p[21 + i] = static_cast<std::uint8_t>(layers[index(kHeaderLayerOrder[i])]);
    p[26] = 0;
    p[27] = 0;
}

UndoHeader UndoHeader::decode(std::span<const std::uint8_t, kUndoHeaderByteSize> in)
{
    const std::uint8_t* p = in.data();
    UndoHeader h;
    h.materialIndex = getI32(p + 0);
    h.blockWidth = getI32(p + 4);
    h.blockHeight = getI32(p + 8);
    h.centreX = getI32(p + 12);
    h.centreY = getI32(p + 16);
    h.flags = p[20];
    for (int i = 0; i < kMapTypeCount; ++i)
        h.layers[index(kHeaderLayerOrder[i])] = static_cast<std::int8_t>(p[21 + i]);
    return h;
}

std::uint64_t UndoHeader::blockByteSize() const
{
    std::uint64_t texelBytes = 0;
    for (MapType type : kSavedOrder)
        if (flags & undoSavedFlag(type))
            texelBytes += savedTexelBytes(type);
    const auto w = static_cast<std::uint64_t>(std::max(blockWidth, 0));
    const auto h = static_cast<std::uint64_t>(std::max(blockHeight, 0));
    return w * h * texelBytes;
}

bool UndoBuffer::allocate(std::int32_t megabytes)
{
    free();
    // A size from a damaged profile or project must not zero-fill all of memory.
    if (megabytes <= 0 || megabytes > kMaxUndoBufferMegabytes)
        return false;
    // calloc rather than a zero-filled vector: the ring is hundreds of megabytes by
    // default and is written from its start, so pages the strokes never reach are
    // never touched (the system hands them out zeroed), and a scene loads without
    // first clearing the whole buffer.
    const std::size_t byteSize = static_cast<std::size_t>(megabytes) * kMegabyte;
    m_bytes.reset(static_cast<std::uint8_t*>(std::calloc(byteSize, 1)));
    if (!m_bytes)
        return false;
    m_size = byteSize;
    return true;
}

void UndoBuffer::free()
{
    m_bytes.reset();
    m_size = 0;
    std::vector<std::uint8_t>().swap(m_scratch);
    m_fences.clear();
    m_write = m_redoLimit = m_oldest = 0;
    m_undoAvailable = m_redoAvailable = m_strokeCutShort = false;
}

void UndoBuffer::write(std::uint64_t position, std::span<const std::uint8_t> bytes)
{
    const std::size_t size = m_size;
    auto at = static_cast<std::size_t>(position % size);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const std::size_t run = std::min(bytes.size() - done, size - at);
        std::memcpy(m_bytes.get() + at, bytes.data() + done, run);
        done += run;
        at = 0;
    }
}

void UndoBuffer::read(std::uint64_t position, std::span<std::uint8_t> bytes) const
{
    const std::size_t size = m_size;
    auto at = static_cast<std::size_t>(position % size);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const std::size_t run = std::min(bytes.size() - done, size - at);
        std::memcpy(bytes.data() + done, m_bytes.get() + at, run);
        done += run;
        at = 0;
    }
}

std::uint8_t* UndoBuffer::contiguous(std::uint64_t position, std::size_t length)
{
    const auto at = static_cast<std::size_t>(position % m_size);
    return at + length <= m_size ? m_bytes.get() + at : nullptr;
}

bool UndoBuffer::readHeader(std::uint64_t position, UndoHeader& header) const
{
    std::array<std::uint8_t, kUndoHeaderByteSize> bytes{};
    read(position, bytes);
    header = UndoHeader::decode(bytes);
    return validHeader(header);
}

bool UndoBuffer::record(const Material& material, const UndoHeader& requested)
{
    if (!allocated() || !validHeader(requested) || material.mapWidth <= 0 || material.mapHeight <= 0)
        return false;
    UndoHeader header = requested;
    // A map type whose layer cannot be read is not saved at all, so that the flags
    // always describe the bytes that follow.
    for (MapType type : kSavedOrder) {
        if ((header.flags & undoSavedFlag(type)) && !layerFits(material, type, header.layers[index(type)]))
            header.flags &= static_cast<std::uint8_t>(~undoSavedFlag(type));
    }
    std::array<SavedPlane, kMapTypeCount> planes{};
    int texelBytes = 0;
    const int planeCount = planesOf(material, header, planes, texelBytes);

    const std::uint64_t blockBytes = header.blockByteSize();
    const std::uint64_t recordBytes = kRecordFrameBytes + blockBytes;
    if (recordBytes > m_size) {
        m_oldest = m_redoLimit = m_write;
        m_undoAvailable = m_redoAvailable = false;
        m_fences.clear();
        return false;
    }
    // The undone records from here on die with this one; a fence must not reach the
    // new record, which was made after the layer command.
    for (LayerFence& fence : m_fences)
        fence.before = std::min(fence.before, m_write);

    std::array<std::uint8_t, kUndoHeaderByteSize> headerBytes{};
    header.encode(headerBytes);
    write(m_write, headerBytes);

    const std::uint64_t blockStart = m_write + kUndoHeaderByteSize;
    std::uint8_t* out = contiguous(blockStart, static_cast<std::size_t>(blockBytes));
    if (!out) {
        m_scratch.resize(static_cast<std::size_t>(blockBytes));
        out = m_scratch.data();
    }
    std::uint8_t* const blockBegin = out;
    const int x0 = header.centreX - header.blockWidth / 2;
    const int y0 = header.centreY - header.blockHeight / 2;
    const std::size_t rowBytes = static_cast<std::size_t>(header.blockWidth) * static_cast<std::size_t>(texelBytes);
    if (planeCount == 1 && planes[0].channels == 3 && x0 >= 0 && x0 + header.blockWidth <= material.mapWidth) {
        // A Colour-only record of a block whose columns lie inside the map (the common
        // dab): every row is one run, interleaved straight into place.
        const CDIB& image = *planes[0].image;
        const CDIB& alpha = *planes[0].alpha;
        for (int j = 0; j < header.blockHeight; ++j, out += rowBytes) {
            const int y = clampInto(y0 + j, material.mapHeight);
            gatherColourRun(out, image.row(y) + static_cast<std::ptrdiff_t>(x0) * 3, alpha.row(y) + x0,
                            header.blockWidth);
        }
    } else {
        // Every row reads the same columns: clamp them once.
        m_columns.resize(static_cast<std::size_t>(header.blockWidth));
        for (int i = 0; i < header.blockWidth; ++i)
            m_columns[static_cast<std::size_t>(i)] = clampInto(x0 + i, material.mapWidth);
        const int* columns = m_columns.data();
        const int columnCount = header.blockWidth;
        // Rows are gathered in a small buffer that stays in the first-level cache and go
        // to the ring in one copy: the ring is mostly out of cache, and byte stores into
        // it stall on every line.
        m_row.resize(rowBytes);
        std::uint8_t* const row = m_row.data();
        for (int j = 0; j < header.blockHeight; ++j, out += rowBytes) {
            const int y = clampInto(y0 + j, material.mapHeight);
            for (int p = 0; p < planeCount; ++p) {
                const SavedPlane& plane = planes[p];
                std::uint8_t* planeOut = row + plane.offset;
                if (plane.channels == 3)
                    gatherRow<3>(planeOut, texelBytes, plane.alpha->row(y), plane.image->row(y), columns, columnCount);
                else
                    gatherRow<1>(planeOut, texelBytes, plane.alpha->row(y), plane.image->row(y), columns, columnCount);
            }
            if (rowBytes > 0) // a dab that saves no map type has an empty row buffer
                std::memcpy(out, row, rowBytes);
        }
    }
    if (blockBegin == m_scratch.data())
        write(blockStart, std::span<const std::uint8_t>(m_scratch.data(), static_cast<std::size_t>(blockBytes)));
    write(blockStart + blockBytes, headerBytes);

    const std::uint64_t end = m_write + recordBytes;
    // Whatever the new record overwrote is gone; records starting before this point
    // are no longer whole.
    if (end > m_size && end - m_size > m_oldest)
        m_oldest = end - m_size;
    m_write = m_redoLimit = end;
    m_undoAvailable = true;
    m_redoAvailable = false;
    // Fences below the oldest whole record guard nothing any more.
    std::erase_if(m_fences, [this](const LayerFence& fence) { return fence.before <= m_oldest; });
    return true;
}

void UndoBuffer::layersChanged(int materialIndex, MapType type, int firstLayer, int lastLayer)
{
    if (!allocated() || m_redoLimit <= m_oldest || firstLayer > lastLayer)
        return;
    // Undone records (up to the redo limit) were made before the command as well.
    m_fences.push_back({materialIndex, type, firstLayer, lastLayer, m_redoLimit});
}

bool UndoBuffer::fenced(const UndoHeader& header, MapType type, std::uint64_t recordStart) const
{
    const int layer = header.layers[index(type)];
    return std::any_of(m_fences.begin(), m_fences.end(), [&](const LayerFence& fence) {
        return fence.materialIndex == header.materialIndex && fence.type == type && recordStart < fence.before
            && layer >= fence.firstLayer && layer <= fence.lastLayer;
    });
}

void UndoBuffer::swapRecord(Scene& scene, std::uint64_t blockStart, const UndoHeader& h,
                            std::vector<UndoChange>& changes)
{
    Material* m = materialAt(scene, h.materialIndex);
    if (!m)
        return;
    const auto blockBytes = static_cast<std::size_t>(h.blockByteSize());
    m_scratch.resize(blockBytes);
    read(blockStart, m_scratch);

    // A fenced map type is looked up as a layer that does not exist, so its saved
    // bytes stay where they are, in both directions.
    UndoHeader lookup = h;
    const std::uint64_t recordStart = blockStart - kUndoHeaderByteSize;
    for (MapType type : kSavedOrder)
        if (fenced(h, type, recordStart))
            lookup.layers[index(type)] = -1;
    std::array<SavedPlane, kMapTypeCount> planes{};
    int texelBytes = 0;
    const int planeCount = planesOf(*m, lookup, planes, texelBytes);
    const int x0 = h.centreX - h.blockWidth / 2;
    const int y0 = h.centreY - h.blockHeight / 2;
    std::uint8_t* rowBytes = m_scratch.data();
    const std::size_t rowStride = static_cast<std::size_t>(h.blockWidth) * texelBytes;
    for (int j = 0; j < h.blockHeight; ++j, rowBytes += rowStride) {
        const int y = clampInto(y0 + j, m->mapHeight);
        // A clamped row or column repeats a texel already saved. Only its first copy is
        // swapped: swapping every copy in turn would leave the texel in the wrong state
        // after a redo (the second swap undoes the first).
        if (j > 0 && y == clampInto(y0 + j - 1, m->mapHeight))
            continue;
        for (int i = 0; i < h.blockWidth; ++i) {
            const int x = clampInto(x0 + i, m->mapWidth);
            if (i > 0 && x == clampInto(x0 + i - 1, m->mapWidth))
                continue;
            std::uint8_t* saved = rowBytes + static_cast<std::size_t>(i) * texelBytes;
            for (int p = 0; p < planeCount; ++p) {
                const SavedPlane& plane = planes[p];
                if (!plane.image)
                    continue; // the layer was deleted since: leave its bytes alone
                std::uint8_t* s = saved + plane.offset;
                std::swap(s[0], plane.alpha->row(y)[x]);
                std::uint8_t* value = plane.image->row(y) + static_cast<std::ptrdiff_t>(x) * plane.channels;
                for (int c = 0; c < plane.channels; ++c)
                    std::swap(s[1 + c], value[c]);
            }
        }
    }
    write(blockStart, m_scratch);
    addChange(changes, h.materialIndex, blockRect(*m, h));
}

bool UndoBuffer::recordEndingAt(std::uint64_t end, UndoHeader& header, std::uint64_t& start) const
{
    if (end < m_oldest + kRecordFrameBytes)
        return false;
    UndoHeader trailing;
    if (!readHeader(end - kUndoHeaderByteSize, trailing))
        return false;
    const std::uint64_t recordBytes = kRecordFrameBytes + trailing.blockByteSize();
    if (recordBytes > end - m_oldest)
        return false; // it started before the oldest whole record: overwritten
    UndoHeader leading;
    if (!readHeader(end - recordBytes, leading) || !(leading == trailing))
        return false;
    header = trailing;
    start = end - recordBytes;
    return true;
}

bool UndoBuffer::canUndo() const
{
    UndoHeader header;
    std::uint64_t start = 0;
    return allocated() && m_undoAvailable && recordEndingAt(m_write, header, start);
}

bool UndoBuffer::undoOne(Scene& scene, std::vector<UndoChange>& changes, bool& firstDab)
{
    UndoHeader trailing;
    std::uint64_t start = 0;
    if (!recordEndingAt(m_write, trailing, start))
        return false;
    swapRecord(scene, start + kUndoHeaderByteSize, trailing, changes);
    m_write = start;
    firstDab = (trailing.flags & kUndoFirstDab) != 0;
    return true;
}

std::vector<UndoChange> UndoBuffer::undo(Scene& scene)
{
    std::vector<UndoChange> changes;
    m_strokeCutShort = false;
    if (!m_undoAvailable || !allocated())
        return changes;
    bool undone = false;
    for (;;) {
        bool firstDab = false;
        if (!undoOne(scene, changes, firstDab)) {
            m_undoAvailable = false;
            m_strokeCutShort = undone;
            break;
        }
        undone = true;
        if (firstDab)
            break;
    }
    if (undone)
        m_redoAvailable = true;
    recomposite(scene, changes);
    return changes;
}

std::vector<UndoChange> UndoBuffer::undoSingle(Scene& scene)
{
    std::vector<UndoChange> changes;
    m_strokeCutShort = false;
    if (!m_undoAvailable || !allocated())
        return changes;
    bool firstDab = false;
    if (undoOne(scene, changes, firstDab))
        m_redoAvailable = true;
    else
        m_undoAvailable = false;
    recomposite(scene, changes);
    return changes;
}

std::vector<UndoChange> UndoBuffer::redo(Scene& scene)
{
    std::vector<UndoChange> changes;
    m_strokeCutShort = false;
    if (!m_redoAvailable || !allocated())
        return changes;
    bool redone = false;
    for (;;) {
        UndoHeader h;
        if (m_write + kRecordFrameBytes > m_redoLimit || !readHeader(m_write, h)) {
            m_redoAvailable = false;
            break;
        }
        const std::uint64_t recordBytes = kRecordFrameBytes + h.blockByteSize();
        if (m_write + recordBytes > m_redoLimit) {
            m_redoAvailable = false;
            break;
        }
        swapRecord(scene, m_write + kUndoHeaderByteSize, h, changes);
        m_write += recordBytes;
        redone = true;
        UndoHeader next;
        if (m_write >= m_redoLimit) {
            m_redoAvailable = false;
            break;
        }
        if (readHeader(m_write, next) && (next.flags & kUndoFirstDab))
            break;
    }
    if (redone)
        m_undoAvailable = true;
    recomposite(scene, changes);
    return changes;
}

} // namespace daub
