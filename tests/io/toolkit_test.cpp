// The 3D Studio toolkit: its error record and how it refuses broken files.

#include "session/session.h"
#include "io/import_3ds.h"
#include "io/mesh3ds_toolkit.h"
#include "tests/support/chunk_writer.h"
#include "tests/support/scripted_ui.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace daub {
namespace {

using tds::ChunkId;
using tds::ToolkitError;
using test::ChunkWriter;

// After 25 InvalidChunk records the log holds exactly 20 entries: indices 0..18 keep the first
// nineteen faults and index 19 holds a single TooManyErrors marker, so the later six calls add
// nothing further.
TEST(ToolkitErrors, KeepsNineteenRecordsThenOneOverflowRecord)
{
    tds::ErrorLog log;
    for (int i = 0; i < 25; ++i)
        log.record(ToolkitError::InvalidChunk);
    ASSERT_EQ(log.records().size(), 20u);
    EXPECT_EQ(log.records()[18], ToolkitError::InvalidChunk);
    EXPECT_EQ(log.records()[19], ToolkitError::TooManyErrors);
    // The texts are compared verbatim, so any change to the wording in the error table breaks
    // these expectations.
    EXPECT_EQ(tds::toolkitErrorText(ToolkitError::TooManyErrors),
              "N_ERRORS: More errors were reported then could be recorded.");
    EXPECT_EQ(tds::toolkitErrorText(ToolkitError::InvalidChunk),
              "ERR_INVALID_CHUNK: An invalid chunk structure was encountered while reading the database. Usually "
              "caused by a corrupt database or file");
    EXPECT_EQ(tds::toolkitErrorText(ToolkitError::None), "NO_FTK_ERRORS: No errors are pending");
}

// A mesh file whose editor section holds what body writes.
std::vector<std::uint8_t> meshFile(const std::function<void(ChunkWriter&)>& body)
{
    // Each end closes the most recent begin, so the editor section is closed before the root chunk
    // that encloses it.
    ChunkWriter w;
    w.begin(ChunkId::MeshFile);
    w.begin(ChunkId::MeshData);
    body(w);
    w.end();
    w.end();
    return w.bytes();
}

// One triangle mesh; the hooks write its sub-chunks.
std::vector<std::uint8_t> meshObject(const std::function<void(ChunkWriter&)>& meshBody)
{
    // The name is written as a NUL-terminated string ahead of the triangle-mesh chunk, so the mesh
    // chunk follows it inside the named-object chunk.
    return meshFile([&](ChunkWriter& w) {
        w.begin(ChunkId::NamedObject);
        w.out().cString("Box");
        w.begin(ChunkId::TriangleMesh);
        meshBody(w);
        w.end();
        w.end();
    });
}

// The declared count is written independently of the count actually emitted, so callers can build
// a list that claims more vertices than it holds; vertex i is (i, i*i, 1), e.g. vertex 2 is (2, 4,
// 1).
void vertices(ChunkWriter& w, int count, std::uint16_t declared)
{
    w.begin(ChunkId::VertexList);
    w.out().u16le(declared);
    for (int i = 0; i < count; ++i) {
        w.out().f32le(static_cast<float>(i));
        w.out().f32le(static_cast<float>(i * i));
        w.out().f32le(1.0f);
    }
    w.end();
}

// Faces (0,1,2) and (0,2,3) over four vertices, then the face list's sub-chunks.
void faces(ChunkWriter& w, const std::function<void(ChunkWriter&)>& subChunks = {}, std::uint16_t lastCorner = 3)
{
    w.begin(ChunkId::FaceList);
    w.out().u16le(2);
    // Each face is three 16-bit corner indices plus a fourth 16-bit value, written here as 7;
    // passing lastCorner = 4 makes the second face name vertex 4, one past a four-vertex list.
    for (const std::uint16_t v : {0, 1, 2, 7, 0, 2, static_cast<int>(lastCorner), 7})
        w.out().u16le(v);
    // Sub-chunks are written after the face records and before end, so they are nested inside the
    // face-list chunk.
    if (subChunks)
        subChunks(w);
    w.end();
}

// One broken input: the label used to trace failures, its bytes, and the only error code the
// import may record for it.
struct BadFile {
    const char* fault;
    std::vector<std::uint8_t> bytes;
    ToolkitError expected;
};

// Keeps the first half of the bytes, so the root chunk's recorded length points past the end of
// the data.
std::vector<std::uint8_t> truncated(std::vector<std::uint8_t> bytes)
{
    bytes.resize(bytes.size() / 2);
    return bytes;
}

std::vector<BadFile> badFiles()
{
    // The well-formed mesh, four vertices and two faces, that the length-damaging cases start
    // from.
    const auto good = meshObject([](ChunkWriter& w) {
        vertices(w, 4, 4);
        faces(w);
    });
    std::vector<BadFile> files;
    // An empty buffer leaves no room even for the root chunk's header.
    files.push_back({"empty file", {}, ToolkitError::InvalidChunk});
    // A short byte sequence that does not form a chunk structure.
    files.push_back({"not a 3D Studio file",
                     {'T', 'u', 'r', 'b', 'o', ' ', 'C', ' ', 'P', 'r', 'o', 'j', 'e', 'c', 't', ' ', 0x1A},
                     ToolkitError::InvalidChunk});
    files.push_back({"truncated file: root runs past the end", truncated(good), ToolkitError::InvalidChunk});
    {
        // Inner length enlarged so the object runs past the editor section.
        auto bytes = good;
        // Headers are a 2-byte id and a 4-byte length, so 12 bytes cover the root and
        // editor-section headers and the extra 2 land on the object chunk's length.
        const std::size_t lengthAt = 12 + 2; // after the root and section headers, past the id
        // Only the low two length bytes are read and rewritten, which relies on the small object's
        // length fitting in 16 bits after 40 is added.
        const std::uint32_t length = bytes[lengthAt] | (bytes[lengthAt + 1] << 8);
        bytes[lengthAt] = static_cast<std::uint8_t>(length + 40);
        bytes[lengthAt + 1] = static_cast<std::uint8_t>((length + 40) >> 8);
        files.push_back({"chunk length past its parent", bytes, ToolkitError::InvalidChunk});
    }
    {
        auto bytes = good;
        // Writing 3, 0, 0, 0 into the four length bytes gives a length of 3, below the 6-byte
        // header.
        bytes[12 + 2] = 3; // object length 3: shorter than its own header
        bytes[12 + 3] = bytes[12 + 4] = bytes[12 + 5] = 0;
        files.push_back({"chunk length below the header size", bytes, ToolkitError::InvalidChunk});
    }
    // 65535 vertices are declared but four written, so the declared data would far exceed the
    // chunk.
    files.push_back({"vertex count larger than the chunk",
                     meshObject([](ChunkWriter& w) { vertices(w, 4, 65535); }), ToolkitError::InvalidChunk});
    // 60000 faces of 8 bytes would need 480000 bytes, while only 16 zero bytes follow the count.
    files.push_back({"face count larger than the chunk", meshObject([](ChunkWriter& w) {
                         vertices(w, 4, 4);
                         w.begin(ChunkId::FaceList);
                         w.out().u16le(60000);
                         w.out().zeros(16);
                         w.end();
                     }),
                     ToolkitError::InvalidChunk});
    files.push_back({"face index beyond the vertex list", meshObject([](ChunkWriter& w) {
                         vertices(w, 4, 4);
                         faces(w, {}, 4);
                     }),
                     ToolkitError::InvalidChunk});
    // Three texture vertices are declared in 24 bytes, while the faces name vertex 3, a fourth.
    files.push_back({"face index beyond the texture vertices", meshObject([](ChunkWriter& w) {
                         vertices(w, 4, 4);
                         w.begin(ChunkId::TextureVertices);
                         w.out().u16le(3);
                         w.out().zeros(24);
                         w.end();
                         faces(w);
                     }),
                     ToolkitError::InvalidChunk});
    // The group lists one face, index 2, but the face list holds only faces 0 and 1.
    files.push_back({"material group naming a face beyond the face list", meshObject([](ChunkWriter& w) {
                         vertices(w, 4, 4);
                         faces(w, [](ChunkWriter& f) {
                             f.begin(ChunkId::FaceMaterialGroup);
                             f.out().cString("RED");
                             f.out().u16le(1);
                             f.out().u16le(2);
                             f.end();
                         });
                     }),
                     ToolkitError::InvalidChunk});
    // The group claims 40000 face indices and none follow its name.
    files.push_back({"material group count larger than the chunk", meshObject([](ChunkWriter& w) {
                         vertices(w, 4, 4);
                         faces(w, [](ChunkWriter& f) {
                             f.begin(ChunkId::FaceMaterialGroup);
                             f.out().cString("RED");
                             f.out().u16le(40000);
                             f.end();
                         });
                     }),
                     ToolkitError::InvalidChunk});
    // One 32-bit smoothing value is written for a list of two faces.
    files.push_back({"smoothing groups shorter than the face list", meshObject([](ChunkWriter& w) {
                         vertices(w, 4, 4);
                         faces(w, [](ChunkWriter& f) {
                             f.begin(ChunkId::SmoothingGroups);
                             f.out().u32le(1);
                             f.end();
                         });
                     }),
                     ToolkitError::InvalidChunk});
    // The three name bytes fill the chunk with no NUL, so the reader reaches the end before a
    // terminator and reports StringTooLong rather than InvalidChunk.
    files.push_back({"unterminated object name", meshFile([](ChunkWriter& w) {
                         w.begin(ChunkId::NamedObject);
                         w.out().bytes("Box", 3);
                         w.end();
                     }),
                     ToolkitError::StringTooLong});
    files.push_back({"unterminated material name", meshFile([](ChunkWriter& w) {
                         w.begin(ChunkId::MaterialEntry);
                         w.begin(ChunkId::MaterialName);
                         w.out().bytes("RED", 3);
                         w.end();
                         w.end();
                     }),
                     ToolkitError::StringTooLong});
    // A single float is written where the float colour chunk needs more.
    files.push_back({"colour chunk shorter than its colour", meshFile([](ChunkWriter& w) {
                         w.begin(ChunkId::MaterialEntry);
                         w.begin(ChunkId::Diffuse);
                         w.begin(ChunkId::ColourFloat);
                         w.out().f32le(1.0f);
                         w.end();
                         w.end();
                         w.end();
                     }),
                     ToolkitError::InvalidChunk});
    // The chunk is structurally sound; only the NaN coordinate is bad, so the code is InvalidData,
    // not InvalidChunk.
    files.push_back({"vertex that is not a number", meshObject([](ChunkWriter& w) {
                         w.begin(ChunkId::VertexList);
                         w.out().u16le(1);
                         w.out().f32le(std::numeric_limits<float>::quiet_NaN());
                         w.out().f32le(0.0f);
                         w.out().f32le(0.0f);
                         w.end();
                     }),
                     ToolkitError::InvalidData});
    // Each entry is written as a header-only chunk; 32768 of them are refused as InvalidData, not
    // as a chunk-structure fault.
    files.push_back({"more material entries than a face material index can name", meshFile([](ChunkWriter& w) {
                         for (int i = 0; i < 32768; ++i)
                             w.empty(ChunkId::MaterialEntry);
                     }),
                     ToolkitError::InvalidData});
    {
        // Editor sections nested far deeper than any real file.
        ChunkWriter w;
        // Every nested section's length is consistent, so only the nesting depth of 200 makes this
        // file bad.
        w.begin(ChunkId::MeshFile);
        for (int i = 0; i < 200; ++i)
            w.begin(ChunkId::MeshData);
        for (int i = 0; i < 200; ++i)
            w.end();
        w.end();
        files.push_back({"deep nesting", w.bytes(), ToolkitError::InvalidChunk});
    }
    return files;
}

// Each case gets a fresh UI and session; the import must fail with exactly its one code while the
// scene stays empty and the UI shows no message and counts no termination.
TEST(ToolkitBadInput, EachBrokenFileFailsWithItsCodeBeforeTheSceneIsTouched)
{
    for (const BadFile& bad : badFiles()) {
        // All cases share one loop, so the trace names the failing case in any assertion message.
        SCOPED_TRACE(bad.fault);
        test::ScriptedUi ui;
        Session session(ui);
        const Import3dsResult result = import3ds(bad.bytes, ui);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.toolkitErrors, std::vector<ToolkitError>{bad.expected});
        EXPECT_TRUE(session.scene.empty());
        EXPECT_TRUE(ui.messages.empty());
        EXPECT_EQ(ui.terminations, 0);
    }
}

