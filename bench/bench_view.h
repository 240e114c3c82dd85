#pragma once
// The view the renderer benchmarks draw through: unrotated, one model unit per pixel
// (a model scale of 100 at zoom 1), centred, the light straight from the viewer, with
// a back buffer of the given size.

#include "model/scene.h"

namespace daub::bench {

inline void setUpPixelView(Scene& s, int width, int height)
{
    s.view.rotation[0] = s.view.rotation[1] = s.view.rotation[2] = 0;
    s.view.light[0] = s.view.light[1] = s.view.light[2] = 0;
    s.view.zoom = 1.0f;
    s.view.modelScale = 100.0f;
    s.viewWidth = width;
    s.viewHeight = height;
    s.backBuffer.createWithDepth(width, height);
}

} // namespace daub::bench
