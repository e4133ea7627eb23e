// The Client's frame loop and state switching, driven by small scripted states in a real window.
#include "client/Client.h"
#include "app/Window.h"
#include "render/Renderer.h"
#include "support/TempFolder.h"
#include "support/X11Helpers.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <unistd.h>

namespace Dravo {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> events;

// A state whose every operation is logged under its name and may run a script.
class ScriptedState : public IClientState {
public:
    ScriptedState(IClientStateHandler* handler, int32_t width, int32_t height, std::string name)
        : IClientState(handler, width, height), name(std::move(name)) {}
    ~ScriptedState() override
    {
        events.push_back(name + ".destroyed");
        alive = false;
    }

    void Update(float) override
    {
        Touch("Update");
        ++frames;
        if (onUpdate)
            onUpdate(*this);
    }
    void Render(Renderer*) override { Touch("Render"); }
    void OnKeyDown(uint8_t key) override
    {
        Touch("KeyDown " + std::to_string(key));
        if (onKeyDown)
            onKeyDown(*this, key);
    }
    void OnKeyUp(uint8_t key) override { Touch("KeyUp " + std::to_string(key)); }
    void OnMouseDown(int32_t button) override
    {
        Touch("MouseDown " + std::to_string(button));
        if (onMouseDown)
            onMouseDown(*this, button);
    }
    void OnMouseUp(int32_t button) override { Touch("MouseUp " + std::to_string(button)); }
    void OnMouseMove(int32_t x, int32_t y) override
    {
        IClientState::OnMouseMove(x, y);
        Touch("MouseMove");
    }
    void OnResize() override { Touch("Resize " + std::to_string(width) + "x" + std::to_string(height)); }
    FramePace Pace() const override { return pace; }

    std::function<void(ScriptedState&)> onUpdate;
    std::function<void(ScriptedState&, uint8_t)> onKeyDown;
    std::function<void(ScriptedState&, int32_t)> onMouseDown;
    int frames = 0;
    FramePace pace = FramePace::Menu;

private:
    void Touch(const std::string& what)
    {
        EXPECT_TRUE(alive) << name << " used after it was destroyed";
        events.push_back(name + "." + what);
    }
    std::string name;
    bool alive = true;
};

class ClientLoop : public ::testing::Test {
protected:
    Testing::TempFolder dir{"client-test"};
    fs::path oldDir = fs::current_path();
    Client client;

    void SetUp() override
    {
        events.clear();
        fs::current_path(dir.Path());
        std::ofstream("settings.cfg") << "window_mode=0\nvideo_mode=640x480\nmaster_volume=0.25\nplayer_name=Zoë Ann\n";
    }
    void TearDown() override
    {
        fs::current_path(oldDir);
    }

    // Runs the client with a first state built by the test; stdout is captured.
    std::string Run(const std::function<void(ScriptedState&)>& setup)
    {
        ::testing::internal::CaptureStdout();
        client.Run("", [&](IClientStateHandler* handler, int32_t w, int32_t h) {
            auto state = std::make_unique<ScriptedState>(handler, w, h, "A");
            setup(*state);
            return state;
        });
        return ::testing::internal::GetCapturedStdout();
    }

    // Moves the pointer to (dx, dy) in the window, then runs the further xdotool actions.
    void PointerAt(int dx, int dy, const std::string& actions)
    {
        int x = 0;
        int y = 0;
        glfwGetWindowPos(client.GetWindow()->GetHandle(), &x, &y);
        Desktop::Shell("xdotool mousemove --sync " + std::to_string(x + dx) + " " + std::to_string(y + dy) + " " +
                       actions);
    }

    // A state made to follow a switch: once the double-click time since now has passed, it
    // clicks the left button where the pointer rests (a deliberate second click).
    static void ClickOnceTheDoubleClickTimeHasPassed(ScriptedState& state)
    {
        const auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(Client::kDoubleClickMs + 100);
        state.onUpdate = [due, clicked = false](ScriptedState&) mutable {
            if (clicked || std::chrono::steady_clock::now() < due)
                return;
            clicked = true;
            Desktop::Shell("xdotool click 1");
        };
    }

