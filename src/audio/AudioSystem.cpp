// Runs the audio components: starting, stopping and removing their sounds each frame.
#include "audio/AudioSystem.h"

#include "audio/al/AlOutput.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <span>

namespace Dravo {

namespace {

// Voices within this factor of the quietest count as equally quiet; the oldest of them goes.
constexpr float kQuietMargin = 1.25f;

} // namespace

AudioSystem::AudioSystem(ComponentRegistry& registry) : registry(registry) {}

AudioSystem::~AudioSystem()
{
    // Components outlive the system in the registry: drop the pointers to voices that are
    // about to go, so nothing reaches a released voice later.
    for (auto& [entity, component] : registry.GetComponentArray<AudioComponent>()) {
        auto it = voices.find(entity);
        if (it != voices.end() && component.voice == it->second.voice.get())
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
    output->SetListenerPosition(listener);
    submixGain = 1.0f;
    return true;
}

void AudioSystem::SetSoundSource(SoundSource source)
{
    soundSource = std::move(source);
    bank.clear();
}

void AudioSystem::Update()
{
    ComponentArray<AudioComponent>& components = registry.GetComponentArray<AudioComponent>();
    if (!output) {
        // Nobody else removes fire-and-forget requests: without a device they would pile up.
        for (Entity entity : components.Entities())
            if (components.Get(entity).oneShot)
                components.Remove(entity);
        return;
    }
    ReleaseOrphanVoices(components);
    if (const AudioListener* placed = registry.GetComponentArray<AudioListener>().Find(kListenerEntity)) {
        std::copy(placed->position, placed->position + 3, listener);
        output->SetListenerPosition(listener);
    }

    // Finished sounds go first, so their voices are free for the new ones.
    for (Entity entity : components.Entities()) {
        AudioComponent& component = components.Get(entity);
        if (!component.started)
            continue;
        auto it = voices.find(entity);
        const bool owned = it != voices.end() && component.voice == it->second.voice.get();
        const bool playedOut = component.oneShot && !(owned && it->second.voice->IsPlaying());
        if (!component.finished && !playedOut)
            continue; // still playing, or idle after playing its buffer once
        if (owned) {
            it->second.voice->Stop();
            voices.erase(it);
        }
        components.Remove(entity);
    }

    // Copies of one sound starting in the same frame would add up in phase into one loud,
    // clipped sound: only the loudest of them plays.
    std::map<std::string, std::pair<Entity, float>> loudest;
    for (const auto& [entity, component] : components) {
        if (component.started || !component.oneShot || component.asset.empty())
            continue;
        const float audible = Audible(PlacementOf(component));
        auto [it, first] = loudest.try_emplace(component.asset, entity, audible);
        if (!first && audible > it->second.second)
            it->second = {entity, audible};
    }

    for (Entity entity : components.Entities()) {
        AudioComponent* component = components.Find(entity); // a voice that gave way is gone
        if (!component || component->started)
            continue;
        if (component->oneShot && !component->asset.empty() && loudest[component->asset].first != entity) {
            components.Remove(entity);
            continue;
        }
        const StartResult result = Start(entity, *component);
        if (result == StartResult::Started)
            continue;
        if (component->oneShot) {
            if (result == StartResult::Failed)
                ReportOnce(component->asset.empty() ? component->path : component->asset);
            components.Remove(entity);
        } else if (result == StartResult::Failed) {
            std::cerr << "Failed to play sound" << std::endl;
        }
    }
}

AudioSystem::StartResult AudioSystem::Start(Entity entity, AudioComponent& component)
{
    std::optional<WaveSound> file;
    const WaveSound* sound = nullptr;
    if (!component.asset.empty()) {
        sound = Lookup(component.asset);
        if (!sound)
            return StartResult::Skipped;
    } else {
        file = ReadWaveFile(component.path);
        if (!file)
            return StartResult::Failed;
        sound = &*file;
    }
    const Placement placement = PlacementOf(component);
    const float audible = Audible(placement);
    if (voices.size() >= kMaxVoices
        && !MakeRoom(audible, registry.GetComponentArray<AudioComponent>()))
        return StartResult::Skipped;
    const float gain = submixGain * placement.gain;
    // A voice that cannot start is released here with its buffer.
    std::unique_ptr<AudioVoice> voice =
        output->CreateVoice(*sound, gain, component.positional ? component.position : nullptr);
    if (!voice || !voice->Start())
        return StartResult::Failed;
    component.voice = voice.get();
    component.started = true;
    component.finished = false;
    voices[entity] = Voice{std::move(voice), nextOrder++, placement, component.oneShot};
    return StartResult::Started;
}

const WaveSound* AudioSystem::Lookup(const std::string& asset)
{
    auto found = bank.find(asset);
    if (found == bank.end()) {
        std::optional<WaveSound> sound;
        if (std::optional<std::vector<uint8_t>> bytes = soundSource ? soundSource(asset) : std::nullopt) {
            sound = ParseWaveFile(std::as_bytes(std::span<const uint8_t>(*bytes)));
            if (!sound)
                ReportOnce(asset);
        }
        found = bank.emplace(asset, std::move(sound)).first;
    }
    return found->second ? &*found->second : nullptr;
}

bool AudioSystem::MakeRoom(float audible, ComponentArray<AudioComponent>& components)
{
    // Judged from where the listener is now: sounds the camera has left behind are quiet.
    float quietest = -1.0f;
    std::map<Entity, float> heard;
    for (const auto& [entity, voice] : voices) {
        if (!voice.oneShot)
            continue;
        const float gain = heard[entity] = Audible(voice.placement);
        if (quietest < 0.0f || gain < quietest)
            quietest = gain;
    }
    if (quietest < 0.0f || audible < quietest)
        return false;
    auto victim = voices.end();
    for (const auto& [entity, gain] : heard) {
        auto it = voices.find(entity);
        if (gain <= quietest * kQuietMargin && (victim == voices.end() || it->second.order < victim->second.order))
            victim = it;
    }
    const Entity entity = victim->first;
    victim->second.voice->Stop();
    voices.erase(victim);
    components.Remove(entity);
    return true;
}

AudioSystem::Placement AudioSystem::PlacementOf(const AudioComponent& component)
{
    Placement placement;
    placement.positional = component.positional;
    std::copy(component.position, component.position + 3, placement.position);
    placement.gain = std::clamp(component.gain, 0.0f, 1.0f);
    return placement;
}

float AudioSystem::Audible(const Placement& placement) const
{
    if (!placement.positional)
        return placement.gain;
    const float dx = placement.position[0] - listener[0];
    const float dy = placement.position[1] - listener[1];
    const float dz = placement.position[2] - listener[2];
    const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    // A position that is not a number counts as out of hearing.
    return std::isfinite(distance) ? placement.gain * DistanceGain(distance) : 0.0f;
}

void AudioSystem::ReportOnce(const std::string& key)
{
    if (reported.insert(key).second)
        std::cerr << "Failed to play sound" << std::endl;
}

void AudioSystem::ReleaseOrphanVoices(ComponentArray<AudioComponent>& components)
{
    for (auto it = voices.begin(); it != voices.end();) {
        const AudioComponent* component = components.Find(it->first);
        if (component && component->voice == it->second.voice.get()) {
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
    const AudioComponent* component = registry.GetComponentArray<AudioComponent>().Find(entity);
    if (!component || !component->started)
        return false;
    auto it = voices.find(entity);
    return it != voices.end() && component->voice == it->second.voice.get() && it->second.voice->IsPlaying();
}

bool AttachSound(ComponentRegistry& registry, Entity entity, std::string path)
{
    AudioComponent component;
    component.path = std::move(path);
    return registry.GetComponentArray<AudioComponent>().Add(entity, std::move(component));
}

} // namespace Dravo
