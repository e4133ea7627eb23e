// A small valid skinned, animated model shared by the loader tests.
#pragma once

#include "support/GlbBuilder.h"

#include <string>
#include <vector>

namespace Dravo::Testing {

// The glTF componentType codes. The fixture's Data calls pair each one with an accessor type name
// and its count of components per element, such as kFloat with "VEC3" and 3.
constexpr int kFloat = 5126;
constexpr int kUByte = 5121;
constexpr int kUShort = 5123;
constexpr int kUInt = 5125;

// Glb() packs whatever json and bin hold at the moment of the call, so a changed field shows up in
// the next result.
struct Document {
    std::string json;
    std::vector<std::uint8_t> bin;
    std::vector<std::uint8_t> Glb() const { return GlbBuilder::Pack(json, bin); }
};

// Three skinned vertices, two joints, two clips ("idle" twice: the first is kept), two images.
inline Document SkinnedModel()
{
    // The JSON below refers to these blocks by position, so the order of the Data and View calls
    // is fixed: a block inserted in the middle shifts every later number, from "POSITION":0 up to
    // "bufferView":11.
    GlbBuilder b;
    b.Data<float>({0, 0, 0, 1, 0, 0, 0, 1, 0}, kFloat, "VEC3", 3);                            // 0 positions
    b.Data<float>({0, 0, 1, 0, 0, 1, 0, 0, 1}, kFloat, "VEC3", 3);                            // 1 normals
    b.Data<float>({0, 0, 1, 0, 0, 1}, kFloat, "VEC2", 2);                                     // 2 texcoords
    // Joint values index the skin's joints list, not the nodes: 0 is node 1 and 1 is node 2. Read
    // with the weights below, vertex 0 follows joint 0, vertex 1 follows joint 0 through its
    // second slot, and vertex 2 names joint 1 twice at half weight each.
    b.Data<std::uint8_t>({0, 1, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0}, kUByte, "VEC4", 4);            // 3 joints
    b.Data<float>({1, 0, 0, 0, 1, 0, 0, 0, 0.5f, 0.5f, 0, 0}, kFloat, "VEC4", 4);             // 4 weights
    b.Data<std::uint16_t>({0, 1, 2}, kUShort, "SCALAR", 1);                                   // 5 indices
    std::vector<float> ibm(32, 0.0f);
    for (int m = 0; m < 2; ++m) {
        for (int d = 0; d < 4; ++d) {
            // Steps of 5 hit the diagonal of a 4x4 matrix (0, 5, 10, 15), so both matrices start
            // as identity.
            ibm[16 * m + 5 * d] = 1.0f;
        }
    }
    // Element 13 is column 3, row 1, so the second joint's inverse bind moves by -1 along y while
    // the first stays identity.
    ibm[16 + 13] = -1.0f;                                                                     // column-major y
    b.Data(ibm, kFloat, "MAT4", 16);                                                          // 6 inverse binds
    b.Data<float>({0, 0.5f, 1.25f}, kFloat, "SCALAR", 1);                                     // 7 key times
    b.Data<float>({0, 0, 0, 0, 1, 0, 0, 2, 0}, kFloat, "VEC3", 3);                            // 8 translations
    // One unit quaternion per key time, in x, y, z, w order: the middle one has 0.36 + 0.64 = 1.
    b.Data<float>({0, 0, 0, 1, 0, 0.6f, 0, 0.8f, 0, 1, 0, 0}, kFloat, "VEC4", 4);             // 9 rotations
    // The images point straight at buffer views, so these two blocks need no accessor. Their
    // different lengths and bytes let a test tell which image it got.
    b.View("AAAA", 4);                                                                        // view 10
    b.View("PNGBYTES", 8);                                                                    // view 11
    // The raw string stops after a comma with the root object still open. b.Json() must therefore
    // supply bare members without outer braces, and the last "}" closes the root. Node 3, "loose",
    // is in no children list and not in the scene, so a walk from the root doesn't reach it.
    std::string json = R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],
"nodes":[{"name":"root","children":[1,2]},
 {"name":"hip","translation":[1,2,3],"rotation":[0,0,0.6,0.8],"children":[2]},
 {"name":"body","mesh":0,"skin":0,"scale":[2,2,2]},
 {"name":"loose","skin":3,"matrix":[2,0,0,0,0,2,0,0,0,0,2,0,5,5,5,1]}],
"meshes":[{"primitives":[{"attributes":{"POSITION":0,"NORMAL":1,"TEXCOORD_0":2,"JOINTS_0":3,"WEIGHTS_0":4},"indices":5,"material":0}]}],
"skins":[{"joints":[1,2],"inverseBindMatrices":6}],
"textures":[{"source":0}],
"images":[{"bufferView":10,"mimeType":"image/png"},{"bufferView":11,"mimeType":"image/png"}],
"materials":[{"pbrMetallicRoughness":{"baseColorTexture":{"index":1},"baseColorFactor":[1,0,0,1]}}],
"animations":[
 {"name":"idle","samplers":[{"input":7,"output":8},{"input":7,"output":9}],
  "channels":[{"sampler":0,"target":{"node":1,"path":"translation"}},
              {"sampler":1,"target":{"node":2,"path":"rotation"}},
              {"sampler":0,"target":{"node":2,"path":"weights"}}]},
 {"name":"run","samplers":[{"input":7,"output":8}],"channels":[{"sampler":0,"target":{"node":1,"path":"scale"}}]},
 {"name":"idle","samplers":[],"channels":[]}],
)" + b.Json() + "}";
    return {json, b.Bin()};
}

} // namespace Dravo::Testing
