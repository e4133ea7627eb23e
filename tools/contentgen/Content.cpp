// Lists every generated asset under the path the client asks for it.
#include "Content.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Icons.h"
#include "Image.h"
#include "Models.h"
#include "Sounds.h"

namespace ContentGen {

namespace {

std::vector<uint8_t> Text(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Radial shape: `shape(d)` gives colour and coverage at distance d (0 centre, 1 edge).
template <typename Shape>
Image Radial(int size, Shape shape)
{
    Image image(size, size, {0, 0, 0, 0});
    const float half = float(size) * 0.5f;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float dx = (float(x) + 0.5f - half) / half, dy = (float(y) + 0.5f - half) / half;
            image.Set(x, y, shape(std::sqrt(dx * dx + dy * dy)));
        }
    }
    return image;
}

uint8_t Alpha(float coverage)
{
    return static_cast<uint8_t>(std::clamp(coverage, 0.0f, 1.0f) * 255 + 0.5f);
}

// The move marker: a bright green ring.
std::vector<uint8_t> MoveToTexture()
{
    return Radial(64, [](float d) {
               return Rgba{120, 255, 120, Alpha(1 - std::fabs(d - 0.72f) / 0.16f)};
           })
        .EncodePng();
}

// An area burst: orange, strongest at the rim, fading in the middle.
std::vector<uint8_t> BlastAreaTexture()
{
    return Radial(128, [](float d) {
               // Half-strength at most: several rings overlap while the effect runs.
               const float rim = 0.55f * (1 - std::fabs(d - 0.85f) / 0.12f);
               const float fill = d < 0.85f ? 0.18f * d : 0;
               return Rgba{255, uint8_t(140 + 80 * (1 - d) * (d < 1)), 40, Alpha(std::max(rim, fill))};
           })
        .EncodePng();
}

// A soft glowing dot.
std::vector<uint8_t> ParticleTexture()
{
    return Radial(32, [](float d) {
               // Nothing past the edge: the quad's cut corners lie there.
               return Rgba{230, 240, 255, Alpha(d < 1 ? (1 - d) * (1 - d) * 1.4f : 0.0f)};
           })
        .EncodePng();
}

// The menu button face: a deep slate plate under a gold frame, lighter at the top edge
// like a bevel, with gold studs at both ends; the middle stays dark for white text.
std::vector<uint8_t> MenuButtonBitmap()
{
    constexpr int w = 256, h = 64;
    Image image(w, h, {0, 0, 0, 255});
    for (int y = 0; y < h; ++y) {
        const float t = float(y) / float(h - 1);
        const float glow = std::max(0.0f, 1 - std::fabs(t - 0.3f) * 3); // a soft band of light
        image.FillRect(0, y, w, y + 1,
                       {uint8_t(34 + 22 * glow - 12 * t), uint8_t(44 + 26 * glow - 14 * t), uint8_t(70 + 34 * glow - 18 * t), 255});
    }
    image.AddNoise(71, 3);
    const Rgba dark{18, 16, 12, 255}, gold{206, 166, 74, 255}, light{250, 222, 140, 255}, shade{120, 90, 36, 255};
    image.FillRect(0, 0, w, 1, dark);
    image.FillRect(0, h - 1, w, h, dark);
    image.FillRect(0, 0, 1, h, dark);
    image.FillRect(w - 1, 0, w, h, dark);
    image.FillRect(1, 1, w - 1, 4, gold);
    image.FillRect(1, h - 4, w - 1, h - 1, shade);
    image.FillRect(1, 1, 4, h - 1, gold);
    image.FillRect(w - 4, 1, w - 1, h - 1, shade);
    image.FillRect(2, 2, w - 2, 3, light);
    image.FillRect(4, 4, w - 4, 5, {12, 14, 22, 255}); // inner groove
    image.FillRect(4, 4, 5, h - 4, {12, 14, 22, 255});
    // Studs: small gold diamonds near the ends, shaded towards the bottom right.
    for (const int cx : {14, w - 15}) {
        for (int y = 0; y < h; ++y) {
            for (int x = cx - 8; x <= cx + 8; ++x) {
                const int d = std::abs(x - cx) + std::abs(y - h / 2);
                if (d <= 7)
                    image.Set(x, y, (x - cx) + (y - h / 2) < 0 ? light : (d == 7 ? shade : gold));
            }
        }
    }
    return image.EncodeBmp();
}

// The generic ability icon: a four-pointed gold burst with a white-hot middle on a deep
// violet field that darkens to the edges, in a bevelled frame.
std::vector<uint8_t> AbilityIconBitmap()
{
    constexpr int size = 64;
    Image image(size, size, {0, 0, 0, 255});
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float dx = (float(x) + 0.5f - 32) / 28, dy = (float(y) + 0.5f - 32) / 28;
            const float r = std::sqrt(dx * dx + dy * dy);
            Rgba c{uint8_t(std::clamp(70 - 40 * r, 0.0f, 255.0f)), uint8_t(std::clamp(36 - 20 * r, 0.0f, 255.0f)),
                   uint8_t(std::clamp(120 - 60 * r, 0.0f, 255.0f)), 255};
            // The burst: narrow along the axes, and a glow around the middle.
            const float ax = std::fabs(dx), ay = std::fabs(dy);
            const float ray = std::max(std::max(0.0f, 1 - ax * 7 - ay * 1.1f), std::max(0.0f, 1 - ay * 7 - ax * 1.1f));
            const float diagonal = std::max(0.0f, 1 - std::fabs(ax - ay) * 6 - r * 1.6f) * 0.6f;
            const float glow = std::max(0.0f, 1 - r * 1.8f);
            const float burst = std::min(1.0f, ray + diagonal + glow * 0.8f);
            const auto mix = [](uint8_t from, float to, float t) { return uint8_t(std::clamp(from + (to - from) * t, 0.0f, 255.0f)); };
            c = {mix(c.r, 255, burst), mix(c.g, 196 + 59 * glow * glow, burst), mix(c.b, 70 + 185 * glow * glow, burst), 255};
            image.Set(x, y, c);
        }
    }
    const Rgba light{236, 226, 196, 255}, mid{170, 150, 110, 255}, dark{60, 50, 36, 255};
    image.FillRect(0, 0, size, 3, light);
    image.FillRect(0, 0, 3, size, light);
    image.FillRect(0, size - 3, size, size, dark);
    image.FillRect(size - 3, 3, size, size, dark);
    image.FillRect(3, 3, size - 3, 4, mid);
    image.FillRect(3, 3, 4, size - 3, mid);
    return image.EncodeBmp();
}

