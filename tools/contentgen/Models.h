// The five models of the game and the ground they share with the navigation mesh.
#pragma once
#include <string>

#include "Glb.h"

namespace ContentGen {

// The map spans x in [0, 6000], z in [-6000, 0] on y = 0; bases sit in opposite corners.
constexpr float kMapSize = 6000;
constexpr Vec3 kBaseA{700, 0, -5300};
constexpr Vec3 kBaseB{5300, 0, -700};

Mesh BuildGround();        // the walkable ground: a 12 × 12 grid of 500-unit squares
ModelDesc BuildMap();      // the ground, textured with lanes, river and bases
ModelDesc BuildTower();    // about 600 units tall, crystal on top
ModelDesc BuildChampion(); // about 350 units tall, skinned, clips idle, run, attack1
ModelDesc BuildMinion();   // about 150 units tall, same rig as the champion
ModelDesc BuildMissile();  // an orb with a trail, floating 150 units up

// "v x y z" and "f a b c" lines of the ground.
std::string BuildNavMesh();

} // namespace ContentGen
