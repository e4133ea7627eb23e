/*
 * Serves renderer asset requests from one in-memory map of path to bytes, built on first use and
 * shared by the readers handed out. Generated content goes in first, then the GLSL sources from
 * DRAVO_SHADER_DIR under the .cso paths the renderer asks for. Lookups return copies, so a caller
 * changing its bytes leaves the map intact.
 */
#include "unit/render/TestAssets.h"

#include "Content.h"
#include "game/ClientContent.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>

namespace Dravo::TestAssets {

namespace {

std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The source built with `define`, written after its #version line as the content build does.
std::vector<uint8_t> WithDefine(std::vector<uint8_t> source, const std::string& define)
{
    const auto line = std::find(source.begin(), source.end(), uint8_t{'\n'});
    const std::string text = "#define " + define + "\n";
    // GLSL wants #version ahead of other code, so the define goes in after the first newline;
    // "#version X\nbody" becomes "#version X\n#define D\nbody". A source without a newline gets it
    // at the end.
    source.insert(line == source.end() ? line : line + 1, text.begin(), text.end());
    return source;
}

// Generated once per test program.
const std::map<std::string, std::vector<uint8_t>>& Assets()
{
    static const auto assets = [] {
        std::map<std::string, std::vector<uint8_t>> all;
        for (ContentGen::Asset& asset : ContentGen::BuildAllAssets())
            all.emplace(asset.path, std::move(asset.bytes));
        const std::string dir = DRAVO_SHADER_DIR;
        all["Shaders\\GLBVertexShader.cso"] = ReadFile(dir + "/GLBVertexShader.glsl");
        // The plain shader must already be stored, since operator[] on an absent path would yield
        // an empty source. WithDefine works on a copy, leaving the plain entry unchanged.
        all["Shaders\\GLBVertexShaderRigid.cso"] = WithDefine(all["Shaders\\GLBVertexShader.cso"], "RIGID_SKIN");
        all["Shaders\\GLBVertexShaderStatic.cso"] = WithDefine(all["Shaders\\GLBVertexShader.cso"], "NO_SKIN");
        all["Shaders\\GLBPixelShader.cso"] = ReadFile(dir + "/GLBPixelShader.glsl");
        all["Shaders\\particle_vs.cso"] = ReadFile(dir + "/particle_vs.glsl");
        all["Shaders\\texture_ps.cso"] = ReadFile(dir + "/texture_ps.glsl");
        return all;
    }();
    return assets;
}

} // namespace

RenderableList GameRenderables()
{
    return RenderableList::From(kBitmaps, kTextures, kModels);
}

Renderer::AssetReader GameAssets()
{
    return [](const std::string& path) {
        const auto found = Assets().find(path);
        if (found == Assets().end())
            throw std::runtime_error("Failed to load asset <" + path + ">");
        return found->second;
    };
}

} // namespace Dravo::TestAssets