    std::vector<std::string> TurnsWithOneKey(FramePace pace);

    static bool Contains(const std::string& event)
    {
        return std::find(events.begin(), events.end(), event) != events.end();
    }
    static size_t IndexOf(const std::string& event)
    {
        return std::find(events.begin(), events.end(), event) - events.begin();
    }
};

// Gives up after this many frames so that a lost X event cannot hang the run.
constexpr int kFrameLimit = 2000;

TEST_F(ClientLoop, SwitchFromUpdateDrawsTheNewStateInTheSameFrameAndQuitSavesSettings)
{
    const std::string out = Run([](ScriptedState& a) {
        a.onUpdate = [](ScriptedState& self) {
            auto b = std::make_unique<ScriptedState>(self.handler, self.width, self.height, "B");
            b->onUpdate = [](ScriptedState& s) { s.handler->SetState(nullptr); };
            self.handler->SetState(std::move(b));
        };
    });
    std::vector<std::string> seen;
    for (const auto& e : events)
        if (e.find("MouseMove") == std::string::npos) // the pointer may rest over the new window
            seen.push_back(e);
    EXPECT_EQ(seen, (std::vector<std::string>{"A.Update", "A.destroyed", "B.Render", "B.Update", "B.destroyed"}));
    EXPECT_EQ(client.CurrentState(), nullptr);
    EXPECT_NE(out.find("Starting main game loop\n"), std::string::npos);
    EXPECT_NE(out.find("Game loop has been stopped.\n"), std::string::npos);
    // The loaded values, written back in the file format.
    std::ifstream file("settings.cfg");
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_EQ(text.str(),
              "window_mode=0\nvideo_mode=640x480\nmaster_volume=0.250000\nplayer_name=Zoë Ann\nframe_cap=0\nrender_quality=auto\n");
    EXPECT_EQ(client.PlayerName(), "Zoë Ann");
}

// The volume stored in settings.cfg is heard from the first frame, not only after a change.
TEST_F(ClientLoop, TheStoredVolumeHoldsFromTheStart)
{
    float volume = -1.0f;
    Run([&](ScriptedState& a) {
        a.onUpdate = [&](ScriptedState& self) {
            volume = client.GetAudio().GetMasterVolume();
            self.handler->SetState(nullptr);
        };
    });
    if (volume == 0.0f)
        GTEST_SKIP() << "no sound device";
    EXPECT_FLOAT_EQ(volume, 0.25f);
}

// The stored render quality holds from the first frame. Stepped frames (replays compared
// picture by picture) hold an automatic quality at 100 %: it follows the frames' wall times, which
// differ from run to run.
TEST_F(ClientLoop, TheStoredRenderQualityHoldsFromTheStartAndSteppedFramesDrawAtFullSize)
{
    const struct {
        const char* stored;
        float frameStepMs;
        bool automatic;
        int percent; // checked when not automatic
    } cases[] = {{"70", 0.0f, false, 70}, {"auto", 0.0f, true, 0}, {"auto", 16.666667f, false, 100},
                 {"60", 16.666667f, false, 60}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + (c.frameStepMs > 0.0f ? ", stepped" : ""));
        std::ofstream("settings.cfg") << "window_mode=0\nvideo_mode=640x480\nrender_quality=" << c.stored << "\n";
        Client stepped;
        stepped.SetPlaybackOptions("", c.frameStepMs, 0);
        bool automatic = false;
        int percent = 0;
        ::testing::internal::CaptureStdout();
        stepped.Run("", [&](IClientStateHandler* handler, int32_t w, int32_t h) {
            auto state = std::make_unique<ScriptedState>(handler, w, h, "A");
            state->onUpdate = [&](ScriptedState& self) {
                automatic = self.handler->GetRenderer()->IsRenderQualityAuto();
                percent = self.handler->GetRenderer()->RenderPercent();
                self.handler->SetState(nullptr);
            };
            return state;
        });
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(automatic, c.automatic);
        if (!c.automatic)
            EXPECT_EQ(percent, c.percent);
    }
}

