#pragma once
// What a model reader hands back: the model in a scene of its own, ready for the
// one step that installs it into the session (app/model_import.h), which moves it
// in, centres it on its box and makes its corner normals by the rule named here.

#include "model/model_box.h"
#include "model/scene.h"

#include <vector>

namespace daub {

// How the corner normals are made once the model is centred.
enum class NormalRule {
    SmoothingGroups, // faces of an object in the same smoothing group share normals
    SmoothingAngle,  // faces of a material within its smoothing angle share normals
    // As SmoothingGroups, but from the face normals the model came with (a host
    // sends them; they are not made again from the vertices).
    SmoothingGroupsGivenFaces,
    Given,           // face and corner normals came with the model and are kept
    GivenCorners,    // the file's own corner normals are kept; face normals are made
};

struct ImportedModel {
    // Counts, objects, materials (index 0 the default) and every array allocated;
    // vertices in the file's model space, not yet centred. The view fields are unset.
    Scene scene;
    // The box of the vertices, for the centring.
    ModelBox box;
    NormalRule normals = NormalRule::SmoothingGroups;
    // SmoothingAngle: the cosine of each material's smoothing angle, by face material.
    std::vector<float> cosThreshold;
};

} // namespace daub
