#include "io/chunk_database.h"

#include "platform/byte_io.h"

#include <cstring>

namespace daub::tds {

namespace {

// How a container's own data precedes its sub-chunks.
enum class ChildLayout : std::uint8_t {
    Immediate,     // sub-chunks start right after the header
    AfterName,     // a NUL-terminated name first
    AfterFaceList, // a 16-bit count and count x 4 16-bit values first
};

struct ContainerRule {
    ChunkId id;
    ChildLayout layout;
};

constexpr ContainerRule kContainers[] = {
    {ChunkId::MeshFile, ChildLayout::Immediate},
    {ChunkId::ProjectFile, ChildLayout::Immediate},
    {ChunkId::MeshData, ChildLayout::Immediate},
    {ChunkId::NamedObject, ChildLayout::AfterName},
    {ChunkId::TriangleMesh, ChildLayout::Immediate},
    {ChunkId::FaceList, ChildLayout::AfterFaceList},
    {ChunkId::MaterialEntry, ChildLayout::Immediate},
    {ChunkId::Diffuse, ChildLayout::Immediate},
    {ChunkId::Shininess, ChildLayout::Immediate},
    {ChunkId::ShininessStrength, ChildLayout::Immediate},
    {ChunkId::Transparency, ChildLayout::Immediate},
    {ChunkId::SelfIllumination, ChildLayout::Immediate},
    {ChunkId::TextureMap, ChildLayout::Immediate},
    {ChunkId::OpacityMap, ChildLayout::Immediate},
    {ChunkId::BumpMap, ChildLayout::Immediate},
    {ChunkId::ShininessMap, ChildLayout::Immediate},
    {ChunkId::SelfIllumMap, ChildLayout::Immediate},
};

const ContainerRule* containerRule(std::uint16_t id)
{
    for (const ContainerRule& rule : kContainers) {
        if (raw(rule.id) == id)
            return &rule;
    }
    return nullptr;
}

constexpr std::size_t kFaceRecordSize = 8; // a, b, c, flags: 16 bits each

// Offset of the first sub-chunk, or an error when the container's own data does not
// fit inside it.
ToolkitError childStart(const ContainerRule& rule, std::span<const std::uint8_t> file, const ChunkNode& node,
                        std::uint32_t& start)
{
    const std::uint32_t begin = node.dataOffset();
    ByteReader data(file.subspan(begin, node.end() - begin));
    switch (rule.layout) {
    case ChildLayout::Immediate:
        start = begin;
        return ToolkitError::None;
    case ChildLayout::AfterName: {
        const auto rest = data.rest();
        const void* nul = std::memchr(rest.data(), 0, rest.size());
        if (!nul)
            return ToolkitError::StringTooLong;
        start = begin + static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(nul) - rest.data()) + 1;
        return ToolkitError::None;
    }
    case ChildLayout::AfterFaceList: {
        const std::uint16_t count = data.u16le();
        if (data.failed() || data.remaining() / kFaceRecordSize < count)
            return ToolkitError::InvalidChunk;
        start = begin + 2 + static_cast<std::uint32_t>(count * kFaceRecordSize);
        return ToolkitError::None;
    }
    }
    return ToolkitError::InvalidChunk;
}

} // namespace

std::span<const std::uint8_t> ChunkDatabase::data(std::int32_t index) const
{
    const ChunkNode& n = node(index);
    return m_bytes.subspan(n.dataOffset(), n.byteSize - kChunkHeaderSize);
}

std::int32_t ChunkDatabase::findChild(std::int32_t parent, ChunkId id) const
{
    for (std::int32_t c = node(parent).firstChild; c != kNoChunk; c = node(c).nextSibling) {
        if (node(c).id == raw(id))
            return c;
    }
    return kNoChunk;
}

