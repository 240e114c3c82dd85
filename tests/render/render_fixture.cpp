/*
 * Builds small and random scenes for the renderer tests and reads frames back. makeScene fills a
 * one-object scene from vertex and face lists, with a view in which screen coordinates equal model
 * coordinates. setCornerNormal and textureMaterial then adjust that scene, so they can only run
 * after makeScene has allocated its arrays. generatedScene drives all three from one seeded
 * generator, so a seed gives the same scene on a given standard library. pixel, depthAt, writePpm
 * and compareFrames read back buffers, and compareFrames writes both frames as PPM to the
 * temporary directory when they differ.
 */
#include "tests/render/render_fixture.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace daub::test {

Scene makeScene(int width, int height, const std::vector<std::array<float, 3>>& vertices,
                const std::vector<FixtureFace>& faces, int materialCount)
{
    Scene scene;
    scene.objectCount = 1;
    scene.vertexCount = static_cast<std::int32_t>(vertices.size());
    scene.faceCount = static_cast<std::int32_t>(faces.size());
    scene.materialCount = materialCount;
    // The arrays are sized from the counts set just above, so those counts must be filled in
    // first.
    allocateSceneArrays(scene, false);
    // Materials 1..materialCount are made white; material 0 is left as allocated.
    for (int m = 1; m <= materialCount; ++m)
        scene.materials[static_cast<std::size_t>(m)].diffuse = 0xFFFFFF;
    scene.objects[0].vertexCount = scene.vertexCount;
    scene.objects[0].faceCount = scene.faceCount;
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        scene.modelX[i] = vertices[i][0];
        scene.modelY[i] = vertices[i][1];
        scene.modelZ[i] = vertices[i][2];
    }
    for (std::size_t f = 0; f < faces.size(); ++f) {
        const FixtureFace& face = faces[f];
        scene.corner[0][f] = face.a;
        scene.corner[1][f] = face.b;
        scene.corner[2][f] = face.c;
        scene.faceMaterial[f] = static_cast<std::int16_t>(face.material);
        scene.faceFlags[f] = face.flags;
        for (int k = 0; k < 6; ++k)
            scene.cornerUV[static_cast<std::size_t>(k)][f] = static_cast<std::int32_t>(face.uv[static_cast<std::size_t>(k)] * 65536.0f);
        scene.faceNormalX[f] = face.normal[0];
        scene.faceNormalY[f] = face.normal[1];
        scene.faceNormalZ[f] = face.normal[2];
        // All three corners start with the face normal; generatedScene later replaces them with
        // their own random normals.
        for (int corner = 0; corner < 3; ++corner)
            setCornerNormal(scene, static_cast<int>(f), corner, face.normal[0], face.normal[1], face.normal[2]);
    }
    scene.viewWidth = width;
    scene.viewHeight = height;
    scene.view.rotation[0] = scene.view.rotation[1] = scene.view.rotation[2] = 0;
    scene.view.light[0] = scene.view.light[1] = scene.view.light[2] = 0;
    scene.view.zoom = 1.0f;
    // Half the view, using integer division: a width of 96 gives -48 and a width of 9 gives -4.
    scene.view.panX = -static_cast<float>(width / 2);
    scene.view.panY = -static_cast<float>(height / 2);
    scene.view.modelScale = 1.0f;
    scene.backBuffer.createWithDepth(width, height);
    return scene;
}

void setCornerNormal(Scene& scene, int face, int corner, float x, float y, float z)
{
    const auto f = static_cast<std::size_t>(face);
    scene.cornerNormal[static_cast<std::size_t>(corner * 3 + 0)][f] = x;
    scene.cornerNormal[static_cast<std::size_t>(corner * 3 + 1)][f] = y;
    scene.cornerNormal[static_cast<std::size_t>(corner * 3 + 2)][f] = z;
}

