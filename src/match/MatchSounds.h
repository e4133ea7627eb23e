// The sounds of the match: which sound a scene event makes, played where it happens, and the
// listener kept at the camera's ground point so that a fight off screen is quiet.
#pragma once
#include "match/GameObject.h"

#include <cstdint>
#include <string>

namespace Dravo {

// The sound of a server effect file, or null for an effect without one.
const char* SoundOfEffect(const std::string& effectPath);

// The sound of a unit starting its attack: a tower's shot, everybody else's swing.
const char* SoundOfAttack(const GameObject& unit);

// Plays the sound (when not null) at the object's ground position.
void PlaySoundAtObject(const char* sound, const GameObject& object);

// Puts the listener where the centre of a W x H frame meets the ground, seen from the
// camera's eye (the match camera's fixed angles); straight below the eye when the view
// misses the ground.
void PlaceListenerAtCamera(const float eye[3], int32_t width, int32_t height);

} // namespace Dravo
