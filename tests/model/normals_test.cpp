// Normal preparation: face normals, the unset marker, smoothing-group corner normals,
// and agreement bit for bit with the plain quadratic scan it replaces.

#include "model/scene.h"
#include "model/normals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

namespace daub {
namespace {

// A scene of one object per entry of faceCounts, sharing one vertex array.
Scene makeScene(const std::vector<std::array<float, 3>>& vertices, const std::vector<std::array<int, 3>>& faces,
                const std::vector<std::uint32_t>& smoothing, const std::vector<std::uint32_t>& faceCounts)
{
    Scene s;
    s.objectCount = static_cast<std::int32_t>(faceCounts.size());
    s.vertexCount = static_cast<std::int32_t>(vertices.size());
    s.faceCount = static_cast<std::int32_t>(faces.size());
    EXPECT_EQ(allocateSceneArrays(s, false), AllocFailure::None);
    for (std::size_t v = 0; v < vertices.size(); ++v) {
        s.modelX[v] = vertices[v][0];
        s.modelY[v] = vertices[v][1];
        s.modelZ[v] = vertices[v][2];
    }
    for (std::size_t f = 0; f < faces.size(); ++f) {
        for (int k = 0; k < 3; ++k)
            s.corner[k][f] = faces[f][k];
        s.faceSmoothing[f] = smoothing[f];
    }
    std::uint32_t first = 0;
    for (std::size_t o = 0; o < faceCounts.size(); ++o) {
        s.objects[o].firstFace = first;
        s.objects[o].faceCount = faceCounts[o];
        first += faceCounts[o];
    }
    return s;
}

std::array<float, 3> cornerNormal(const Scene& s, std::size_t f, int k)
{
    return {s.cornerNormal[3 * k][f], s.cornerNormal[3 * k + 1][f], s.cornerNormal[3 * k + 2][f]};
}

TEST(Normals, FaceNormalsMarkerFlatAndSmoothedCorners)
{
    // Two faces folded along the edge 0-2: face 0 in the z = 0 plane (normal +z),
    // face 1 in the x = 0 plane (normal +x). Both in group 1, so
    // the shared corners get (x + z) / sqrt 2; the others keep their face normal.
    // Face 2 repeats a vertex and face 3 has two corners at one position: both are
    // skipped and keep the marker. Face 4 is in group 0: flat.
    Scene s = makeScene({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}, {5, 5, 5}, {5, 6, 5}},
                        {{0, 1, 2}, {0, 2, 3}, {0, 0, 1}, {0, 4, 5}, {5, 6, 1}},
                        {1, 1, 1, 1, 0}, {5});
    computeNormals(s, false);

