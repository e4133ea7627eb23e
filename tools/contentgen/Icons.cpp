// The champions' portraits and the shop's item icons: 24-bit BMPs painted from a few smooth
// shapes (discs, capsules, boxes, triangles) on a shaded field in a bevelled frame.
#include "Icons.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "Image.h"

namespace ContentGen {

namespace {

struct Point {
    float x, y;
};

// Paints shapes with anti-aliased edges: each shape is a signed distance (negative inside,
// in pixels) and covers a pixel by how far inside its centre is.
class Painter {
public:
    explicit Painter(Image& image) : image(image) {}

    void Shape(Rgba colour, const std::function<float(Point)>& distance)
    {
        for (int y = 0; y < image.Height(); ++y)
            for (int x = 0; x < image.Width(); ++x) {
                const float coverage = std::clamp(0.5f - distance({float(x) + 0.5f, float(y) + 0.5f}), 0.0f, 1.0f);
                if (coverage > 0)
                    image.Blend(x, y, colour, coverage * float(colour.a) / 255.0f);
            }
    }
    void Disc(Point c, float r, Rgba colour)
    {
        Shape(colour, [=](Point p) { return std::hypot(p.x - c.x, p.y - c.y) - r; });
    }
    void Ring(Point c, float r, float width, Rgba colour)
    {
        Shape(colour, [=](Point p) { return std::fabs(std::hypot(p.x - c.x, p.y - c.y) - r) - width / 2; });
    }
    // A line from a to b with round ends, `width` across.
    void Capsule(Point a, Point b, float width, Rgba colour)
    {
        Shape(colour, [=](Point p) {
            const float dx = b.x - a.x, dy = b.y - a.y;
            const float t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
            return std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy) - width / 2;
        });
    }
    void Box(Point min, Point max, Rgba colour)
    {
        Shape(colour, [=](Point p) {
            const float dx = std::max(min.x - p.x, p.x - max.x), dy = std::max(min.y - p.y, p.y - max.y);
            return std::max(dx, dy);
        });
    }
    void Triangle(Point a, Point b, Point c, Rgba colour)
    {
        // Each edge's signed distance, turned so that the side of the third corner is inside.
        auto edge = [](Point u, Point v, Point p) {
            const float ex = v.x - u.x, ey = v.y - u.y;
            return ((p.x - u.x) * ey - (p.y - u.y) * ex) / std::hypot(ex, ey);
        };
        const float inside = edge(a, b, c) > 0 ? 1.0f : -1.0f;
        Shape(colour, [=](Point p) { return -std::min({inside * edge(a, b, p), inside * edge(b, c, p), inside * edge(c, a, p)}); });
    }

private:
    Image& image;
};

Rgba Mix(Rgba a, Rgba b, float t)
{
    auto m = [t](uint8_t x, uint8_t y) { return uint8_t(std::clamp(float(x) + (float(y) - float(x)) * t, 0.0f, 255.0f)); };
    return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b), 255};
}

// A field lit from the top left, darkening toward the bottom right corner.
Image Field(int size, Rgba light, Rgba dark)
{
    Image image(size, size, dark);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float dx = float(x) / float(size) - 0.3f, dy = float(y) / float(size) - 0.25f;
            image.Set(x, y, Mix(light, dark, std::clamp(std::sqrt(dx * dx + dy * dy) * 1.3f, 0.0f, 1.0f)));
        }
    return image;
}

// A bevelled frame: light along the top and left, dark along the bottom and right.
void Frame(Image& image, Rgba light, Rgba dark, int width)
{
    const int w = image.Width(), h = image.Height();
    image.FillRect(0, 0, w, width, light);
    image.FillRect(0, 0, width, h, light);
    image.FillRect(0, h - width, w, h, dark);
    image.FillRect(w - width, width, w, h, dark);
}

// ---------------------------------------------------------------------------------------
// Portraits: a head and shoulders over the champion's weapon, 64 × 64

constexpr int kPortrait = 64;
const Rgba kSkin{226, 190, 160, 255};
const Rgba kEye{30, 24, 30, 255};

void Face(Painter& paint, Point c, float r, Rgba skin)
{
    paint.Disc(c, r, skin);
    paint.Disc({c.x - r * 0.38f, c.y + r * 0.05f}, r * 0.12f, kEye);
    paint.Disc({c.x + r * 0.38f, c.y + r * 0.05f}, r * 0.12f, kEye);
}