// The same bytes are read twice: strict mode returns no database, while ignore-errors mode keeps
// the complete first object and logs one InvalidChunk for the oversized chunk after it.
TEST(ToolkitBadInput, IgnoreErrorsModeKeepsWhatCameBeforeTheFault)
{
    const auto bytes = meshFile([](ChunkWriter& w) {
        w.begin(ChunkId::NamedObject);
        w.out().cString("Good");
        w.begin(ChunkId::TriangleMesh);
        vertices(w, 4, 4);
        faces(w);
        w.end();
        w.end();
        // A chunk claiming more bytes than its section holds.
        w.out().u16le(tds::raw(ChunkId::NamedObject));
        w.out().u32le(1000);
        w.out().cString("Bad");
    });
    tds::Toolkit3ds strict;
    EXPECT_EQ(strict.createDatabase(bytes), nullptr);
    EXPECT_TRUE(strict.errorPending());

    tds::Toolkit3ds lenient;
    lenient.setIgnoreErrors(true);
    const auto db = lenient.createDatabase(bytes);
    ASSERT_NE(db, nullptr);
    // Exactly one record shows that reading went on past the fault without logging further ones.
    EXPECT_EQ(lenient.errors().records(), std::vector<ToolkitError>{ToolkitError::InvalidChunk});
    ASSERT_EQ(lenient.meshNames(*db), std::vector<std::string>{"Good"});
    tds::Mesh3ds mesh;
    EXPECT_TRUE(lenient.getMesh(*db, 0, mesh));
    EXPECT_EQ(mesh.faces.size(), 2u);
}

