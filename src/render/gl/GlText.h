// Text of the 2D layer: DejaVu Sans Mono at 15 pixels (found with fontconfig), glyphs
// rendered by FreeType into one atlas texture, laid out centred in a box and wrapped at
// spaces to the box width. Main thread only.
#pragma once
#include "common/Text.h" // DecodeUtf8
#include "render/RenderTypes.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

struct FT_LibraryRec_;
struct FT_FaceRec_;

namespace Dravo {

class Batch2D;

class GlText {
public:
    GlText() = default;
    ~GlText();
    GlText(const GlText&) = delete;
    GlText& operator=(const GlText&) = delete;

    // Finds and opens the font and creates the atlas; false (with a log line) on failure.
    bool Create();
    // Lays the UTF-8 text out in the box and adds its glyphs to the batch.
    void Draw(Batch2D& batch, const RectF& box, Color3 color, const std::string& text);

    // The atlas holds white texels whose alpha is the glyph coverage, and an opaque corner.
    unsigned int Atlas() const { return atlas; }
    // Texture coordinates of an opaque white atlas texel.
    Point2 WhiteTexel() const;
    int LineHeight() const { return lineHeight; }

private:
    struct Glyph {
        bool loaded = false;
        int advance = 0;
        int left = 0;  // pen to bitmap left edge
        int top = 0;   // baseline to bitmap top edge, upwards
        int width = 0;
        int height = 0;
        float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    };
    struct Line {
        size_t first; // index into the code points
        size_t end;
        int width;
    };

    const Glyph& GetGlyph(char32_t code);
    Glyph LoadGlyph(char32_t code);
    void BreakLines(const std::u32string& text, float maxWidth, std::vector<Line>& lines);
    void ClearAtlasRows(int rows);

    FT_LibraryRec_* library = nullptr;
    FT_FaceRec_* face = nullptr;
    unsigned int atlas = 0;
    int atlasX = 3;
    int atlasY = 1;
    int atlasRowHeight = 0;
    bool atlasFullLogged = false;
    int clearedRows = 0; // rows of the atlas written white and transparent so far
    int lineHeight = 0;
    int ascender = 0;
    std::vector<Glyph> asciiGlyphs = std::vector<Glyph>(128);
    std::unordered_map<char32_t, Glyph> otherGlyphs;
    std::u32string codes;      // scratch, reused between calls
    std::vector<Line> lines;   // scratch
};

} // namespace Dravo