std::vector<uint8_t> KnightPortrait()
{
    Image image = Field(kPortrait, {90, 120, 200, 255}, {20, 28, 60, 255});
    Painter paint(image);
    paint.Capsule({50, 58}, {50, 10}, 6, {210, 220, 236, 255}); // the sword behind the shoulder
    paint.Capsule({42, 40}, {58, 40}, 4, {225, 180, 60, 255});
    paint.Disc({32, 70}, 26, {235, 230, 215, 255}); // white surcoat
    paint.Disc({14, 52}, 9, {200, 40, 40, 255});    // pauldrons
    paint.Disc({50, 52}, 9, {200, 40, 40, 255});
    Face(paint, {32, 32}, 13, kSkin);
    // Steel helmet with a slit over the eyes, and the red plume on top.
    paint.Shape({205, 215, 230, 255}, [](Point p) {
        const float outside = std::hypot(p.x - 32, p.y - 30) - 15;
        const float cut = std::max(std::fabs(p.y - 33.5f) - 3.5f, std::fabs(p.x - 32) - 10); // face opening
        return std::max(outside, -cut);
    });
    paint.Triangle({26, 17}, {38, 17}, {32, 3}, {200, 40, 40, 255});
    Frame(image, {236, 226, 196, 255}, {60, 50, 36, 255}, 2);
    return image.EncodeBmp();
}

std::vector<uint8_t> ArcherPortrait()
{
    Image image = Field(kPortrait, {150, 190, 110, 255}, {30, 50, 24, 255});
    Painter paint(image);
    // The bow's curve and string behind the head.
    paint.Shape({160, 104, 48, 255}, [](Point p) {
        const float d = std::fabs(std::hypot(p.x - 86, p.y - 32) - 32) - 2.2f;
        return std::max(d, std::fabs(p.y - 32) - 27);
    });
    paint.Capsule({58, 6}, {58, 58}, 1, {236, 228, 200, 255});
    paint.Disc({32, 70}, 24, {70, 150, 60, 255}); // tunic
    paint.Capsule({18, 48}, {46, 62}, 4, {82, 54, 30, 255}); // quiver strap
    // The pointed hood round the face.
    paint.Triangle({14, 40}, {50, 40}, {36, 4}, {36, 100, 44, 255});
    paint.Disc({32, 32}, 15, {36, 100, 44, 255});
    Face(paint, {32, 34}, 11, kSkin);
    Frame(image, {236, 226, 196, 255}, {60, 50, 36, 255}, 2);
    return image.EncodeBmp();
}

std::vector<uint8_t> MagePortrait()
{
    Image image = Field(kPortrait, {120, 90, 210, 255}, {24, 14, 50, 255});
    Painter paint(image);
    // The staff with its glowing tip at the right.
    paint.Capsule({52, 62}, {52, 16}, 4, {104, 70, 44, 255});
    paint.Disc({52, 12}, 9, {120, 220, 255, 120});
    paint.Disc({52, 12}, 5.5f, {220, 250, 255, 255});
    paint.Disc({30, 72}, 26, {104, 52, 168, 255}); // robe
    paint.Capsule({30, 48}, {30, 64}, 3, {54, 92, 210, 255});
    Face(paint, {30, 35}, 11, kSkin);
    paint.Triangle({20, 40}, {40, 40}, {30, 58}, {240, 240, 244, 255}); // beard
    // The hat: a wide brim and a tall cone bent to one side, with a blue band.
    paint.Box({10, 23}, {50, 27}, {66, 34, 128, 255});
    paint.Triangle({18, 24}, {42, 24}, {20, 2}, {66, 34, 128, 255});
    paint.Box({19, 20}, {41, 23}, {54, 92, 210, 255});
    Frame(image, {236, 226, 196, 255}, {60, 50, 36, 255}, 2);
    return image.EncodeBmp();
}

