// pak: writes, lists and extracts .pak archives.
//   pak create OUT.pak ASSETPATH=FILE ...   entries in argument order, paths stored byte for byte
//   pak list ARCHIVE                        one line per entry: path, offset, size (tab-separated)
//   pak extract ARCHIVE ASSETPATH OUTFILE   writes one entry's bytes to OUTFILE
#include <cstdint>
#include <cstdio>
#include <exception>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "PakWriter.h"
#include "assets/PakArchive.h"

namespace {

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
        throw std::runtime_error("Could not write file <" + path + ">");
}

int Create(int argc, char** argv)
{
    std::vector<Dravo::PakInput> inputs;
    for (int i = 3; i < argc; ++i) {
        // The asset path ends at the first '=': asset paths never contain one, file names may.
        const std::string argument = argv[i];
        const size_t split = argument.find('=');
        if (split == std::string::npos || split == 0)
            throw std::runtime_error("expected ASSETPATH=FILE, got <" + argument + ">");
        inputs.push_back({argument.substr(0, split), Dravo::ReadFileContent(argument.substr(split + 1))});
    }
    WriteFile(argv[2], Dravo::BuildPak(inputs));
    return 0;
}

int List(const std::string& path)
{
    const auto archive = Dravo::ParsePak(Dravo::ReadFileContent(path), path);
    for (const Dravo::PakEntry& entry : archive->Entries())
        std::printf("%s\t%d\t%d\n", entry.path.c_str(), entry.offset, entry.size);
    return 0;
}

int Extract(const std::string& path, const std::string& assetPath, const std::string& outPath)
{
    const auto archive = Dravo::ParsePak(Dravo::ReadFileContent(path), path);
    if (!archive->Contains(assetPath)) {
        std::fprintf(stderr, "pak: no entry <%s> in <%s>\n", assetPath.c_str(), path.c_str());
        return 1;
    }
    WriteFile(outPath, archive->Read(assetPath));
    return 0;
}

int Usage()
{
    std::fprintf(stderr,
                 "usage: pak create OUT.pak ASSETPATH=FILE ...\n"
                 "       pak list ARCHIVE\n"
                 "       pak extract ARCHIVE ASSETPATH OUTFILE\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    const std::string command = argv[1];
    try {
        if (command == "create" && argc >= 3)
            return Create(argc, argv);
        if (command == "list" && argc == 3)
            return List(argv[2]);
        if (command == "extract" && argc == 5)
            return Extract(argv[2], argv[3], argv[4]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "pak: %s\n", error.what());
        return 1;
    }
    return Usage();
}
