// Runs the audio components: starting, stopping and removing their sounds each frame.
#include "audio/AudioSystem.h"

#include "audio/WaveFile.h"
#include "audio/al/AlOutput.h"

#include <algorithm>
#include <iostream>
#include <vector>

namespace Dravo {

AudioSystem::AudioSystem() = default;

AudioSystem::~AudioSystem()
{
    // Components outlive the system in the registry: drop the pointers to voices that are
    // about to go, so nothing reaches a released voice later.
    for (auto& [entity, component] : ComponentRegistry::GetComponentArray<AudioComponent>()) {
        auto it = voices.find(entity);
        if (it != voices.end() && component.voice == it->second.get())
            component.voice = nullptr;
    }
    voices.clear();
}

bool AudioSystem::Init()
{
    if (output)
        return true;
    output = AlOutput::Open();
    if (!output)
        return false;
    output->SetMasterGain(1.0f);
    submixGain = 1.0f;
    return true;
}

void AudioSystem::Update()
{
    if (!output)
        return;
    ComponentArray<AudioComponent>& components = ComponentRegistry::GetComponentArray<AudioComponent>();
    ReleaseOrphanVoices(components);

    std::vector<Entity> toRemove;
    for (Entity entity : ComponentRegistry::EntitiesWith<AudioComponent>()) {
        AudioComponent& component = components.Get(entity);
        if (component.started) {
            if (!component.finished)
                continue; // still playing, or idle after playing its buffer once
            auto it = voices.find(entity);
            if (it != voices.end() && component.voice == it->second.get()) {
                it->second->Stop();
                voices.erase(it);
            }
            toRemove.push_back(entity);
            continue;
        }
        if (!Start(entity, component))
            std::cerr << "Failed to play sound" << std::endl;
    }
    for (Entity entity : toRemove)
        components.Remove(entity);
}

bool AudioSystem::Start(Entity entity, AudioComponent& component)
{
    const std::optional<WaveSound> sound = ReadWaveFile(component.path);
    if (!sound)
        return false;
    // A voice that cannot start is released here with its buffer.
    std::unique_ptr<AudioVoice> voice = output->CreateVoice(*sound, submixGain);
    if (!voice || !voice->Start())
        return false;
    component.voice = voice.get();
    component.started = true;
    component.finished = false;
    voices[entity] = std::move(voice);
    return true;
}

void AudioSystem::ReleaseOrphanVoices(ComponentArray<AudioComponent>& components)
{
    for (auto it = voices.begin(); it != voices.end();) {
        const AudioComponent* component = components.Find(it->first);
        if (component && component->voice == it->second.get()) {
            ++it;
            continue;
        }
        it = voices.erase(it);
    }
}

void AudioSystem::SetMasterVolume(float volume)
{
    if (!output)
        return;
    // Written so that NaN also ends at 0.
    volume = volume > 0.0f ? std::min(volume, 1.0f) : 0.0f;
    output->SetMasterGain(volume);
}

float AudioSystem::GetMasterVolume() const
{
    return output ? output->MasterGain() : 0.0f;
}

bool AudioSystem::IsPlaying(Entity entity) const
{
    const AudioComponent* component = ComponentRegistry::GetComponentArray<AudioComponent>().Find(entity);
    if (!component || !component->started)
        return false;
    auto it = voices.find(entity);
    return it != voices.end() && component->voice == it->second.get() && it->second->IsPlaying();
}

bool AttachSound(Entity entity, std::string path)
{
    AudioComponent component;
    component.path = std::move(path);
    return ComponentRegistry::GetComponentArray<AudioComponent>().Add(entity, std::move(component));
}

} // namespace Dravo
