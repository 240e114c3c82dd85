#pragma once
// The Objects page of the control panel: the scene's objects by name, each with
// its hidden switch (not drawn, not pickable) and its exclusion from picking
// (drawn, but clicks fall through it).

#include "model/scene.h"
#include "interaction/view_display.h"

#include <string>
#include <vector>

namespace daub {

struct ObjectRow {
    std::string name;
    bool hidden = false;
    bool excludedFromPicking = false;
};

// One row per object, in scene order; none while no scene is loaded.
std::vector<ObjectRow> objectRows(const Scene& scene);

// Flip the object's hidden flag and render (the picture changes). An index
// outside the object list does nothing; returns whether anything changed.
bool toggleObjectHidden(Scene& scene, ViewDisplay& display, int index);

// Flip the object's exclusion from picking; the picture does not change.
bool toggleObjectExcluded(Scene& scene, int index);

} // namespace daub
