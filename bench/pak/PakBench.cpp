// Mounting the game's eight archives and reading every asset out of them, next to plain
// file reads of the same archives as the baseline a reader cannot beat.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "assets/AssetManager.h"
#include "assets/PakArchive.h"

using namespace Dravo;

namespace {

// Times the steps of getting data out of the archives: plain file reads, mounting, loading each
// listed asset, and loading one navigation mesh as lines. The first two report throughput over the
// same byte total, so their rates compare directly. The two loading benchmarks mount before their
// timed loop, with standard output redirected by QuietStdout just for that part.
const char* const kArchives[] = {
    "Persons/_Generic.pak",       "Persons/ChessPerson.pak", "Buildings/Tower.pak", "Persons/Minion.pak",
    "UI/Buttons/MenuButton.pak", "UI/MoveTo.pak",           "Maps/Map1.pak",       "Shaders.pak",
};

std::string ArchivePath(const char* archive)
{
    return std::string(DRAVO_GAME_DIR) + "/" + archive;
}

int64_t TotalArchiveBytes()
{
    // Reads the files in full just to learn their sizes, so it is called after the timed loops and
    // never inside them.
    int64_t total = 0;
    for (const char* archive : kArchives)
        total += int64_t(ReadFileContent(ArchivePath(archive)).size());
    return total;
}

// Mounting logs every entry to standard output; send it to /dev/null while timing so
// the figure is the reader's, not the terminal's.
class QuietStdout {
public:
    QuietStdout()
    {
        // Text still buffered from before must leave now, or it would end up in /dev/null.
        std::fflush(stdout);
        // The duplicate keeps the original output open, because dup2 below closes descriptor 1
        // before reusing it.
        saved = dup(STDOUT_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        close(null);
    }
    ~QuietStdout()
    {
        // Whatever was logged meanwhile may still sit in the buffer; flushing after the restore
        // would print it on the terminal.
        std::fflush(stdout);
        dup2(saved, STDOUT_FILENO);
        close(saved);
    }

private:
    int saved;
};

void BM_ReadArchiveFiles(benchmark::State& state)
{
    // All eight buffers stay alive together, as mounted archives do.
    for (auto _ : state) {
        std::vector<std::vector<uint8_t>> files;
        for (const char* archive : kArchives)
            files.push_back(ReadFileContent(ArchivePath(archive)));
        benchmark::DoNotOptimize(files.data());
    }
    state.SetBytesProcessed(state.iterations() * TotalArchiveBytes());
}
BENCHMARK(BM_ReadArchiveFiles);

void BM_MountGameArchives(benchmark::State& state)
{
    // Lives for the whole function, so the redirection is not timed, and output is back before the
    // library prints its results.
    QuietStdout quiet;
    for (auto _ : state) {
        // A new manager for each pass makes every mount start from nothing; its destruction is
        // timed too.
        AssetManager assets;
        for (const char* archive : kArchives)
            assets.MountArchive(ArchivePath(archive));
        benchmark::DoNotOptimize(assets.ArchiveCount());
    }
    state.SetBytesProcessed(state.iterations() * TotalArchiveBytes());
}
BENCHMARK(BM_MountGameArchives);

void BM_LoadEveryAsset(benchmark::State& state)
{
    AssetManager assets;
    std::vector<std::string> paths;
    {
        QuietStdout quiet;
        for (const char* archive : kArchives) {
            assets.MountArchive(ArchivePath(archive));
            // The archive is opened a second time only to list its entry paths; the loads below go
            // through the manager.
            const std::unique_ptr<PakArchive> listing = LoadPak(ArchivePath(archive));
            for (const PakEntry& entry : listing->Entries())
                paths.push_back(entry.path);
        }
    }
    int64_t bytes = 0;
    for (auto _ : state) {
        for (const std::string& path : paths) {
            const std::vector<uint8_t> asset = assets.LoadAsset(path);
            bytes += int64_t(asset.size());
            benchmark::DoNotOptimize(asset.data());
        }
    }
    // Already summed over all iterations, so it is not multiplied by their number as in the
    // benchmarks above.
    state.SetBytesProcessed(bytes);
    state.counters["assets"] = double(paths.size());
}
BENCHMARK(BM_LoadEveryAsset);

void BM_LoadNavMeshLines(benchmark::State& state)
{
    AssetManager assets;
    {
        QuietStdout quiet;
        assets.MountArchive(ArchivePath("Maps/Map1.pak"));
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(assets.LoadAssetLines("Maps/map1\\map1.nvm"));
}
BENCHMARK(BM_LoadNavMeshLines);

} // namespace

BENCHMARK_MAIN();
