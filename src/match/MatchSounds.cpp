/*
 * Plays a sound at an object's x and z and moves the listener to where the view's centre ray meets
 * the ground, both at height 0 so that a unit's or the camera's height never enters.
 */
#include "match/MatchSounds.h"

#include "audio/SoundEffects.h"
#include "match/Picking.h"

#include <algorithm>
#include <optional>

namespace Dravo {

void PlaySoundAtObject(SoundEffects* sounds, const char* sound, const GameObject& object)
{
    if (sounds && sound)
        sounds->PlaySoundAt(sound, object.position[0], 0.0f, object.position[2]);
}

void PlaceListenerAtCamera(SoundEffects* sounds, const float eye[3], int32_t width, int32_t height)
{
    if (!sounds)
        return;
    Camera camera;
    // Only the eye is copied in; the ray takes its angles from the camera's defaults.
    std::copy(eye, eye + 3, camera.position);
    const std::optional<Float3> ground = GroundPoint(MouseRay(camera, width, height, width / 2, height / 2));
    if (ground)
        sounds->SetListenerPosition(ground->x, 0.0f, ground->z);
    else
        sounds->SetListenerPosition(eye[0], 0.0f, eye[2]);
}

} // namespace Dravo