// A soft dot in one colour, for the coloured effects (the renderer draws a texture as it is).
std::vector<uint8_t> GlowTexture(Rgba colour)
{
    return Radial(32, [colour](float d) {
               const float core = std::max(0.0f, 1 - d * 2.2f); // a whiter middle
               return Rgba{uint8_t(colour.r + (255 - colour.r) * core), uint8_t(colour.g + (255 - colour.g) * core),
                           uint8_t(colour.b + (255 - colour.b) * core), Alpha(d < 1 ? (1 - d) * (1 - d) * 1.5f : 0.0f)};
           })
        .EncodePng();
}

// A ring in one colour, its rim at 0.85 of the quad's half size like the blast's, with a faint
// fill inside.
std::vector<uint8_t> RingTexture(Rgba colour, float fill)
{
    return Radial(64, [colour, fill](float d) {
               const float rim = 0.7f * (1 - std::fabs(d - 0.85f) / 0.12f);
               return Rgba{colour.r, colour.g, colour.b, Alpha(std::max(rim, d < 0.85f ? fill * d : 0.0f))};
           })
        .EncodePng();
}

// An emitter file: the keys the particle system reads, in the order the older files give them.
// Offsets and velocities are in units of `scale` (emitter space), velocities per second.
struct EmitterSpec {
    const char* texture;
    int count;
    int lifetimeMs;
    float scale;
    float tilt; // static_angle_x: 90 lies on the ground, -60 faces the game camera
    float velocity[3] = {0, 0, 0};
    float velocityRange[3] = {0, 0, 0};
    float offset[3] = {0, 0, 0};
    float offsetRange[3] = {0, 0, 0};
};

std::string Number(float value)
{
    std::string text = std::to_string(value);
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.')
        text.pop_back();
    return text;
}