bool ChunkDatabase::read(std::span<const std::uint8_t> file, ErrorLog& errors, bool ignoreErrors)
{
    m_bytes = {};
    m_nodes.clear();
    m_meshObjects.clear();
    m_materialEntries.clear();

    // Chunk offsets are 32-bit in the format; a larger input cannot be a 3D Studio file.
    if (file.size() > UINT32_MAX) {
        errors.record(ToolkitError::ReadingFile);
        return false;
    }
    ByteReader header(file);
    const std::uint16_t rootId = header.u16le();
    const std::uint32_t rootSize = header.u32le();
    if (header.failed() || (rootId != raw(ChunkId::MeshFile) && rootId != raw(ChunkId::ProjectFile))) {
        errors.record(ToolkitError::InvalidChunk);
        return false;
    }
    // Writers pad files now and then, so bytes after the root are ignored; a root
    // running past the end means the file was cut short.
    if (rootSize < kChunkHeaderSize || rootSize > file.size()) {
        errors.record(ToolkitError::InvalidChunk);
        return false;
    }
    m_kind = rootId == raw(ChunkId::MeshFile) ? FileKind::Mesh : FileKind::Project;
    m_bytes = file.first(rootSize);
    const std::span<const std::uint8_t> bytes = m_bytes;

    // One frame per open container: where its next sub-chunk starts, its end, and the
    // last child linked so far.
    struct Frame {
        std::int32_t node;
        std::uint32_t cursor;
        std::uint32_t end;
        std::int32_t lastChild;
    };
    std::vector<Frame> stack;
    stack.reserve(kMaxChunkDepth);

    // Opens a node as a container when its id is one, or fails with the fault found.
    auto open = [&](std::int32_t index) -> ToolkitError {
        ChunkNode& n = m_nodes[static_cast<std::size_t>(index)];
        n.childOffset = n.end();
        const ContainerRule* rule = containerRule(n.id);
        if (!rule)
            return ToolkitError::None;
        if (static_cast<int>(stack.size()) >= kMaxChunkDepth)
            return ToolkitError::InvalidChunk;
        std::uint32_t start = 0;
        if (const ToolkitError e = childStart(*rule, bytes, n, start); e != ToolkitError::None)
            return e;
        n.childOffset = start;
        stack.push_back({index, start, n.end(), kNoChunk});
        return ToolkitError::None;
    };

    m_nodes.push_back({rootId, 0, rootSize, 0, kNoChunk, kNoChunk});
    if (const ToolkitError e = open(0); e != ToolkitError::None) {
        errors.record(e);
        return false;
    }
    while (!stack.empty()) {
        Frame& f = stack.back();
        // Fewer bytes than a header at the end of a container are writer padding.
        if (f.end - f.cursor < kChunkHeaderSize) {
            stack.pop_back();
            continue;
        }
        ByteReader r(bytes.subspan(f.cursor, kChunkHeaderSize));
        const std::uint16_t id = r.u16le();
        const std::uint32_t size = r.u32le();
        if (size < kChunkHeaderSize || size > f.end - f.cursor) {
            errors.record(ToolkitError::InvalidChunk);
            if (!ignoreErrors)
                return false;
            stack.pop_back();
            continue;
        }
        const auto index = static_cast<std::int32_t>(m_nodes.size());
        m_nodes.push_back({id, f.cursor, size, f.cursor + size, kNoChunk, kNoChunk});
        if (f.lastChild == kNoChunk)
            m_nodes[static_cast<std::size_t>(f.node)].firstChild = index;
        else
            m_nodes[static_cast<std::size_t>(f.lastChild)].nextSibling = index;
        f.lastChild = index;
        f.cursor += size;
        // open() may push and so move the frame; f is not used after it.
        if (const ToolkitError e = open(index); e != ToolkitError::None) {
            errors.record(e);
            if (!ignoreErrors)
                return false;
        }
    }
    indexSection();
    return true;
}

void ChunkDatabase::indexSection()
{
    const std::int32_t section = findChild(root(), ChunkId::MeshData);
    if (section == kNoChunk)
        return;
    for (std::int32_t c = node(section).firstChild; c != kNoChunk; c = node(c).nextSibling) {
        const std::uint16_t id = node(c).id;
        if (id == raw(ChunkId::NamedObject) && findChild(c, ChunkId::TriangleMesh) != kNoChunk)
            m_meshObjects.push_back(c);
        else if (id == raw(ChunkId::MaterialEntry))
            m_materialEntries.push_back(c);
    }
}

} // namespace daub::tds
