/*
 * Builds small test scenes for the 3D view renderer, gives their materials texture maps, and reads
 * back or compares the rendered frames. makeScene puts all the given vertices and faces into a
 * single object and fills the per-face arrays. It also sets a view with no rotation and a pan of
 * minus half the view size. textureMaterial then gives a material a colour map and optional grey
 * maps. After a render, pixel and depthAt read the back buffer, and compareFrames checks two
 * frames texel by texel, writing both as PPM files to the temp directory when they differ.
 */
#include "tests/view3d/render_fixture.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace daub::test {

Scene makeScene(int width, int height, const std::vector<std::array<float, 3>>& vertices,
                const std::vector<FixtureFace>& faces, int materialCount)
{
    Scene scene;
    // The counts are set before allocateSceneArrays runs, because the loops below index its arrays
    // by these same counts.
    scene.objectCount = 1;
    scene.vertexCount = static_cast<std::int32_t>(vertices.size());
    scene.faceCount = static_cast<std::int32_t>(faces.size());
    scene.materialCount = materialCount;
    allocateSceneArrays(scene, false);
    // Materials are numbered from 1 here, and entry 0 is left as allocated. Each numbered material
    // gets a white diffuse colour.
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
        // UVs are stored as fixed point with 16 fraction bits, truncated toward zero: 0.25 becomes
        // 16384 and 1.0 becomes 65536. uv[k] goes to row k.
        for (int k = 0; k < 6; ++k)
            scene.cornerUV[static_cast<std::size_t>(k)][f] = static_cast<std::int32_t>(face.uv[static_cast<std::size_t>(k)] * 65536.0f);
        scene.faceNormalX[f] = face.normal[0];
        scene.faceNormalY[f] = face.normal[1];
        scene.faceNormalZ[f] = face.normal[2];
        // Every corner gets the face normal, so each face shades flat.
        for (int corner = 0; corner < 3; ++corner)
            setCornerNormal(scene, static_cast<int>(f), corner, face.normal[0], face.normal[1], face.normal[2]);
    }
    scene.viewWidth = width;
    scene.viewHeight = height;
    scene.view.rotation[0] = scene.view.rotation[1] = scene.view.rotation[2] = 0;
    scene.view.light[0] = scene.view.light[1] = scene.view.light[2] = 0;
    scene.view.zoom = 1.0f;
    // The halving is done in integers first: a width of 5 gives 5/2 = 2 and a pan of -2.
    scene.view.panX = -static_cast<float>(width / 2);
    scene.view.panY = -static_cast<float>(height / 2);
    scene.view.modelScale = 1.0f;
    // The back buffer gets a depth plane, which depthAt and compareFrames read.
    scene.backBuffer.createWithDepth(width, height);
    return scene;
}

void setCornerNormal(Scene& scene, int face, int corner, float x, float y, float z)
{
    // Corner normals fill nine rows, three per corner in x, y, z order: the y of corner 2 goes to
    // row 2*3+1 = 7.
    const auto f = static_cast<std::size_t>(face);
    scene.cornerNormal[static_cast<std::size_t>(corner * 3 + 0)][f] = x;
    scene.cornerNormal[static_cast<std::size_t>(corner * 3 + 1)][f] = y;
    scene.cornerNormal[static_cast<std::size_t>(corner * 3 + 2)][f] = z;
}

void textureMaterial(Scene& scene, int material, int width, int height, const std::vector<std::uint32_t>& colour,
                     const std::vector<std::uint8_t>& bump, const std::vector<std::uint8_t>& selfIllum)
{
    // colour needs width*height words in row-major order. bump and selfIllum may be empty, which
    // leaves those maps untouched; otherwise they need the same count.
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
            const std::uint32_t c = colour[static_cast<std::size_t>(y * width + x)];
            std::uint8_t* p = colourStack.images[0]->row(y) + x * 3;
            // The low byte of the word goes to byte 0 of the texel, the same order in which
            // pixel() reassembles a word.
            p[0] = static_cast<std::uint8_t>(c);
            p[1] = static_cast<std::uint8_t>(c >> 8);
            p[2] = static_cast<std::uint8_t>(c >> 16);
        }
    // Grey maps take one byte per texel. An empty vector skips the map and leaves its stack as it
    // was.
    const auto grey = [&](MapType type, const std::vector<std::uint8_t>& texels) {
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
    s.backgroundColour = 144;
    return s;
}

std::uint32_t pixel(const Scene& scene, int x, int y)
{
    // There is no bounds check, so x and y must lie inside the back buffer.
    const std::uint8_t* p = scene.backBuffer.row(y) + x * 3;
    return (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
}

std::int16_t depthAt(const Scene& scene, int x, int y)
{
    // Depth holds one int16 per pixel in row-major order: in a buffer 8 wide, (3, 2) is entry
    // 2*8+3 = 19.
    return scene.backBuffer.depth()[static_cast<std::size_t>(y) * static_cast<std::size_t>(scene.backBuffer.width()) + static_cast<std::size_t>(x)];
}

void writePpm(const CDIB& image, const std::filesystem::path& path)
{
    std::ofstream out(path, std::ios::binary);
    // The 255 is the largest sample value, so each channel takes one byte.
    out << "P6\n" << image.width() << ' ' << image.height() << "\n255\n";
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const std::uint8_t* p = image.row(y) + x * 3;
            // A P6 body is red, green, blue per pixel. The stored texel is written back to front,
            // so byte 2 goes out first.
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
            // Depth counts only when both frames have a depth plane; otherwise colour alone
            // decides.
            const bool depthDiffers = expected.hasDepth() && actual.hasDepth() && expected.depth()[i] != actual.depth()[i];
            if (colourDiffers || depthDiffers) {
                // The scan goes row by row, so the reported mismatch is the topmost, then
                // leftmost, one.
                if (mismatches++ == 0)
                    first << " first at (" << x << ", " << y << ")";
            }
        }
    if (mismatches == 0)
        return {};
    // The files are named after the frame, so a later failure under the same name overwrites them.
    const std::filesystem::path dir = std::filesystem::temp_directory_path();
    writePpm(expected, dir / (name + "_expected.ppm"));
    writePpm(actual, dir / (name + "_actual.ppm"));
    std::ostringstream text;
    // Only the expected file's full path is spelled out; the actual file sits beside it.
    text << name << ": " << mismatches << " pixels differ," << first.str() << "; images written to "
         << (dir / (name + "_expected.ppm")).string() << " and _actual.ppm";
    return text.str();
}

} // namespace daub::test
