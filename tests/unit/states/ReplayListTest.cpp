// The replay list: rows newest first with date, length and size, a damaged file listed all the
// same, a click on a row asks to play it, the message over the list, Back.
#include "replay/ReplayFile.h"
#include "states/ReplayList.h"
#include "support/FakeHandler.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace Dravo {
namespace {

namespace fs = std::filesystem;
using Testing::ClickAt;
using Testing::FakeHandler;

// The time is set after the stream has closed, since a later write would move it forward again.
// Dating files into the past gives the list a definite order without any waiting.
void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes, int minutesOld)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::minutes(minutesOld));
}

// A replay whose last record arrived `lengthMs` after the start.
std::vector<uint8_t> Replay(uint32_t lengthMs)
{
    std::vector<uint8_t> file = EncodeReplayHeader({"map1", 1, 1765813394000});
    // Both records go into one buffer that is compressed as a single frame. The header stays in
    // front of it, outside the compression.
    std::vector<uint8_t> raw;
    const std::vector<uint8_t> marker = {11, 0, 0, 0, 0, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0};
    AppendReplayRecord(raw, 0, marker);
    AppendReplayRecord(raw, lengthMs, marker);
    const auto frame = CompressReplayFrame(raw);
    file.insert(file.end(), frame.begin(), frame.end());
    return file;
}

TEST(ReplayList, RowsNewestFirstAndWhatAClickDoes)
{
    const Testing::TempFolder temp("replay_list");
    const fs::path& folder = temp.Path();
    // The ages make the expected order new, broken, old. That differs from the order of creation
    // and from the alphabetical one, so neither can pass for sorting by time.
    WriteFile(folder / "old.vrp", Replay(605000), 30);
    WriteFile(folder / "broken.vrp", {'n', 'o', 'p', 'e'}, 20);
    WriteFile(folder / "new.vrp", Replay(65500), 10);
    // With age 0 this is the newest file, so it would take the first row if the list did not pass
    // over other extensions.
    WriteFile(folder / "notes.txt", {'x'}, 0);

    FakeHandler handler;
    ReplayList list(&handler, 1024, 768, "Cannot play broken.vrp: not a replay file", folder);
    ASSERT_EQ(list.Rows().size(), 3u);
    EXPECT_EQ(list.Rows()[0].path.filename(), "new.vrp");
    // 65500 ms is 65.5 seconds, shown as 01:05: the half second is dropped, not rounded up to
    // 01:06.
    EXPECT_EQ(list.Rows()[0].length, "01:05");
    EXPECT_EQ(list.Rows()[0].size, "1 KB");
    // Four bytes hold no readable header and so no date, and the file name stands in its column.
    EXPECT_EQ(list.Rows()[1].date, "broken.vrp");
    EXPECT_EQ(list.Rows()[1].length, "damaged");
    EXPECT_EQ(list.Rows()[2].length, "10:05");
    // Compares the width of the text alone, so the time zone of the machine running the test does
    // not matter.
    EXPECT_EQ(list.Rows()[2].date.size(), std::string("2025-12-15 16:23").size());

    const auto& draws = handler.Draw(list);
    // The colour is part of the check: a green share below one half rules out plain white text.
    bool messageShown = false;
    for (const Draw2D& d : draws)
        messageShown = messageShown || (d.text == "Cannot play broken.vrp: not a replay file" && d.color.g < 0.5f);
    EXPECT_TRUE(messageShown);

    // Rows count from zero, so one row height below the top is index 1, broken.vrp. A damaged row
    // still asks to be played.
    ClickAt(list, 300, ReplayList::kRowTop + ReplayList::kRowHeight + 5); // the second row
    ClickAt(list, 300, ReplayList::kRowTop + 3 * ReplayList::kRowHeight + 5); // below the rows
    ClickAt(list, 700, 650);                                                   // Back
    // Comparing the whole list also proves that the click below the three rows asked for nothing.
    EXPECT_EQ(handler.requests,
              (std::vector<std::string>{"PlayReplay " + (folder / "broken.vrp").string(), "GoToMainMenu"}));
    // The second list is built on a folder that no longer exists, which has to read as having no
    // replays and not as a failure.
    fs::remove_all(folder);

    FakeHandler empty;
    ReplayList none(&empty, 1024, 768, "", folder);
    const auto& texts = empty.Draw(none);
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const Draw2D& d) { return d.text == "No replays yet"; }));
}

} // namespace
} // namespace Dravo
