// 3D Studio import speed: a generated file of 100 000 faces in ten meshes, with
// materials, texture coordinates, smoothing groups and material groups, imported
// into a session including the normals. With assimp present, the same bytes are
// also loaded by it with no post-processing, so one run shows both.

#include "app/batch_ui.h"
#include "app/model_import.h"
#include "session/session.h"
#include "io/import_3ds.h"
#include "tests/support/chunk_writer.h"
#include "model/normals.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>

#ifdef DAUB_HAVE_ASSIMP
#include <assimp/cimport.h>
#include <assimp/scene.h>
#endif

namespace {

constexpr int kMeshes = 10;
constexpr int kColumns = 50; // quads per row
constexpr int kRows = 100;   // 50 x 100 quads x 2 = 10 000 faces per mesh


// Ten wavy sheets, each a grid with texture coordinates across it, smoothing
// groups in bands and two material groups.
const std::vector<std::uint8_t>& generatedFile()
{
    // The lambda runs once, on the first call, so every benchmark shares the same bytes and the
    // generation itself is never timed.
    static const std::vector<std::uint8_t> bytes = [] {
        std::vector<daub::test::FixtureMesh> meshes;
        for (int m = 0; m < kMeshes; ++m) {
            daub::test::FixtureMesh mesh;
            mesh.name = "Sheet" + std::to_string(m);
            // Each sheet has (kRows + 1) x (kColumns + 1) = 101 x 51 = 5151 vertices, which stays
            // within the 16-bit indices used for faces and groups; the 3.0f * m term lifts sheet m
            // above the one before it.
            for (int y = 0; y <= kRows; ++y) {
                for (int x = 0; x <= kColumns; ++x) {
                    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
                    mesh.vertices.push_back({fx, fy, std::sin(fx * 0.3f) * std::cos(fy * 0.2f) + 3.0f * m});
                    // Texture coordinates run from 0 to 1 across the grid, for example x = 25, y =
                    // 50 gives (0.5, 0.5).
                    mesh.uvs.push_back({fx / kColumns, fy / kRows});
                }
            }
            // These hold face indices for the two material groups: faces from the left half of the
            // columns go to first, the rest to second.
            std::vector<std::uint16_t> first, second;
            for (int y = 0; y < kRows; ++y) {
                for (int x = 0; x < kColumns; ++x) {
                    // v is the quad's top-left vertex and below is the same column one row on; for
                    // y = 1, x = 2 that is v = 53 and below = 104.
                    const auto v = static_cast<std::uint16_t>(y * (kColumns + 1) + x);
                    const auto below = static_cast<std::uint16_t>(v + kColumns + 1);
                    auto& group = x < kColumns / 2 ? first : second;
                    // The index is taken before push_back, so it equals the index of the face
                    // about to be added; each quad adds two triangles to the same group.
                    group.push_back(static_cast<std::uint16_t>(mesh.faces.size()));
                    mesh.faces.push_back({v, static_cast<std::uint16_t>(v + 1), below, 3});
                    group.push_back(static_cast<std::uint16_t>(mesh.faces.size()));
                    mesh.faces.push_back({static_cast<std::uint16_t>(v + 1), static_cast<std::uint16_t>(below + 1),
                                          below, 6});
                    // Bands change every ten rows and cycle through bits 1, 2, 4 and 8; y = 35
                    // gives 1 << 3 = 8 and y = 45 wraps back to 1. Both triangles of a quad get
                    // the same band, so smoothing keeps one entry per face.
                    const std::uint32_t band = 1u << ((y / 10) % 4);
                    mesh.smoothing.push_back(band);
                    mesh.smoothing.push_back(band);
                }
            }
            // Mesh m uses MAT(m % 4) on the left and MAT((m + 1) % 4) on the right, so mesh 3 gets
            // MAT3 and MAT0; every name refers to one of the four materials built below.
            mesh.groups = {{"MAT" + std::to_string(m % 4), first}, {"MAT" + std::to_string((m + 1) % 4), second}};
            meshes.push_back(std::move(mesh));
        }
        std::vector<daub::test::FixtureMaterial> materials;
        for (int k = 0; k < 4; ++k) {
            daub::test::FixtureMaterial mat;
            mat.name = "MAT" + std::to_string(k);
            // The red channel is 0, 0.2, 0.4 and 0.6 for the four materials, so each one differs.
            mat.diffuse = {0.2f * k, 0.5f, 0.9f};
            mat.shininess = 0.4f;
            mat.textureMap = "MAP" + std::to_string(k) + ".TGA";
            materials.push_back(mat);
        }
        return daub::test::build3ds(meshes, materials);
    }();
    return bytes;
}

void BM_Import3dsWithNormals(benchmark::State& state)
{
    // The file is fetched before the loop, so the first call's generation falls outside the timed
    // region.
    const auto& bytes = generatedFile();
    daub::BatchUi ui = daub::BatchUi::silent();
    daub::Session session(ui);
    session.prefs.useUndo = 0;
    for (auto _ : state) {
        // The previous iteration's scene is freed inside the timed loop, so its release is part of
        // each measurement and each install starts from a freed scene.
        session.freeScene();
        daub::Import3dsResult imported = daub::import3ds(bytes, ui);
        if (!imported.ok) {
            // SkipWithError does not leave the loop by itself, so the break is needed.
            state.SkipWithError("import failed");
            break;
        }
        daub::installModel(session, std::move(imported.model), {});
        // Touching the corner normals keeps their computation from being optimised away.
        benchmark::DoNotOptimize(session.scene.cornerNormal[0].data());
    }
    // Throughput is file bytes per second: iterations times the size of the generated file.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes.size()));
    // Read from the last installed scene; with ten meshes of 10 000 faces it should show 100 000.
    state.counters["faces"] = static_cast<double>(session.scene.faceCount);
    state.counters["file_MB"] = static_cast<double>(bytes.size()) / 1e6;
}
BENCHMARK(BM_Import3dsWithNormals)->Unit(benchmark::kMillisecond);

void BM_Import3dsOnly(benchmark::State& state)
{
    const auto& bytes = generatedFile();
    daub::BatchUi ui = daub::BatchUi::silent();
    for (auto _ : state) {
        // The whole result, model included, is a temporary that is destroyed each iteration, so
        // freeing it is timed as well.
        benchmark::DoNotOptimize(daub::import3ds(bytes, ui).ok);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_Import3dsOnly)->Unit(benchmark::kMillisecond);

void BM_ComputeNormals(benchmark::State& state)
{
    daub::BatchUi ui = daub::BatchUi::silent();
    daub::Session session(ui);
    session.prefs.useUndo = 0;
    // Import and install happen once, outside the loop; each iteration then recomputes normals
    // over the same scene.
    daub::installModel(session, std::move(daub::import3ds(generatedFile(), ui).model), {});
    for (auto _ : state) {
        daub::computeNormals(session.scene, false);
        benchmark::DoNotOptimize(session.scene.cornerNormal[0].data());
    }
}
BENCHMARK(BM_ComputeNormals)->Unit(benchmark::kMillisecond);

#ifdef DAUB_HAVE_ASSIMP
void BM_AssimpImport(benchmark::State& state)
{
    const auto& bytes = generatedFile();
    for (auto _ : state) {
        // Flags of 0 ask assimp for no post-processing, and the "3ds" hint names the format since
        // there is no file name.
        const aiScene* scene = aiImportFileFromMemory(reinterpret_cast<const char*>(bytes.data()),
                                                      static_cast<unsigned>(bytes.size()), 0, "3ds");
        if (!scene) {
            state.SkipWithError(aiGetErrorString());
            break;
        }
        benchmark::DoNotOptimize(scene->mNumMeshes);
        // Releasing inside the loop times assimp's teardown too, as freeScene does for the own
        // importer.
        aiReleaseImport(scene);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_AssimpImport)->Unit(benchmark::kMillisecond);
#endif

} // namespace
