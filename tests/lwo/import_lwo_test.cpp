#include "io/import_lwo.h"
#include "app/model_import.h"
#include "session/session.h"
#include "tests/support/lwob_writer.h"
#include "tests/support/scripted_ui.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

namespace daub {
namespace {

using test::Bytes;
using test::LwobPolygon;
using test::LwobSurface;
using test::LwobWriter;
using Point = std::array<float, 3>;

constexpr std::uint16_t kAxisX = 1, kAxisY = 2, kAxisZ = 4;

class Lightwave : public ::testing::Test {
protected:
    LightwaveFault read(const Bytes& bytes, const LightwaveProgress& progress = {})
    {
        session.freeScene();
        LightwaveImport imported = readLightwave(bytes, ui);
        if (imported.fault == LightwaveFault::None)
            installModel(session, std::move(imported.model), {}, progress);
        return imported.fault;
    }
    std::array<std::int32_t, 3> corners(int f) const
    {
        return {scene().corner[0][f], scene().corner[1][f], scene().corner[2][f]};
    }
    // U and V of corner k (0 = a) of face f.
    std::pair<std::int32_t, std::int32_t> uv(int f, int k) const
    {
        return {scene().cornerUV[2 * k][f], scene().cornerUV[2 * k + 1][f]};
    }
    const Scene& scene() const { return session.scene; }

