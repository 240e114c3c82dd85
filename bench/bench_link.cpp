// A large scene through the link: 200 000 faces and five 2048x2048 maps, host to
// painter. Writing and reading the block are measured against one memcpy of the
// block's bytes in the same run (the floor any transfer must pay), and the scene
// set-up (model, normals, layers) apart from them, as is the whole trip through a
// real shared mapping.

#include "app/batch_ui.h"
#include "app/layer_production.h"
#include "app/link_scene.h"
#include "app/model_import.h"
#include "link/link_block.h"
#include "platform/link_transport.h"
#include "session/session.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace {

using namespace daub;

constexpr int kGrid = 316;       // 316 x 316 quads, two faces each: 199 712 faces
constexpr int kMapSide = 2048;

struct BigScene {
    link::LinkMesh mesh;
    std::vector<std::vector<std::uint8_t>> pixels;
    std::vector<std::uint8_t> block;

    BigScene()
    {
        const int side = kGrid + 1;
        mesh.resize(side * side, 2 * kGrid * kGrid);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const auto v = static_cast<std::size_t>(y * side + x);
                mesh.vertex[0][v] = static_cast<float>(x);
                mesh.vertex[1][v] = static_cast<float>((x * y) % 7) * 0.1f;
                mesh.vertex[2][v] = static_cast<float>(y);
            }
        std::size_t f = 0;
        for (int y = 0; y < kGrid; ++y)
            for (int x = 0; x < kGrid; ++x) {
                const int a = y * side + x, b = a + 1, c = a + side, d = c + 1;
                for (const auto& tri : {std::array<int, 3>{a, b, d}, std::array<int, 3>{a, d, c}}) {
                    for (std::size_t k = 0; k < 3; ++k) {
                        const int vx = tri[k] % side, vy = tri[k] / side;
                        mesh.corner[k][f] = tri[k];
                        mesh.cornerUV[2 * k][f] = vx * 65536 / kGrid;
                        mesh.cornerUV[2 * k + 1][f] = 65536 - vy * 65536 / kGrid;
                    }
                    mesh.faceNormal[1][f] = 1.0f;
                    mesh.edgeFlags[f] = 7;
                    mesh.smoothing[f] = 1;
                    mesh.faceMaterial[f] = 1;
                    ++f;
                }
            }
        mesh.objects = {link::LinkObject{static_cast<std::uint32_t>(mesh.vertexCount),
                                         static_cast<std::uint32_t>(mesh.faceCount), 0, 0, "grid", 1}};
        link::LinkMaterial material;
        material.name = "Big";
        for (int k = 0; k < link::kLinkMapCount; ++k) {
            const int bits = link::linkBitsPerPixel(static_cast<link::LinkMapKind>(k));
            auto& p = pixels.emplace_back(static_cast<std::size_t>(kMapSide) * kMapSide * (bits / 8));
            for (std::size_t i = 0; i < p.size(); ++i)
                p[i] = static_cast<std::uint8_t>((i >> 6) + static_cast<std::size_t>(k));
            material.maps[static_cast<std::size_t>(k)] = {true, "MAP.TGA", kMapSide, kMapSide, bits, p};
        }
        mesh.materials = {material};
        block.assign(link::meshBlockSize(mesh).value(), 0);
        if (link::writeMeshBlock(mesh, block, kBase) != link::LinkFault::None)
            std::abort();
    }
    static constexpr std::uint32_t kBase = 0x40000000;
};

BigScene& scene()
{
    static BigScene s;
    return s;
}

void BM_MemcpyOfTheBlock(benchmark::State& state)
{
    const auto& from = scene().block;
    std::vector<std::uint8_t> to(from.size(), 1);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * from.size()));
}
BENCHMARK(BM_MemcpyOfTheBlock)->Unit(benchmark::kMillisecond);

void BM_WriteBlock(benchmark::State& state)
{
    std::vector<std::uint8_t> to(scene().block.size(), 0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(link::writeMeshBlock(scene().mesh, to, BigScene::kBase));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * to.size()));
}
BENCHMARK(BM_WriteBlock)->Unit(benchmark::kMillisecond);

// Reading is checking: the painter's scene set-up then takes the values from the
// block where they lie.
void BM_ReadBlock(benchmark::State& state)
{
    for (auto _ : state) {
        auto read = link::checkMeshBlock(scene().block, BigScene::kBase);
        benchmark::DoNotOptimize(read.block.faceCount());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * scene().block.size()));
}
BENCHMARK(BM_ReadBlock)->Unit(benchmark::kMillisecond);

// Write and read: the transfer the link adds, without the scene set-up.
void BM_WriteAndReadBlock(benchmark::State& state)
{
    std::vector<std::uint8_t> to(scene().block.size(), 0);
    for (auto _ : state) {
        link::writeMeshBlock(scene().mesh, to, BigScene::kBase);
        auto read = link::checkMeshBlock(to, BigScene::kBase);
        benchmark::DoNotOptimize(read.block.faceCount());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * to.size()));
}
BENCHMARK(BM_WriteAndReadBlock)->Unit(benchmark::kMillisecond);

// For comparison: reading into arrays of the reader's own (what a plug-in that keeps
// the values does).
void BM_ReadBlockIntoArrays(benchmark::State& state)
{
    for (auto _ : state) {
        auto read = link::readMeshBlock(scene().block, BigScene::kBase);
        benchmark::DoNotOptimize(read.mesh.vertex[0].data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * scene().block.size()));
}
BENCHMARK(BM_ReadBlockIntoArrays)->Unit(benchmark::kMillisecond);

// The same through a fresh shared mapping each time, as the two processes do it.
void BM_TransferThroughSharedMemory(benchmark::State& state)
{
    char pattern[] = "/tmp/daub-bench-link-XXXXXX";
    const std::filesystem::path dir = ::mkdtemp(pattern);
    for (auto _ : state) {
        platform::SharedBlock::Error error{};
        auto sender = platform::SharedBlock::create(dir, platform::kLinkMappingName, scene().block.size(), error);
        link::writeMeshBlock(scene().mesh, sender.view(), link::viewBase(sender.view().data()));
        const std::uint32_t base = link::viewBase(sender.view().data());
        sender.unmap();
        auto receiver = platform::SharedBlock::open(dir, platform::kLinkMappingName, error);
        auto read = link::checkMeshBlock(receiver.view(), base);
        benchmark::DoNotOptimize(read.block.faceCount());
    }
    std::filesystem::remove_all(dir);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * scene().block.size()));
}
BENCHMARK(BM_TransferThroughSharedMemory)->Unit(benchmark::kMillisecond);

// The painter's scene set-up from a read block: model, corner normals, layers.
void BM_BuildSceneFromBlock(benchmark::State& state)
{
    const auto read = link::checkMeshBlock(scene().block, BigScene::kBase);
    BatchUi ui = BatchUi::silent();
    Session session(ui);
    session.recordsUndo = false;
    for (auto _ : state) {
        auto model = modelFromLink(read.block, link::HostKind::Max, ui);
        installModel(session, std::move(*model), "3D Scene");
        if (produceLayers(session) != 0)
            state.SkipWithError("layer production failed");
    }
}
BENCHMARK(BM_BuildSceneFromBlock)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
