// Writes glTF 2.0 binary models: one mesh with one textured primitive, an optional skin
// whose joints are bound rigidly, and key-framed clips; the image is embedded.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Mesh.h"

namespace ContentGen {

struct Joint {
    std::string name;
    int parent = -1; // index into the joint list, -1 for the root (only the first joint)
    Vec3 rest;       // translation relative to the parent
};

// One clip: a rotation and a translation key per joint and key time.
struct Clip {
    std::string name;
    std::vector<float> times; // seconds, ascending
    std::vector<std::vector<Quat>> rotations;    // [joint][key]
    std::vector<std::vector<Vec3>> translations; // [joint][key]
};

// A further unskinned mesh with its own image, drawn by its own node.
struct Surface {
    Mesh mesh;
    std::vector<uint8_t> texturePng;
};

// A lighter mesh of the model for views where it is small on screen: same joints, texture
// and clips; `error` is how far its surface strays from the full mesh (units).
struct Level {
    Mesh mesh;
    float error = 0;
};

struct ModelDesc {
    std::string name;
    Mesh mesh;
    std::vector<uint8_t> texturePng; // base colour image
    std::vector<Surface> surfaces;   // only for models without joints (the map's props)
    std::vector<Joint> joints;       // empty: no skin, no joints or weights
    std::vector<Clip> clips;
    std::vector<Level> levels;       // lightest last; drawn in place of `mesh` by readers that know them
};

// Node 0 carries the mesh (and skin); joint i is node 1 + i; surface k follows as node,
// mesh, material and image 1 + k. Level k is the mesh after the surfaces, with material 0,
// named by node 0's extras: "levels": [{"mesh": m, "error": e}, ...]; no node draws it. Indices are 16-bit when the vertex count allows,
// 32-bit otherwise.
std::vector<uint8_t> WriteGlb(const ModelDesc& model);

} // namespace ContentGen
