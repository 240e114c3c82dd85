#include "model/model_box.h"
#include "model/scene.h"

#include <gtest/gtest.h>

#include <cmath>

namespace daub {
namespace {

Scene sceneWithPoints(std::initializer_list<std::array<float, 3>> points, ModelBox& box)
{
    Scene s;
    for (const auto& p : points) {
        s.modelX.push_back(p[0]);
        s.modelY.push_back(p[1]);
        s.modelZ.push_back(p[2]);
        box.include(p[0], p[1], p[2]);
    }
    return s;
}

// A model lying wholly beyond 32000 units is centred on itself: a box that started at
// +-32000 would keep 32000 as its minimum and push the model off centre.
TEST(ModelBox, CentresAModelFarFromTheOrigin)
{
    ModelBox box;
    Scene s = sceneWithPoints({{40000, 50000, 60000}, {40010, 50020, 60000}}, box);
    centreModel(s, box);
    EXPECT_FLOAT_EQ(s.modelX[0], -5.0f);
    EXPECT_FLOAT_EQ(s.modelX[1], 5.0f);
    EXPECT_FLOAT_EQ(s.modelY[0], -10.0f);
    EXPECT_FLOAT_EQ(s.modelZ[1], 0.0f);
    // diagonal sqrt(10^2 + 20^2) = 22.36: the scale makes it span 32000 units
    EXPECT_FLOAT_EQ(s.view.modelScale, kModelScaleSpan / std::sqrt(500.0f));
}

TEST(ModelBox, SinglePointAndNaNKeepANeutralScale)
{
    ModelBox box;
    box.include(std::nanf(""), 0, 0); // left out: the box starts at the next point
    Scene s = sceneWithPoints({{7, 8, 9}}, box);
    centreModel(s, box);
    EXPECT_EQ(s.modelX[0], 0.0f);
    EXPECT_EQ(s.modelZ[0], 0.0f);
    EXPECT_EQ(s.view.modelScale, 1.0f);
}

} // namespace
} // namespace daub
