// vantrel-server: the reference game server. Reads the map's navigation mesh from the
// archives in the game folder, then runs lobby, character select and match until stopped
// (SIGINT or SIGTERM). One line per notable event on standard output.
#include <unistd.h>

#include <csignal>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "EnetTransport.h"
#include "GameServer.h"
#include "UdpDiscovery.h"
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

std::string HostName()
{
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0')
        return "vantrel-server";
    return name;
}

// The LAN discovery socket on the game's bind address, or null when it cannot be opened (one
// line says why): the game itself runs without it.
std::unique_ptr<Dravo::Server::UdpDiscovery> OpenDiscovery(const Dravo::Server::ServerOptions& options)
{
    if (options.lanPort == 0)
        return nullptr;
    try {
        auto discovery = std::make_unique<Dravo::Server::UdpDiscovery>(options.bindAddress, options.lanPort);
        std::cout << "answering LAN searches on port " << discovery->Port() << " as <"
                  << Dravo::Networking::SanitizeLanName(options.name) << ">\n";
        return discovery;
    } catch (const std::exception& e) {
        std::cout << "not answering LAN searches: " << e.what() << '\n';
        return nullptr;
    }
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
        options->port = transport.Port(); // the port bound (0 asks for any): LAN replies name it
        if (options->name.empty())
            options->name = HostName();
        Dravo::Server::GameServer server(*options, transport, std::move(pathfinder), std::cout);
        std::unique_ptr<Dravo::Server::UdpDiscovery> discovery = OpenDiscovery(*options);
        std::signal(SIGINT, RequestStop);
        std::signal(SIGTERM, RequestStop);
        std::cout << "listening on port " << transport.Port() << std::endl;
        // Lines leave once per poll (at most about a millisecond late, for those who read them
        // while the server runs): a flood of orders logs hundreds of lines a step, and writing
        // each on its own cost several milliseconds a step.
        while (!gStop) {
            server.Poll(SteadyMs(), 1);
            if (discovery)
                server.AnswerDiscovery(*discovery, SteadyMs());
            std::cout.flush();
        }
        std::cout << "server stopped\n";
    } catch (const std::exception& e) {
        std::cerr << "vantrel-server: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
