// Main menu, server browser and settings menu: layout, clicks and what each screen asks for.
#include "app/KeyCodes.h"
#include "states/CConnectingState.h"
#include "states/MainMenu.h"
#include "states/ServerBrowser.h"
#include "states/SettingsMenu.h"
#include "support/FakeHandler.h"
#include "support/LanResponder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace Dravo {
namespace {

using Testing::ClickAt;
using Testing::FakeHandler;
using Kind = Draw2D::Kind;

std::vector<std::string> Texts(const std::vector<Draw2D>& draws)
{
    std::vector<std::string> texts;
    for (const auto& d : draws)
        if (d.kind == Kind::Text)
            texts.push_back(d.text);
    return texts;
}

// A handler whose player has a name.
struct NamedHandler : FakeHandler {
    std::string PlayerName() const override { return "Zoë Ann"; }
};

TEST(MainMenu, LayoutIn1024x768)
{
    NamedHandler handler;
    MainMenu menu(&handler, 1024, 768);
    const auto& draws = handler.Draw(menu);
    // Icon, label, then each button's image and text.
    ASSERT_EQ(draws.size(), 10u);
    EXPECT_EQ(draws[0].kind, Kind::Bitmap);
    EXPECT_EQ(draws[0].text, "GenericIcon");
    EXPECT_EQ(draws[0].rect.left, 50);
    EXPECT_EQ(draws[0].rect.right, 114);
    EXPECT_EQ(draws[1].text, "Zoë Ann"); // the player's name, beside the icon
    EXPECT_EQ(draws[1].rect.left, 124);
    const float ys[] = {50, 180, 310, 618};
    const char* labels[] = {"Server Browser", "Settings", "Replays", "Quit"};
    for (int i = 0; i < 4; ++i) {
        const Draw2D& image = draws[2 + 2 * i];
        EXPECT_EQ(image.text, "MenuButton");
        EXPECT_EQ(image.rect.left, 624);
        EXPECT_EQ(image.rect.top, ys[i]);
        EXPECT_EQ(image.rect.right - image.rect.left, 300);
        EXPECT_EQ(image.rect.bottom - image.rect.top, 80);
        EXPECT_EQ(draws[3 + 2 * i].text, labels[i]);
    }
}

TEST(MainMenu, ButtonsActOnAnyMouseButtonAndQuitShowsCursorOne)
{
    struct Case {
        int32_t x, y, button;
        const char* request;
    };
    const Case cases[] = {
        {700, 90, 0, "GoToServerBrowser"},
        {924, 260, 1, "GoToSettingsMenu"}, // bottom-right corner, right button
        {774, 350, 0, "GoToReplays "},      // below Settings
        {624, 698, 2, "SetState(null)"},   // Quit spans y 618 to 698
    };
    for (const auto& c : cases) {
        FakeHandler handler;
        MainMenu menu(&handler, 1024, 768);
        ClickAt(menu, c.x, c.y, c.button);
        EXPECT_EQ(handler.requests, std::vector<std::string>{c.request}) << c.x << "," << c.y;
    }

    FakeHandler handler;
    MainMenu menu(&handler, 1024, 768);
    menu.OnMouseMove(623, 650);
    menu.Update(16);
    EXPECT_TRUE(handler.requests.empty());
    menu.OnMouseMove(624, 618);
    menu.Update(16);
    menu.Update(16);
    EXPECT_EQ(handler.requests, (std::vector<std::string>{"SetCursorType 1", "SetCursorType 1"}));
    ClickAt(menu, 10, 10);
    EXPECT_EQ(handler.requests.size(), 2u); // outside every button: nothing
}

// Every button takes its own clicks, edges included, at every size the settings offer down to
// 640 x 480 (Replays once covered the upper part of Quit at 540 pixels high and less).
TEST(MainMenu, NoTwoButtonsOverlapAtAnyOfferedSize)
{
    const DisplayMode sizes[] = {{640, 480},   {720, 480},   {720, 576},   {800, 600},   {1024, 768},
                                 {1152, 864},  {1280, 720},  {1280, 800},  {1280, 1024}, {1366, 768},
                                 {1600, 900},  {1920, 1080}, {1920, 1200}, {2560, 1440}, {3840, 2160}};
    const char* requests[] = {"GoToServerBrowser", "GoToSettingsMenu", "GoToReplays ", "SetState(null)"};
    for (const DisplayMode& size : sizes) {
        FakeHandler handler;
        MainMenu menu(&handler, size.width, size.height);
        const GuiButton* buttons[] = {&menu.serverBrowserButton, &menu.settingsButton, &menu.replaysButton,
                                      &menu.quitButton};
        for (int i = 0; i < 4; ++i) {
            EXPECT_LT(buttons[i]->y + buttons[i]->height, i < 3 ? buttons[i + 1]->y : size.height)
                << size.width << "x" << size.height << ": " << buttons[i]->text;
            // Each corner and the middle of the button reach it, and nothing else.
            const auto left = static_cast<int32_t>(buttons[i]->x);
            const auto top = static_cast<int32_t>(buttons[i]->y);
            const auto right = static_cast<int32_t>(buttons[i]->x + buttons[i]->width);
            const auto bottom = static_cast<int32_t>(buttons[i]->y + buttons[i]->height);
            for (const auto& [x, y] : {std::pair{left, top}, {right, top}, {(left + right) / 2, (top + bottom) / 2},
                                       {left, bottom}, {right, bottom}}) {
                FakeHandler clicked;
                MainMenu fresh(&clicked, size.width, size.height);
                ClickAt(fresh, x, y);
                EXPECT_EQ(clicked.requests, std::vector<std::string>{requests[i]})
                    << size.width << "x" << size.height << " at " << x << "," << y;
            }
        }
    }
}

TEST(ServerBrowser, RefreshCheckboxAndBack)
{
    FakeHandler handler;
    ServerBrowser browser(&handler, 1024, 768);
    ClickAt(browser, 200, 90);
    EXPECT_EQ(browser.refreshButton.text, "Cancel");
    EXPECT_FLOAT_EQ(browser.refreshButton.color.r, 0.2f);
    ClickAt(browser, 420, 60); // the caption beside the box
    EXPECT_FALSE(browser.lanCheckbox.ticked);
    ClickAt(browser, 390, 70, 1);
    EXPECT_TRUE(browser.lanCheckbox.ticked);

    const auto& draws = handler.Draw(browser);
    ASSERT_FALSE(draws.empty());
    EXPECT_EQ(draws[0].text, "Lan servers");
    EXPECT_EQ(draws[0].rect.left, 400);
    EXPECT_EQ(draws[0].rect.top, 50);
    EXPECT_EQ(Texts(draws), (std::vector<std::string>{"Lan servers", "Cancel", "Back"}));
    EXPECT_EQ(draws.back().kind, Kind::FillRect); // the ticked box

    ClickAt(browser, 700, 650);
    EXPECT_EQ(handler.requests, std::vector<std::string>{"GoToMainMenu"});
}

// Ticked, Refresh queries the addresses of VANTREL_LAN_QUERY (here a responder on loopback),
// the answer shows as a row, and a click on the row connects to that server.
TEST(ServerBrowser, LanServersAreListedAndAClickConnects)
{
    Testing::LanResponder responder;
    ::setenv("VANTREL_LAN_QUERY", responder.Target().c_str(), 1);
    FakeHandler handler;
    ServerBrowser browser(&handler, 1024, 768);

    ClickAt(browser, 200, 90); // Refresh without the tick: nothing is sent, nothing listed
    EXPECT_FALSE(responder.WaitForQuery(100));
    EXPECT_EQ(Texts(handler.Draw(browser)), (std::vector<std::string>{"Lan servers", "Cancel", "Back"}));

    ClickAt(browser, 380, 60);
    ClickAt(browser, 200, 90);
    const std::optional<std::uint32_t> nonce = responder.WaitForQuery(1000);
    ASSERT_TRUE(nonce);
    EXPECT_EQ(Texts(handler.Draw(browser))[1], "Searching...");
    Networking::LanServerInfo info;
    info.nonce = *nonce;
    info.gamePort = responder.port; // nothing listens there for the game: connecting only starts
    info.players = 3;
    info.state = Networking::LanGameState::Match;
    info.name = "Den";
    responder.Send(Networking::EncodeLanReply(info));
    ASSERT_TRUE(browser.lanSearch);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (browser.lanSearch->Servers().empty() && std::chrono::steady_clock::now() < end) {
        browser.Update(16);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const std::vector<std::string> texts = Texts(handler.Draw(browser));
    ASSERT_EQ(texts.size(), 7u);
    EXPECT_EQ(texts[1], "Den");
    EXPECT_EQ(texts[2], "3/10");
    EXPECT_EQ(texts[3], "match");
    EXPECT_NE(texts[4].find(" ms"), std::string::npos);

    // Below the only row: nothing. On it: the connecting screen for the server's address.
    ClickAt(browser, 500, ServerBrowser::kRowTop + ServerBrowser::kRowHeight + 5);
    EXPECT_TRUE(handler.requests.empty());
    ClickAt(browser, 500, ServerBrowser::kRowTop + 5);
    EXPECT_EQ(handler.requests, std::vector<std::string>{"SetState"});
    EXPECT_NE(dynamic_cast<CConnectingState*>(handler.requested.get()), nullptr);

    // Unticked, the list goes.
    ClickAt(browser, 380, 60);
    browser.Update(16);
    EXPECT_EQ(Texts(handler.Draw(browser)).size(), 3u);
    EXPECT_FALSE(browser.FindRow(500, ServerBrowser::kRowTop + 5));
    ::unsetenv("VANTREL_LAN_QUERY");
}

class SettingsMenuTest : public ::testing::Test {
protected:
    FakeHandler handler;
    Settings settings;
    std::vector<std::string> changes;

    void SetUp() override
    {
        ::testing::internal::CaptureStdout();
        settings.SetDefaults({{1920, 1080}, {1280, 720}, {800, 600}});
        ::testing::internal::GetCapturedStdout();
        settings.SetString("player_name", "Ann");
        settings.onChange = [this](std::string key) { changes.push_back(key + "=" + settings.GetString(key)); };
    }
};

TEST_F(SettingsMenuTest, ListOpensShowsModesInOrderAndChoosesTheUpperRowOnABorder)
{
    SettingsMenu menu(&handler, 1024, 768, &settings);
    EXPECT_EQ(Texts(handler.Draw(menu)),
              (std::vector<std::string>{"Name:", "Ann", "Windowmode:", "Volume:", "Frame rate cap:", "Resolution:",
                                        "1024x768", "Render quality:", "Back", "Borderless", "100 %", "Display",
                                        "Auto"}));

    ClickAt(menu, 180, 45);
    EXPECT_TRUE(menu.listOpen);
    const auto& draws = handler.Draw(menu);
    std::vector<float> rowTops;
    for (const auto& d : draws)
        if (d.kind == Kind::FillRect && d.rect.left == 130) // the list's rows, not the name field
            rowTops.push_back(d.rect.top);
    EXPECT_EQ(rowTops, (std::vector<float>{60, 90, 120}));
    EXPECT_EQ(Texts(draws), (std::vector<std::string>{"Name:", "Ann", "Windowmode:", "Volume:", "Frame rate cap:",
                                                      "Resolution:", "1024x768", "Render quality:", "Back", "Borderless",
                                                      "100 %", "Display", "Auto", "1280x720", "1920x1080", "800x600"}));

    ClickAt(menu, 180, 90);
    EXPECT_FALSE(menu.listOpen);
    EXPECT_EQ(changes, std::vector<std::string>{"video_mode=1280x720"});
}

// The open list lies over the window-mode and volume selectors: its rows are drawn after them,
// and a click on a row behind a selector picks the row, not a step of the selector.
TEST_F(SettingsMenuTest, TheOpenListIsAboveTheSelectors)
{
    struct Case {
        int32_t x, y;
        const char* chosen;
    };
    for (const Case c : {Case{180, 75, "1280x720"}, Case{225, 105, "1920x1080"}, Case{135, 119, "1920x1080"}}) {
        SettingsMenu menu(&handler, 1024, 768, &settings);
        ClickAt(menu, 180, 45);
        const auto& draws = handler.Draw(menu);
        size_t lastSelectorDraw = 0;
        size_t firstRow = draws.size();
        for (size_t i = 0; i < draws.size(); ++i) {
            if (draws[i].kind == Kind::FillShape || draws[i].kind == Kind::DrawRect)
                lastSelectorDraw = i;
            if (draws[i].kind == Kind::FillRect && draws[i].rect.left == 130)
                firstRow = std::min(firstRow, i);
        }
        EXPECT_LT(lastSelectorDraw, firstRow);
        EXPECT_EQ(Texts(draws).back(), "800x600");

        changes.clear();
        ClickAt(menu, c.x, c.y);
        EXPECT_EQ(changes, std::vector<std::string>{std::string("video_mode=") + c.chosen}) << c.x << "," << c.y;
        EXPECT_FALSE(menu.listOpen);
    }
}

TEST_F(SettingsMenuTest, ClicksElsewhereCloseTheListAndReachTheWidgets)
{
    SettingsMenu menu(&handler, 1024, 768, &settings);
    ClickAt(menu, 180, 45);
    ClickAt(menu, 300, 75); // right half of the selector, beside the list
    EXPECT_FALSE(menu.listOpen);
    EXPECT_EQ(changes, std::vector<std::string>{"window_mode=2"});
    ClickAt(menu, 150, 75); // left half, list closed
    EXPECT_EQ(changes.back(), "window_mode=1");

    ClickAt(menu, 700, 650, 1); // right button: nothing, even on Back
    EXPECT_TRUE(handler.requests.empty());
    ClickAt(menu, 700, 650);
    EXPECT_EQ(handler.requests, std::vector<std::string>{"GoToMainMenu"});
}

TEST_F(SettingsMenuTest, UnknownWindowModeShowsNoLabelAndIgnoresClicks)
{
    settings.SetInt("window_mode", 7);
    changes.clear();
    SettingsMenu menu(&handler, 1024, 768, &settings);
    ClickAt(menu, 300, 75);
    EXPECT_TRUE(changes.empty());
    const auto texts = Texts(handler.Draw(menu));
    ASSERT_GE(texts.size(), 4u);
    EXPECT_EQ(texts[texts.size() - 4], ""); // the window mode's label; the volume's, frame cap's and quality's follow
}

// The volume row steps by 10 % and sets master_volume at once; a stored volume between steps
// shows the nearest step and is kept until a step is taken.
TEST_F(SettingsMenuTest, VolumeStepsSetTheMasterVolumeAtOnce)
{
    struct Case {
        const char* stored;
        const char* shown;
        int clickX;          // left or right half of the selector
        const char* changed; // master_volume after the click
    } cases[] = {
        {"1", "100 %", 150, "0.900000"}, {"0.37", "40 %", 300, "0.500000"}, {"0.04", "0 %", 150, "1.000000"},
        {"0", "0 %", 300, "0.100000"},   {"7", "100 %", 300, "0.000000"},
    };
    for (const Case& c : cases) {
        settings.SetString("master_volume", c.stored);
        changes.clear();
        SettingsMenu menu(&handler, 1024, 768, &settings);
        const auto texts = Texts(handler.Draw(menu));
        EXPECT_EQ(texts[texts.size() - 3], c.shown) << c.stored; // the frame cap's and quality's labels follow
        EXPECT_TRUE(changes.empty()) << c.stored << ": shown, not stored";
        ClickAt(menu, c.clickX, 105);
        EXPECT_EQ(changes, std::vector<std::string>{std::string("master_volume=") + c.changed}) << c.stored;
    }
}

// The frame cap row steps through Display, 60, 120, 144 and Unlimited, round at both ends, and
// sets frame_cap at once.
TEST_F(SettingsMenuTest, FrameCapStepsSetTheCapAtOnce)
{
    struct Case {
        int stored;
        const char* shown;
        int clickX;          // left or right half of the selector
        const char* changed; // frame_cap after the click
    } cases[] = {
        {0, "Display", 300, "60"}, {0, "Display", 150, "-1"}, {-1, "Unlimited", 300, "0"},
        {120, "120", 300, "144"},  {144, "144", 150, "120"},
    };
    for (const Case& c : cases) {
        settings.SetInt("frame_cap", c.stored);
        changes.clear();
        SettingsMenu menu(&handler, 1024, 768, &settings);
        const auto texts = Texts(handler.Draw(menu));
        EXPECT_EQ(texts[texts.size() - 2], c.shown) << c.stored; // the quality's label is last
        ClickAt(menu, c.clickX, 185);
        EXPECT_EQ(changes, std::vector<std::string>{std::string("frame_cap=") + c.changed}) << c.stored;
    }
}

// The render-quality row steps through Auto and 50 to 100 % and sets render_quality and the
// renderer's quality at once; a stored percent between steps shows the nearest step.
TEST_F(SettingsMenuTest, RenderQualityStepsTakeEffectAtOnce)
{
    struct Case {
        const char* stored;
        const char* shown;
        int clickX;          // left or right half of the selector
        const char* changed; // render_quality after the click
        int percent;         // the renderer's after the click, 0 for auto
    } cases[] = {
        {"auto", "Auto", 300, "50", 50}, {"auto", "Auto", 150, "100", 100}, {"100", "100 %", 300, "auto", 0},
        {"75", "80 %", 150, "70", 70},   {"junk", "Auto", 300, "50", 50},
    };
    for (const Case& c : cases) {
        settings.SetString("render_quality", c.stored);
        changes.clear();
        SettingsMenu menu(&handler, 1024, 768, &settings);
        EXPECT_EQ(Texts(handler.Draw(menu)).back(), c.shown) << c.stored;
        ClickAt(menu, c.clickX, 215);
        EXPECT_EQ(changes, std::vector<std::string>{std::string("render_quality=") + c.changed}) << c.stored;
        EXPECT_EQ(handler.renderer.IsRenderQualityAuto(), c.percent == 0) << c.stored;
        if (c.percent != 0)
            EXPECT_EQ(handler.renderer.RenderPercent(), c.percent) << c.stored;
    }
}

// The name row: typed text is kept (cleaned, trimmed) on Enter, on a click elsewhere and on
// leaving the menu; Escape and a name of nothing but spaces bring the stored one back.
TEST_F(SettingsMenuTest, NameIsKeptWhenTheFieldIsLeftAndRestoredByEscape)
{
    enum class Leave { Enter, Escape, ClickElsewhere, Back, Destroyed };
    struct Case {
        std::vector<std::string> typed; // after two Backspaces ("Ann" -> "A")
        Leave leave;
        const char* stored;
    };
    const Case cases[] = {
        {{"l", "é", " ", " "}, Leave::Enter, "Alé"},
        {{"l", "é"}, Leave::Escape, "Ann"},
        {{"x"}, Leave::ClickElsewhere, "Ax"},
        {{"x"}, Leave::Back, "Ax"},
        {{"x"}, Leave::Destroyed, "Ax"},
        {{"0123456789abcdefghij"}, Leave::Enter, "A"}, // one piece past 16 characters: refused
    };
    for (const Case& c : cases) {
        settings.SetString("player_name", "Ann");
        changes.clear();
        handler.requests.clear();
        auto menu = std::make_unique<SettingsMenu>(&handler, 1024, 768, &settings);
        ClickAt(*menu, 335, 145); // the field's right end: the caret after "Ann"
        ASSERT_TRUE(menu->nameField.focused);
        menu->OnKeyDown(Key::Backspace);
        menu->OnKeyDown(Key::Backspace);
        for (const std::string& t : c.typed)
            menu->OnText(t);
        switch (c.leave) {
        case Leave::Enter: menu->OnKeyDown(Key::Enter); break;
        case Leave::Escape: menu->OnKeyDown(Key::Escape); break;
        case Leave::ClickElsewhere: ClickAt(*menu, 600, 400); break;
        case Leave::Back: ClickAt(*menu, 700, 650); break;
        case Leave::Destroyed: menu.reset(); break;
        }
        EXPECT_EQ(settings.GetString("player_name"), c.stored) << c.typed[0];
        if (menu) {
            EXPECT_FALSE(menu->nameField.focused);
            EXPECT_EQ(menu->nameField.text, c.stored); // the field shows what is stored
        }
    }
    // A name of spaces only is no name.
    settings.SetString("player_name", "Ann");
    SettingsMenu menu(&handler, 1024, 768, &settings);
    ClickAt(menu, 335, 145);
    for (int i = 0; i < 4; ++i)
        menu.OnKeyDown(Key::Backspace);
    menu.OnText(" ");
    menu.OnKeyDown(Key::Enter);
    EXPECT_EQ(settings.GetString("player_name"), "Ann");
    // Keys do nothing while the field is not focused.
    menu.OnText("z");
    menu.OnKeyDown(Key::Backspace);
    EXPECT_EQ(menu.nameField.text, "Ann");
}

TEST_F(SettingsMenuTest, ResizeMovesBack)
{
    SettingsMenu menu(&handler, 1024, 768, &settings);
    menu.width = 1920;
    menu.height = 1080;
    menu.OnResize();
    EXPECT_EQ(menu.backButton.x, 1520);
    EXPECT_EQ(menu.backButton.y, 930);
}

} // namespace
} // namespace Dravo