TEST_F(ClientLoop, UnknownVideoModeOpensA1024x768Window)
{
    Run([](ScriptedState& a) {
        a.onUpdate = [](ScriptedState& self) {
            EXPECT_EQ(self.width, 1024);
            EXPECT_EQ(self.height, 768);
            self.handler->SetState(nullptr);
        };
    });
    EXPECT_EQ(client.GetWindow()->width, 1024);
}

TEST_F(ClientLoop, ClickSwitchesAfterTheHookReturnedAndQuitEndsWithoutAnotherFrame)
{
    Run([this](ScriptedState& a) {
        a.onUpdate = [this](ScriptedState& self) {
            if (self.frames == 1) {
                PointerAt(100, 50, "click 2");
            }
            if (self.frames > kFrameLimit)
                self.handler->SetState(nullptr);
        };
        a.onMouseDown = [](ScriptedState& self, int32_t) {
            auto b = std::make_unique<ScriptedState>(self.handler, self.width, self.height, "B");
            ClickOnceTheDoubleClickTimeHasPassed(*b);
            b->onMouseDown = [](ScriptedState& s, int32_t) { s.handler->SetState(nullptr); };
            self.handler->SetState(std::move(b));
            // The state is still current while its own operation runs.
            EXPECT_EQ(static_cast<Client*>(self.handler)->CurrentState(), &self);
        };
    });
    // The first click switches once A's hook has returned; the second one, on B, quits at once.
    ASSERT_TRUE(Contains("A.MouseDown 2")) << "the click did not arrive";
    EXPECT_EQ(events[IndexOf("A.MouseDown 2") + 1], "A.destroyed");
    ASSERT_TRUE(Contains("B.MouseDown 0"));
    EXPECT_EQ(events[IndexOf("B.MouseDown 0") + 1], "B.destroyed");
    EXPECT_EQ(events.back(), "B.destroyed");
}

// Two buttons in one place on two screens: the second click, with the pointer not moved since
// the switch, must land where the pointer is.
TEST_F(ClientLoop, NewStateStartsWithThePointerWhereItRests)
{
    int32_t seenX = -1;
    int32_t seenY = -1;
    Run([&](ScriptedState& a) {
        a.onUpdate = [this](ScriptedState& self) {
            if (self.frames == 1) {
                PointerAt(120, 70, "click 1");
            }
            if (self.frames > kFrameLimit)
                self.handler->SetState(nullptr);
        };
        a.onMouseDown = [&](ScriptedState& self, int32_t) {
            auto b = std::make_unique<ScriptedState>(self.handler, self.width, self.height, "B");
            ClickOnceTheDoubleClickTimeHasPassed(*b);
            b->onMouseDown = [&](ScriptedState& s, int32_t) {
                seenX = s.mouseX;
                seenY = s.mouseY;
                s.handler->SetState(nullptr);
            };
            self.handler->SetState(std::move(b));
        };
    });
    ASSERT_TRUE(Contains("B.MouseDown 0")) << "the second click did not arrive";
    EXPECT_EQ(seenX, 120);
    EXPECT_EQ(seenY, 70);
}

// Back and Leave sit where Quit sits on the main menu: the second press of a double-click must
// not reach the screen the first one opened. A press after the double-click time works at once,
// and the release of a dropped press is dropped with it.
TEST_F(ClientLoop, APressRightAfterASwitchIsDroppedAndALaterOneArrives)
{
    int64_t now = 1000;
    client.SetClock([&] { return now; });
    auto click = [this] {
        client.GetWindow()->HandleMouseButton(GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS);
        client.GetWindow()->HandleMouseButton(GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE);
    };
    Run([&](ScriptedState& a) {
        a.onUpdate = [&](ScriptedState& self) {
            auto b = std::make_unique<ScriptedState>(self.handler, self.width, self.height, "B");
            b->onUpdate = [&](ScriptedState& s) {
                // The switch came at 1000; a press that reaches B asks for nothing, so that the
                // hook never ends B inside its own update.
                const int64_t times[] = {1100, 1250, 1400};
                if (s.frames <= 3) {
                    now = times[s.frames - 1];
                    click();
                } else {
                    s.handler->SetState(nullptr);
                }
            };
            self.handler->SetState(std::move(b));
        };
    });
    std::vector<std::string> presses;
    for (const auto& e : events)
        if (e.rfind("B.MouseDown", 0) == 0 || e.rfind("B.MouseUp", 0) == 0)
            presses.push_back(e);
    EXPECT_EQ(presses, (std::vector<std::string>{"B.MouseDown 0", "B.MouseUp 0"}));
}

