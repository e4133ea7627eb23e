// The loading screen: its message, the hand-over after the worker, and errors carried to the main thread.
#include "assets/AssetManager.h"
#include "render/PreparedRenderables.h"
#include "states/CLoadingState.h"
#include "support/FakeHandler.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <thread>

namespace Dravo {
namespace {

namespace fs = std::filesystem;
using Testing::FakeHandler;

// Runs frames (update, then draw) until the state asks for its successor (or throws).
void RunUntilRequest(CLoadingState& state, FakeHandler& handler)
{
    // The cap bounds the wait at 20000 rounds, at least 20 seconds with the 1 ms sleep. Running
    // out of rounds raises no failure here, so callers must check handler.requests themselves. An
    // exception from Update or Render passes straight through to the caller.
    for (int i = 0; i < 20000 && handler.requests.empty(); ++i) {
        state.Update(1);
        handler.Draw(state);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Gives each test its own AssetManager and handler. Members are destroyed in reverse order, so the
// handler, which keeps a raw pointer to assets, goes first.
class Loading : public ::testing::Test {
protected:
    // Read while the fixture is constructed, before a test body changes the process-wide current
    // directory.
    fs::path oldDir = fs::current_path();
    AssetManager assets;
    FakeHandler handler;

    void SetUp() override { handler.assets = &assets; }
    // Runs even when a failed ASSERT leaves the body early, so later tests don't inherit the
    // changed directory.
    void TearDown() override { fs::current_path(oldDir); }
};

TEST_F(Loading, MountsTheGameArchivesThenGoesToTheMainMenuOrTheConnectingScreen)
{
    fs::current_path(DRAVO_GAME_DIR);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    {
        CLoadingState loading(&handler, 1024, 768, "");
        // Drawn before the first Update. The reference is to the device's own list, which the next
        // Draw clears, so the checks on it come before RunUntilRequest.
        const auto& draws = handler.Draw(loading);
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].text, "Loading Assets..."); // however quickly the work went
        EXPECT_EQ(draws[0].rect.left, 462);
        EXPECT_EQ(draws[0].rect.top, 334);
        RunUntilRequest(loading, handler);
        EXPECT_EQ(loading.MessageIndex(), 1);
        EXPECT_EQ(handler.Draw(loading)[0].text, "Loading Shaders...");
    }
    // Ends the capture and discards the text; only stderr is compared.
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(handler.requests, std::vector<std::string>{"GoToMainMenu"});
    EXPECT_EQ(assets.ArchiveCount(), 9u); // the eight and Sounds.pak
}

// Sounds.pak is optional: without it the game goes on, silent, after one line.
TEST_F(Loading, WithoutTheSoundArchiveTheGameGoesOnAfterOneLine)
{
    const Testing::TempFolder folder("loading-test-nosound");
    // Links every entry the load needs except Sounds.pak, so that the relative archive names
    // resolve inside this folder.
    for (const char* entry : {"Persons", "Buildings", "UI", "Maps", "Shaders.pak"})
        fs::create_symlink(fs::path(DRAVO_GAME_DIR) / entry, folder / entry);
    fs::current_path(folder.Path());
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    {
        CLoadingState loading(&handler, 1024, 768, "");
        RunUntilRequest(loading, handler);
    }
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Could not load content of file <Sounds.pak>: sound effects are off\n");
    EXPECT_EQ(handler.requests, std::vector<std::string>{"GoToMainMenu"});
    EXPECT_EQ(assets.ArchiveCount(), 8u);
    // TearDown runs only after the body's locals are destroyed, so the directory is left here,
    // while the folder object is still alive.
    fs::current_path(oldDir);
}

// The client starts reading and decoding before its window exists: when that is already
// done, the screen still shows both messages, in order, before the main menu.
TEST_F(Loading, TakesALoadStartedBeforeItAndStillShowsBothMessages)
{
    fs::current_path(DRAVO_GAME_DIR);
    testing::internal::CaptureStdout();
    // With launch::async the work runs on its own thread at once; a deferred task would run only
    // inside wait().
    std::future<CLoadingState::Prepared> started =
        std::async(std::launch::async, [this] { return CLoadingState::MountAndPrepare(&assets); });
    started.wait();
    std::vector<std::string> shown;
    {
        CLoadingState loading(&handler, 1024, 768, "", std::move(started));
        for (int i = 0; i < 20000 && handler.requests.empty(); ++i) {
            loading.Update(1);
            // Once the request is made nothing more is drawn, so the last entry is the last frame
            // before the hand-over. The text is copied because each Draw clears the list.
            if (handler.requests.empty())
                shown.push_back(handler.Draw(loading)[0].text);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(handler.requests, std::vector<std::string>{"GoToMainMenu"});
    // Must stop the test when it fails, since front() and back() are undefined on an empty vector.
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown.front(), "Loading Assets...");
    EXPECT_EQ(shown.back(), "Loading Shaders...");
    EXPECT_EQ(assets.ArchiveCount(), std::size(CLoadingState::kArchives) + 1); // and Sounds.pak
    EXPECT_TRUE(handler.renderer.HasModel("map1"));
    EXPECT_TRUE(handler.renderer.HasModel("minion"));
}

TEST_F(Loading, AMissingArchiveEndsTheRunWithItsMessage)
{
    const Testing::TempFolder empty("loading-test");
    fs::current_path(empty.Path());
    CLoadingState loading(&handler, 1024, 768, "server");
    try {
        RunUntilRequest(loading, handler);
        // Reached if the load succeeds or the rounds run out. ADD_FAILURE doesn't return, so the
        // checks below still run.
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Could not load content of file <Persons/_Generic.pak>");
    }
    // The error surfaced while the first message was still the current one.
    EXPECT_EQ(loading.MessageIndex(), 0);
    EXPECT_TRUE(handler.requests.empty());
    fs::current_path(oldDir);
}

} // namespace
} // namespace Dravo