void textureMaterial(Scene& scene, int material, int width, int height, const std::vector<std::uint32_t>& colour,
                     const std::vector<std::uint8_t>& bump, const std::vector<std::uint8_t>& selfIllum)
{
    // The material index is not range-checked, so it must already exist in the scene.
    Material& m = scene.materials[static_cast<std::size_t>(material)];
    m.textured = 1;
    m.mapWidth = width;
    m.mapHeight = height;
    auto& colourStack = m.stack(MapType::Colour);
    colourStack.layerCount = 1;
    colourStack.images[0] = std::make_unique<CDIB>();
    colourStack.images[0]->createColour(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The colour vector must hold at least width times height words, row by row. A texel
            // 0x112233 is stored as bytes 0x33, 0x22, 0x11, in blue-green-red order.
            const std::uint32_t c = colour[static_cast<std::size_t>(y * width + x)];
            std::uint8_t* p = colourStack.images[0]->row(y) + x * 3;
            p[0] = static_cast<std::uint8_t>(c);
            p[1] = static_cast<std::uint8_t>(c >> 8);
            p[2] = static_cast<std::uint8_t>(c >> 16);
        }
    const auto grey = [&](MapType type, const std::vector<std::uint8_t>& texels) {
        // An empty vector leaves that map's stack exactly as it was.
        if (texels.empty())
            return;
        auto& stack = m.stack(type);
        stack.layerCount = 1;
        stack.images[0] = std::make_unique<CDIB>();
        stack.images[0]->createGrey(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                stack.images[0]->row(y)[x] = texels[static_cast<std::size_t>(y * width + x)];
    };
    grey(MapType::Bump, bump);
    grey(MapType::SelfIllum, selfIllum);
}

RenderSettings fullLight()
{
    RenderSettings s;
    s.light.ambientLevel = 0;
    s.light.diffuseLevel = 65536;
    // A backdrop of 144 is at or above 128, so the wire-frame pen draws black on it.
    s.backgroundColour = 144;
    return s;
}

std::uint32_t pixel(const Scene& scene, int x, int y)
{
    const std::uint8_t* p = scene.backBuffer.row(y) + x * 3;
    // Reverses the stored blue-green-red bytes into 0x00RRGGBB.
    return (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
}

std::int16_t depthAt(const Scene& scene, int x, int y)
{
    // The depth plane is row-major with width entries per row; x and y are not bounds-checked.
    return scene.backBuffer.depth()[static_cast<std::size_t>(y) * static_cast<std::size_t>(scene.backBuffer.width()) + static_cast<std::size_t>(x)];
}

void writePpm(const CDIB& image, const std::filesystem::path& path)
{
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << image.width() << ' ' << image.height() << "\n255\n";
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const std::uint8_t* p = image.row(y) + x * 3;
            // The frame stores blue, green, red, but PPM wants red, green, blue.
            const char rgb[3] = {static_cast<char>(p[2]), static_cast<char>(p[1]), static_cast<char>(p[0])};
            out.write(rgb, 3);
        }
}

std::string compareFrames(const CDIB& expected, const CDIB& actual, const std::string& name)
{
    if (expected.width() != actual.width() || expected.height() != actual.height())
        return name + ": frame sizes differ";
    int mismatches = 0;
    std::ostringstream first;
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(expected.width()) + static_cast<std::size_t>(x);
            const bool colourDiffers = std::memcmp(expected.row(y) + x * 3, actual.row(y) + x * 3, 3) != 0;
            // Depth is compared only when both frames have a depth plane; otherwise colour alone
            // decides.
            const bool depthDiffers = expected.hasDepth() && actual.hasDepth() && expected.depth()[i] != actual.depth()[i];
            if (colourDiffers || depthDiffers) {
                // Only the first mismatch's position is recorded, but every differing pixel is
                // counted.
                if (mismatches++ == 0)
                    first << " first at (" << x << ", " << y << ")";
            }
        }
    if (mismatches == 0)
        return {};
    // The files are named after the test case, so each run overwrites the previous pair.
    const std::filesystem::path dir = std::filesystem::temp_directory_path();
    writePpm(expected, dir / (name + "_expected.ppm"));
    writePpm(actual, dir / (name + "_actual.ppm"));
    std::ostringstream text;
    text << name << ": " << mismatches << " pixels differ," << first.str() << "; images written to "
         << (dir / (name + "_expected.ppm")).string() << " and _actual.ppm";
    return text.str();
}

} // namespace daub::test

#include <cmath>
#include <random>