    test::ScriptedUi ui;
    Session session{ui};
};

TEST_F(Lightwave, TriangulatesPolygonsAsFansAndDropsShortAndDetailPolygons)
{
    const std::vector<Point> points{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {-1, 1, 0}, {0, 2, 0}};
    LwobPolygon withDetail{{3, 4, 5}, -2, {{{0, 1, 2}, 1, {}}}};
    const Bytes file = LwobWriter()
                           .surfaceNames({"Body", "Trim"})
                           .points(points)
                           .polygons({
                               {{0, 1, 2, 3}, 1, {}},    // quad
                               {{0, 1}, 1, {}},          // too short: dropped with a message
                               {{}, 2, {}},              // no points at all: dropped too
                               {{0, 1, 2, 3, 4}, 2, {}}, // pentagon
                               withDetail,               // surface 2 with one detail polygon
                               {{2, 3, 4}, 9, {}},       // names no surface
                           })
                           .bytes();
    ASSERT_EQ(read(file), LightwaveFault::None);

    // Each fan triangle is (first, next, current): the quad gives (0,2,1) and (0,3,2).
    const std::vector<std::array<std::int32_t, 3>> expected{
        {0, 2, 1}, {0, 3, 2}, {0, 2, 1}, {0, 3, 2}, {0, 4, 3}, {3, 5, 4}, {2, 4, 3}};
    ASSERT_EQ(scene().faceCount, static_cast<int>(expected.size()));
    for (int f = 0; f < scene().faceCount; ++f)
        EXPECT_EQ(corners(f), expected[f]) << "face " << f;
    const std::vector<std::int16_t> materials{1, 1, 2, 2, 2, 2, 0};
    for (int f = 0; f < scene().faceCount; ++f) {
        EXPECT_EQ(scene().faceMaterial[f], materials[f]) << "face " << f;
        EXPECT_EQ(scene().faceFlags[f], 0x00FF);
        EXPECT_EQ(scene().faceSmoothing[f], 0u);
    }

    EXPECT_EQ(scene().objectCount, 1);
    EXPECT_EQ(scene().vertexCount, 6);
    EXPECT_EQ(scene().materialCount, 2);
    EXPECT_EQ(scene().materials[1].nameView(), "Body");
    EXPECT_EQ(scene().materials[2].nameView(), "Trim");
    const SceneObject& object = scene().objects[0];
    EXPECT_EQ(object.nameView(), "");
    EXPECT_EQ(object.faceCount, 7u);
    EXPECT_EQ(object.vertexCount, 6u);
    EXPECT_EQ(object.firstFace, 0u);
    EXPECT_EQ(object.firstVertex, 0u);

    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "This model has faces with two or less vertices.  These faces will be ignored");
}

TEST_F(Lightwave, ReadsSurfaceValuesIntoTheMatchingMaterialOnly)
{
    const Bytes file =
        LwobWriter()
            .surfaceNames({"AVeryLongSurfaceNameIndeed", "Plain"})
            .points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}})
            .polygons({{{0, 1, 2}, 1, {}}})
            // Matched on its first 17 characters, as the material keeps no more.
            .surface(LwobSurface("AVeryLongSurfaceNameXYZ")
                         .colour(255, 128, 0) // components above 127 keep their value
                         .word("FLAG", 0x0104)
                         .word("LUMI", 0x1234)
                         .word(std::string{'S', 'P', 'E', 'C'}, 0xABCD) // specular level
                         .word("TRAN", 0x0180)
                         .raw("DIFF", {0, 200})
                         .raw("XTRA", {1, 2, 3}))
            .surface(LwobSurface("Nobody").colour(1, 2, 3)) // matches no surface: ignored
            .bytes();
    ASSERT_EQ(read(file), LightwaveFault::None);
    const Material& m = scene().materials[1];
    EXPECT_EQ(m.nameView(), "AVeryLongSurfaceN");
    EXPECT_EQ(m.diffuse, 0x00FF8000u);
    EXPECT_EQ(m.twoSided, 1);
    EXPECT_EQ(m.selfIlluminated, 0x34);
    EXPECT_EQ(m.shininess, 0xABCD);
    EXPECT_EQ(m.transparency, 0x80);
    const Material& plain = scene().materials[2];
    EXPECT_EQ(plain.diffuse, 0u);
    EXPECT_EQ(plain.twoSided, 0);
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(Lightwave, FirstProjectedTextureChoosesTheProjectionAndEveryImageFillsItsSlot)
{
    const Bytes file =
        LwobWriter()
            .surfaceNames({"Pot", "Unmapped"})
            .points({{0, 0, 1}, {1, 0, 0}, {0, 1, 1}})
            .polygons({{{0, 1, 2}, 1, {}}, {{0, 1, 2}, 2, {}}})
            .surface(LwobSurface("Pot")
                         .texture("STEX", "Planar Image Map", "Shiny.tga", kAxisZ, {1, 1, 1}, {0, 0, 0})
                         .texture("BTEX", "Planar Image Map", "C:\\maps\\Bumps.bmp", kAxisZ, {1, 1, 1}, {0, 0, 0})
                         .texture("CTEX", "Cylindrical Image Map", "Work:images/BRICK.PNG", kAxisY, {1, 1, 1},
                                  {0, 0, 0})
                         .texture("TTEX", "Planar Image Map", "/home/a/see through.png", kAxisZ, {1, 1, 1}, {0, 0, 0})
                         .texture("LTEX", "Planar Image Map", "glow.png", kAxisZ, {1, 1, 1}, {0, 0, 0})
                         .texture("DTEX", "Planar Image Map", "diffuse.png", kAxisZ, {1, 1, 1}, {0, 0, 0}))
            // Images but no projection this program knows.
            .surface(LwobSurface("Unmapped").texture("CTEX", "Cubic Image Map", "cube.png", kAxisY, {1, 1, 1}, {0, 0, 0}))
            .bytes();
    ASSERT_EQ(read(file), LightwaveFault::None);
    const Material& pot = scene().materials[1];
    EXPECT_EQ(pot.slot(MapSlotIndex::Colour).fileName(), "BRICK.PNG");
    EXPECT_EQ(pot.slot(MapSlotIndex::Bump).fileName(), "Bumps.bmp");
    EXPECT_EQ(pot.slot(MapSlotIndex::Opacity).fileName(), "see through.png");
    EXPECT_EQ(pot.slot(MapSlotIndex::SelfIllum).fileName(), "glow.png");
    EXPECT_EQ(pot.slot(MapSlotIndex::Shininess).fileName(), "Shiny.tga");
    EXPECT_EQ(pot.slot(MapSlotIndex::Unused).fileName(), "");
    EXPECT_FALSE(pot.slot(MapSlotIndex::Colour).inUse());
    EXPECT_EQ(scene().materials[2].slot(MapSlotIndex::Colour).fileName(), "cube.png");

    // Cylindrical about y (chosen by the colour texture although the bump texture
    // is planar): corner a at (0,0,1) lies a quarter turn round, U = 1.0 + 0,
    // V = 0 + 0.5.
    EXPECT_EQ(uv(0, 0), std::make_pair(65536, 32768));
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(uv(1, k), std::make_pair(0, 0)) << "unmapped corner " << k;
    // The unmapped surface owns the last face, so the object is marked untextured.
    EXPECT_EQ(scene().objects[0].flags, 0);
}

// One triangle under one projection; returns its corner coordinates.
struct ProjectionCase {
    const char* name;
    const char* typeName;
    std::uint16_t flags;
    Point size, centre;
    std::array<Point, 3> points;
    std::array<std::pair<std::int32_t, std::int32_t>, 3> expected;
};

class Projections : public Lightwave, public ::testing::WithParamInterface<ProjectionCase> {};

