// Settings: file reading and writing, conversions and the display-mode table.
#include "common/Convert.h"
#include "app/Settings.h"
#include "app/TextFile.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include <unistd.h>

namespace Dravo {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh folder. `dir` must stay declared before `path`, which is built from it.
class SettingsFile : public ::testing::Test {
protected:
    Testing::TempFolder dir{"settings-test"};
    fs::path path = dir / "settings.cfg";

    // Replaces the whole file, so loops can call it once per case. The temporary stream closes at
    // the end of the statement, so the text is on disk before a load follows.
    void Write(const std::string& text)
    {
        std::ofstream(path, std::ios::binary) << text;
    }
    std::string Read()
    {
        std::ifstream file(path, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
    // Defaults without display modes, then the file.
    Settings LoadSettings()
    {
        Settings settings;
        ::testing::internal::CaptureStdout();
        settings.SetDefaults({});
        ::testing::internal::GetCapturedStdout();
        // The stdout capture has ended by now: Load may throw, and a capture left open would break
        // the next one, as gtest allows one at a time.
        settings.Load(path.string());
        return settings;
    }
};

TEST_F(SettingsFile, LoadsValuesAndSavesThemInTheFileFormat)
{
    // The input mixes both line endings and leaves the last line unended. It also gives no
    // player_name or frame_cap, so the saved text below must take those two from the defaults.
    Write("window_mode=2\nvideo_mode=1920x1080\r\nmaster_volume=0.5\nrender_quality=070");
    Settings settings = LoadSettings();
    EXPECT_EQ(settings.GetString("render_quality"), "70");
    EXPECT_EQ(settings.GetInt("window_mode"), 2);
    EXPECT_EQ(settings.GetString("video_mode"), "1920x1080");
    EXPECT_DOUBLE_EQ(settings.GetDouble("master_volume"), 0.5);

    settings.Save(path.string());
    EXPECT_EQ(Read(), "window_mode=2\nvideo_mode=1920x1080\nmaster_volume=0.500000\nplayer_name=" +
                          settings.GetString("player_name") + "\nframe_cap=0\nrender_quality=70\n");
    // A completed save leaves no temporary file behind.
    EXPECT_FALSE(fs::exists(path.string() + ".tmp"));
}

// Render quality is "auto" or a percent within 50..100; whatever else a file holds reads as auto.
TEST(RenderQualitySetting, ReadsAutoOrAClampedPercent)
{
    // A percent of 0 stands for auto. The text "0" is a number, though, so it clamps to 50 like
    // "20", while "-60" and the overflowing "99999999999" are not accepted as percents and give
    // auto.
    const struct {
        const char* text;
        int percent;
    } cases[] = {{"auto", 0}, {"75", 75}, {"100", 100}, {"50", 50}, {"20", 50}, {"0", 50}, {"250", 100},
                 {"99999999999", 0}, {"-60", 0}, {"7 5", 0}, {"", 0}, {"Auto", 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(RenderQualityPercent(c.text), c.percent) << c.text;
        // Auto must be written as a word: the text "0" would come back as 50.
        EXPECT_EQ(RenderQualityPercent(RenderQualityText(c.percent)), c.percent) << c.text;
    }
}

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnvironment {
public:
    // A null value removes the variable. The old value is copied before the change, because setenv
    // may invalidate the pointer that getenv returned.
    ScopedEnvironment(const char* name, const char* value) : name(name)
    {
        if (const char* old = std::getenv(name))
            previous = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnvironment()
    {
        if (previous)
            setenv(name, previous->c_str(), 1);
        else
            unsetenv(name);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const char* name;
    // Empty when the variable was not set, which is different from being set to an empty string:
    // the destructor unsets it in the first case and restores "" in the second.
    std::optional<std::string> previous;
};

TEST_F(SettingsFile, DefaultsSaveAsFiveLines)
{
    // Fixes the account name, so that the expected player_name does not depend on who runs the
    // test.
    ScopedEnvironment user("USER", "tester");
    Settings settings;
    ::testing::internal::CaptureStdout();
    settings.SetDefaults({});
    ::testing::internal::GetCapturedStdout();
    settings.Save(path.string());
    EXPECT_EQ(Read(), "window_mode=1\nvideo_mode=1024x768\nmaster_volume=1.000000\nplayer_name=tester\nframe_cap=0\nrender_quality=auto\n");
}

// Every choice of the menu reads back as written; anything else (a hand-edited file) is the
// display's rate, with one line, and never ends the run as other bad numbers do.
TEST_F(SettingsFile, FrameCapRoundTripsAndABadValueIsTheDisplaysRate)
{
    struct Case {
        const char* stored;
        int expected;
    };
    const Case cases[] = {
        {"0", 0}, {"60", 60}, {"120", 120}, {"144", 144}, {"-1", -1},
        {"75", 0}, {"-2", 0}, {"", 0}, {"60fps", 0}, {" 60", 0}, {"abc", 0}, {"99999999999", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        Write(std::string("frame_cap=") + c.stored + "\n");
        ::testing::internal::CaptureStderr();
        Settings settings = LoadSettings();
        const std::string errors = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(settings.GetInt("frame_cap"), c.expected);
        // Silence is expected only when the stored value was accepted. An expected 0 is ambiguous:
        // "0" is a valid choice and prints nothing, while "75" also ends as 0 but must print
        // something.
        EXPECT_EQ(errors.empty(), c.expected != 0 || std::string(c.stored) == "0") << errors;
        settings.Save(path.string());
        // The line feeds on both sides make this a whole-line match, so a stored "60fps" could not
        // pass for 60. The leading one works because frame_cap is not the first line saved.
        EXPECT_NE(Read().find("\nframe_cap=" + std::to_string(c.expected) + "\n"), std::string::npos) << Read();
    }
}

TEST(Settings, DefaultNameIsTheAccountsCleanedOrPlayer)
{
    struct Case {
        const char* user;
        const char* logname;
        const char* expected;
    };
    // USER wins over LOGNAME, which serves when USER is empty. Control bytes and invalid UTF-8 are
    // dropped but the printable rest of an escape sequence stays, as in "[31mred". The limit of 16
    // counts characters, not bytes: the accented name keeps 16 letters, which take 32 bytes.
    const Case cases[] = {
        {"ann", "other", "ann"},
        {"  bo b  ", nullptr, "bo b"},
        {"", "from_logname", "from_logname"},
        {"\x1b[31mred\x07", nullptr, "[31mred"},
        {"\x01\x02 \xff", nullptr, "Player"},
        {"abcdefghijklmnop qrst", nullptr, "abcdefghijklmnop"},
        {"ÉéÉéÉéÉéÉéÉéÉéÉé€", nullptr, "ÉéÉéÉéÉéÉéÉéÉéÉé"},
    };
    for (const auto& c : cases) {
        ScopedEnvironment user("USER", c.user);
        // A null here clears the variable, so the LOGNAME of whoever runs the test cannot slip in
        // as the fallback.
        ScopedEnvironment logname("LOGNAME", c.logname);
        EXPECT_EQ(DefaultPlayerName(), c.expected) << c.user;
    }
}

TEST_F(SettingsFile, PlayerNameRoundTripsAndIsCleanedWhenRead)
{
    struct Case {
        std::string line;
        std::string expected; // "keep": the name before the line stays
    };
    // Equals signs after the first belong to the name. The fourth case holds an escape byte, a
    // stray continuation byte, a right-to-left override and a cut-off sequence, and only "ab"
    // survives. Its literal is split in two because the b would otherwise be read as another hex
    // digit of \xae.
    const Case cases[] = {
        {"player_name=Ann Lee", "Ann Lee"},
        {"player_name=Zoë 火山 =x=", "Zoë 火山 =x="},
        {"player_name=  padded  \r", "padded"},
        {"player_name=a\x1b\x9b\xe2\x80\xae" "b\xc3", "ab"},
        {"player_name=" + std::string(40, 'n'), std::string(16, 'n')},
        {"player_name=\x01 \x02", "keep"},
        {"player_name=", "keep"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Makes the default name "keep", which must survive a line whose name cleans down to
        // nothing.
        ScopedEnvironment user("USER", "keep");
        Write(c.line + "\n");
        Settings settings = LoadSettings();
        EXPECT_EQ(settings.GetString("player_name"), c.expected);
        settings.Save(path.string());
        EXPECT_EQ(LoadSettings().GetString("player_name"), c.expected); // saved, read back
    }
}

struct LineCase {
    const char* file;
    int windowMode;
    const char* errorOutput;
};

TEST_F(SettingsFile, LineCases)
{
    // A window mode of 1 is the default, so it shows that no line took effect. A repeated key
    // takes its last value, a line that does not split into exactly two parts is reported and
    // skipped, and an unknown key is passed over silently. The 7 shows that loading does not check
    // the mode's range.
    const LineCase cases[] = {
        {"window_mode = 2\n", 1, ""},  // "window_mode " is no known key
        {"window_mode= 2\n", 2, ""},   // leading white space is skipped
        {"window_mode=2abc\n", 2, ""}, // digits up to the first non-digit
        {"window_mode=2\nwindow_mode=0\n", 0, ""},
        {"\nwindow_mode=0\n", 0, "Unexpected number of tokens in setting string \n"},
        {"window_mode=2=3\nsound\n", 1,
         "Unexpected number of tokens in setting string window_mode=2=3\n"
         "Unexpected number of tokens in setting string sound\n"},
        {"colour=blue\nwindow_mode=7\n", 7, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        Write(c.file);
        ::testing::internal::CaptureStderr();
        Settings settings = LoadSettings();
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.errorOutput);
        EXPECT_EQ(settings.GetInt("window_mode"), c.windowMode);

        // The file's text read without the file: the same settings and lines.
        ::testing::internal::CaptureStdout();
        Settings fromText;
        fromText.SetDefaults({});
        ::testing::internal::GetCapturedStdout();
        ::testing::internal::CaptureStderr();
        // LoadText must report the same bad lines as Load, so both paths are held to one expected
        // output.
        fromText.LoadText(c.file);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.errorOutput);
        EXPECT_EQ(fromText.GetInt("window_mode"), c.windowMode);
    }
}

TEST_F(SettingsFile, ConversionErrorsStopTheLoadWithTheirMessages)
{
    struct Case {
        const char* file;
        const char* message;
    };
    // The cases throw two different exception types, so the handler below catches their common
    // base and tells them apart by the exact message.
    const Case cases[] = {
        {"master_volume=abc\n", "invalid stod argument"},
        {"master_volume=1e999\n", "stod argument out of range"},
        {"window_mode=x\n", "invalid stoi argument"},
        {"window_mode=99999999999\n", "stoi argument out of range"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        Write(c.file);
        try {
            LoadSettings();
            ADD_FAILURE() << "no exception";
        } catch (const std::exception& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
    // Values read before the failing line keep their new value.
    Write("video_mode=800x600\nwindow_mode=oops\nmaster_volume=0.2\n");
    // Built by hand instead of with LoadSettings, because the exception would destroy that
    // function's local object and the half-loaded values could not be checked.
    Settings settings;
    ::testing::internal::CaptureStdout();
    settings.SetDefaults({});
    ::testing::internal::GetCapturedStdout();
    EXPECT_THROW(settings.Load(path.string()), std::invalid_argument);
    EXPECT_EQ(settings.GetString("video_mode"), "800x600");
    // The volume line comes after the failing one and is never reached, so the default of 1.0
    // remains rather than 0.2.
    EXPECT_DOUBLE_EQ(settings.GetDouble("master_volume"), 1.0);
}

// Found by fuzzing: the smallest subnormal volume, exact in hexadecimal, was kept as "5e-324",
// which then did not read back: the audio's start and Save at exit failed on it. The load stops
// on it instead; the smallest normal number still loads and reads back.
TEST_F(SettingsFile, VolumeThatWouldNotReadBackStopsTheLoad)
{
    try {
        Settings settings;
        settings.Load(std::string(DRAVO_REGRESSION_DIR) + "/settings-subnormal-volume.cfg");
        ADD_FAILURE() << "no exception";
    } catch (const std::out_of_range& error) {
        EXPECT_STREQ(error.what(), "stod argument out of range");
    }
    // Written in hexadecimal, the value is an exact power of two, so the comparison can be exact.
    Write("master_volume=0x1p-1022\n");
    EXPECT_EQ(LoadSettings().GetDouble("master_volume"), 0x1p-1022);
}

TEST_F(SettingsFile, MissingOrUnwritableFile)
{
    Settings settings;
    try {
        settings.Load((dir / "missing.cfg").string());
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), "Could not open file " + (dir / "missing.cfg").string());
    }
    // The missing parent folder is not created for the caller; the write throws instead.
    EXPECT_THROW(WriteLines((dir.Path() / "no-such-dir" / "x.cfg").string(), {"a"}), std::runtime_error);
}

TEST_F(SettingsFile, FailedSaveKeepsTheOldFile)
{
    Write("window_mode=0\n");
    // A directory where the temporary file must go makes the write fail.
    fs::create_directories(path.string() + ".tmp");
    // The new lines go to the ".tmp" name first, so a failure there leaves the real file
    // untouched. A directory blocks that name even for root, which file permissions would not.
    EXPECT_THROW(WriteLines(path.string(), {"window_mode=2"}), std::runtime_error);
    EXPECT_EQ(Read(), "window_mode=0\n");
}

TEST(Settings, EveryChangeIsAnnounced)
{
    Settings settings;
    std::vector<std::string> changed;
    settings.onChange = [&](std::string key) { changed.push_back(key); };
    settings.SetInt("window_mode", 2);
    // Setting the same value again still calls onChange; the handler gets no hint that nothing
    // changed.
    settings.SetInt("window_mode", 2);
    settings.SetString("video_mode", "800x600");
    EXPECT_EQ(changed, (std::vector<std::string>{"window_mode", "window_mode", "video_mode"}));
}

TEST(Settings, DisplayModeTableKeepsFirstModeOfEachResolutionInByteOrder)
{
    Settings settings;
    ::testing::internal::CaptureStdout();
    // 1920x1080 appears twice, at 60 and 144 Hz. The first part of the output lists both as given,
    // while the table after the separator holds the resolution once.
    settings.SetDefaults({{1920, 1080, 8, 8, 8, 60}, {800, 600, 8, 8, 8, 60}, {1920, 1080, 8, 8, 8, 144},
                          {1280, 720, 8, 8, 8, 60}, {1280, 1024, 8, 8, 8, 60}});
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "1920-1080\n800-600\n1920-1080\n1280-720\n1280-1024\n==============\n"
                   "mode: 1280x1024\nmode: 1280x720\nmode: 1920x1080\nmode: 800x600\n");
    // Names sort as text, not by size: "1280x1024" precedes "1280x720" because '1' is less than
    // '7', and "800x600" comes last.
    EXPECT_EQ(settings.GetVideoModeNames(),
              (std::vector<std::string>{"1280x1024", "1280x720", "1920x1080", "800x600"}));
    // The first entry for a resolution stays, so the later 144 Hz one does not replace it.
    EXPECT_EQ(settings.displayModes.at("1920x1080").refreshRate, 60);
}

// Lines as std::getline reads them from a file: a final line feed ends the last line.
TEST(TextFile, SplitLines)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(SplitLines(""), V{});
    EXPECT_EQ(SplitLines("a"), (V{"a"}));
    EXPECT_EQ(SplitLines("a\n"), (V{"a"}));
    EXPECT_EQ(SplitLines("a\r\nb"), (V{"a", "b"}));
    EXPECT_EQ(SplitLines("\n\n"), (V{"", ""}));
    // The last line loses its carriage return even without a line feed after it.
    EXPECT_EQ(SplitLines("a\r\r\n\r"), (V{"a\r", ""})); // one carriage return a line
    // The explicit length of 4 carries the zero byte into the string, and splitting must not stop
    // at it.
    EXPECT_EQ(SplitLines(std::string("a\0b\n", 4)), (V{std::string("a\0b", 3)}));
}

// There is one part more than there are separators, empty parts included, so "==" gives three. An
// empty string gives one empty part, whereas SplitLines gives no lines for it.
TEST(TextFile, SplitString)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(SplitString("a=b", '='), (V{"a", "b"}));
    EXPECT_EQ(SplitString("a=", '='), (V{"a", ""}));
    EXPECT_EQ(SplitString("=b", '='), (V{"", "b"}));
    EXPECT_EQ(SplitString("ab", '='), (V{"ab"}));
    EXPECT_EQ(SplitString("", '='), (V{""}));
    EXPECT_EQ(SplitString("==", '='), (V{"", "", ""}));
}

TEST(Convert, NumbersLikeTheStandardConversions)
{
    // Leading blanks are skipped and reading stops at the first character that does not fit the
    // number.
    EXPECT_EQ(StringToInt("  -12xyz"), -12);
    EXPECT_EQ(StringToInt("+7"), 7);
    EXPECT_THROW(StringToInt(""), std::invalid_argument);
    // One more than the largest 32-bit int.
    EXPECT_THROW(StringToInt("2147483648"), std::out_of_range);
    EXPECT_DOUBLE_EQ(StringToDouble(" 2.5e1x"), 25.0);
    EXPECT_THROW(StringToDouble("-"), std::invalid_argument);
    // The sum is 0.30000000000000004, which needs 17 significant digits; the six decimals of a
    // saved volume would bring back 0.3.
    EXPECT_EQ(StringToDouble(DoubleToRoundTripString(0.1 + 0.2)), 0.1 + 0.2);
}

} // namespace
} // namespace Dravo
