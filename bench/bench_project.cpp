// Saving and reopening a large project against the floor of writing and reading the
// same pixel bytes as raw files: 10 materials with 2048x2048 maps and three layers
// (renderer, base, one painted layer) in each of the five map types. The layer
// content is a smooth gradient with painted strokes: runs exist but are short, as
// in real painted maps.

#include "app/batch_ui.h"
#include "app/document.h"
#include "session/session.h"
#include "io/project_file.h"
#include "session/project_session.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// The materials are filled at indices 1 to kMaterials, with five map types of kLayers layers each.
// That makes 10 × 5 × 3 = 150 layer images, plus 10 × 5 × 2 = 100 alpha images, because layer 0
// has no alpha.
constexpr int kMaterials = 10;
constexpr int kSide = 2048;
constexpr int kLayers = 3;

// The byte value steps by one every 32 bytes along a row and every 16 rows down, offset by seed
// and wrapped by & 0xFF. For example, seed 7 at byte 64 of row 32 gives 2 + 2 + 7 = 11, so runs of
// equal bytes are at most 32 long.
void fill(daub::CDIB& image, int seed)
{
    // Only width × bitsPerPixel / 8 bytes of each row are written; any bytes past that in a row
    // keep what creation left there.
    const int rowBytes = image.width() * image.bitsPerPixel() / 8;
    for (int y = 0; y < image.height(); ++y) {
        std::uint8_t* row = image.row(y);
        for (int i = 0; i < rowBytes; ++i)
            row[i] = static_cast<std::uint8_t>(((i >> 5) + (y >> 4) + seed) & 0xFF);
    }
}

// The members are built in declaration order, so sink exists before ui writes to it and ui exists
// before session takes it. Everything the UI prints is swallowed by sink.
struct BigProject {
    std::ostringstream sink;
    daub::BatchUi ui{sink};
    daub::Session session{ui};

    BigProject()
    {
        session.prefs.useUndo = 0;
        daub::Scene& s = session.scene;
        // A single-triangle mesh is enough; the bulk of the project is the layer images below.
        s.objectCount = 1;
        s.vertexCount = 3;
        s.faceCount = 1;
        s.materialCount = kMaterials;
        session.allocateScene(false);
        s.objects[0] = {3, 1, 0, 0, {}, {}, 0, 0};
        // Index 0 of materials is left as allocated; materials 1 to kMaterials get the maps.
        for (int m = 1; m <= kMaterials; ++m) {
            daub::Material& mat = s.materials[static_cast<std::size_t>(m)];
            mat.textured = 1;
            mat.mapWidth = kSide;
            mat.mapHeight = kSide;
            for (const daub::MapTypeInfo& info : daub::kMapTypes) {
                daub::LayerStack& st = mat.stack(info.type);
                for (int j = 0; j < kLayers; ++j) {
                    st.images[j] = std::make_unique<daub::CDIB>();
                    // Colour maps are made as colour images and every other map type as grey,
                    // matching what a project holds for each type.
                    if (info.type == daub::MapType::Colour)
                        st.images[j]->createColour(kSide, kSide);
                    else
                        st.images[j]->createGrey(kSide, kSide);
                    // Each layer of each material gets its own offset; for example, material 2,
                    // layer 1 gives seed 15.
                    fill(*st.images[j], m * 7 + j);
                    // Layers 1 and 2 get an alpha filled with 255 throughout; layer 0 keeps a null
                    // alpha, which the raw floor skips.
                    if (j > 0) {
                        st.alphas[j] = std::make_unique<daub::CDIB>();
                        st.alphas[j]->createGrey(kSide, kSide);
                        st.alphas[j]->fill(255);
                    }
                    st.names[j] = "Layer";
                }
                st.layerCount = kLayers;
            }
        }
    }
};

// The file is truncated and then written in a loop, because write may accept fewer bytes than
// asked. The loop stops on an error or a zero-byte write, and fsync makes the timed work include
// the flush to disk. Failing to open, write or sync is silently ignored.
void writeFlushed(const fs::path& path, const std::uint8_t* bytes, std::size_t size)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::write(fd, bytes + done, size - done);
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    ::fsync(fd);
    ::close(fd);
}

// The function-local static builds the project once, on the first call, and both benchmarks then
// share it.
BigProject& project()
{
    static BigProject p;
    return p;
}

void BM_SaveAndReopenProject(benchmark::State& state)
{
    const fs::path dir = fs::temp_directory_path() / "daubwerk-bench-project";
    // Leftovers of an earlier run are removed, so the first save starts from an empty directory.
    fs::remove_all(dir);
    for (auto _ : state) {
        // The reopen uses w.projectPath, the path writeProject reports, rather than the requested
        // dir / "big.dwk".
        const auto w = daub::writeProject(project().session, dir / "big.dwk", {}, daub::pcxLayerImageFiles());
        if (!w.ok)
            state.SkipWithError("save failed");
        // Each iteration reads into a fresh session with its own sink, so the reopen builds the
        // whole scene from nothing.
        std::ostringstream sink;
        daub::BatchUi ui(sink);
        daub::Session reader(ui);
        reader.prefs.useUndo = 0;
        if (!daub::readProject(reader, w.projectPath, daub::pcxLayerImageFiles()).ok)
            state.SkipWithError("reopen failed");
    }
    fs::remove_all(dir);
}
// Two fixed iterations keep the run short, since each iteration writes and reads 250 large images.
BENCHMARK(BM_SaveAndReopenProject)->Unit(benchmark::kMillisecond)->Iterations(2);

// The floor: the same layer bytes written and read back as one raw file each, flushed
// to the disk as a save flushes its files, so the difference is the coding alone.
void BM_RawLayerFilesFloor(benchmark::State& state)
{
    const fs::path dir = fs::temp_directory_path() / "daubwerk-bench-raw";
    fs::create_directories(dir);
    std::vector<std::uint8_t> back;
    for (auto _ : state) {
        int n = 0;
        // Every material is walked, including index 0, but only the first layerCount layers of
        // each stack are written.
        for (const daub::Material& m : project().session.scene.materials)
            for (const daub::LayerStack& st : m.stacks)
                for (int j = 0; j < st.layerCount; ++j)
                    for (const daub::CDIB* image : {st.images[j].get(), st.alphas[j].get()}) {
                        if (!image)
                            continue;
                        // n restarts at 0 in every iteration, so each iteration overwrites the
                        // same file names.
                        const fs::path p = dir / ("layer" + std::to_string(n++));
                        writeFlushed(p, image->bits(), image->byteSize());
                        // back is reused across files, so after the first resize of the largest
                        // size no further allocation happens.
                        back.resize(image->byteSize());
                        std::ifstream(p, std::ios::binary).read(reinterpret_cast<char*>(back.data()),
                                                                static_cast<std::streamsize>(back.size()));
                        benchmark::DoNotOptimize(back.data());
                    }
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_RawLayerFilesFloor)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
