#include "model/normals.h"

#include "model/scene.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace daub {

namespace {

constexpr int kProgressInterval = 4096; // faces between progress reports

struct Vec3 {
    float x, y, z;
};

// Divides by the length; a zero vector stays zero instead of turning into NaNs
// that the lighting would later truncate.
Vec3 normalised(Vec3 v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (length == 0.0f)
        return {0.0f, 0.0f, 0.0f};
    return {v.x / length, v.y / length, v.z / length};
}

// A corner outside the vertex list can only come from a broken reader; such a face
// is treated like a degenerate one rather than read out of bounds.
bool validCorners(const Scene& s, std::size_t f, std::size_t vertexCount)
{
    for (int k = 0; k < 3; ++k) {
        const std::int32_t v = s.corner[k][f];
        if (v < 0 || static_cast<std::size_t>(v) >= vertexCount)
            return false;
    }
    return true;
}

bool degenerate(const Scene& s, std::size_t f, std::size_t vertexCount)
{
    if (!validCorners(s, f, vertexCount))
        return true;
    const std::int32_t a = s.corner[0][f], b = s.corner[1][f], c = s.corner[2][f];
    if (a == b || b == c || a == c)
        return true;
    const auto same = [&](std::int32_t p, std::int32_t q) {
        return s.modelX[p] == s.modelX[q] && s.modelY[p] == s.modelY[q] && s.modelZ[p] == s.modelZ[q];
    };
    return same(a, b) || same(b, c) || same(a, c);
}

void setCorner(Scene& s, std::size_t f, int k, Vec3 n)
{
    s.cornerNormal[3 * k][f] = n.x;
    s.cornerNormal[3 * k + 1][f] = n.y;
    s.cornerNormal[3 * k + 2][f] = n.z;
}

} // namespace

void computeFaceNormals(Scene& s)
{
    const auto faceCount = static_cast<std::size_t>(s.faceCount < 0 ? 0 : s.faceCount);
    const auto vertexCount = static_cast<std::size_t>(s.vertexCount < 0 ? 0 : s.vertexCount);
    for (std::size_t f = 0; f < faceCount; ++f) {
        s.faceNormalX[f] = s.faceNormalY[f] = s.faceNormalZ[f] = 0.0f;
        if (!validCorners(s, f, vertexCount))
            continue;
        const std::int32_t a = s.corner[0][f], b = s.corner[1][f], c = s.corner[2][f];
        const Vec3 ab{s.modelX[b] - s.modelX[a], s.modelY[b] - s.modelY[a], s.modelZ[b] - s.modelZ[a]};
        const Vec3 ac{s.modelX[c] - s.modelX[a], s.modelY[c] - s.modelY[a], s.modelZ[c] - s.modelZ[a]};
        const Vec3 n{ab.y * ac.z - ab.z * ac.y, ab.z * ac.x - ab.x * ac.z, ab.x * ac.y - ab.y * ac.x};
        const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        if (length > 0.0f && std::isfinite(length)) {
            s.faceNormalX[f] = n.x / length;
            s.faceNormalY[f] = n.y / length;
            s.faceNormalZ[f] = n.z / length;
        }
    }
}

void computeNormals(Scene& s, bool skipFaceNormals, const NormalsProgress& progress)
{
    const auto faceCount = static_cast<std::size_t>(s.faceCount < 0 ? 0 : s.faceCount);
    const auto vertexCount = static_cast<std::size_t>(s.vertexCount < 0 ? 0 : s.vertexCount);

    if (!skipFaceNormals)
        computeFaceNormals(s);
    for (std::size_t f = 0; f < faceCount; ++f) {
        for (int k = 0; k < 3; ++k)
            setCorner(s, f, k, {kUnsetCornerNormal, 0.0f, 0.0f});
    }

    // Which faces use each vertex, in face order: counting sort into one flat list.
    // Degenerate faces never take part, so they are left out of it.
    std::vector<std::uint8_t> skipped(faceCount);
    std::vector<std::uint32_t> start(vertexCount + 1, 0);
    for (std::size_t f = 0; f < faceCount; ++f) {
        skipped[f] = degenerate(s, f, vertexCount) ? 1 : 0;
        if (!skipped[f]) {
            for (int k = 0; k < 3; ++k)
                ++start[static_cast<std::size_t>(s.corner[k][f]) + 1];
        }
    }
    for (std::size_t v = 0; v < vertexCount; ++v)
        start[v + 1] += start[v];
    // Each use packs the face and the corner (0..2) that holds the vertex; 2^30
    // faces would need well over 100 GB of scene arrays, so the face always fits.
    constexpr int kCornerBits = 2;
    std::vector<std::uint32_t> uses(start[vertexCount]);
    {
        std::vector<std::uint32_t> fill(start.begin(), start.end() - 1);
        for (std::size_t f = 0; f < faceCount; ++f) {
            if (skipped[f])
                continue;
            for (std::uint32_t k = 0; k < 3; ++k)
                uses[fill[static_cast<std::size_t>(s.corner[k][f])]++] = static_cast<std::uint32_t>(f << kCornerBits) | k;
        }
    }

    const auto total = static_cast<int>(faceCount);
    std::vector<std::uint32_t> shared; // the later faces' corners that receive the sum
    int done = 0;
    for (const SceneObject& object : s.objects) {
        const std::size_t objectEnd = std::size_t{object.firstFace} + object.faceCount;
        for (std::size_t f = object.firstFace; f < objectEnd && f < faceCount; ++f) {
            if (progress && ++done % kProgressInterval == 0)
                progress(done, total);
            if (skipped[f])
                continue;
            const Vec3 faceNormal{s.faceNormalX[f], s.faceNormalY[f], s.faceNormalZ[f]};
            const std::uint32_t group = s.faceSmoothing[f];
            if (group == 0) {
                for (int k = 0; k < 3; ++k)
                    setCorner(s, f, k, faceNormal);
                continue;
            }
            for (int k = 0; k < 3; ++k) {
                if (s.cornerNormal[3 * k][f] != kUnsetCornerNormal)
                    continue;
                const auto vertex = static_cast<std::size_t>(s.corner[k][f]);
                Vec3 sum = faceNormal;
                shared.clear();
                // The uses are in face order: start right after this face.
                const auto begin = uses.begin() + start[vertex];
                const auto end = uses.begin() + start[vertex + 1];
                const auto after = static_cast<std::uint32_t>(((f + 1) << kCornerBits));
                for (auto it = std::lower_bound(begin, end, after); it != end; ++it) {
                    const std::size_t g = *it >> kCornerBits;
                    if (g >= objectEnd)
                        break;
                    if (s.faceSmoothing[g] != group)
                        continue;
                    sum.x += s.faceNormalX[g];
                    sum.y += s.faceNormalY[g];
                    sum.z += s.faceNormalZ[g];
                    shared.push_back(*it);
                }
                const Vec3 n = normalised(sum);
                setCorner(s, f, k, n);
                for (const std::uint32_t use : shared)
                    setCorner(s, use >> kCornerBits, static_cast<int>(use & 3u), n);
            }
        }
    }
    if (progress)
        progress(total, total);
}

} // namespace daub
