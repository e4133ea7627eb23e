// The sounds of the match: a scene event's sound played where it happens, and the listener kept
// at the camera's ground point so that a fight off screen is quiet. Which sound an event makes
// is the content tables' (game/ClientContent.h).
#pragma once
#include "match/GameObject.h"

#include <cstdint>

namespace Dravo {

class SoundEffects;

// Plays the sound (when neither it nor `sounds` is null) at the object's ground position.
void PlaySoundAtObject(SoundEffects* sounds, const char* sound, const GameObject& object);

// Puts the listener of `sounds` (when not null) where the centre of a W x H frame meets the
// ground, seen from the camera's eye (the match camera's fixed angles); straight below the eye
// when the view misses the ground.
void PlaceListenerAtCamera(SoundEffects* sounds, const float eye[3], int32_t width, int32_t height);

} // namespace Dravo
