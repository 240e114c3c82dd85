#include "model/model_box.h"

#include "model/scene.h"

#include <algorithm>
#include <cmath>

namespace daub {

void ModelBox::include(float x, float y, float z)
{
    // A coordinate that is not a number has no place in the box (and would make
    // every comparison after it false).
    if (std::isnan(x) || std::isnan(y) || std::isnan(z))
        return;
    const std::array<float, 3> p{x, y, z};
    if (m_empty) {
        // Starting at the first point rather than at +-32000 keeps a model that lies
        // wholly beyond 32000 units centred on itself.
        m_min = p;
        m_max = p;
        m_empty = false;
        return;
    }
    for (int i = 0; i < 3; ++i) {
        m_min[i] = std::min(m_min[i], p[i]);
        m_max[i] = std::max(m_max[i], p[i]);
    }
}

void centreModel(Scene& s, const ModelBox& box)
{
    std::array<float, 3> centre{}, extent{};
    for (int i = 0; i < 3; ++i) {
        extent[i] = box.maximum()[i] - box.minimum()[i];
        centre[i] = box.minimum()[i] + extent[i] * 0.5f;
    }
    for (std::size_t v = 0; v < s.modelX.size(); ++v) {
        s.modelX[v] -= centre[0];
        s.modelY[v] -= centre[1];
        s.modelZ[v] -= centre[2];
    }
    const float diagonal = std::sqrt(extent[0] * extent[0] + extent[1] * extent[1] + extent[2] * extent[2]);
    s.view.modelScale = diagonal > 0.0f ? kModelScaleSpan / diagonal : 1.0f;
}

} // namespace daub
