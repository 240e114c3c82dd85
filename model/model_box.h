#pragma once
// Model space of an imported model: the bounding box of its vertices, the centring
// on that box and the model scale the camera fits with. Every importer ends with
// the same centring, so a model shows the same whatever format it came in.

#include <array>

namespace daub {

struct Scene;

// Grows from the first point it is given; points with a NaN coordinate are left out. Without any point it spans +32000 to
// -32000 on every axis, which centres nothing and gives a neutral scale.
class ModelBox {
public:
    void include(float x, float y, float z);
    const std::array<float, 3>& minimum() const { return m_min; }
    const std::array<float, 3>& maximum() const { return m_max; }

private:
    static constexpr float kEmptyStart = 32000.0f;
    bool m_empty = true;
    std::array<float, 3> m_min{kEmptyStart, kEmptyStart, kEmptyStart};
    std::array<float, 3> m_max{-kEmptyStart, -kEmptyStart, -kEmptyStart};
};

// The diagonal of the centred model spans this many model-scale units.
constexpr float kModelScaleSpan = 32000.0f;

// Moves the scene's model vertices so that the box's centre is the origin and sets
// the view's model scale to kModelScaleSpan / the box's diagonal (1 for a box of no
// size: a single point has nothing to fit).
void centreModel(Scene& scene, const ModelBox& box);

} // namespace daub
