// The remembered match (rejoin.cfg) and the main menu's button for it.
#include "states/MainMenu.h"
#include "states/RejoinRecord.h"
#include "support/FakeHandler.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace Dravo {
namespace {

using Testing::FakeHandler;
using Testing::TempFolder;

// The temporary stream is destroyed at the end of the statement, which flushes and closes the file
// before the caller goes on to read it. Binary mode writes newlines and zero bytes as given, and
// opening truncates, so a second call on the same path replaces the earlier contents.
void WriteFile(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

TEST(RejoinRecord, RoundTripsInAFileOnlyItsUserMayRead)
{
    TempFolder folder("rejoin-record");
    const std::string path = (folder / "rejoin.cfg").string();
    WriteFile(path, "old"); // an older file with wider permissions is narrowed
    std::filesystem::permissions(path, std::filesystem::perms::all);
    RejoinRecord record{"127.0.0.1", 23119, {}};
    // Gives neighbouring bytes different values, 0xF0, 0xF1 and so on, so a dropped or swapped
    // byte shows in the comparison. They all have the top bit set, which would expose a mix-up of
    // signed and unsigned characters in the hex text.
    for (std::size_t i = 0; i < record.secret.size(); ++i)
        record.secret[i] = static_cast<uint8_t>(0xF0 + i);
    ASSERT_TRUE(SaveRejoinRecord(path, record));

    // Equality, not a test of single bits: the file was opened to everyone above, so saving has to
    // take away the group, other and execute bits as well as write the contents.
    EXPECT_EQ(std::filesystem::status(path).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const std::optional<RejoinRecord> read = FindRejoinRecord(path);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->host, record.host);
    EXPECT_EQ(read->port, record.port);
    EXPECT_EQ(read->secret, record.secret);
    ForgetRejoinRecord(path);
    EXPECT_FALSE(std::filesystem::exists(path));
    // A missing file is an ordinary answer, an empty optional, and not an error.
    EXPECT_FALSE(FindRejoinRecord(path));
}

TEST(RejoinRecord, BadContentsAreNoRecord)
{
    TempFolder folder("rejoin-bad");
    const std::string path = (folder / "rejoin.cfg").string();
    // Thirty-two hex digits for sixteen bytes, 00 to 0f. The cases below reuse this good line so
    // that what they reject is the part they change.
    const std::string secret = "secret 000102030405060708090a0b0c0d0e0f\n";
    WriteFile(path, "host example.lan\nport 23119\n" + secret);
    ASSERT_TRUE(FindRejoinRecord(path)); // the fixture itself is good
    // The ports 0, 70000 and -1 lie on both sides of the range 1 to 65535. The last case gives its
    // length explicitly because a std::string built from a bare literal would end at the zero byte
    // inside the host.
    const std::string cases[] = {
        "",
        "host example.lan\nport 23119\n",                                  // no secret
        "host example.lan\nport 0\n" + secret,                              // port out of range
        "host example.lan\nport 70000\n" + secret,
        "host example.lan\nport -1\n" + secret,
        "host exa mple\nport 23119\n" + secret,                             // not a host name
        "host \nport 23119\n" + secret,
        "host a\nport 23119\nsecret 0001\n",                                // secret too short
        "host a\nport 23119\nsecret 000102030405060708090a0b0c0d0e0g\n",    // not hex
        "host a\nport 23119\n" + secret + secret,                           // a line twice
        "host a\nport 23119\nname x\n" + secret,                            // an unknown line
        "host " + std::string(600, 'a') + "\nport 23119\n" + secret,        // too big
        std::string("host a\0\nport 23119\n", 20) + secret,
    };
    for (const std::string& text : cases) {
        WriteFile(path, text);
        EXPECT_FALSE(FindRejoinRecord(path)) << text;
    }
}

TEST(MainMenu, OffersToRejoinOnlyWhileAMatchIsRemembered)
{
    // Looks for the label among the recorded draws instead of asking the button for its state, so
    // the test holds for what the player sees.
    const auto hasRejoin = [](FakeHandler& handler, MainMenu& menu) {
        const auto& draws = handler.Draw(menu);
        return std::any_of(draws.begin(), draws.end(), [](const Draw2D& d) { return d.text == "Rejoin match"; });
    };
    FakeHandler without;
    MainMenu plain(&without, 1024, 768);
    EXPECT_FALSE(hasRejoin(without, plain));

    FakeHandler with;
    // Set before the menu is built, so the test does not depend on whether the menu asks for the
    // record when constructed or when drawn.
    with.rejoinRecord = true;
    MainMenu menu(&with, 1024, 768, "The match could not be rejoined.");
    EXPECT_TRUE(hasRejoin(with, menu));
    // The message and the button appear together: a failed attempt does not hide the offer while
    // the record is still there.
    const auto& draws = with.Draw(menu);
    EXPECT_TRUE(std::any_of(draws.begin(), draws.end(),
                            [](const Draw2D& d) { return d.text == "The match could not be rejoined."; }));
    // Every button stays clear of the next, Quit last.
    const GuiButton* buttons[] = {&menu.serverBrowserButton, &menu.settingsButton, &menu.replaysButton,
                                  &menu.rejoinButton, &menu.quitButton};
    // Five buttons make four neighbouring pairs. The comparison is strict, so two buttons that
    // merely touch fail as well.
    for (std::size_t i = 0; i + 1 < std::size(buttons); ++i)
        EXPECT_LT(buttons[i]->y + buttons[i]->height, buttons[i + 1]->y);
    // Ten pixels in from the corner keeps the click inside the button even after its float
    // position is cut to whole pixels.
    Testing::ClickAt(menu, static_cast<int32_t>(menu.rejoinButton.x) + 10, static_cast<int32_t>(menu.rejoinButton.y) + 10);
    EXPECT_EQ(with.requests.back(), "RejoinMatch");
}

} // namespace
} // namespace Dravo
