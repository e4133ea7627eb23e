#include "match/MatchSounds.h"

#include "audio/SoundEffects.h"
#include "match/Picking.h"

#include <algorithm>
#include <optional>

namespace Dravo {

namespace {

struct EffectSound {
    const char* effect;
    const char* sound;
};

// Hits are heard from the health they take (see MatchScene::ApplyStats), so the effect of a
// landing missile has no sound of its own.
constexpr EffectSound kEffectSounds[] = {
    {"Persons/ChessPerson\\blast.pts", Sounds::kBlast},
    {"Persons/ChessPerson\\spark.pts", Sounds::kCast},
    {"Persons/ChessPerson\\death.pts", Sounds::kDeath},
};

} // namespace

const char* SoundOfEffect(const std::string& effectPath)
{
    for (const EffectSound& entry : kEffectSounds)
        if (effectPath == entry.effect)
            return entry.sound;
    return nullptr;
}

const char* SoundOfAttack(const GameObject& unit)
{
    return unit.renderableName == "tower" ? Sounds::kTowerShot : Sounds::kSwordSwing;
}

void PlaySoundAtObject(const char* sound, const GameObject& object)
{
    if (sound)
        PlaySoundAt(sound, object.position[0], 0.0f, object.position[2]);
}

void PlaceListenerAtCamera(const float eye[3], int32_t width, int32_t height)
{
    Camera camera;
    std::copy(eye, eye + 3, camera.position);
    const std::optional<Float3> ground = GroundPoint(MouseRay(camera, width, height, width / 2, height / 2));
    if (ground)
        SetListenerPosition(ground->x, 0.0f, ground->z);
    else
        SetListenerPosition(eye[0], 0.0f, eye[2]);
}

} // namespace Dravo
