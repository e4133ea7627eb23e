#include "render/gl/GlText.h"

#include "render/gl/Batch2D.h"

#include <epoxy/gl.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <iostream>

namespace Dravo {

namespace {

constexpr const char* kFontFamily = "DejaVu Sans Mono";
// The screens were laid out for a narrower 16-pixel monospace face: at 15 pixels this face's
// 9-pixel advance fits their captions ("Resolution:", "Lan servers") into 100-pixel boxes.
constexpr int kPixelSize = 15;
constexpr int kAtlasSize = 1024;
constexpr int kWhiteSize = 2; // opaque white corner of the atlas, sampled by solid shapes
constexpr int kAtlasBand = 32; // rows of the atlas made white and transparent at a time

// The font file fontconfig picks for the family, empty when there is none.
std::string FindFontFile(const char* family)
{
    std::string path;
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config)
        return path;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family));
    if (pattern) {
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(config, pattern, &result);
        FcChar8* file = nullptr;
        if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
            path = reinterpret_cast<const char*>(file);
        if (match)
            FcPatternDestroy(match);
        FcPatternDestroy(pattern);
    }
    FcConfigDestroy(config);
    return path;
}

int RoundPixel(float value)
{
    return static_cast<int>(std::floor(value + 0.5f));
}

} // namespace

GlText::~GlText()
{
    if (atlas)
        glDeleteTextures(1, &atlas);
    if (face)
        FT_Done_Face(face);
    if (library)
        FT_Done_FreeType(library);
}

bool GlText::Create()
{
    const std::string file = FindFontFile(kFontFamily);
    if (file.empty()) {
        std::cerr << "Failed to find the font <" << kFontFamily << ">" << std::endl;
        return false;
    }
    if (FT_Init_FreeType(&library) != 0) {
        library = nullptr;
        std::cerr << "Failed to start FreeType" << std::endl;
        return false;
    }
    if (FT_New_Face(library, file.c_str(), 0, &face) != 0) {
        face = nullptr;
        std::cerr << "Failed to open the font <" << file << ">" << std::endl;
        return false;
    }
    if (FT_Set_Pixel_Sizes(face, 0, kPixelSize) != 0) {
        std::cerr << "Failed to size the font <" << file << ">" << std::endl;
        return false;
    }
    lineHeight = static_cast<int>((face->size->metrics.height + 32) >> 6);
    ascender = static_cast<int>((face->size->metrics.ascender + 32) >> 6);

    glGenTextures(1, &atlas);
    glBindTexture(GL_TEXTURE_2D, atlas);
    // The storage is left unwritten: its texels become white with alpha 0 a band of rows at a
    // time, as glyphs reach them (ClearAtlasRows), so that starting costs no 4 MB fill.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kAtlasSize, kAtlasSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // Glyphs land on whole pixels, one texel per pixel.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    ClearAtlasRows(kAtlasBand);
    // The 2 x 2 corner is opaque, for solid shapes.
    const std::vector<uint8_t> white(static_cast<size_t>(kWhiteSize) * kWhiteSize * 4, 255);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kWhiteSize, kWhiteSize, GL_RGBA, GL_UNSIGNED_BYTE, white.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return true;
}

Point2 GlText::WhiteTexel() const
{
    constexpr float centre = static_cast<float>(kWhiteSize) * 0.5f / kAtlasSize;
    return {centre, centre};
}

// Rows up to `rows` (rounded up to whole bands) become white with alpha 0; the atlas is
// bound.
void GlText::ClearAtlasRows(int rows)
{
    if (rows <= clearedRows)
        return;
    const int end = std::min(kAtlasSize, (rows + kAtlasBand - 1) / kAtlasBand * kAtlasBand);
    std::vector<uint8_t> texels(static_cast<size_t>(kAtlasSize) * static_cast<size_t>(end - clearedRows) * 4, 255);
    for (size_t i = 3; i < texels.size(); i += 4)
        texels[i] = 0;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, clearedRows, kAtlasSize, end - clearedRows, GL_RGBA, GL_UNSIGNED_BYTE,
                    texels.data());
    clearedRows = end;
}

const GlText::Glyph& GlText::GetGlyph(char32_t code)
{
    if (code < asciiGlyphs.size()) {
        Glyph& glyph = asciiGlyphs[code];
        if (!glyph.loaded)
            glyph = LoadGlyph(code);
        return glyph;
    }
    const auto found = otherGlyphs.find(code);
    if (found != otherGlyphs.end())
        return found->second;
    return otherGlyphs.emplace(code, LoadGlyph(code)).first->second;
}

