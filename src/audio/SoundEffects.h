// The game's sound effects: their asset names in Sounds.pak and fire-and-forget requests that
// the AudioSystem plays at its next Update.
#pragma once
#include "audio/ComponentArray.h"

namespace Dravo {

namespace Sounds {
inline constexpr const char* kArchive = "Sounds.pak";
inline constexpr const char* kSwordSwing = "Sounds\\sword_swing.wav";
inline constexpr const char* kHit = "Sounds\\hit.wav";
inline constexpr const char* kCast = "Sounds\\cast.wav";
inline constexpr const char* kBlast = "Sounds\\blast.wav";
inline constexpr const char* kMissileLaunch = "Sounds\\missile_launch.wav";
inline constexpr const char* kDeath = "Sounds\\death.wav";
inline constexpr const char* kTowerShot = "Sounds\\tower_shot.wav";
inline constexpr const char* kClick = "Sounds\\click.wav";
inline constexpr const char* kMatchStart = "Sounds\\match_start.wav";
inline constexpr const char* kVictory = "Sounds\\victory.wav";
inline constexpr const char* kDefeat = "Sounds\\defeat.wav";
} // namespace Sounds

// Entities of fire-and-forget sounds are taken from this range, one after another.
inline constexpr Entity kFirstSoundEntity = 0x40000000;
inline constexpr Entity kLastSoundEntity = 0x7fffffff;

// Plays the asset centred on the listener (interface sounds). Returns the entity that carries
// the request; the request is dropped when every entity of the range is busy (returns 0).
Entity PlaySound(const char* asset);

// Plays the asset at a point of the world (world units), heard relative to the listener.
Entity PlaySoundAt(const char* asset, float x, float y, float z);

// Puts the listener at a point of the world: the camera's ground point during a match.
void SetListenerPosition(float x, float y, float z);

} // namespace Dravo