    EXPECT_EQ(s.faceNormalZ[0], 1.0f);
    EXPECT_EQ(s.faceNormalX[1], 1.0f);
    const float r = 1.0f / std::sqrt(2.0f);
    for (const auto& [face, corner] : {std::pair{0, 0}, {0, 2}, {1, 0}, {1, 1}}) {
        const auto n = cornerNormal(s, face, corner);
        EXPECT_FLOAT_EQ(n[0], r) << face << "/" << corner;
        EXPECT_FLOAT_EQ(n[1], 0.0f);
        EXPECT_FLOAT_EQ(n[2], r);
    }
    EXPECT_EQ(cornerNormal(s, 0, 1), (std::array<float, 3>{0, 0, 1}));
    EXPECT_EQ(cornerNormal(s, 1, 2), (std::array<float, 3>{1, 0, 0}));
    for (const int skipped : {2, 3}) {
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(cornerNormal(s, skipped, k), (std::array<float, 3>{kUnsetCornerNormal, 0, 0}));
    }
    // A face with no area has no direction: zero, never NaN.
    EXPECT_EQ(s.faceNormalX[2], 0.0f);
    EXPECT_FALSE(std::isnan(s.faceNormalY[3]));
    for (int k = 0; k < 3; ++k) {
        const auto n = cornerNormal(s, 4, k);
        EXPECT_EQ(n[0], s.faceNormalX[4]);
        EXPECT_EQ(n[2], s.faceNormalZ[4]);
    }
}

TEST(Normals, SmoothingStaysInsideItsObjectAndItsExactGroup)
{
    // Same fold as above, three times: faces 0-1 in one object but groups 1 and 3
    // (3 shares a bit with 1, yet only equal values smooth); faces 2-3 as two
    // objects sharing the vertices.
    Scene s = makeScene({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{0, 1, 2}, {0, 2, 3}, {0, 1, 2}, {0, 2, 3}},
                        {1, 3, 2, 2}, {2, 1, 1});
    computeNormals(s, false);
    EXPECT_EQ(cornerNormal(s, 0, 0), (std::array<float, 3>{0, 0, 1}));
    EXPECT_EQ(cornerNormal(s, 1, 0), (std::array<float, 3>{1, 0, 0}));
    EXPECT_EQ(cornerNormal(s, 2, 0), (std::array<float, 3>{0, 0, 1}));
    EXPECT_EQ(cornerNormal(s, 3, 0), (std::array<float, 3>{1, 0, 0}));
}

TEST(Normals, SkipFaceNormalsKeepsTheCallersNormals)
{
    Scene s = makeScene({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}, {0}, {1});
    s.faceNormalX[0] = 0.6f;
    s.faceNormalY[0] = 0.8f;
    s.faceNormalZ[0] = 0.0f;
    computeNormals(s, true);
    EXPECT_EQ(s.faceNormalZ[0], 0.0f);
    EXPECT_EQ(cornerNormal(s, 0, 2), (std::array<float, 3>{0.6f, 0.8f, 0.0f}));
}

// The plain scan, written as directly as possible: for each unset corner, walk all
// later faces of the object.
void naiveCornerNormals(Scene& s)
{
    auto degenerate = [&](int f) {
        const int a = s.corner[0][f], b = s.corner[1][f], c = s.corner[2][f];
        auto same = [&](int p, int q) {
            return s.modelX[p] == s.modelX[q] && s.modelY[p] == s.modelY[q] && s.modelZ[p] == s.modelZ[q];
        };
        return a == b || b == c || a == c || same(a, b) || same(b, c) || same(a, c);
    };
    for (int f = 0; f < s.faceCount; ++f) {
        for (auto& n : s.cornerNormal)
            n[f] = 0.0f;
        s.cornerNormal[0][f] = s.cornerNormal[3][f] = s.cornerNormal[6][f] = 1000.0f;
    }
    for (const SceneObject& o : s.objects) {
        const int end = static_cast<int>(o.firstFace + o.faceCount);
        for (int f = static_cast<int>(o.firstFace); f < end; ++f) {
            if (degenerate(f))
                continue;
            if (s.faceSmoothing[f] == 0) {
                for (int k = 0; k < 3; ++k) {
                    s.cornerNormal[3 * k][f] = s.faceNormalX[f];
                    s.cornerNormal[3 * k + 1][f] = s.faceNormalY[f];
                    s.cornerNormal[3 * k + 2][f] = s.faceNormalZ[f];
                }
                continue;
            }
            for (int k = 0; k < 3; ++k) {
                if (s.cornerNormal[3 * k][f] != 1000.0f)
                    continue;
                float x = s.faceNormalX[f], y = s.faceNormalY[f], z = s.faceNormalZ[f];
                std::vector<std::pair<int, int>> hits;
                for (int g = f + 1; g < end; ++g) {
                    if (s.faceSmoothing[g] != s.faceSmoothing[f] || degenerate(g))
                        continue;
                    for (int j = 0; j < 3; ++j) {
                        if (s.corner[j][g] == s.corner[k][f]) {
                            x += s.faceNormalX[g];
                            y += s.faceNormalY[g];
                            z += s.faceNormalZ[g];
                            hits.push_back({g, j});
                            break;
                        }
                    }
                }
                const float length = std::sqrt(x * x + y * y + z * z);
                if (length != 0.0f) {
                    x /= length;
                    y /= length;
                    z /= length;
                } else {
                    x = y = z = 0.0f;
                }
                hits.push_back({f, k});
                for (const auto& [g, j] : hits) {
                    s.cornerNormal[3 * j][g] = x;
                    s.cornerNormal[3 * j + 1][g] = y;
                    s.cornerNormal[3 * j + 2][g] = z;
                }
            }
        }
    }
}

TEST(Normals, IndexedSmoothingMatchesThePlainScanBitForBit)
{
    // A bumpy 12 x 12 grid of quads in three objects, random smoothing groups from a
    // small set (so many neighbours share one), a few degenerate faces.
    std::mt19937 random(1234);
    std::uniform_real_distribution<float> height(-0.7f, 0.7f);
    constexpr int kSide = 13;
    std::vector<std::array<float, 3>> vertices;
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x)
            vertices.push_back({static_cast<float>(x), height(random), static_cast<float>(y)});
    }
    vertices[40] = vertices[41]; // two vertices at one position
    std::vector<std::array<int, 3>> faces;
    std::vector<std::uint32_t> smoothing;
    const std::uint32_t groups[] = {0, 1, 1, 1, 2, 4, 5};
    for (int y = 0; y + 1 < kSide; ++y) {
        for (int x = 0; x + 1 < kSide; ++x) {
            const int v = y * kSide + x;
            faces.push_back({v, v + 1, v + kSide});
            faces.push_back({v + 1, v + kSide + 1, v + kSide});
            smoothing.push_back(groups[random() % 7]);
            smoothing.push_back(groups[random() % 7]);
        }
    }
    faces[17] = {3, 3, 4};
    Scene fast = makeScene(vertices, faces, smoothing, {100, 100, static_cast<std::uint32_t>(faces.size() - 200)});
    int reports = 0;
    computeNormals(fast, false, [&](int done, int total) {
        EXPECT_LE(done, total);
        ++reports;
    });
    EXPECT_GE(reports, 1);

    Scene plain = makeScene(vertices, faces, smoothing, {100, 100, static_cast<std::uint32_t>(faces.size() - 200)});
    plain.faceNormalX = fast.faceNormalX;
    plain.faceNormalY = fast.faceNormalY;
    plain.faceNormalZ = fast.faceNormalZ;
    naiveCornerNormals(plain);
    for (int i = 0; i < 9; ++i) {
        ASSERT_EQ(std::memcmp(fast.cornerNormal[i].data(), plain.cornerNormal[i].data(), faces.size() * sizeof(float)),
                  0)
            << "corner normal array " << i;
    }
}

} // namespace
} // namespace daub