namespace daub::test {

Scene generatedScene(unsigned seed, int width, int height, int faceCount, bool layeredDepth)
{
    std::mt19937 rng(seed);
    // A new distribution is made on each call but always draws from the shared rng, so the order
    // of the calls below fixes the scene.
    const auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    const auto unit = [&]() {
        std::array<float, 3> n{uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)};
        const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]) + 1e-6f;
        return std::array<float, 3>{n[0] / len, n[1] / len, n[2] / len};
    };

    std::vector<std::array<float, 3>> vertices;
    std::vector<FixtureFace> faces;
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    for (int f = 0; f < faceCount; ++f) {
        // Mostly mid-sized faces, some large and some slivers.
        const float size = pick(5) == 0 ? w : (pick(4) == 0 ? 3.0f : w / 4);
        // Centres fall up to 20% beyond each edge, for example -19.2..115.2 for a width of 96, so
        // many faces cross the frame.
        const float cx = uniform(-0.2f * w, 1.2f * w), cy = uniform(-0.2f * h, 1.2f * h);
        // Face f gets depths band..band+200, with bands 300 apart. Face 0 spans -15000..-14800 and
        // face 1 spans -14700..-14500, which leaves a gap of at least 100.
        const float band = layeredDepth ? static_cast<float>(f * 300 - 15000) : 0.0f;
        for (int k = 0; k < 3; ++k) {
            const float z = layeredDepth ? band + uniform(0, 200) : uniform(-3000, 3000);
            vertices.push_back({cx + uniform(-size, size), cy + uniform(-size, size), z});
        }
        // The material is 0..3, where 0 is the default material.
        FixtureFace face{3 * f, 3 * f + 1, 3 * f + 2, pick(4)};
        for (float& t : face.uv)
            t = pick(3) == 0 ? uniform(-1.5f, 2.5f) : uniform(0, 1);
        face.flags = static_cast<std::uint16_t>(pick(32));
        face.normal = unit();
        faces.push_back(face);
    }
    // The scene is built with three real materials; the corner normals are then redrawn
    // independently of the face normal.
    Scene s = makeScene(width, height, vertices, faces, 3);
    for (int f = 0; f < faceCount; ++f)
        for (int k = 0; k < 3; ++k) {
            const auto n = unit();
            setCornerNormal(s, f, k, n[0], n[1], n[2]);
        }
    // The last sixth of the faces form a hidden second object.
    s.objectCount = 2;
    s.objects.resize(2);
    // The hidden share is faceCount / 6, rounded down: 90 faces give 75 shown and 15 hidden.
    const auto visibleFaces = static_cast<std::uint32_t>(faceCount - faceCount / 6);
    s.objects[0].faceCount = visibleFaces;
    s.objects[1].firstFace = visibleFaces;
    s.objects[1].faceCount = static_cast<std::uint32_t>(faceCount) - visibleFaces;
    s.objects[1].flags = kObjectHidden;

    // Masking keeps each colour texel within 24 bits.
    const auto texels = [&](int n, std::uint32_t mask) {
        std::vector<std::uint32_t> t(static_cast<std::size_t>(n));
        for (auto& v : t)
            v = rng() & mask;
        return t;
    };
    const auto grey = [&](int n, int lo, int hi) {
        std::vector<std::uint8_t> t(static_cast<std::size_t>(n));
        for (auto& v : t)
            v = static_cast<std::uint8_t>(std::uniform_int_distribution<int>(lo, hi)(rng));
        return t;
    };
    // Bump values in a narrow range keep plenty of flat neighbours.
    textureMaterial(s, 1, 13, 7, texels(13 * 7, 0xFFFFFF), grey(13 * 7, 100, 102), grey(13 * 7, 0, 255));
    // Material 2 has an 8x8 map with colour only.
    textureMaterial(s, 2, 8, 8, texels(64, 0xFFFFFF));
    // Material 3 stays untextured with a blue diffuse, and material 0 is white.
    s.materials[3].diffuse = 0x3080F0;
    s.materials[0].diffuse = 0xFFFFFF;

    // The rotated case gets rotation angles of 0..1023, zoom 0.9, a pan jitter of up to 5 and a
    // model scale of 3. Model x and y are moved by half the view, and depth is cut from ±3000 to
    // ±1000.
    if (!layeredDepth) {
        for (int k = 0; k < 3; ++k)
            s.view.rotation[k] = pick(1024);
        s.view.zoom = 0.9f;
        s.view.panX = uniform(-5, 5) - w / 2;
        s.view.panY = uniform(-5, 5) - h / 2;
        s.view.modelScale = 3.0f;
        for (auto& x : s.modelX)
            x -= w / 2;
        for (auto& y : s.modelY)
            y -= h / 2;
        for (auto& z : s.modelZ)
            z /= 3.0f;
    }
    // Light angles are random in both modes.
    for (int k = 0; k < 3; ++k)
        s.view.light[k] = pick(1024);
    return s;
}

} // namespace daub::test