std::vector<uint8_t> BrutePortrait()
{
    Image image = Field(kPortrait, {200, 90, 70, 255}, {50, 14, 10, 255});
    Painter paint(image);
    // The hammer raised over the shoulder.
    paint.Capsule({10, 62}, {48, 14}, 5, {86, 58, 38, 255});
    paint.Shape({160, 162, 170, 255}, [](Point p) {
        // A block across the handle's end, turned with it.
        const float ux = 0.62f, uy = -0.78f; // along the handle
        const float dx = p.x - 49, dy = p.y - 13;
        const float along = dx * ux + dy * uy, across = -dx * uy + dy * ux;
        return std::max(std::fabs(along) - 6, std::fabs(across) - 12);
    });
    paint.Disc({32, 74}, 30, {178, 40, 34, 255}); // broad shoulders
    paint.Box({4, 46}, {20, 58}, {160, 162, 170, 255});
    paint.Box({44, 46}, {60, 58}, {160, 162, 170, 255});
    Face(paint, {32, 34}, 12, {212, 164, 130, 255});
    paint.Box({24, 40}, {40, 42}, {90, 40, 30, 255}); // a scowl
    // A steel helm with gold horns.
    paint.Shape({160, 162, 170, 255}, [](Point p) { return std::max(std::hypot(p.x - 32, p.y - 30) - 14, p.y - 28); });
    paint.Triangle({18, 24}, {22, 20}, {8, 8}, {214, 196, 150, 255});
    paint.Triangle({46, 24}, {42, 20}, {56, 8}, {214, 196, 150, 255});
    Frame(image, {236, 226, 196, 255}, {60, 50, 36, 255}, 2);
    return image.EncodeBmp();
}

// ---------------------------------------------------------------------------------------
// Item icons, 48 × 48: each its own shape and colour on a dark field; a made item has a gold
// frame, a basic one a grey frame.

constexpr int kIcon = 48;

Image IconField(Rgba tint)
{
    return Field(kIcon, Mix({40, 40, 48, 255}, tint, 0.35f), {12, 12, 16, 255});
}

std::vector<uint8_t> Finish(Image& image, bool made)
{
    if (made)
        Frame(image, {250, 222, 140, 255}, {120, 90, 36, 255}, 2);
    else
        Frame(image, {200, 200, 206, 255}, {70, 70, 76, 255}, 2);
    return image.EncodeBmp();
}

const Rgba kSteel{214, 220, 232, 255};
const Rgba kGold{226, 184, 70, 255};
const Rgba kWood{130, 86, 48, 255};
const Rgba kLeather{110, 70, 40, 255};

// A sword along the diagonal, point at the top right.
void Sword(Painter& paint, float length, float width, Rgba blade)
{
    paint.Capsule({12, 36}, {12 + length, 36 - length}, width, blade);
    paint.Capsule({8, 30}, {18, 40}, 3, kGold); // guard
    paint.Capsule({6, 42}, {12, 36}, 3.5f, kLeather);
}

std::vector<uint8_t> LongSword()
{
    Image image = IconField({200, 200, 220, 255});
    Painter paint(image);
    Sword(paint, 28, 4.5f, kSteel);
    return Finish(image, false);
}

std::vector<uint8_t> RubyCrystal()
{
    Image image = IconField({200, 40, 50, 255});
    Painter paint(image);
    paint.Triangle({24, 6}, {38, 20}, {10, 20}, {240, 80, 90, 255});
    paint.Triangle({10, 20}, {38, 20}, {24, 42}, {180, 20, 36, 255});
    paint.Triangle({24, 6}, {30, 20}, {18, 20}, {255, 170, 175, 255}); // a facet catching the light
    return Finish(image, false);
}

std::vector<uint8_t> Dagger()
{
    Image image = IconField({120, 160, 190, 255});
    Painter paint(image);
    paint.Triangle({20, 30}, {26, 36}, {40, 8}, kSteel);
    paint.Capsule({16, 28}, {28, 38}, 3, kGold);
    paint.Capsule({12, 40}, {20, 34}, 4, kLeather);
    return Finish(image, false);
}

// A boot seen from the side, toe to the right.
void Boot(Painter& paint, Rgba leather, Rgba sole)
{
    paint.Box({14, 8}, {26, 34}, leather);
    paint.Shape(leather, [](Point p) { return std::max(std::hypot((p.x - 26) / 1.6f, p.y - 34) - 8, 26 - p.y); });
    paint.Box({12, 38}, {40, 41}, sole);
    paint.Box({12, 8}, {28, 11}, Mix(leather, {255, 255, 255, 255}, 0.3f)); // cuff
}

std::vector<uint8_t> Boots()
{
    Image image = IconField({150, 110, 70, 255});
    Painter paint(image);
    Boot(paint, {140, 92, 52, 255}, {60, 40, 24, 255});
    return Finish(image, false);
}

