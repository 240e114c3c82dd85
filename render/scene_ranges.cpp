/*
 * Checks that every per-vertex and per-face array the renderer touches holds at least the scene's
 * vertex or face count. The scene_ranges walkers and cornerIndices rely on this check to index up
 * to those counts without testing each access.
 */
#include "render/scene_ranges.h"

namespace daub {

bool renderArraysUsable(const Scene& scene)
{
    // Negative counts fail here rather than being cast to huge sizes below.
    if (scene.empty() || scene.vertexCount < 0 || scene.faceCount < 0)
        return false;
    const auto v = static_cast<std::size_t>(scene.vertexCount);
    const auto f = static_cast<std::size_t>(scene.faceCount);
    if (scene.workX.size() < v || scene.workY.size() < v || scene.workZ.size() < v)
        return false;
    // Each of these is a group of per-corner arrays, and every array in the group must cover all
    // faces.
    for (const auto& a : scene.corner)
        if (a.size() < f)
            return false;
    for (const auto& a : scene.cornerUV)
        if (a.size() < f)
            return false;
    for (const auto& a : scene.cornerNormal)
        if (a.size() < f)
            return false;
    for (const auto& a : scene.shadeNormal)
        if (a.size() < f)
            return false;
    for (const auto& a : scene.shadeIntensity)
        if (a.size() < f)
            return false;
    return scene.faceNormalX.size() >= f && scene.faceNormalY.size() >= f && scene.faceNormalZ.size() >= f
           && scene.faceFlags.size() >= f && scene.faceMaterial.size() >= f && scene.faceVisible.size() >= f;
}

} // namespace daub
