// Server packets played into a fresh match the way the client receives them: the inputs of
// fuzz_client_packets (FuzzInput.h), and the match tests' regression cases of it. Each packet
// goes through the connection's checks to the match's handlers, as a receive event does; each
// frame record updates the match, which plays the queued server frames back. After the input a
// few more frames pass and the match is drawn once with the scoreboard open, on the game's
// archives.
#pragma once
#include "FuzzInput.h"
#include "FuzzScene.h"
#include "PakWriter.h"
#include "app/IClientState.h"
#include "app/KeyCodes.h"
#include "game/ClientContent.h"
#include "match/Game.h"
#include "net/ClientNetworkManager.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace Dravo::Fuzz {

class ClientReplay {
public:
    // Mounts the archives of `gameDir` and loads every renderable, as the loading screen does.
    explicit ClientReplay(const std::string& gameDir) : handler(*this)
    {
        MountSmallNavMesh();
        MountGameArchives(assets, gameDir);
        renderer = MakeRecordingRenderer();
        renderer->LoadRenderables(&assets, RenderableList::From(kBitmaps, kTextures, kModels));
    }

    // One match from the start. A handler or playback that throws ends the client's run with
    // the message: the match is over for this input. Those are the documented errors: a message
    // before the first frame marker (std::out_of_range) and an effect whose files are missing
    // (std::runtime_error).
    void Play(std::span<const uint8_t> input)
    {
        now = 1000;
        ParticleSpawnAccumulator() = 0.0; // particle spawns; each match has its own random stream

        auto owned = std::make_unique<ClientNetworkManager>(NullStream(), NullStream());
        ClientNetworkManager* network = owned.get(); // the game owns it; the records go in through it
        network->ConnectOffline();
        Game game(std::move(owned), &handler, 1280, 720, {[this] { return now; }, nullptr, &NullStream(), &NullStream()});
        auto frame = [&] {
            now += static_cast<int64_t>(kClientFrameMs);
            game.Update(kClientFrameMs);
        };
        try {
            ReadClientRecords(input, [&](Bytes bytes) { network->Receive(std::move(bytes)); }, frame);
            for (int i = 0; i < 8; ++i)
                frame();
        } catch (const std::out_of_range&) {
            return;
        } catch (const std::runtime_error&) {
            return;
        }
        // Tab held: the scoreboard is drawn too, from whatever names and scores arrived.
        game.OnKeyDown(Key::Tab);
        renderer->BeginFrame();
        renderer->UpdateCamera();
        game.Render(renderer.get());
        renderer->EndFrame();
        static_cast<RecordingDevice*>(renderer->GetDevice())->stateChanges.clear();
    }

private:
    // What the match asks of the client: the renderer and the archives; screen changes are ignored.
    class Handler : public IClientStateHandler {
    public:
        explicit Handler(ClientReplay& replay) : replay(replay) {}
        void SetState(std::unique_ptr<IClientState>) override {}
        void StartGame(std::unique_ptr<ClientNetworkManager>) override {}
        void GoToLobby(std::string) override {}
        void GoToCharacterSelect(std::unique_ptr<ClientNetworkManager>) override {}
        void GoToSettingsMenu() override {}
        void GoToMainMenu() override {}
        void GoToServerBrowser() override {}
        void GoToReplays(std::string) override {}
        void PlayReplay(std::string) override {}
        void SetCursorType(CursorType) override {}
        void SetHandCursor() override {}
        Renderer* GetRenderer() override { return replay.renderer.get(); }
        AssetManager* GetAssetManager() override { return &replay.assets; }

    private:
        ClientReplay& replay;
    };

    // Each match loads the map's navigation mesh, which playback never reads: an archive
    // mounted ahead of the game's gives it one triangle, so that a match starts in microseconds.
    void MountSmallNavMesh()
    {
        const std::string mesh = "v 0 0 0\nv 100 0 0\nv 0 0 -100\nf 0 1 2\n";
        const std::vector<uint8_t> pak = BuildPak({{"Maps/map1\\map1.nvm", {mesh.begin(), mesh.end()}}});
        const auto path = std::filesystem::temp_directory_path() /
                          ("client-replay-" + std::to_string(::getpid()) + ".pak");
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(pak.data()), std::streamsize(pak.size()));
        assets.MountArchive(path.string());
        std::filesystem::remove(path);
    }

    AssetManager assets;
    std::unique_ptr<Renderer> renderer;
    Handler handler;
    int64_t now = 0;
};

} // namespace Dravo::Fuzz