std::vector<uint8_t> EmitterText(const EmitterSpec& e)
{
    std::string text = std::string("texture_file=") + e.texture + "\n" + "particle_count=" + std::to_string(e.count) + "\n" +
                       "emitter_lifetime=" + std::to_string(e.lifetimeMs) + "\n";
    const char axes[] = "xyz";
    auto vector = [&](const char* key, const float (&v)[3]) {
        for (int i = 0; i < 3; ++i)
            if (v[i] != 0)
                text += std::string(key) + axes[i] + "=" + Number(v[i]) + "\n";
    };
    vector("particle_velocity_", e.velocity);
    vector("particle_velocity_range_", e.velocityRange);
    vector("particle_offset_", e.offset);
    vector("particle_offset_range_", e.offsetRange);
    for (int i = 0; i < 3; ++i)
        text += std::string("particle_scale_") + axes[i] + "=" + Number(e.scale) + "\n";
    text += "static_angle_x=" + Number(e.tilt) + "\n";
    return Text(text);
}

// The units' lighter levels: half the segments, then a third of them with the smallest
// details left out. Each level carries its measured error; the client decides where it shows.
const std::vector<Detail> kUnitLevels = {{0.5f, 0}, {0.34f, 12}};

} // namespace

std::vector<Asset> BuildAllAssets()
{
    std::vector<Asset> assets;
    auto add = [&assets](std::string path, std::vector<uint8_t> bytes) {
        assets.push_back({std::move(path), std::move(bytes)});
    };

    add("Persons/_Generic\\AbilityIcon.bmp", AbilityIconBitmap());
    for (auto& [path, bytes] : BuildItemIcons())
        add(path, std::move(bytes));
    for (auto& [path, bytes] : BuildPortraits())
        add(path, std::move(bytes));

    add("Persons/ChessPerson\\chess_person.glb", WriteGlb(WithLevels(BuildKnight, kUnitLevels)));
    add("Persons/Archer\\archer.glb", WriteGlb(WithLevels(BuildArcher, kUnitLevels)));
    add("Persons/Archer\\arrow.glb", WriteGlb(BuildArrow()));
    add("Persons/Mage\\mage.glb", WriteGlb(WithLevels(BuildMage, kUnitLevels)));
    add("Persons/Mage\\bolt.glb", WriteGlb(BuildBolt()));
    add("Persons/Brute\\brute.glb", WriteGlb(WithLevels(BuildBrute, kUnitLevels)));
    add("Persons/ChessPerson\\missile.glb", WriteGlb(BuildMissile()));
    add("Persons/ChessPerson\\blast_area.png", BlastAreaTexture());
    add("Persons/ChessPerson\\particle.png", ParticleTexture());
    // Ability effects the server may start: a burst ring on the ground and a rising spray.
    // The emitter's scale also scales particle offsets and velocities (they are in emitter
    // space), so those are given in units of the scale. The blast ring's rim (0.85 of the
    // quad's half size) matches the blast's 250-unit radius; it wobbles by ±145 units a
    // second.
    add("Persons/ChessPerson\\blast.pts", Text("Persons/ChessPerson\\blast.emt\n"));
    add("Persons/ChessPerson\\blast.emt", Text("texture_file=Persons/ChessPerson\\blast_area.png\n"
                                                "particle_count=5\n"
                                                "emitter_lifetime=600\n"
                                                "particle_velocity_range_x=1\n"
                                                "particle_velocity_range_z=1\n"
                                                "particle_offset_y=0.1\n"
                                                "particle_scale_x=290\n"
                                                "particle_scale_y=290\n"
                                                "particle_scale_z=290\n"
                                                "static_angle_x=90\n"));
    // Glows are held at a fixed tilt that faces the game camera (which always looks down
    // 60 degrees toward -z). Units are drawn after effects, so glows start around and
    // above a body rather than inside it, where the body would cover them.
    add("Persons/ChessPerson\\spark.pts", Text("Persons/ChessPerson\\spark.emt\n"));
    add("Persons/ChessPerson\\spark.emt", Text("texture_file=Persons/ChessPerson\\particle.png\n"
                                                "particle_count=16\n"
                                                "emitter_lifetime=800\n"
                                                "particle_velocity_y=6\n"
                                                "particle_velocity_range_x=4.4\n"
                                                "particle_velocity_range_y=3\n"
                                                "particle_velocity_range_z=4.4\n"
                                                "particle_offset_y=4.4\n"
                                                "particle_offset_range_x=4.4\n"
                                                "particle_offset_range_z=4.4\n"
                                                "particle_scale_x=55\n"
                                                "particle_scale_y=55\n"
                                                "particle_scale_z=55\n"
                                                "static_angle_x=-60\n"));
    // A hit: a quick spray of sparks flying out of the target at chest height.
    add("Persons/ChessPerson\\hit.pts", Text("Persons/ChessPerson\\hit.emt\n"));
    add("Persons/ChessPerson\\hit.emt", Text("texture_file=Persons/ChessPerson\\particle.png\n"
                                              "particle_count=6\n"
                                              "emitter_lifetime=250\n"
                                              "particle_velocity_range_x=30\n"
                                              "particle_velocity_range_y=20\n"
                                              "particle_velocity_range_z=30\n"
                                              "particle_offset_y=5\n"
                                              "particle_offset_range_x=4\n"
                                              "particle_offset_range_z=4\n"
                                              "particle_scale_x=30\n"
                                              "particle_scale_y=30\n"
                                              "particle_scale_z=30\n"
                                              "static_angle_x=-60\n"));
    // A death: a ring spreading on the ground under a column of rising glow; both
    // emitters run equally long, since the first to finish ends the effect.
    add("Persons/ChessPerson\\death.pts", Text("Persons/ChessPerson\\death_ring.emt\nPersons/ChessPerson\\death_glow.emt\n"));
    add("Persons/ChessPerson\\death_ring.emt", Text("texture_file=Persons/ChessPerson\\blast_area.png\n"
                                                     "particle_count=4\n"
                                                     "emitter_lifetime=900\n"
                                                     "particle_offset_y=0.2\n"
                                                     "particle_scale_x=90\n"
                                                     "particle_scale_y=90\n"
                                                     "particle_scale_z=90\n"
                                                     "static_angle_x=90\n"));
    add("Persons/ChessPerson\\death_glow.emt", Text("texture_file=Persons/ChessPerson\\particle.png\n"
                                                     "particle_count=14\n"
                                                     "emitter_lifetime=900\n"
                                                     "particle_velocity_y=14\n"
                                                     "particle_velocity_range_x=4\n"
                                                     "particle_velocity_range_y=6\n"
                                                     "particle_velocity_range_z=4\n"
                                                     "particle_offset_y=2\n"
                                                     "particle_offset_range_x=6\n"
                                                     "particle_offset_range_z=6\n"
                                                     "particle_scale_x=30\n"
                                                     "particle_scale_y=30\n"
                                                     "particle_scale_z=30\n"
                                                     "static_angle_x=-60\n"));


    // The roster's effects. Each texture is the colour of its effect; the particles live
    // 300 ms each, so a count is how many show at once. Glows face the camera, where the
    // emitter's y is up the screen and its z toward the viewer; the unit is drawn over them,
    // so they spread out to its sides and above its head.
    const char* const glowGold = "Persons/_Generic\\glow_gold.png";
    const char* const glowGreen = "Persons/_Generic\\glow_green.png";
    const char* const glowRed = "Persons/_Generic\\glow_red.png";
    const char* const glowViolet = "Persons/_Generic\\glow_violet.png";
    const char* const glowFrost = "Persons/_Generic\\glow_frost.png";
    const char* const glowDust = "Persons/_Generic\\glow_dust.png";
    const char* const ringGold = "Persons/_Generic\\ring_gold.png";
    const char* const ringBlue = "Persons/_Generic\\ring_blue.png";
    const char* const ringDust = "Persons/_Generic\\ring_dust.png";
    add(glowGold, GlowTexture({255, 200, 60, 255}));
    add(glowGreen, GlowTexture({80, 230, 100, 255}));
    add(glowRed, GlowTexture({255, 90, 40, 255}));
    add(glowViolet, GlowTexture({170, 80, 255, 255}));
    add(glowFrost, GlowTexture({150, 180, 220, 255}));
    add(glowDust, GlowTexture({150, 115, 70, 255}));
    add(ringGold, RingTexture({255, 205, 70, 255}, 0.15f));
    add(ringBlue, RingTexture({90, 160, 255, 255}, 0.2f));
    add(ringDust, RingTexture({140, 100, 60, 255}, 0.25f));
    auto effect = [&add](const std::string& folder, const std::string& name, std::vector<EmitterSpec> emitters) {
        std::string list;
        for (size_t i = 0; i < emitters.size(); ++i) {
            const std::string emitter = folder + "\\" + name + (emitters.size() > 1 ? "_" + std::to_string(i + 1) : "") + ".emt";
            list += emitter + "\n";
            add(emitter, EmitterText(emitters[i]));
        }
        add(folder + "\\" + name + ".pts", Text(list));
    };
    // A level: a golden ring rising off the ground and sparks rising past the body. Emitters
    // of one effect run equally long, since the first to finish ends the effect.
    effect("Persons/_Generic", "level_up",
           {{ringGold, 3, 1000, 110, 90, {0, 1.6f, 0}, {}, {0, 0.1f, 0}, {}},
            {glowGold, 14, 1000, 40, -60, {0, 12, 0}, {1, 4, 0}, {0, 4, 0}, {8, 2, 0}}});
    // A heal: green motes rising round the body.
    effect("Persons/_Generic", "heal", {{glowGreen, 12, 800, 34, -60, {0, 8, 0}, {1, 3, 0}, {0, 4, 0}, {9, 6, 0}}});
    // A shield: a blue ring round the body facing the camera, with a few glints on it.
    effect("Persons/_Generic", "shield",
           {{ringBlue, 3, 700, 150, -60, {}, {}, {0, 1.1f, 0}, {}},
            {glowFrost, 5, 700, 22, -60, {}, {2, 2, 2}, {0, 8, 0}, {10, 6, 4}}});
    // A stun: small golden sparks darting about above the head.
    effect("Persons/_Generic", "stun", {{glowGold, 6, 1000, 16, -60, {}, {10, 2, 10}, {0, 25, 0}, {6, 2, 6}}});
    // A slow: a blue ring on the ground under pale motes sinking to it.
    effect("Persons/_Generic", "slow",
           {{ringBlue, 2, 900, 90, 90, {}, {}, {0, 0.1f, 0}, {}},
            {glowFrost, 6, 900, 18, -60, {0, -6, 0}, {1, 1, 0}, {0, 12, 0}, {14, 4, 0}}});
    // A self buff: a red and orange aura flickering round the body.
    effect("Persons/_Generic", "buff", {{glowRed, 16, 900, 50, -60, {0, 3, 0}, {2, 2, 0}, {0, 3, 0}, {6, 5, 0}}});
    // The mage's bolt landing: a violet burst at chest height.
    effect("Persons/Mage", "bolt_hit", {{glowViolet, 10, 300, 45, -60, {}, {24, 16, 24}, {0, 3.4f, 0}, {2, 2, 2}}});
    // The brute's quake: a brown ring as wide as the blow (300 units at its rim) and dust
    // thrown up inside it.
    effect("Persons/Brute", "quake",
           {{ringDust, 3, 700, 350, 90, {}, {}, {0, 0.05f, 0}, {}},
            {glowDust, 10, 700, 45, -60, {0, 3, 0}, {3, 3, 3}, {0, 1, 0}, {10, 0, 10}}});

    add("Buildings/Tower\\tower.glb", WriteGlb(WithLevels(BuildTower, kUnitLevels)));
    add("Persons/Minion\\minion.glb", WriteGlb(WithLevels(BuildMinion, kUnitLevels)));
    add("UI/Buttons/MenuButton\\MenuButton.bmp", MenuButtonBitmap());

    add("UI/MoveTo\\move_to.png", MoveToTexture());
    add("UI/MoveTo\\move_to.pts", Text("UI/MoveTo\\move_to.emt\n"));
    // A ring lying flat on the ground that drifts up a little (1.5 × 40 = 60 units a second).
    add("UI/MoveTo\\move_to.emt", Text("texture_file=UI/MoveTo\\move_to.png\n"
                                        "particle_count=4\n"
                                        "emitter_lifetime=450\n"
                                        "particle_velocity_y=1.5\n"
                                        "particle_offset_y=0.25\n"
                                        "particle_scale_x=40\n"
                                        "particle_scale_y=40\n"
                                        "particle_scale_z=40\n"
                                        "static_angle_x=90\n"));

    add("Maps/map1\\map1.glb", WriteGlb(BuildMap()));
    add("Maps/map1\\map1.nvm", Text(BuildNavMesh()));
    add("Maps/map1\\minimap.png", BuildMinimapPicture());

    for (auto& [path, bytes] : BuildSounds())
        add(path, std::move(bytes));
    return assets;
}

} // namespace ContentGen
