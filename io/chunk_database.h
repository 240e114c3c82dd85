#pragma once
// The in-memory chunk database of a 3D Studio file: a flat tree of its chunks over
// the whole file's bytes. Built once from a byte span, which it views without
// copying: the bytes must stay alive and unchanged as long as the database is used.
// The mesh and material readers (mesh3ds_toolkit.h) walk it without touching the
// file again.
//
// Only chunks whose layout this reader knows are opened as containers; every other
// chunk (keyframer, viewports, settings, lofter and shaper sections, chunks of newer
// writers) is kept as an opaque leaf, so nothing in them can fail a load.
//
// Every length is checked against its parent and the file, the nesting depth is
// limited and the walk is iterative: a hostile file can neither read out of bounds
// nor exhaust the stack.

#include "io/chunk_ids.h"
#include "io/toolkit_errors.h"

#include <cstdint>
#include <span>
#include <vector>

namespace daub::tds {

enum class FileKind { Mesh, Project };

constexpr std::size_t kChunkHeaderSize = 6; // 16-bit id, 32-bit length (header included)
// Deeper than any structure the format defines (root, section, object, mesh, face
// list, group); anything deeper is a corrupt or hostile file.
constexpr int kMaxChunkDepth = 16;

constexpr std::int32_t kNoChunk = -1;

struct ChunkNode {
    std::uint16_t id = 0;
    std::uint32_t offset = 0;     // of the header, in the file
    std::uint32_t byteSize = 0;   // whole chunk, header included
    std::uint32_t childOffset = 0; // where sub-chunks start (== end for a leaf)
    std::int32_t firstChild = kNoChunk;
    std::int32_t nextSibling = kNoChunk;

    std::uint32_t dataOffset() const { return offset + static_cast<std::uint32_t>(kChunkHeaderSize); }
    std::uint32_t end() const { return offset + byteSize; }
};

class ChunkDatabase {
public:
    FileKind kind() const { return m_kind; }
    const std::vector<ChunkNode>& nodes() const { return m_nodes; }
    const ChunkNode& node(std::int32_t index) const { return m_nodes[static_cast<std::size_t>(index)]; }
    std::int32_t root() const { return m_nodes.empty() ? kNoChunk : 0; }

    // The chunk's bytes after its header, sub-chunks included.
    std::span<const std::uint8_t> data(std::int32_t index) const;
    // First direct child with this id, or kNoChunk.
    std::int32_t findChild(std::int32_t parent, ChunkId id) const;

    // Named objects holding a triangle mesh and material entries of the first editor
    // section under the root, in file order.
    const std::vector<std::int32_t>& meshObjects() const { return m_meshObjects; }
    const std::vector<std::int32_t>& materialEntries() const { return m_materialEntries; }

    // Reads a whole file into a database. On a structural fault records one error in
    // the log and returns false, unless ignoreErrors is set: then the faulty chunk
    // and the rest of its parent are dropped and reading goes on.
    bool read(std::span<const std::uint8_t> file, ErrorLog& errors, bool ignoreErrors = false);

private:
    void indexSection();

    std::span<const std::uint8_t> m_bytes; // not owned
    std::vector<ChunkNode> m_nodes;
    std::vector<std::int32_t> m_meshObjects;
    std::vector<std::int32_t> m_materialEntries;
    FileKind m_kind = FileKind::Mesh;
};

} // namespace daub::tds