// Renders the glyph and copies its coverage into the next free atlas spot. A glyph that
// does not fit any more keeps its advance and draws nothing.
GlText::Glyph GlText::LoadGlyph(char32_t code)
{
    Glyph glyph;
    glyph.loaded = true;
    if (FT_Load_Char(face, code, FT_LOAD_RENDER) != 0)
        return glyph;
    const FT_GlyphSlot slot = face->glyph;
    glyph.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    const FT_Bitmap& bitmap = slot->bitmap;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.width == 0 || bitmap.rows == 0)
        return glyph;
    const int width = static_cast<int>(bitmap.width);
    const int height = static_cast<int>(bitmap.rows);
    if (atlasX + width + 1 > kAtlasSize) {
        atlasX = 1;
        atlasY += atlasRowHeight + 1;
        atlasRowHeight = 0;
    }
    if (width + 2 > kAtlasSize || atlasY + height + 1 > kAtlasSize) {
        if (!atlasFullLogged)
            std::cerr << "The glyph atlas is full; further glyphs draw as blanks" << std::endl;
        atlasFullLogged = true;
        return glyph;
    }
    // The glyph and the free texels around it (never drawn, but next to drawn ones) are white
    // and transparent before it is written.
    glBindTexture(GL_TEXTURE_2D, atlas);
    ClearAtlasRows(atlasY + height + 1);
    // White texels with the coverage as alpha, rows top to bottom whatever the bitmap's flow.
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4, 255);
    const int pitch = bitmap.pitch;
    const unsigned char* row = pitch >= 0 ? bitmap.buffer : bitmap.buffer + static_cast<ptrdiff_t>(-pitch) * (height - 1);
    for (int y = 0; y < height; ++y, row += pitch)
        for (int x = 0; x < width; ++x)
            pixels[(static_cast<size_t>(y) * width + x) * 4 + 3] = row[x];

    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, atlasX, atlasY, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);

    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    glyph.width = width;
    glyph.height = height;
    constexpr float scale = 1.0f / kAtlasSize;
    glyph.u0 = static_cast<float>(atlasX) * scale;
    glyph.v0 = static_cast<float>(atlasY) * scale;
    glyph.u1 = static_cast<float>(atlasX + width) * scale;
    glyph.v1 = static_cast<float>(atlasY + height) * scale;
    atlasX += width + 1;
    atlasRowHeight = std::max(atlasRowHeight, height);
    return glyph;
}

// Breaks before a word that would pass the box width; a word wider than the box on its own
// breaks between characters. Spaces at a break hang past the edge and do not count toward
// the line's width. A line feed always breaks.
void GlText::BreakLines(const std::u32string& text, float maxWidth, std::vector<Line>& out)
{
    out.clear();
    const size_t n = text.size();
    auto emit = [&](size_t first, size_t end) {
        size_t last = end;
        while (last > first && text[last - 1] == U' ')
            --last;
        int width = 0;
        for (size_t k = first; k < last; ++k)
            width += GetGlyph(text[k]).advance;
        out.push_back({first, last, width});
    };

    size_t lineStart = 0;
    size_t wordStart = 0;
    float width = 0.0f; // of text[lineStart, j)
    for (size_t j = 0; j < n; ++j) {
        const char32_t c = text[j];
        if (c == U'\n') {
            emit(lineStart, j);
            lineStart = wordStart = j + 1;
            width = 0.0f;
            continue;
        }
        const int advance = GetGlyph(c).advance;
        if (c == U' ') {
            width += static_cast<float>(advance);
            continue;
        }
        if (j > lineStart && text[j - 1] == U' ')
            wordStart = j;
        if (j > lineStart && width + static_cast<float>(advance) > maxWidth) {
            if (wordStart > lineStart) {
                emit(lineStart, wordStart);
                lineStart = wordStart;
                width = 0.0f;
                for (size_t k = lineStart; k < j; ++k)
                    width += static_cast<float>(GetGlyph(text[k]).advance);
            } else {
                emit(lineStart, j);
                lineStart = wordStart = j;
                width = 0.0f;
            }
        }
        width += static_cast<float>(advance);
    }
    if (n > 0)
        emit(lineStart, n);
}

void GlText::Draw(Batch2D& batch, const RectF& box, Color3 color, const std::string& text)
{
    if (!face || text.empty())
        return;
    codes = DecodeUtf8(text);
    const float boxWidth = box.right - box.left;
    const float boxHeight = box.bottom - box.top;
    BreakLines(codes, boxWidth, lines);

    // Centred both ways; text taller or wider than the box spills over its edges.
    const float total = static_cast<float>(lines.size()) * static_cast<float>(lineHeight);
    int baseline = RoundPixel(box.top + (boxHeight - total) * 0.5f) + ascender;
    for (const Line& line : lines) {
        int pen = RoundPixel(box.left + (boxWidth - static_cast<float>(line.width)) * 0.5f);
        for (size_t k = line.first; k < line.end; ++k) {
            const Glyph& glyph = GetGlyph(codes[k]);
            if (glyph.width > 0) {
                const float left = static_cast<float>(pen + glyph.left);
                const float top = static_cast<float>(baseline - glyph.top);
                batch.AddGlyph(left, top, left + static_cast<float>(glyph.width),
                               top + static_cast<float>(glyph.height), glyph.u0, glyph.v0, glyph.u1, glyph.v1,
                               color);
            }
            pen += glyph.advance;
        }
        baseline += lineHeight;
    }
}

} // namespace Dravo
