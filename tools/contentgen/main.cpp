// contentgen OUTDIR: writes every generated game asset below OUTDIR. The asset path's
// folder part and file name become directories and a file ("Maps/map1\map1.glb" is
// written as OUTDIR/Maps/map1/map1.glb).
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "Content.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: contentgen OUTDIR\n");
        return 2;
    }
    try {
        const std::filesystem::path root = argv[1];
        for (const ContentGen::Asset& asset : ContentGen::BuildAllAssets()) {
            std::string relative = asset.path;
            for (char& c : relative)
                if (c == '\\')
                    c = '/';
            const std::filesystem::path file = root / relative;
            std::filesystem::create_directories(file.parent_path());
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            if (!out.write(reinterpret_cast<const char*>(asset.bytes.data()), std::streamsize(asset.bytes.size())))
                throw std::runtime_error("Could not write file <" + file.string() + ">");
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "contentgen: %s\n", error.what());
        return 1;
    }
    return 0;
}