TEST_F(ClientLoop, KeysAndCursorReachTheStateAsCodesAndWholePixels)
{
    Run([this](ScriptedState& a) {
        a.onUpdate = [this](ScriptedState& self) {
            if (self.frames == 1) {
                PointerAt(30, 40, "key a Escape Left F1");
            }
            if (self.frames > kFrameLimit)
                self.handler->SetState(nullptr);
        };
        a.onKeyDown = [](ScriptedState& self, uint8_t key) {
            if (key == 34)
                self.handler->SetState(nullptr);
        };
    });
    std::vector<std::string> keys;
    for (const auto& e : events)
        if (e.rfind("A.Key", 0) == 0)
            keys.push_back(e);
    EXPECT_EQ(keys, (std::vector<std::string>{"A.KeyDown 65", "A.KeyUp 65", "A.KeyDown 0", "A.KeyUp 0",
                                              "A.KeyDown 7", "A.KeyUp 7", "A.KeyDown 34"}));
    EXPECT_TRUE(Contains("A.MouseMove"));
}

TEST_F(ClientLoop, ResizeReachesTheStateUnlessTheWindowIsClosing)
{
    Run([this](ScriptedState& a) {
        a.onUpdate = [this](ScriptedState& self) {
            Window* window = client.GetWindow();
            if (self.frames == 1) {
                // A setting change resizes the window to the chosen display mode.
                client.GetSettings().displayModes["800x600"] = DisplayMode{800, 600};
                client.GetSettings().SetString("video_mode", "800x600");
            }
            if (self.width == 800 && self.height == 600) {
                glfwSetWindowShouldClose(window->GetHandle(), GLFW_TRUE);
                window->HandleSize(320, 200); // arrives while closing: not forwarded
            }
            if (self.frames > kFrameLimit)
                self.handler->SetState(nullptr);
        };
    });
    EXPECT_TRUE(Contains("A.Resize 800x600"));
    EXPECT_FALSE(Contains("A.Resize 320x200"));
    EXPECT_EQ(client.GetWindow()->width, 320);
}

// Thirty turns of a screen of `pace` with nothing happening but a key in the tenth: the
// updates, draws and the key, in order.
std::vector<std::string> ClientLoop::TurnsWithOneKey(FramePace pace)
{
    Run([&](ScriptedState& a) {
        a.pace = pace;
        a.onUpdate = [this](ScriptedState& self) {
            if (self.frames == 10)
                client.GetWindow()->HandleKey(GLFW_KEY_A, GLFW_PRESS);
            if (self.frames == 30)
                self.handler->SetState(nullptr);
        };
    });
    std::vector<std::string> seen;
    for (const auto& e : events)
        if (e == "A.Update" || e == "A.Render" || e.rfind("A.KeyDown", 0) == 0)
            seen.push_back(e);
    return seen;
}

// A menu with nothing new is not drawn again each turn (its picture stays); a key has it drawn
// in the turn it came in.
TEST_F(ClientLoop, AnIdleMenuSkipsFramesAndInputRedrawsItAtOnce)
{
    const std::vector<std::string> seen = TurnsWithOneKey(FramePace::Menu);
    const auto key = std::find(seen.begin(), seen.end(), "A.KeyDown 65");
    ASSERT_LT(key + 1, seen.end());
    EXPECT_EQ(*(key + 1), "A.Render");
    EXPECT_LT(std::count(seen.begin(), seen.end(), "A.Render"), 15) << "an idle menu drew nearly every turn";
}

TEST_F(ClientLoop, TheMatchIsDrawnEveryTurn)
{
    const std::vector<std::string> seen = TurnsWithOneKey(FramePace::Match);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "A.Render"), 29); // the thirtieth turn quits
}

} // namespace
} // namespace Dravo
