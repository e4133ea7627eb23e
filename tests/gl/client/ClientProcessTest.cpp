// The client program as a player starts it: from its game folder, closed by the window's close button.
#include "support/TempFolder.h"
#include "support/X11Helpers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace Dravo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string ReadFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

class ClientProcess : public ::testing::Test {
protected:
    Testing::TempFolder dir{"client-process"};
    pid_t child = -1;

    void TearDown() override
    {
        if (child > 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
    }

    // The sound output: the null device, or ALSA asked for a card that does not exist.
    enum class Sound { Null, Missing };

    void Start(Sound sound = Sound::Null)
    {
        child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (::chdir(dir.Path().c_str()) != 0)
                ::_exit(127);
            std::freopen("stdout.txt", "w", stdout);
            std::freopen("stderr.txt", "w", stderr);
            ::setenv("VANTREL_LAN_QUERY", "127.0.0.1", 1); // a LAN search never leaves loopback
            if (sound == Sound::Null) {
                ::setenv("ALSOFT_DRIVERS", "null", 1);
            } else {
                ::setenv("ALSOFT_DRIVERS", "alsa", 1);
                ::setenv("ALSA_CARD", "VantrelNoSuchCard", 1);
                ::unsetenv("ALSOFT_LOGLEVEL");
            }
            ::execl(DRAVO_CLIENT_PATH, DRAVO_CLIENT_PATH, static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }

    // Waits for the program to end; returns its exit status or -1 on timeout.
    int Wait(std::chrono::seconds limit)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (::waitpid(child, &status, WNOHANG) == child) {
                child = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(20ms);
        }
        return -1;
    }

    std::string Out() { return ReadFile(dir / "stdout.txt"); }
    std::string Err() { return ReadFile(dir / "stderr.txt"); }

    // A game folder of its own: the built archives, and a settings file of the test.
    void MakeGameFolder()
    {
        for (const char* entry : {"Persons", "Buildings", "UI", "Maps", "Shaders.pak", "Sounds.pak"})
            fs::create_symlink(fs::path(DRAVO_GAME_DIR) / entry, dir / entry);
        std::ofstream(dir / "settings.cfg") << "window_mode=0\nvideo_mode=1024x768\nmaster_volume=0.5\nplayer_name=Ann\n";
    }

    // Waits for the window, then closes it as the close button does; the exit status.
    int CloseWhenShown()
    {
        unsigned long window = 0;
        for (int i = 0; i < 1000 && !window; ++i) {
            if (Out().find("Starting main game loop") != std::string::npos)
                window = Desktop::FindWindowByTitle("Vantrel's MOBA Game", child);
            std::this_thread::sleep_for(20ms);
        }
        EXPECT_NE(window, 0u) << Out() << Err();
        if (!window || !Desktop::SendCloseRequest(window))
            return -1;
        return Wait(30s);
    }
};

TEST_F(ClientProcess, OpensItsWindowAndEndsCleanlyWhenTheWindowIsClosed)
{
    MakeGameFolder();
    Start();
    ASSERT_EQ(CloseWhenShown(), 0) << Out() << Err();

    // The lines in their order, display modes between settings and window.
    const std::string out = Out();
    size_t at = 0;
    for (const char* line : {"Starting Vantrel's MOBA Game...\n", "Starting Vantrel's MOBA Game client...\n",
                             "Loading settings...\n", "==============\n", "mode: ", "Creating window...\n",
                             "Showing window....\n", "Starting main game loop\n", "Game loop has been stopped.\n",
                             "Stopping Vantrel's MOBA Game.\n"}) {
        const size_t found = out.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << out;
        at = found;
    }
    EXPECT_EQ(Err(), "");
    EXPECT_EQ(ReadFile(dir / "settings.cfg"),
              "window_mode=0\nvideo_mode=1024x768\nmaster_volume=0.500000\nplayer_name=Ann\nframe_cap=0\nrender_quality=auto\n");
}

// Without a sound device the client says so in one line of its own; the sound libraries say nothing.
TEST_F(ClientProcess, WithoutASoundDeviceOneLineSaysSoundIsOff)
{
    MakeGameFolder();
    Start(Sound::Missing);
    ASSERT_EQ(CloseWhenShown(), 0) << Out() << Err();
    EXPECT_EQ(Err(), "No audio device: sound is off\n");
}

TEST_F(ClientProcess, WithoutSettingsFileReportsTheErrorAndExitsZero)
{
    Start();
    ASSERT_EQ(Wait(30s), 0);
    EXPECT_EQ(Err(), "error :(: Could not open file ./settings.cfg\n");
    const std::string out = Out();
    EXPECT_EQ(out.rfind("Stopping Vantrel's MOBA Game.\n"), out.size() - 30);
    EXPECT_EQ(out.find("Starting main game loop"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "settings.cfg"));
}

} // namespace
} // namespace Dravo
