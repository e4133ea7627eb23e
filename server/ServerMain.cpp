// vantrel-server: the reference game server. Reads the map's navigation mesh from the
// archives in the game folder, then runs lobby, character select and match until stopped
// (SIGINT or SIGTERM). One line per notable event on standard output.
#include <csignal>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "EnetTransport.h"
#include "GameServer.h"
#include "assets/AssetManager.h"
#include "navmesh/NavMesh.h"

namespace {

volatile std::sig_atomic_t gStop = 0; // set by the signal handler, read by the loop

void RequestStop(int)
{
    gStop = 1;
}

std::int64_t SteadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

Dravo::Server::Pathfinder LoadPathfinder(const std::string& gameDir)
{
    Dravo::AssetManager assets;
    assets.MountArchive(gameDir + "/Maps/Map1.pak");
    Dravo::NavMesh mesh;
    mesh.Load(assets.LoadAssetLines("Maps/map1\\map1.nvm"));
    return Dravo::Server::Pathfinder(Dravo::BuildNavGrid(mesh));
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    std::optional<Dravo::Server::ServerOptions> options = Dravo::Server::ParseCommandLine(args, error);
    if (!options) {
        if (!error.empty()) {
            std::cerr << "vantrel-server: " << error << '\n';
            std::cerr << Dravo::Server::kUsage;
            return 2;
        }
        std::cout << Dravo::Server::kUsage;
        return 0;
    }
    try {
        Dravo::Server::Pathfinder pathfinder = LoadPathfinder(options->gameDir);
        Dravo::Server::EnetTransport transport(options->bindAddress, options->port);
        Dravo::Server::GameServer server(*options, transport, std::move(pathfinder), std::cout);
        std::signal(SIGINT, RequestStop);
        std::signal(SIGTERM, RequestStop);
        std::cout << "listening on port " << transport.Port() << std::endl;
        // Lines leave once per poll (at most about a millisecond late, for those who read them
        // while the server runs): a flood of orders logs hundreds of lines a step, and writing
        // each on its own cost several milliseconds a step.
        while (!gStop) {
            server.Poll(SteadyMs(), 1);
            std::cout.flush();
        }
        std::cout << "server stopped\n";
    } catch (const std::exception& e) {
        std::cerr << "vantrel-server: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