std::vector<uint8_t> Tome()
{
    Image image = IconField({80, 80, 200, 255});
    Painter paint(image);
    paint.Box({11, 9}, {37, 39}, {40, 60, 170, 255});      // cover
    paint.Box({14, 11}, {36, 37}, {236, 230, 210, 255});    // pages at the edge
    paint.Box({11, 9}, {33, 39}, {54, 80, 200, 255});
    paint.Box({11, 9}, {14, 39}, {30, 40, 120, 255});       // spine
    paint.Disc({23, 24}, 6, kGold);                        // a rune on the cover
    paint.Disc({23, 24}, 3, {54, 80, 200, 255});
    return Finish(image, false);
}

std::vector<uint8_t> Pendant()
{
    Image image = IconField({80, 190, 120, 255});
    Painter paint(image);
    paint.Capsule({10, 6}, {24, 22}, 2, kGold); // the chain
    paint.Capsule({38, 6}, {24, 22}, 2, kGold);
    paint.Disc({24, 30}, 10, kGold);
    paint.Disc({24, 30}, 7, {60, 200, 110, 255});
    paint.Disc({22, 28}, 2.5f, {200, 255, 220, 255});
    return Finish(image, false);
}

std::vector<uint8_t> Warhammer()
{
    Image image = IconField({170, 60, 50, 255});
    Painter paint(image);
    paint.Capsule({10, 42}, {32, 14}, 4, kWood);
    paint.Shape({170, 176, 188, 255}, [](Point p) {
        const float ux = 0.62f, uy = -0.78f;
        const float dx = p.x - 33, dy = p.y - 13;
        const float along = dx * ux + dy * uy, across = -dx * uy + dy * ux;
        return std::max(std::fabs(along) - 6, std::fabs(across) - 12);
    });
    return Finish(image, true);
}

std::vector<uint8_t> SwiftBlade()
{
    Image image = IconField({60, 190, 220, 255});
    Painter paint(image);
    // Speed lines behind a slender bright blade.
    for (int k = 0; k < 3; ++k)
        paint.Capsule({8, 16 + 6 * float(k)}, {20, 28 + 6 * float(k)}, 1.5f, {120, 220, 255, 255});
    Sword(paint, 30, 3.5f, {200, 245, 255, 255});
    return Finish(image, true);
}

std::vector<uint8_t> RunicStaff()
{
    Image image = IconField({150, 80, 220, 255});
    Painter paint(image);
    paint.Capsule({10, 42}, {32, 16}, 4, kWood);
    paint.Disc({35, 12}, 9, {170, 110, 255, 150});
    paint.Disc({35, 12}, 5.5f, {240, 225, 255, 255});
    return Finish(image, true);
}

std::vector<uint8_t> SwiftBoots()
{
    Image image = IconField({60, 190, 220, 255});
    Painter paint(image);
    Boot(paint, {60, 140, 190, 255}, {30, 50, 80, 255});
    // A small wing at the heel.
    paint.Triangle({14, 20}, {14, 28}, {4, 16}, {240, 240, 255, 255});
    paint.Triangle({14, 24}, {14, 30}, {4, 24}, {210, 220, 240, 255});
    return Finish(image, true);
}

} // namespace

std::vector<std::pair<std::string, std::vector<uint8_t>>> BuildPortraits()
{
    return {
        {"Persons/ChessPerson\\portrait.bmp", KnightPortrait()},
        {"Persons/Archer\\portrait.bmp", ArcherPortrait()},
        {"Persons/Mage\\portrait.bmp", MagePortrait()},
        {"Persons/Brute\\portrait.bmp", BrutePortrait()},
    };
}

std::vector<std::pair<std::string, std::vector<uint8_t>>> BuildItemIcons()
{
    return {
        {"UI/Items\\long_sword.bmp", LongSword()},   {"UI/Items\\ruby_crystal.bmp", RubyCrystal()},
        {"UI/Items\\dagger.bmp", Dagger()},          {"UI/Items\\boots.bmp", Boots()},
        {"UI/Items\\tome.bmp", Tome()},              {"UI/Items\\pendant.bmp", Pendant()},
        {"UI/Items\\warhammer.bmp", Warhammer()},    {"UI/Items\\swift_blade.bmp", SwiftBlade()},
        {"UI/Items\\runic_staff.bmp", RunicStaff()}, {"UI/Items\\swift_boots.bmp", SwiftBoots()},
    };
}

} // namespace ContentGen
