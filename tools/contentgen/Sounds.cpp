// Sound effects built from a few primitives: sine, triangle and square oscillators with pitch
// sweeps, seeded white noise, a state-variable filter and attack/decay envelopes. Short
// effects stay well under half a second; the start, victory and defeat jingles are notes.
#include "Sounds.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace ContentGen {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr float kPeak = 0.7f; // every sound is normalised to this peak

using Samples = std::vector<float>;

// A seeded generator, so that the bytes are the same on every run and machine.
class Noise {
public:
    explicit Noise(uint32_t seed) : state(seed) {}
    float Next() // -1..1
    {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / static_cast<float>(1u << 23) - 1.0f;
    }

private:
    uint32_t state;
};

// A state-variable filter: low-pass and band-pass outputs of one input sample.
class Filter {
public:
    struct Out {
        float low, band;
    };
    Out Step(float input, float hz, float resonance)
    {
        const float f = static_cast<float>(2.0 * std::sin(kPi * std::min(hz, kSoundRate / 6.0f) / kSoundRate));
        low += f * band;
        const float high = input - low - resonance * band;
        band += f * high;
        return {low, band};
    }

private:
    float low = 0.0f, band = 0.0f;
};

size_t Count(double seconds)
{
    return static_cast<size_t>(seconds * kSoundRate);
}

// Rises linearly over `attack` seconds, then falls exponentially with time constant `decay`.
float Envelope(double t, double attack, double decay)
{
    const double rise = attack > 0.0 ? std::min(1.0, t / attack) : 1.0;
    return static_cast<float>(rise * std::exp(-std::max(0.0, t - attack) / decay));
}

