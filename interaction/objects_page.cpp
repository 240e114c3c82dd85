/*
 * Builds the Objects page rows from the scene and flips the hidden or no-pick bit of one object's
 * flags. Only the hidden toggle renders, because only it changes the picture.
 */
#include "interaction/objects_page.h"

#include <algorithm>

namespace daub {

namespace {

SceneObject* objectAt(Scene& scene, int index)
{
    // An index must be below both objectCount and the size of the objects vector, so a count
    // larger than the stored list cannot read past it.
    if (scene.empty() || index < 0 || index >= scene.objectCount
        || static_cast<std::size_t>(index) >= scene.objects.size())
        return nullptr;
    return &scene.objects[static_cast<std::size_t>(index)];
}

} // namespace

std::vector<ObjectRow> objectRows(const Scene& scene)
{
    std::vector<ObjectRow> rows;
    if (scene.empty())
        return rows;
    // Rows cover the smaller of objectCount, with a negative count read as 0, and the vector's
    // size.
    const std::size_t count = std::min(static_cast<std::size_t>(std::max(scene.objectCount, 0)), scene.objects.size());
    rows.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const SceneObject& object = scene.objects[i];
        rows.push_back({std::string(object.nameView()), (object.flags & kObjectHidden) != 0,
                        (object.flags & kObjectNoPick) != 0});
    }
    return rows;
}

bool toggleObjectHidden(Scene& scene, ViewDisplay& display, int index)
{
    SceneObject* object = objectAt(scene, index);
    if (!object)
        return false;
    // Exclusive-or flips just this bit, so the object's other flags stay as they were.
    object->flags ^= kObjectHidden;
    display.renderView();
    return true;
}

bool toggleObjectExcluded(Scene& scene, int index)
{
    SceneObject* object = objectAt(scene, index);
    if (!object)
        return false;
    object->flags ^= kObjectNoPick;
    return true;
}

} // namespace daub
