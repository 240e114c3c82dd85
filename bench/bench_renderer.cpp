// Frame times of the software renderer at levels 1-4, 1024 x 768, on generated
// textured height fields of 2 000, 20 000 and 200 000 faces covering about 60% of the
// view. When Mesa's off-screen software OpenGL is available, the same triangles are
// drawn by it too (1024 x 1024 texture, nearest sampling, depth test, back-face
// culling, one directional light with Gouraud shading, orthographic), so one run
// gives both times.
//
// Arguments of each case: level, face count, bump (0 flat, 1 nowhere flat).

#include "model/scene.h"
#include "render/renderer.h"
#include "render/scene_ranges.h"
#include "bench/bench_view.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#ifdef DAUB_HAVE_OSMESA
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/osmesa.h>
#endif

namespace {

using namespace daub;

// kMapSize is the side of every map made by makeScene and of the OpenGL texture.
constexpr int kViewWidth = 1024;
constexpr int kViewHeight = 768;
constexpr int kMapSize = 1024;
// 880 x 550 pixels of the 1024 x 768 view: 61.5% covered.
constexpr float kModelWidth = 880.0f;
constexpr float kModelHeight = 550.0f;
// The amplitude of the height field: z stays within ±40 model units.
constexpr float kWaveDepth = 40.0f;

struct GridSize {
    int columns, rows; // cells; two faces per cell
};

// Each case gives two faces per cell with a grid near the model's 880 : 550 = 1.6 ratio. 40 × 25 ×
// 2 = 2000, 125 × 80 × 2 = 20000 and 400 × 250 × 2 = 200000 faces; any other count falls to the
// largest grid.
GridSize gridFor(int faceCount)
{
    switch (faceCount) {
    case 2000: return {40, 25};
    case 20000: return {125, 80};
    default: return {400, 250};
    }
}

float heightAt(float x, float y) { return kWaveDepth * std::sin(x * 0.02f) * std::cos(y * 0.03f); }

// The generated model, in the form both renderers take.
struct Model {
    std::vector<float> position; // x, y, z per vertex, model units = pixels
    std::vector<float> normal;   // unit vertex normals
    std::vector<float> uv;
    std::vector<std::uint32_t> index; // three per face, turned to the viewer
};

// The grid has (columns + 1) × (rows + 1) vertices; for 2000 faces that is 41 × 26 = 1066. x runs
// from -440 to 440 and y from -275 to 275, centred on the origin, with uv from 0 to 1 across the
// grid.
Model makeModel(int faceCount)
{
    const GridSize g = gridFor(faceCount);
    Model m;
    for (int r = 0; r <= g.rows; ++r)
        for (int c = 0; c <= g.columns; ++c) {
            const float x = kModelWidth * (static_cast<float>(c) / g.columns - 0.5f);
            const float y = kModelHeight * (static_cast<float>(r) / g.rows - 0.5f);
            m.position.insert(m.position.end(), {x, y, heightAt(x, y)});
            // Normal of the height field: (-dz/dx, -dz/dy, 1) normalised.
            const float dx = kWaveDepth * 0.02f * std::cos(x * 0.02f) * std::cos(y * 0.03f);
            const float dy = -kWaveDepth * 0.03f * std::sin(x * 0.02f) * std::sin(y * 0.03f);
            const float len = std::sqrt(dx * dx + dy * dy + 1.0f);
            m.normal.insert(m.normal.end(), {-dx / len, -dy / len, 1.0f / len});
            m.uv.insert(m.uv.end(), {static_cast<float>(c) / g.columns, static_cast<float>(r) / g.rows});
        }
    // Vertices are numbered row by row, so (c, r) is at r × (columns + 1) + c.
    const auto vertex = [&](int c, int r) { return static_cast<std::uint32_t>(r * (g.columns + 1) + c); };
    for (int r = 0; r < g.rows; ++r)
        for (int c = 0; c < g.columns; ++c) {
            // Unrotated, model y runs down the window, so these windings face the viewer.
            m.index.insert(m.index.end(), {vertex(c, r), vertex(c, r + 1), vertex(c + 1, r)});
            m.index.insert(m.index.end(), {vertex(c + 1, r), vertex(c, r + 1), vertex(c + 1, r + 1)});
        }
    return m;
}

// An XOR pattern scaled per channel and truncated to 8 bits. For example, at (1, 1) channel 0
// gives (7 ^ 13) × 3 = 10 × 3 = 30.
std::uint8_t texelColour(int x, int y, int channel)
{
    return static_cast<std::uint8_t>(((x * 7) ^ (y * 13)) * (channel + 3));
}

// The model is copied into the scene's per-face arrays, with corner indices, uvs and normals
// stored per corner slot. The material gets colour, bump and self-illumination maps, and the view
// is set to one pixel per unit.
std::unique_ptr<Scene> makeScene(const Model& model, bool bumpy)
{
    auto scene = std::make_unique<Scene>();
    Scene& s = *scene;
    s.objectCount = 1;
    s.vertexCount = static_cast<std::int32_t>(model.position.size() / 3);
    s.faceCount = static_cast<std::int32_t>(model.index.size() / 3);
    s.materialCount = 1;
    allocateSceneArrays(s, false);
    s.objects[0].vertexCount = static_cast<std::uint32_t>(s.vertexCount);
    s.objects[0].faceCount = static_cast<std::uint32_t>(s.faceCount);
    for (std::size_t v = 0; v < static_cast<std::size_t>(s.vertexCount); ++v) {
        s.modelX[v] = model.position[3 * v];
        s.modelY[v] = model.position[3 * v + 1];
        s.modelZ[v] = model.position[3 * v + 2];
    }
    for (std::size_t f = 0; f < static_cast<std::size_t>(s.faceCount); ++f) {
        s.faceMaterial[f] = 1;
        s.faceFlags[f] = 0x07;
        float fx = 0, fy = 0, fz = 0;
        for (int k = 0; k < 3; ++k) {
            const std::uint32_t v = model.index[3 * f + static_cast<std::size_t>(k)];
            s.corner[static_cast<std::size_t>(k)][f] = static_cast<std::int32_t>(v);
            // The uvs are stored as 16.16 fixed point: 0.5 becomes 32768 and 1.0 becomes 65536.
            s.cornerUV[static_cast<std::size_t>(2 * k)][f] = static_cast<std::int32_t>(model.uv[2 * v] * 65536.0f);
            s.cornerUV[static_cast<std::size_t>(2 * k + 1)][f] = static_cast<std::int32_t>(model.uv[2 * v + 1] * 65536.0f);
            for (int a = 0; a < 3; ++a)
                s.cornerNormal[static_cast<std::size_t>(3 * k + a)][f] = model.normal[3 * v + static_cast<std::size_t>(a)];
            fx += model.normal[3 * v];
            fy += model.normal[3 * v + 1];
            fz += model.normal[3 * v + 2];
        }
        // The face normal is the normalised sum of the three corner normals, not a cross product.
        // Every corner normal has a positive z of 1 / len, so the sum is never zero.
        const float len = std::sqrt(fx * fx + fy * fy + fz * fz);
        s.faceNormalX[f] = fx / len;
        s.faceNormalY[f] = fy / len;
        s.faceNormalZ[f] = fz / len;
    }
    Material& m = s.materials[1];
    m.textured = 1;
    m.mapWidth = m.mapHeight = kMapSize;
    m.diffuse = 0xC0A080;
    // Each call gives one map type a single layer of kMapSize × kMapSize and returns that image to
    // be filled.
    const auto layer = [&](MapType type, bool colour) -> CDIB& {
        LayerStack& stack = m.stack(type);
        stack.layerCount = 1;
        stack.images[0] = std::make_unique<CDIB>();
        if (colour)
            stack.images[0]->createColour(kMapSize, kMapSize);
        else
            stack.images[0]->createGrey(kMapSize, kMapSize);
        return *stack.images[0];
    };
    CDIB& colour = layer(MapType::Colour, true);
    CDIB& bump = layer(MapType::Bump, false);
    CDIB& glow = layer(MapType::SelfIllum, false);
    for (int y = 0; y < kMapSize; ++y)
        for (int x = 0; x < kMapSize; ++x) {
            for (int ch = 0; ch < 3; ++ch)
                colour.row(y)[x * 3 + ch] = texelColour(x, y, ch);
            // Nowhere flat: every texel differs from its left neighbour, including
            // column 0 from the last column.
            bump.row(y)[x] = bumpy ? static_cast<std::uint8_t>(x + 2 * y) : 100;
            // Only the left 64 columns glow, at 200; the rest of the map is 0.
            glow.row(y)[x] = static_cast<std::uint8_t>(x < 64 ? 200 : 0);
        }
    bench::setUpPixelView(s, kViewWidth, kViewHeight);
    return scene;
}

// Scenes are keyed by (faces, bumpy) and generated on the first request. Every later case and
// repetition reuses them, and get is called before the timed loop, so generation is never timed.
struct SceneCache {
    std::map<std::pair<int, bool>, std::unique_ptr<Scene>> scenes;
    Scene& get(int faces, bool bumpy)
    {
        auto& slot = scenes[{faces, bumpy}];
        if (!slot)
            slot = makeScene(makeModel(faces), bumpy);
        return *slot;
    }
};

SceneCache& cache()
{
    static SceneCache c;
    return c;
}

void BM_Renderer(benchmark::State& state)
{
    const int level = static_cast<int>(state.range(0));
    const int faces = static_cast<int>(state.range(1));
    const bool bumpy = state.range(2) != 0;
    Scene& scene = cache().get(faces, bumpy);
    // A fresh Renderer and default settings are used for each case; the first timed frame also
    // pays for anything the renderer sets up on first use.
    Renderer renderer;
    RenderSettings settings;
    for (auto _ : state) {
        renderer.renderView(scene, level, settings);
        benchmark::DoNotOptimize(scene.backBuffer.bits());
    }
    // Coverage is read from the depth buffer of the last frame: it is the pixels whose depth is
    // not kDepthCleared, divided by 1024 × 768 = 786432.
    std::int64_t drawn = 0;
    for (int y = 0; y < kViewHeight; ++y)
        for (int x = 0; x < kViewWidth; ++x)
            drawn += scene.backBuffer.depth()[y * kViewWidth + x] != kDepthCleared;
    state.counters["coverage"] = static_cast<double>(drawn) / (kViewWidth * kViewHeight);
    // kIsRate divides the iteration count by the elapsed time, which gives frames per second.
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The product gives 4 × 3 = 12 flat cases, and the three Args add the bumpy map at level 4 for
// each face count.
BENCHMARK(BM_Renderer)
    ->ArgNames({"level", "faces", "bumpy"})
    ->ArgsProduct({{1, 2, 3, 4}, {2000, 20000, 200000}, {0}})
    ->Args({4, 2000, 1})
    ->Args({4, 20000, 1})
    ->Args({4, 200000, 1})
    ->Unit(benchmark::kMillisecond);

// A navigation drag: each mouse event turns the model a little and renders one frame
// at the move level, as the view does while rotating. Reported as frames per second.
void BM_NavigationDrag(benchmark::State& state)
{
    const int level = static_cast<int>(state.range(0));
    const int faces = static_cast<int>(state.range(1));
    Scene& scene = cache().get(faces, false);
    // The cached scene is shared with other cases, so its view is saved here and restored after
    // the loop.
    const ViewState saved = scene.view;
    Renderer renderer;
    RenderSettings settings;
    int step = 0;
    for (auto _ : state) {
        // The added turn cycles through 1 to 63 and then 0, since step 64 gives 64 % 64 = 0, so
        // every frame differs from the one before.
        scene.view.rotation[1] = saved.rotation[1] + (++step % 64); // as a rotate drag adds lx - x
        renderer.renderView(scene, level, settings);
        benchmark::DoNotOptimize(scene.backBuffer.bits());
    }
    scene.view = saved;
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
// 2 × 2 = 4 cases.
BENCHMARK(BM_NavigationDrag)
    ->ArgNames({"move_level", "faces"})
    ->ArgsProduct({{1, 4}, {20000, 200000}})
    ->Unit(benchmark::kMillisecond);

#ifdef DAUB_HAVE_OSMESA

// The peer: the same triangles through Mesa's software OpenGL (llvmpipe), textured
// with a 1024 x 1024 map sampled nearest, lit by one directional light with Gouraud
// shading, depth-tested and back-face culled, orthographic. Threads: Mesa's default
// (LP_NUM_THREADS overrides).
class GlPeer {
public:
    // m_pixels is the RGBA colour buffer that OSMesa renders into, 4 bytes per pixel.
    explicit GlPeer(const Model& model) : m_pixels(static_cast<std::size_t>(kViewWidth) * kViewHeight * 4)
    {
        // The context gets a 16-bit depth buffer and no stencil or accumulation buffer. If the
        // context cannot be made current, m_ready stays false, and the destructor still frees a
        // context that was created.
        m_context = OSMesaCreateContextExt(OSMESA_RGBA, 16, 0, 0, nullptr);
        if (!m_context || !OSMesaMakeCurrent(m_context, m_pixels.data(), GL_UNSIGNED_BYTE, kViewWidth, kViewHeight))
            return;
        glViewport(0, 0, kViewWidth, kViewHeight);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // One unit is one pixel, centred on the origin like the software renderer's view. The
        // depth range of ±1000 easily holds z within ±40.
        glOrtho(-kViewWidth / 2.0, kViewWidth / 2.0, -kViewHeight / 2.0, kViewHeight / 2.0, -1000.0, 1000.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CW); // the same windings seen with y up (the image is mirrored)
        glShadeModel(GL_SMOOTH);
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        // w = 0 makes LIGHT0 directional, shining along +z from the viewer's side.
        const GLfloat direction[] = {0, 0, 1, 0};
        // Ambient 0.1875 plus diffuse 0.8125 sums to 1.0, so a face turned straight at the light
        // gets the full texel colour.
        const GLfloat ambient[] = {0.1875f, 0.1875f, 0.1875f, 1};
        const GLfloat diffuse[] = {0.8125f, 0.8125f, 0.8125f, 1};
        glLightfv(GL_LIGHT0, GL_POSITION, direction);
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
        glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
        // The clear colour of 144 grey is what coverage() treats as background.
        glClearColor(144 / 255.0f, 144 / 255.0f, 144 / 255.0f, 1);

        std::vector<std::uint8_t> texels(static_cast<std::size_t>(kMapSize) * kMapSize * 3);
        for (int y = 0; y < kMapSize; ++y)
            for (int x = 0; x < kMapSize; ++x)
                for (int ch = 0; ch < 3; ++ch)
                    texels[(static_cast<std::size_t>(y) * kMapSize + static_cast<std::size_t>(x)) * 3 + static_cast<std::size_t>(ch)] =
                        texelColour(x, y, 2 - ch);
        glGenTextures(1, &m_texture);
        glBindTexture(GL_TEXTURE_2D, m_texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, kMapSize, kMapSize, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
        // MODULATE multiplies each texel by the lit vertex colour, which gives textured Gouraud
        // shading.
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glEnable(GL_TEXTURE_2D);

        // Each gl*Pointer call records the buffer bound at that moment, with nullptr meaning
        // offset 0. Each buffer must therefore be bound before its pointer is set.
        glGenBuffers(3, m_buffers);
        glBindBuffer(GL_ARRAY_BUFFER, m_buffers[0]);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(model.position.size() * sizeof(float)), model.position.data(), GL_STATIC_DRAW);
        glVertexPointer(3, GL_FLOAT, 0, nullptr);
        glBindBuffer(GL_ARRAY_BUFFER, m_buffers[1]);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(model.normal.size() * sizeof(float)), model.normal.data(), GL_STATIC_DRAW);
        glNormalPointer(GL_FLOAT, 0, nullptr);
        glBindBuffer(GL_ARRAY_BUFFER, m_buffers[2]);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(model.uv.size() * sizeof(float)), model.uv.data(), GL_STATIC_DRAW);
        glTexCoordPointer(2, GL_FLOAT, 0, nullptr);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glGenBuffers(1, &m_indexBuffer);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indexBuffer);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(model.index.size() * sizeof(std::uint32_t)), model.index.data(), GL_STATIC_DRAW);
        // The index count is three per face, for example 6000 for 2000 faces.
        m_indexCount = static_cast<GLsizei>(model.index.size());
        // This is reached only when the context was made current and every object above was set
        // up.
        m_ready = true;
    }
    ~GlPeer()
    {
        if (m_context)
            OSMesaDestroyContext(m_context);
    }
    GlPeer(const GlPeer&) = delete;
    GlPeer& operator=(const GlPeer&) = delete;

    bool ready() const { return m_ready; }
    void frame()
    {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDrawElements(GL_TRIANGLES, m_indexCount, GL_UNSIGNED_INT, nullptr);
        // glFinish makes each timed frame include the finished rasterisation rather than only the
        // queued commands.
        glFinish();
    }
    // A drawn pixel that happens to be exactly 144, 144, 144 counts as background here.
    double coverage() const
    {
        std::int64_t drawn = 0;
        for (std::size_t i = 0; i < m_pixels.size(); i += 4)
            drawn += !(m_pixels[i] == 144 && m_pixels[i + 1] == 144 && m_pixels[i + 2] == 144);
        return static_cast<double>(drawn) / (kViewWidth * kViewHeight);
    }

private:
    OSMesaContext m_context = nullptr;
    std::vector<std::uint8_t> m_pixels;
    GLuint m_texture = 0;
    GLuint m_buffers[3] = {};
    GLuint m_indexBuffer = 0;
    GLsizei m_indexCount = 0;
    bool m_ready = false;
};

void BM_Llvmpipe(benchmark::State& state)
{
    const int faces = static_cast<int>(state.range(0));
    // The model is generated for each case and is not cached, since only the buffers uploaded in
    // the constructor are used afterwards.
    GlPeer peer(makeModel(faces));
    if (!peer.ready()) {
        state.SkipWithError("no OSMesa context");
        return;
    }
    // The label shows the OpenGL renderer string of the context.
    state.SetLabel(reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    for (auto _ : state)
        peer.frame();
    state.counters["coverage"] = peer.coverage();
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// Real time is used because Mesa rasterises on its own threads, whose work the CPU time of the
// benchmark thread would not show.
BENCHMARK(BM_Llvmpipe)->ArgNames({"faces"})->Args({2000})->Args({20000})->Args({200000})->Unit(benchmark::kMillisecond)->UseRealTime();

#endif

} // namespace
