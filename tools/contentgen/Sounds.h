// The game's sound effects, synthesised from oscillators, noise and envelopes.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ContentGen {

// Sample rate of every generated sound (mono, 16-bit PCM).
inline constexpr int kSoundRate = 22050;

// A RIFF "WAVE" file of mono 16-bit PCM at kSoundRate; samples are clamped to -1..1.
std::vector<uint8_t> EncodeWav(const std::vector<float>& samples);

// (asset path, WAV bytes) of every sound, under "Sounds\<name>.wav"; same bytes on every run.
std::vector<std::pair<std::string, std::vector<uint8_t>>> BuildSounds();

} // namespace ContentGen