TEST(ToolkitBadInput, IgnoreErrorsModeStillRefusesAFaceListThatDoesNotFit)
{
    // The face list could not be opened, so it stays in the database as a leaf; the
    // mesh reader must check its count itself.
    const auto bytes = meshObject([](ChunkWriter& w) {
        vertices(w, 4, 4);
        w.begin(ChunkId::FaceList);
        // A count of 500 with no face data behind it.
        w.out().u16le(500);
        w.end();
    });
    tds::Toolkit3ds lenient;
    lenient.setIgnoreErrors(true);
    const auto db = lenient.createDatabase(bytes);
    ASSERT_NE(db, nullptr);
    // Errors logged while building the database are cleared so the check below sees only what
    // getMesh records.
    lenient.clearErrors();
    tds::Mesh3ds mesh;
    EXPECT_FALSE(lenient.getMesh(*db, 0, mesh));
    EXPECT_EQ(lenient.errors().records(), std::vector<ToolkitError>{ToolkitError::InvalidChunk});
}

TEST(ToolkitFiles, MissingFileIsRecordedAndUnreadableOneIsReported)
{
    test::ScriptedUi ui;
    // A path that does not exist yields one NoSuchFile record and no UI message.
    const Import3dsResult missing = import3dsFile("/nonexistent/dir/model.3ds", ui);
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.toolkitErrors, std::vector<ToolkitError>{ToolkitError::NoSuchFile});
    EXPECT_TRUE(ui.messages.empty());

    // A directory exists but cannot be read as a file: no toolkit record, so the
    // importer says so itself.
    const Import3dsResult directory = import3dsFile(DAUB_TEST_DATA_DIR, ui);
    EXPECT_FALSE(directory.ok);
    EXPECT_TRUE(directory.toolkitErrors.empty());
    // The message is compared exactly, with the path appended straight after the fixed text.
    ASSERT_EQ(ui.messageTexts(), std::vector<std::string>{"Error: Unable to open file" + std::string(DAUB_TEST_DATA_DIR)});
}

// chunkName maps raw ids to readable names; an id outside the table, 0x1234, is expected to give
// no name.
TEST(ChunkIds, NameTableCoversTheReadersChunks)
{
    EXPECT_EQ(tds::chunkName(0x4D4D), "mesh file");
    EXPECT_EQ(tds::chunkName(0x4130), "face material group");
    EXPECT_EQ(tds::chunkName(0x1234), "");
}

} // namespace
} // namespace daub