// A sound of the given length: sample(t, i) for every sample, then a short fade at the end so
// it never stops with a click, then normalised to kPeak.
Samples Make(double seconds, const std::function<float(double t, size_t i)>& sample)
{
    Samples out(Count(seconds));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = sample(static_cast<double>(i) / kSoundRate, i);
    const size_t fade = std::min(out.size(), Count(0.01));
    for (size_t i = 0; i < fade; ++i)
        out[out.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(fade);
    float peak = 0.0f;
    for (float s : out)
        peak = std::max(peak, std::fabs(s));
    if (peak > 0.0f)
        for (float& s : out)
            s *= kPeak / peak;
    return out;
}

// The phase of an oscillator whose frequency glides exponentially from `from` to `to` Hz
// over `seconds`, at time t (cycles).
double GlidePhase(double t, double from, double to, double seconds)
{
    const double k = std::log(to / from) / seconds;
    return std::fabs(k) < 1e-9 ? from * t : from * (std::exp(k * std::min(t, seconds)) - 1.0) / k + to * std::max(0.0, t - seconds);
}

float Sine(double phase) { return static_cast<float>(std::sin(2.0 * kPi * phase)); }
float Triangle(double phase)
{
    const double p = phase - std::floor(phase);
    return static_cast<float>(p < 0.5 ? 4.0 * p - 1.0 : 3.0 - 4.0 * p);
}
float Square(double phase) { return phase - std::floor(phase) < 0.5 ? 1.0f : -1.0f; }

// A blade through the air: noise through a band-pass whose centre sweeps up, then down.
Samples SwordSwing()
{
    Noise noise(11);
    Filter filter;
    return Make(0.28, [&](double t, size_t) {
        const double hz = 500.0 + 2800.0 * std::sin(kPi * std::min(1.0, t / 0.24));
        return filter.Step(noise.Next(), static_cast<float>(hz), 0.35f).band * Envelope(t, 0.09, 0.06);
    });
}

// A blow landing: a low thump falling in pitch under a short crack of noise.
Samples Hit()
{
    Noise noise(23);
    Filter filter;
    return Make(0.18, [&](double t, size_t) {
        const float thump = Sine(GlidePhase(t, 180.0, 60.0, 0.12)) * Envelope(t, 0.002, 0.05);
        const float crack = filter.Step(noise.Next(), 1800.0f, 0.8f).band * Envelope(t, 0.001, 0.015);
        return thump + 0.8f * crack;
    });
}

// An ability: two rising, shimmering tones a fifth apart.
Samples Cast()
{
    return Make(0.45, [](double t, size_t) {
        const double vibrato = 0.004 * std::sin(2.0 * kPi * 9.0 * t);
        const float a = Sine(GlidePhase(t, 420.0, 1100.0, 0.35) + vibrato * 420.0);
        const float b = Triangle(GlidePhase(t, 630.0, 1650.0, 0.35));
        return (a + 0.4f * b) * Envelope(t, 0.05, 0.14);
    });
}

// An explosion: low-passed noise rumble and a dropping boom.
Samples Blast()
{
    Noise noise(37);
    Filter filter;
    return Make(0.7, [&](double t, size_t) {
        const float cutoff = static_cast<float>(200.0 + 2200.0 * std::exp(-t / 0.08));
        const float rumble = filter.Step(noise.Next(), cutoff, 0.6f).low * Envelope(t, 0.004, 0.18);
        const float boom = Sine(GlidePhase(t, 110.0, 40.0, 0.4)) * Envelope(t, 0.003, 0.15);
        return rumble + boom;
    });
}

// A missile leaving: a whoosh of noise and a rising whistle.
Samples MissileLaunch()
{
    Noise noise(41);
    Filter filter;
    return Make(0.32, [&](double t, size_t) {
        const float whoosh = filter.Step(noise.Next(), 1200.0f, 0.5f).band * Envelope(t, 0.02, 0.08);
        const float whistle = Sine(GlidePhase(t, 700.0, 1700.0, 0.3)) * Envelope(t, 0.03, 0.09);
        return whoosh + 0.5f * whistle;
    });
}

// A unit falling: a hollow tone sliding down two octaves.
Samples Death()
{
    Filter filter;
    return Make(0.6, [&](double t, size_t) {
        const float tone = Square(GlidePhase(t, 440.0, 110.0, 0.5));
        return filter.Step(tone, 900.0f, 1.0f).low * Envelope(t, 0.01, 0.22);
    });
}

// A tower firing: a sharp zap dropping in pitch, with a click at its start.
Samples TowerShot()
{
    Noise noise(53);
    Filter filter;
    return Make(0.35, [&](double t, size_t) {
        const float zap = filter.Step(Square(GlidePhase(t, 1600.0, 220.0, 0.25)), 2500.0f, 0.7f).low;
        return zap * Envelope(t, 0.002, 0.08) + noise.Next() * Envelope(t, 0.0, 0.004);
    });
}

// A menu button: a short, soft tick.
Samples Click()
{
    return Make(0.05, [](double t, size_t) {
        return (Sine(1800.0 * t) + 0.3f * Sine(3600.0 * t)) * Envelope(t, 0.001, 0.008);
    });
}

// Notes one after another (frequency in Hz, start and length in seconds), triangle waves
// with a sine an octave up, each with its own envelope.
struct Note {
    double hz, start, length;
};
Samples Jingle(std::initializer_list<Note> notes, double seconds)
{
    return Make(seconds, [notes](double t, size_t) {
        float sum = 0.0f;
        for (const Note& note : notes) {
            const double local = t - note.start;
            if (local < 0.0 || local > note.length)
                continue;
            const float release = static_cast<float>(std::min(1.0, (note.length - local) / 0.05));
            const float voice = Triangle(note.hz * local) + 0.3f * Sine(2.0 * note.hz * local);
            sum += voice * Envelope(local, 0.01, note.length * 0.6) * release;
        }
        return sum;
    });
}

// Equal-tempered pitch of a note `semitones` above A 440 Hz.
double Pitch(int semitones)
{
    return 440.0 * std::pow(2.0, semitones / 12.0);
}

Samples MatchStart()
{
    return Jingle({{Pitch(-9), 0.0, 0.22}, {Pitch(-5), 0.18, 0.22}, {Pitch(-2), 0.36, 0.22}, {Pitch(3), 0.54, 0.6}},
                  1.2);
}

Samples Victory()
{
    return Jingle({{Pitch(-9), 0.0, 0.18},
                   {Pitch(-5), 0.15, 0.18},
                   {Pitch(-2), 0.3, 0.18},
                   {Pitch(3), 0.45, 1.0},
                   {Pitch(-2), 0.45, 1.0},
                   {Pitch(-5), 0.45, 1.0}},
                  1.6);
}

Samples Defeat()
{
    return Jingle({{Pitch(-2), 0.0, 0.3},
                   {Pitch(-6), 0.3, 0.3},
                   {Pitch(-9), 0.6, 0.3},
                   {Pitch(-21), 0.9, 0.7},
                   {Pitch(-18), 0.9, 0.7}},
                  1.6);
}

// ---------------------------------------------------------------------------------------
// The roster's sounds: levels, buffs and crowd control, the champions' attacks, gold

// A level: a quick rising arpeggio ending on a bright chord.
Samples LevelUp()
{
    return Jingle({{Pitch(3), 0.0, 0.12}, {Pitch(7), 0.08, 0.12}, {Pitch(10), 0.16, 0.12}, {Pitch(15), 0.24, 0.45},
                   {Pitch(10), 0.24, 0.45}},
                  0.75);
}

// A heal: soft sine chimes rising a third, with a slow shimmer.
Samples Heal()
{
    return Make(0.6, [](double t, size_t) {
        const double shimmer = 1.0 + 0.003 * std::sin(2.0 * kPi * 6.0 * t);
        const float low = Sine(Pitch(8) * t * shimmer) * Envelope(t, 0.03, 0.2);
        const float high = t < 0.15 ? 0.0f : Sine(Pitch(12) * (t - 0.15) * shimmer) * Envelope(t - 0.15, 0.03, 0.18);
        return low + high;
    });
}

// A shield: a resonant metallic hum that swells and settles.
Samples Shield()
{
    Filter filter;
    return Make(0.5, [&](double t, size_t) {
        const float hum = Square(220.0 * t) + 0.6f * Square(331.0 * t);
        return filter.Step(hum, 1400.0f, 0.15f).band * Envelope(t, 0.06, 0.15);
    });
}

// A stun: a ringing bell struck once, with a wobble as the head spins.
Samples Stun()
{
    return Make(0.5, [](double t, size_t) {
        const double wobble = 0.01 * std::sin(2.0 * kPi * 14.0 * t);
        const float bell = Sine(1320.0 * t * (1.0 + wobble)) + 0.5f * Sine(2970.0 * t) + 0.25f * Sine(4100.0 * t);
        return bell * Envelope(t, 0.001, 0.12);
    });
}

// A slow: a descending, muffled glide.
Samples Slow()
{
    Filter filter;
    return Make(0.45, [&](double t, size_t) {
        const float tone = Triangle(GlidePhase(t, 520.0, 160.0, 0.4));
        return filter.Step(tone, 700.0f, 0.8f).low * Envelope(t, 0.02, 0.16);
    });
}

// A self buff: a fast rising growl, square wave and noise opening up.
Samples Buff()
{
    Noise noise(61);
    Filter filter;
    return Make(0.45, [&](double t, size_t) {
        const float growl = Square(GlidePhase(t, 90.0, 240.0, 0.35)) + 0.3f * noise.Next();
        return filter.Step(growl, static_cast<float>(600.0 + 2500.0 * t), 0.5f).low * Envelope(t, 0.04, 0.16);
    });
}

// A bolt landing: a sparkling crackle over a falling zap.
Samples Bolt()
{
    Noise noise(67);
    Filter filter;
    return Make(0.35, [&](double t, size_t) {
        const float zap = Sine(GlidePhase(t, 1400.0, 300.0, 0.2)) * Envelope(t, 0.002, 0.07);
        const float crackle = filter.Step(noise.Next(), 4200.0f, 0.4f).band * Envelope(t, 0.001, 0.05);
        return zap + crackle;
    });
}

// A quake: a long, deep rumble behind a heavy impact.
Samples Quake()
{
    Noise noise(71);
    Filter filter;
    return Make(0.75, [&](double t, size_t) {
        const float rumble = filter.Step(noise.Next(), 160.0f, 0.9f).low * Envelope(t, 0.01, 0.3);
        const float impact = Sine(GlidePhase(t, 80.0, 30.0, 0.3)) * Envelope(t, 0.002, 0.12);
        return 3.0f * rumble + impact;
    });
}

// A bow: the string's twang, a plucked tone falling a little in pitch, and a breath of air.
Samples Bow()
{
    Noise noise(73);
    Filter filter;
    return Make(0.3, [&](double t, size_t) {
        const float pluck = Triangle(GlidePhase(t, 190.0, 150.0, 0.2)) * Envelope(t, 0.001, 0.07);
        const float air = filter.Step(noise.Next(), 2500.0f, 0.6f).band * Envelope(t, 0.005, 0.03);
        return pluck + 0.5f * air;
    });
}

// A staff: a magic whoosh, band-passed noise sweeping up under a high shimmer.
Samples Staff()
{
    Noise noise(79);
    Filter filter;
    return Make(0.35, [&](double t, size_t) {
        const double hz = 400.0 + 3000.0 * t / 0.35;
        const float whoosh = filter.Step(noise.Next(), static_cast<float>(hz), 0.3f).band * Envelope(t, 0.08, 0.08);
        const float shimmer = Sine(GlidePhase(t, 1800.0, 2600.0, 0.3)) * Envelope(t, 0.05, 0.07);
        return whoosh + 0.35f * shimmer;
    });
}

// A hammer: a heavy, low thud with a dull knock on top.
Samples Hammer()
{
    Noise noise(83);
    Filter filter;
    return Make(0.4, [&](double t, size_t) {
        const float thud = Sine(GlidePhase(t, 120.0, 45.0, 0.2)) * Envelope(t, 0.002, 0.1);
        const float knock = filter.Step(noise.Next(), 500.0f, 0.7f).low * Envelope(t, 0.001, 0.03);
        return thud + 2.0f * knock;
    });
}

// Coins: four bright metallic clinks in quick succession.
Samples Coins()
{
    return Make(0.4, [](double t, size_t) {
        const double starts[] = {0.0, 0.07, 0.13, 0.21};
        const double pitches[] = {2637.0, 3136.0, 2794.0, 3520.0};
        float sum = 0.0f;
        for (size_t k = 0; k < 4; ++k) {
            const double local = t - starts[k];
            if (local < 0.0)
                continue;
            const float ring = Sine(pitches[k] * local) + 0.4f * Sine(pitches[k] * 2.76 * local);
            sum += ring * Envelope(local, 0.0005, 0.035);
        }
        return sum;
    });
}

void Put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    Put16(out, v & 0xffff);
    Put16(out, v >> 16);
}

