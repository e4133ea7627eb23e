// The game's models, and the map layout shared by the map model and the navigation mesh.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "Glb.h"
#include "Image.h"

namespace ContentGen {

// The map spans x in [0, 6000], z in [-6000, 0] on y = 0; bases sit in opposite corners.
constexpr float kMapSize = 6000;
constexpr Vec3 kBaseA{700, 0, -5300};
constexpr Vec3 kBaseB{5300, 0, -700};

// An atlas of up to eight colour swatches (four across, two down), and the part of it
// swatch i (0..7) covers.
std::vector<uint8_t> SwatchTexture(const std::vector<Rgba>& colours, uint32_t seed);
UvRect Swatch(int i);

// Three lanes join the bases: the mid diagonal and one along each pair of map edges
// through the other two corners; the river runs along the other diagonal.
constexpr Vec3 kTopCorner{kBaseA.x, 0, kBaseB.z};
constexpr Vec3 kBottomCorner{kBaseB.x, 0, kBaseA.z};
constexpr float kLaneHalfWidth = 190;
constexpr float kRiverHalfWidth = 230;
constexpr float kBaseRadius = 650;

struct Segment {
    Vec3 a, b;
};
float Distance(Vec3 p, const Segment& segment); // in the x-z plane

// The walkable ground is cut into square cells; a cell under a rock or a tree, or one no
// unit can reach from a base, is left out of the navigation mesh.
constexpr float kNavCell = 150;
constexpr int kNavCells = 40; // per side: 40 × 150 = 6000

struct Obstacle {
    enum Kind { Rocks, Trees } kind;
    Vec3 centre;
    float radius; // footprint in the x-z plane
    uint32_t seed;
};

struct MapLayout {
    std::vector<Segment> lanes;
    Segment river;
    std::vector<Obstacle> obstacles;
    std::vector<bool> walkable; // kNavCells × kNavCells, row r covers z in [-(r + 1), -r] × kNavCell
    bool Walkable(Vec3 p) const; // false outside the map
};
const MapLayout& Layout();

ModelDesc BuildMap(); // textured ground; rocks and trees on it; forest scenery around it
// The minimap's PNG: map1 from above over the square around the navigation mesh's bounds,
// row 0 at its smallest z, the bases ringed in their team colours.
std::vector<uint8_t> BuildMinimapPicture();
ModelDesc BuildTower(Detail detail = {});    // about 600 units tall, crystal on top
ModelDesc BuildMinion(Detail detail = {});   // about 150 units tall, eight joints, clips idle, run, attack1
ModelDesc BuildMissile();  // an orb with a trail, floating 150 units up

// The champions (Champions.cpp): about 350 units tall (the brute a little more), each with
// knees and elbows and the clips idle, run, attack1 and cast.
ModelDesc BuildKnight(Detail detail = {}); // white and blue, red plume, sword and round shield
ModelDesc BuildArcher(Detail detail = {}); // slim, green and brown, pointed hood, bow and quiver
ModelDesc BuildMage(Detail detail = {});   // purple robe and pointed hat, staff with a glowing tip
ModelDesc BuildBrute(Detail detail = {});  // broad, red and grey, two-handed hammer
ModelDesc BuildArrow();  // the archer's missile: a shaft with a head and fletching
ModelDesc BuildBolt();   // the mage's missile: a violet orb with a glowing core

// The model at full detail with a lighter level built at each of `levels` (finest first),
// each with how far it strays from the full mesh.
ModelDesc WithLevels(const std::function<ModelDesc(Detail)>& build, const std::vector<Detail>& levels);

// Samples `pose` at `keys` evenly spaced times over `duration`; the last key equals the
// first in every track so looping clips join without a jump.
using Pose = std::function<void(float t, size_t joint, Quat& rotation, Vec3& translation)>;
Clip MakeClip(const std::string& name, float duration, int keys, const std::vector<Joint>& joints, const Pose& pose);

// "v x y z" and "f a b c" lines of the walkable cells, two triangles each.
std::string BuildNavMesh();

} // namespace ContentGen