TEST_P(Projections, GiveTheExpectedCornerCoordinates)
{
    const ProjectionCase& c = GetParam();
    const Bytes file = LwobWriter()
                           .surfaceNames({"S"})
                           .points({c.points[0], c.points[1], c.points[2]})
                           .polygons({{{0, 2, 1}, 1, {}}}) // the fan turns it into corners (0, 1, 2)
                           .surface(LwobSurface("S").texture("CTEX", c.typeName, "map.png", c.flags, c.size, c.centre))
                           .bytes();
    ASSERT_EQ(read(file), LightwaveFault::None);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(uv(0, k), c.expected[k]) << "corner " << k;
    EXPECT_EQ(scene().objects[0].flags, kObjectHasTexture);
}

INSTANTIATE_TEST_SUITE_P(
    Lightwave, Projections,
    ::testing::Values(
        // Planar: (u, v) = (x, y) about z, (z, y) about x, (x, z) about y; offset by 0.5
        // after taking off the centre and dividing by the size.
        ProjectionCase{"PlanarZ", "Planar Image Map", kAxisZ, {2, 4, 8}, {1, 1, 1},
                       {{{1, 1, 1}, {2, 2, 5}, {0, -1, 9}}},
                       {{{32768, 32768}, {65536, 49152}, {0, 0}}}},
        ProjectionCase{"PlanarX", "Planar Image Map", kAxisX, {2, 4, 8}, {0, 0, 0},
                       {{{5, 1, 2}, {5, -2, -4}, {5, 1, -4}}},
                       {{{49152, 49152}, {0, 0}, {0, 49152}}}},
        // The y axis wins over x when both are set.
        ProjectionCase{"PlanarYOverX", "Planar Image Map", kAxisY | kAxisX, {1, 1, 1}, {0, 0, 0},
                       {{{0.25f, 7, -0.25f}, {0, 7, 0}, {-0.5f, 7, 0.5f}}},
                       {{{49152, 16384}, {32768, 32768}, {0, 65536}}}},
        // Cylinder about y: U = atan2(z, x)/2pi + 0.75, V = y + 0.5. A V of exactly one
        // repeat is raised by 1, a V of exactly 0 becomes -1. A quarter turn back lands a
        // hair below 0.5 in double arithmetic and truncates to 32767.
        ProjectionCase{"CylinderY", "Cylindrical Image Map", kAxisY, {1, 1, 1}, {0, 0, 0},
                       {{{1, 0, 0}, {0, 0.5f, 1}, {0, -0.5f, -1}}},
                       {{{49152, 32768}, {65536, 65537}, {32767, -1}}}},
        // Cylinder about z: U from atan2(-y, x), height z; all three V above one repeat
        // come down by whole repeats (1.5, 2.25, 2.0 repeats -> 0.5, 1.25, 1.0 + 1).
        ProjectionCase{"CylinderZ", "Cylindrical Image Map", kAxisZ, {1, 1, 1}, {0, 0, 0},
                       {{{1, 0, 1}, {0, -1, 1.75f}, {0, 1, 1.5f}}},
                       {{{49152, 32768}, {65536, 81920}, {32767, 65537}}}},
        // Cylinder about x: U from atan2(-y, -z), height x; the centre and size apply first.
        ProjectionCase{"CylinderX", "Cylindrical Image Map", kAxisX, {2, 1, 1}, {1, 0, 0},
                       {{{1, 0, -1}, {1.5f, -1, 0}, {0.5f, 1, 0}}},
                       {{{49152, 32768}, {65536, 49152}, {32767, 16384}}}},
        // Sphere about y: latitude atan2(y, distance from the axis)/pi + 0.5.
        ProjectionCase{"SphereY", "Spherical Image Map", kAxisY, {1, 1, 1}, {0, 0, 0},
                       {{{1, 0, 0}, {1, 1, 0}, {0, -1, 1}}},
                       {{{49152, 32768}, {49152, 49152}, {65536, 16383}}}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(Lightwave, PointsSharedBySurfacesGetEachSurfacesProjection)
{
    const Bytes file =
        LwobWriter()
            .surfaceNames({"Flat", "Round"})
            .points({{1, 0, 0}, {0, 0.5f, 1}, {0, -0.5f, -1}})
            .polygons({{{0, 2, 1}, 1, {}}, {{0, 2, 1}, 2, {}}, {{0, 2, 1}, 1, {}}})
            .surface(LwobSurface("Flat").texture("CTEX", "Planar Image Map", "a.png", kAxisZ, {1, 1, 1}, {0, 0, 0}))
            .surface(LwobSurface("Round").texture("CTEX", "Cylindrical Image Map", "b.png", kAxisY, {1, 1, 1},
                                                  {0, 0, 0}))
            .bytes();
    ASSERT_EQ(read(file), LightwaveFault::None);
    const std::array<std::pair<std::int32_t, std::int32_t>, 3> planar{{{98304, 32768}, {32768, 65536}, {32768, 0}}};
    const std::array<std::pair<std::int32_t, std::int32_t>, 3> cylinder{{{49152, 32768}, {65536, 65537}, {32767, -1}}};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(uv(0, k), planar[k]) << "corner " << k;
        EXPECT_EQ(uv(1, k), cylinder[k]) << "corner " << k;
        EXPECT_EQ(uv(2, k), planar[k]) << "corner " << k;
    }
}

TEST_F(Lightwave, CylinderSeamMovesLowCornersOneRepeatOnward)
{
    // Points just either side of the seam at -x (U near 1.25 and near 0.25), and two
    // more on the far side for a face that does not cross it.
    const std::vector<Point> points{{-1, 0, 0.1f}, {-1, 0, -0.1f}, {-1, 0.25f, -0.1f}, {0, 0, -1}, {0, 0.25f, -1}};
    const Bytes file =
        LwobWriter()
            .surfaceNames({"Pipe"})
            .points(points)
            .polygons({{{0, 2, 1}, 1, {}}, {{1, 4, 3}, 1, {}}})
            .surface(LwobSurface("Pipe").texture("CTEX", "Cylindrical Image Map", "pipe.png", kAxisY, {1, 1, 1},
                                                 {0, 0, 0}))
            .bytes();
    ASSERT_EQ(read(file), LightwaveFault::None);
    const auto [u0, v0] = uv(0, 0);
    const auto [u1, v1] = uv(0, 1);
    const auto [u2, v2] = uv(0, 2);
    const auto [farU, farV] = uv(1, 0); // point 1 on a face that does not cross the seam
    EXPECT_GT(u0, 65536 + 8192);
    EXPECT_LT(farU, 32768);
    EXPECT_EQ(u1, farU + 65536);
    EXPECT_EQ(v1, farV);
    EXPECT_EQ(u2, u1);
    EXPECT_LT(std::max({u0, u1, u2}) - std::min({u0, u1, u2}), 52428);
    (void)v0;
    (void)v2;
}

TEST_F(Lightwave, NormalisesAroundTheBoxCentre)
{
    struct Case {
        const char* name;
        std::vector<Point> points;
        Point firstCentred;
        float scale;
    };
    const Case cases[] = {
        {"box", {{0, 0, 0}, {2, 4, 4}}, {-1, -2, -2}, 32000.0f / 6.0f},
        // Wholly beyond 32000 units: still centred on its own box.
        {"far away", {{40000, 40000, 40000}, {40002, 40004, 40004}}, {-1, -2, -2}, 32000.0f / 6.0f},
        // One point has no diagonal: the scale stays neutral instead of dividing by zero.
        {"single point", {{3, 3, 3}}, {0, 0, 0}, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(read(LwobWriter().points(c.points).bytes()), LightwaveFault::None);
        EXPECT_EQ(scene().modelX[0], c.firstCentred[0]);
        EXPECT_EQ(scene().modelY[0], c.firstCentred[1]);
        EXPECT_EQ(scene().modelZ[0], c.firstCentred[2]);
        EXPECT_FLOAT_EQ(scene().view.modelScale, c.scale);
    }
}

// A roof: two faces meeting at a right angle along the edge (1, 2), plus a degenerate
// face on the same surface whose corners keep the renderer's unset marker.
Bytes roof(std::optional<float> smoothingAngle, std::int16_t secondSurface = 1)
{
    LwobSurface roofSurface("Roof");
    if (smoothingAngle)
        roofSurface.smoothingAngle(*smoothingAngle);
    return LwobWriter()
        .surfaceNames({"Roof", "Other"})
        .points({{0, 0, 0}, {1, 1, 0}, {1, 1, 1}, {2, 0, 0}, {0, 0, 1}, {2, 0, 1}})
        .polygons({{{0, 4, 2, 1}, 1, {}}, {{3, 1, 2, 5}, secondSurface, {}}, {{1, 1, 2}, 1, {}}})
        .surface(roofSurface)
        .bytes();
}

TEST_F(Lightwave, SmoothsCornersWithinTheSurfaceAngleOnly)
{
    const float right = std::numbers::pi_v<float> / 2;
    struct Case {
        const char* name;
        std::optional<float> angle;
        std::int16_t secondSurface;
        bool smoothed;
    };
    const Case cases[] = {
        {"just over a right angle", right + 0.01f, 1, true},
        {"just under a right angle", right - 0.01f, 1, false},
        {"no angle set: flat", std::nullopt, 1, false},
        {"angle zero: flat", 0.0f, 1, false},
        {"other surface never joins", right + 0.5f, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> percents;
        ASSERT_EQ(read(roof(c.angle, c.secondSurface), [&](int p) { percents.push_back(p); }), LightwaveFault::None);
        ASSERT_EQ(scene().faceCount, 5);
        // Face 0 is (0, 2, 4): corner b sits on point 2 of the shared edge; corner a
        // on point 0 belongs to face 0 alone.
        const Scene& s = scene();
        const float flat[3] = {s.faceNormalX[0], s.faceNormalY[0], s.faceNormalZ[0]};
        EXPECT_NEAR(std::hypot(flat[0], flat[1], flat[2]), 1.0f, 1e-6f);
        for (int i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ(s.cornerNormal[i][0], flat[i]);
        const float shared[3] = {s.cornerNormal[3][0], s.cornerNormal[4][0], s.cornerNormal[5][0]};
        if (c.smoothed) {
            // The two unit normals (-0.707, +-0.707, 0) and (0.707, +-0.707, 0) average to
            // the y axis, on the side the faces are wound to.
            EXPECT_NEAR(shared[0], 0.0f, 1e-6f);
            EXPECT_NEAR(shared[1], std::copysign(1.0f, flat[1]), 1e-6f);
        } else {
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(shared[i], flat[i], 1e-6f);
        }
        EXPECT_EQ(s.cornerNormal[0][4], 1000.0f);
        EXPECT_EQ(s.cornerNormal[8][4], 0.0f);
        ASSERT_FALSE(percents.empty());
        EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
        EXPECT_EQ(percents.back(), 100);
    }
}

// The plain scan over all faces, as the smoothing rule reads.
void naiveSmooth(Scene& s, std::span<const float> threshold)
{
    for (int f = 0; f < s.faceCount; ++f) {
        if (!lightwaveFaceHasArea(s, f)) {
            for (int k = 0; k < 3; ++k) {
                s.cornerNormal[3 * k][f] = 1000.0f;
                s.cornerNormal[3 * k + 1][f] = 0.0f;
                s.cornerNormal[3 * k + 2][f] = 0.0f;
            }
            continue;
        }
        const float nx = s.faceNormalX[f], ny = s.faceNormalY[f], nz = s.faceNormalZ[f];
        for (int k = 0; k < 3; ++k) {
            const int v = s.corner[k][f];
            float sx = 0, sy = 0, sz = 0;
            for (int g = 0; g < s.faceCount; ++g) {
                const bool sharesVertex = s.corner[0][g] == v || s.corner[1][g] == v || s.corner[2][g] == v;
                if (!sharesVertex || s.faceMaterial[g] != s.faceMaterial[f] || !lightwaveFaceHasArea(s, g))
                    continue;
                const float gx = s.faceNormalX[g], gy = s.faceNormalY[g], gz = s.faceNormalZ[g];
                if (nx * gx + ny * gy + nz * gz >= threshold[s.faceMaterial[f]]) {
                    sx += gx;
                    sy += gy;
                    sz += gz;
                }
            }
            const float length = std::sqrt(sx * sx + sy * sy + sz * sz);
            s.cornerNormal[3 * k][f] = sx / length;
            s.cornerNormal[3 * k + 1][f] = sy / length;
            s.cornerNormal[3 * k + 2][f] = sz / length;
        }
    }
}

TEST_F(Lightwave, IndexedSmoothingIsBitIdenticalToThePlainScan)
{
    // A bumpy 12 x 12 grid of quads over three surfaces with various angles, plus a
    // few collapsed quads, so that sums mix many normals in face order.
    constexpr int kGrid = 12;
    std::vector<Point> points;
    for (int z = 0; z <= kGrid; ++z)
        for (int x = 0; x <= kGrid; ++x)
            points.push_back({float(x), std::sin(x * 0.9f) * std::cos(z * 1.3f) * 0.8f, float(z)});
    std::vector<LwobPolygon> quads;
    for (int z = 0; z < kGrid; ++z)
        for (int x = 0; x < kGrid; ++x) {
            const auto p = [&](int dx, int dz) { return std::uint16_t((z + dz) * (kGrid + 1) + x + dx); };
            const std::uint16_t far = (x + z) % 17 == 0 ? p(0, 0) : p(1, 1); // collapsed now and then
            quads.push_back({{p(0, 0), p(0, 1), far, p(1, 0)}, std::int16_t(1 + (x / 3 + z / 5) % 3), {}});
        }
    const Bytes file = LwobWriter()
                           .surfaceNames({"A", "B", "C"})
                           .points(points)
                           .polygons(quads)
                           .surface(LwobSurface("A").smoothingAngle(0.7f))
                           .surface(LwobSurface("B").smoothingAngle(1.4f))
                           .surface(LwobSurface("C").smoothingAngle(3.0f))
                           .bytes();
    ASSERT_EQ(read(file), LightwaveFault::None);
    const std::vector<float> thresholds{0.999999f, std::cos(0.7f), std::cos(1.4f), std::cos(3.0f)};

    Scene& s = session.scene;
    smoothLightwaveNormals(s, thresholds);
    const auto fast = s.cornerNormal;
    naiveSmooth(s, thresholds);
    int smoothedCorners = 0;
    for (int i = 0; i < 9; ++i) {
        ASSERT_EQ(fast[i].size(), s.cornerNormal[i].size());
        EXPECT_EQ(std::memcmp(fast[i].data(), s.cornerNormal[i].data(), fast[i].size() * sizeof(float)), 0)
            << "corner normal array " << i;
    }
    for (int f = 0; f < s.faceCount; ++f)
        smoothedCorners += fast[0][f] != 1000.0f && fast[0][f] != s.faceNormalX[f];
    EXPECT_GT(smoothedCorners, s.faceCount / 4); // the model really exercises smoothing
}

// A cone of n sides around a point at height `height` above the ring's centre: face i
// is (apex, ring i, ring i + 1), so corner a of every face is the apex.
Bytes cone(int sides, float height, float smoothingAngle)
{
    std::vector<Point> points{{0, height, 0}};
    std::vector<LwobPolygon> faces;
    for (int i = 0; i < sides; ++i) {
        const float a = 2 * std::numbers::pi_v<float> * float(i) / float(sides);
        points.push_back({std::cos(a), 0, std::sin(a)});
        faces.push_back({{0, std::uint16_t(1 + i), std::uint16_t(1 + (i + 1) % sides)}, 1, {}});
    }
    return LwobWriter()
        .surfaceNames({"Cone"})
        .points(points)
        .polygons(faces)
        .surface(LwobSurface("Cone").smoothingAngle(smoothingAngle))
        .bytes();
}

TEST_F(Lightwave, AConeOfSixHundredSidesHasASmoothApex)
{
    // Opposite sides meet at 90 degrees, so an angle of 1.6 joins all 600 faces at the
    // apex: its normal is the cone's axis, exactly as the plain scan makes it.
    ASSERT_EQ(read(cone(600, 1.0f, 1.6f)), LightwaveFault::None);
    Scene& s = session.scene;
    ASSERT_EQ(s.faceCount, 600);
    const auto imported = s.cornerNormal;
    for (int f : {0, 299}) {
        EXPECT_NEAR(imported[0][f], 0.0f, 1e-5f) << f;
        EXPECT_NEAR(std::abs(imported[1][f]), 1.0f, 1e-5f) << f;
    }
    naiveSmooth(s, std::vector<float>{0.999999f, std::cos(1.6f)});
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(std::memcmp(imported[i].data(), s.cornerNormal[i].data(), imported[i].size() * sizeof(float)), 0)
            << "corner normal array " << i;
}

TEST_F(Lightwave, AHubTooCrowdedForTheSmoothingBudgetTakesFaceNormals)
{
    // 40 000 faces on one point would cost 1.6e9 comparisons there: the hub's corners
    // keep their faces' normals, while the rim (two faces a point) is still smoothed.
    ASSERT_EQ(read(cone(40000, 0.5f, 1.6f)), LightwaveFault::None);
    const Scene& s = scene();
    for (int f : {0, 12345}) {
        EXPECT_EQ(s.cornerNormal[0][f], s.faceNormalX[f]) << f;
        EXPECT_EQ(s.cornerNormal[1][f], s.faceNormalY[f]) << f;
        EXPECT_EQ(s.cornerNormal[2][f], s.faceNormalZ[f]) << f;
        const bool rimSmoothed = s.cornerNormal[3][f] != s.faceNormalX[f] || s.cornerNormal[4][f] != s.faceNormalY[f]
            || s.cornerNormal[5][f] != s.faceNormalZ[f];
        EXPECT_TRUE(rimSmoothed) << f;
    }
}

TEST_F(Lightwave, OtherFormsAreRefusedQuietly)
{
    const Bytes lwo2 = LwobWriter().points({{0, 0, 0}}).bytes("LWO2");
    const Bytes notIff{'R', 'I', 'F', 'F', 0, 0, 0, 4, 'L', 'W', 'O', 'B'};
    const Bytes shortHeader{'F', 'O', 'R', 'M', 0, 0, 0, 4, 'L', 'W'};
    for (const Bytes* file : {&lwo2, &notIff, &shortHeader}) {
        const LightwaveFault expected = file == &lwo2 ? LightwaveFault::Lwo2Form : LightwaveFault::NotLwob;
        EXPECT_EQ(read(*file), expected);
        LightwaveFault fault = LightwaveFault::None;
        EXPECT_FALSE(importLightwave(session, *file, {}, &fault));
        EXPECT_EQ(fault, expected);
        EXPECT_TRUE(scene().empty());
    }
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(Lightwave, EmptyFormAndTrailingBytesLoadAsAnEmptyObject)
{
    Bytes file = LwobWriter().bytes();
    file.insert(file.end(), {'P', 'N', 'T'}); // fewer bytes than a chunk header: ignored
    ASSERT_TRUE(importLightwave(session, file));
    EXPECT_EQ(scene().objectCount, 1);
    EXPECT_EQ(scene().faceCount, 0);
    EXPECT_EQ(scene().materialCount, 0);
    EXPECT_EQ(scene().materials[0].nameView(), "Default");
}

TEST_F(Lightwave, SkipsUnknownChunksWithTheirPadByteAndStopsAtTheFormEnd)
{
    Bytes file = LwobWriter()
                     .raw("TAGS", {'a', 'b', 'c'}) // odd length: a pad byte follows
                     .points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}})
                     .polygons({{{0, 1, 2}, 1, {}}})
                     .bytes();
    // Bytes after the form (here a damaged point chunk) are not part of the object.
    const Bytes trailer = LwobWriter().raw("PNTS", Bytes(5, 0xFF)).bytes();
    file.insert(file.end(), trailer.begin() + 12, trailer.end());
    ASSERT_EQ(read(file), LightwaveFault::None);
    EXPECT_EQ(scene().vertexCount, 3);
    EXPECT_EQ(scene().faceCount, 1);
}

struct BadFile {
    const char* name;
    Bytes bytes;
    LightwaveFault fault;
};

class DamagedFiles : public Lightwave, public ::testing::WithParamInterface<BadFile> {};

TEST_P(DamagedFiles, AreRefusedWithTheirFaultNamedAndNoScene)
{
    const BadFile& bad = GetParam();
    EXPECT_EQ(read(bad.bytes), bad.fault);
    EXPECT_TRUE(scene().empty());
    ui.messages.clear();
    EXPECT_FALSE(importLightwave(session, bad.bytes));
    EXPECT_TRUE(scene().empty());
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "Damaged Lightwave object: " + std::string(lightwaveFaultText(bad.fault)) + ".");
    EXPECT_EQ(ui.messages[0].icon, MessageIcon::Stop);
}

Bytes be16(std::initializer_list<int> words)
{
    Bytes out;
    for (int w : words) {
        out.push_back(std::uint8_t(w >> 8));
        out.push_back(std::uint8_t(w));
    }
    return out;
}

std::vector<BadFile> damagedFiles()
{
    const std::vector<Point> triangle{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const auto withPoints = [&] { return LwobWriter().surfaceNames({"S"}).points(triangle); };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Bytes manyNames(2 * 32768, 0); // 32768 empty names
    return {
        {"ChunkPastEnd", LwobWriter().raw("PNTS", Bytes(12, 0), 1200).bytes(), LightwaveFault::TruncatedChunk},
        {"ChunkLengthNearFourGigabytes", LwobWriter().raw("PNTS", Bytes(12, 0), 0xFFFFFFF0).bytes(),
         LightwaveFault::TruncatedChunk},
        {"UnterminatedSurfaceName", LwobWriter().raw("SRFS", {'S', 'k', 'i', 'n'}).bytes(),
         LightwaveFault::UnterminatedName},
        {"TooManySurfaces", LwobWriter().raw("SRFS", manyNames).bytes(), LightwaveFault::TooManySurfaces},
        {"PartialPoint", LwobWriter().raw("PNTS", Bytes(13, 0)).bytes(), LightwaveFault::PartialPoint},
        {"NotANumberCoordinate", LwobWriter().points({{0, nan, 0}}).bytes(), LightwaveFault::BadCoordinate},
        {"InfiniteCoordinate", LwobWriter().points({{0, 0, INFINITY}}).bytes(), LightwaveFault::BadCoordinate},
        {"PolygonOf40000PointsInSixBytes", withPoints().raw("POLS", be16({40000, 0, 1})).bytes(),
         LightwaveFault::TruncatedPolygon},
        {"PolygonWithoutSurface", withPoints().raw("POLS", be16({3, 0, 1, 2})).bytes(),
         LightwaveFault::TruncatedPolygon},
        {"OddBytePolygonChunk", withPoints().raw("POLS", Bytes{0, 3, 0, 0, 0, 1, 0, 2, 0, 1, 0}).bytes(),
         LightwaveFault::TruncatedPolygon},
        {"DetailCountMissing", withPoints().raw("POLS", be16({3, 0, 1, 2, -1})).bytes(),
         LightwaveFault::TruncatedPolygon},
        {"DetailsPromisedNotPresent", withPoints().raw("POLS", be16({3, 0, 1, 2, -1, 2, 3, 0, 1, 2, 1})).bytes(),
         LightwaveFault::TruncatedPolygon},
        {"PointIndexBeyondList", withPoints().polygons({{{0, 1, 3}, 1, {}}}).bytes(),
         LightwaveFault::PointIndexOutOfRange},
        {"PolygonsWithoutPoints", LwobWriter().polygons({{{0, 1, 2}, 1, {}}}).bytes(),
         LightwaveFault::PointIndexOutOfRange},
        {"SurfaceValuePastSurface", withPoints().surface(LwobSurface("S").raw("COLR", {1, 2, 3, 0}, 40)).bytes(),
         LightwaveFault::TruncatedSurfaceValue},
        {"ColourTooShort", withPoints().surface(LwobSurface("S").raw("COLR", {1, 2})).bytes(),
         LightwaveFault::TruncatedSurfaceValue},
        {"SmoothingAngleTooShort", withPoints().surface(LwobSurface("S").raw("SMAN", {0, 0})).bytes(),
         LightwaveFault::TruncatedSurfaceValue},
        // An unknown surface is ignored, but only once it is known to be whole.
        {"UnknownSurfaceDamaged", withPoints().surface(LwobSurface("Ghost").raw("TSIZ", Bytes(8, 0))).bytes(),
         LightwaveFault::TruncatedSurfaceValue},
        {"SurfaceNameUnterminated", withPoints().raw("SURF", {'S', 'k'}).bytes(), LightwaveFault::UnterminatedName},
    };
}

INSTANTIATE_TEST_SUITE_P(Lightwave, DamagedFiles, ::testing::ValuesIn(damagedFiles()),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(Lightwave, HugeOrZeroTextureSizesSaturateInsteadOfOverflowing)
{
    // A zero size divides to infinity and a tiny one far beyond 32 bits; both must
    // come out as defined values, and the wrap fix-up must not loop for ages.
    for (const Point size : {Point{0, 0, 0}, Point{1e-30f, 1e-30f, 1e-30f}}) {
        for (const char* type : {"Planar Image Map", "Cylindrical Image Map", "Spherical Image Map"}) {
            SCOPED_TRACE(type);
            const Bytes file = LwobWriter()
                                   .surfaceNames({"S"})
                                   .points({{1, 2, 3}, {2, 3, 4}, {0, 0, 0}})
                                   .polygons({{{0, 1, 2}, 1, {}}})
                                   .surface(LwobSurface("S").texture("CTEX", type, "a.png", kAxisY, size, {0, 0, 0}))
                                   .bytes();
            ASSERT_EQ(read(file), LightwaveFault::None);
        }
    }
}

TEST_F(Lightwave, ProgressIsOptionalAndAnHonestLargePolygonLoads)
{
    // A 40 000-point polygon whose bytes are all there is a fan of 39 998 triangles.
    constexpr int kPoints = 40000;
    std::vector<Point> ring;
    LwobPolygon polygon;
    for (int i = 0; i < kPoints; ++i) {
        const float a = 2 * std::numbers::pi_v<float> * float(i) / kPoints;
        ring.push_back({std::cos(a), 0, std::sin(a)});
        polygon.points.push_back(std::uint16_t(i));
    }
    const Bytes file = LwobWriter().surfaceNames({"Disc"}).points(ring).polygons({polygon}).bytes();
    ASSERT_TRUE(importLightwave(session, file));
    EXPECT_EQ(scene().faceCount, kPoints - 2);
    EXPECT_EQ(corners(kPoints - 3), (std::array<std::int32_t, 3>{0, kPoints - 1, kPoints - 2}));
    // Point 0 carries every triangle: its corners are not smoothed (that would cost
    // the square of 40 000) but take their face's normal.
    EXPECT_EQ(scene().cornerNormal[1][123], scene().faceNormalY[123]);
}

} // namespace
} // namespace daub