void PutId(std::vector<uint8_t>& out, const char* id)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(id[i]));
}

// ---------------------------------------------------------------------------------------
// Names, chat and the kill feed: a map ping and an announcement

// A ping: two quick high sine blips, the second a fifth up.
Samples Ping()
{
    return Make(0.3, [](double t, size_t) {
        const float first = Sine(Pitch(19) * t) * Envelope(t, 0.002, 0.05);
        const float second = t < 0.1 ? 0.0f : Sine(Pitch(26) * (t - 0.1)) * Envelope(t - 0.1, 0.002, 0.06);
        return first + second;
    });
}

// An announcement (first blood, a multi-kill, a tower falling): a short brassy rising call.
Samples Announce()
{
    return Jingle({{Pitch(-2), 0.0, 0.12}, {Pitch(5), 0.1, 0.12}, {Pitch(10), 0.2, 0.35}, {Pitch(5), 0.2, 0.35}},
                  0.6);
}

} // namespace

std::vector<uint8_t> EncodeWav(const std::vector<float>& samples)
{
    const auto dataSize = static_cast<uint32_t>(samples.size() * 2);
    std::vector<uint8_t> out;
    out.reserve(44 + dataSize);
    PutId(out, "RIFF");
    Put32(out, 4 + (8 + 18) + (8 + dataSize));
    PutId(out, "WAVE");
    PutId(out, "fmt ");
    Put32(out, 18);
    Put16(out, 1); // integer PCM
    Put16(out, 1); // mono
    Put32(out, kSoundRate);
    Put32(out, kSoundRate * 2);
    Put16(out, 2);
    Put16(out, 16);
    Put16(out, 0);
    PutId(out, "data");
    Put32(out, dataSize);
    for (float s : samples) {
        const auto value = static_cast<int16_t>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f));
        Put16(out, static_cast<uint16_t>(value));
    }
    return out;
}

std::vector<std::pair<std::string, std::vector<uint8_t>>> BuildSounds()
{
    const std::pair<const char*, Samples (*)()> sounds[] = {
        {"sword_swing", SwordSwing}, {"hit", Hit},     {"cast", Cast},
        {"blast", Blast},            {"missile_launch", MissileLaunch},
        {"death", Death},            {"tower_shot", TowerShot},
        {"click", Click},            {"match_start", MatchStart},
        {"victory", Victory},        {"defeat", Defeat},
        {"level_up", LevelUp},       {"heal", Heal},
        {"shield", Shield},          {"stun", Stun},
        {"slow", Slow},              {"buff", Buff},
        {"bolt", Bolt},              {"quake", Quake},
        {"bow", Bow},                {"staff", Staff},
        {"hammer", Hammer},          {"coins", Coins},
        {"ping", Ping},              {"announce", Announce},
    };
    std::vector<std::pair<std::string, std::vector<uint8_t>>> out;
    for (const auto& [name, build] : sounds)
        out.emplace_back(std::string("Sounds\\") + name + ".wav", EncodeWav(build()));
    return out;
}

} // namespace ContentGen
