// Archive reading and the asset manager: the log lines, lookups, rejected archives,
// mount order, line splitting and the writer's limits.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <functional>
#include <list>
#include <stdexcept>

#include "support/PakFixture.h"
#include "PakWriter.h"
#include "assets/AssetManager.h"
#include "assets/PakArchive.h"
#include "support/TempFolder.h"

using namespace Dravo;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

// Writes the bytes to a fresh file in the program's own temporary folder (removed when it
// ends); returns its path.
std::string WriteTemp(const std::string& name, const std::vector<uint8_t>& bytes)
{
    // The folder is a function-level static, so the first call creates it and later calls share
    // it. A name used again therefore lands on the same path.
    static const Testing::TempFolder folder("pak_archive_test");
    const std::string path = folder / name;
    // Truncating matters because loops reuse one name, such as "bad.pak", and a shorter archive
    // must not keep the tail of a longer one. The stream closes when the function returns, so the
    // bytes are written out before a caller opens the path.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

std::vector<uint8_t> Bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Turns a throw into text that can be compared: the message of a std::runtime_error, or "(no
// error)" when the call returns normally, so a missing throw shows up as a text mismatch. An
// exception of another type passes through and fails the test.
std::string RunThrowing(const std::function<void()>& call)
{
    try {
        call();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "(no error)";
}

} // namespace

TEST(PakArchive, LoadPrintsHeaderAndTableAndAnswersByteWiseLookups)
{
    const std::string path = WriteTemp("lookups.pak", PakFixture::Valid({
                                                          {"Persons/ChessPerson\\chess_person.glb", "model"},
                                                          {"dup", "first"},
                                                          {"dup", "second"},
                                                          {"empty", ""},
                                                      }));
    // The log lines are printed during the load, so capturing has to start before LoadPak and end
    // before the text is compared.
    testing::internal::CaptureStdout();
    const std::unique_ptr<PakArchive> archive = LoadPak(path);
    const std::string out = testing::internal::GetCapturedStdout();

    // Header size: 11 + (12 + 36) + (12 + 3) × 2 + (12 + 5) = 106.
    EXPECT_EQ(out, "Magic: PAK\n"
                   "Entries: 4\n"
                   "Size: 106\n"
                   "36\n3\n3\n5\n"
                   "FilePath: Persons/ChessPerson\\chess_person.glb, Offset: 0, Size: 5\n"
                   "FilePath: dup, Offset: 5, Size: 5\n"
                   "FilePath: dup, Offset: 10, Size: 6\n"
                   "FilePath: empty, Offset: 16, Size: 0\n");

    EXPECT_EQ(archive->Read("Persons/ChessPerson\\chess_person.glb"), Bytes("model"));
    EXPECT_EQ(archive->Read("dup"), Bytes("first")); // first in table order wins
    EXPECT_TRUE(archive->Contains("empty"));
    // Read gives an empty result both for an entry of size 0 and for an unknown path, so Contains
    // is what tells the two apart.
    EXPECT_TRUE(archive->Read("empty").empty());
    // Near misses of stored paths: another slash, other letter case, a trailing space, a mere
    // prefix and the empty string. None may match, since lookups compare exact bytes.
    for (const char* near : {"Persons/ChessPerson/chess_person.glb", "persons/chessperson\\chess_person.glb",
                             "Persons/ChessPerson\\chess_person.glb ", "du", ""}) {
        EXPECT_FALSE(archive->Contains(near)) << near;
        EXPECT_TRUE(archive->Read(near).empty()) << near;
    }
}

TEST(PakArchive, EmptyTableAndForeignMagicStillLoad)
{
    // A negative entry count reads no records, like a zero count.
    for (int32_t count : {0, -3}) {
        // The four bytes of "tail" follow the 11-byte header and belong to no entry, which must
        // not stop the load.
        const std::string path = WriteTemp("empty.pak", PakFixture::Build("XY!", count, 11, {}, "tail"));
        testing::internal::CaptureStdout();
        const std::unique_ptr<PakArchive> archive = LoadPak(path);
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "Magic: XY!\nEntries: " + std::to_string(count) + "\nSize: 11\n");
        EXPECT_TRUE(archive->Entries().empty());
        EXPECT_FALSE(archive->Contains(""));
    }
}

TEST(PakArchive, UnreadableFileIsReportedByName)
{
    // The second path is a directory rather than a missing file, and must give the same message.
    for (const std::string& path : {std::string("no/such/archive.pak"), testing::TempDir()})
        EXPECT_EQ(RunThrowing([&] { LoadPak(path); }), "Could not load content of file <" + path + ">");
}

TEST(PakArchive, MalformedArchivesAreRejectedWhenMounted)
{
    using PakFixture::Build;
    // One broken archive, with the text its error must contain; `what` labels a failing case in
    // the test output.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* reason;
    };
    // Entries are given as path, offset and size, with an optional fourth value that replaces the
    // real path length in the record. Offsets count from the header size, so header 24, offset 0
    // and size 2 give [24, 26) in a file of 11 + 12 + 1 + 1 = 25 bytes, and offset -30 gives a
    // start of -6. In the overflow case INT_MAX + INT_MAX would wrap to -2 in 32 bits, so the
    // range has to be computed in a wider type.
    const Case cases[] = {
        {"shorter than the header", {'P', 'A', 'K', 1, 0, 0, 0, 11, 0, 0}, "file of 10 bytes is shorter than the 11-byte header"},
        {"table ends early", Build("PAK", 2, 23, {{"a", 0, 1}}, "x"), "table runs past the end of the file at entry 1"},
        {"path runs past the end", Build("PAK", 1, 23, {{"a", 0, 1, 1000}}, "x"), "table runs past the end of the file at entry 0"},
        {"negative path length", Build("PAK", 1, 23, {{"", 0, 1, -7}}, "x"), "entry 0 has negative path length -7"},
        {"negative size", Build("PAK", 1, 24, {{"a", 0, -1}}, "x"), "entry 0 has negative size -1"},
        {"content past the end", Build("PAK", 1, 24, {{"a", 0, 2}}, "x"), "entry 0 range [24, 26) lies outside the file of 25 bytes"},
        {"offset before the file", Build("PAK", 1, 24, {{"a", -30, 1}}, "x"), "entry 0 range [-6, -5) lies outside"},
        {"header size and offset overflow 32 bits", Build("PAK", 1, INT_MAX, {{"a", INT_MAX, 1}}, "x"), "lies outside"},
        {"second entry bad, first fine", Build("PAK", 2, 36, {{"a", 0, 1}, {"b", 1, 5}}, "xy"), "entry 1 range"},
    };
    for (const Case& c : cases) {
        const std::string path = WriteTemp("bad.pak", c.bytes);
        // A new manager for each case makes the final count of 0 show that this rejected archive
        // was not kept.
        AssetManager assets;
        const std::string error = RunThrowing([&] { assets.MountArchive(path); });
        EXPECT_THAT(error, HasSubstr("Failed to load archive <" + path + ">: ")) << c.what;
        EXPECT_THAT(error, HasSubstr(c.reason)) << c.what;
        EXPECT_EQ(assets.ArchiveCount(), 0u) << c.what;
    }
}

TEST(AssetManager, ArchivesAreSearchedInMountOrder)
{
    const std::string first = WriteTemp("first.pak", PakFixture::Valid({{"shared", "from first"}, {"only1", "1"}}));
    const std::string second = WriteTemp("second.pak", PakFixture::Valid({{"shared", "from second"}, {"only2", "2"}}));
    AssetManager assets;
    // With nothing mounted, a lookup fails with the same message as a path missing from mounted
    // archives.
    EXPECT_EQ(RunThrowing([&] { assets.LoadAsset("shared"); }), "Failed to load asset <shared>");

    // Capturing here keeps the mounts' log lines out of the test output; the captured text is
    // dropped unread.
    testing::internal::CaptureStdout();
    assets.MountArchive(first);
    assets.MountArchive(second);
    // A failed mount leaves the archives mounted before it in place.
    EXPECT_THAT(RunThrowing([&] { assets.MountArchive("missing.pak"); }), HasSubstr("<missing.pak>"));
    testing::internal::GetCapturedStdout();

    EXPECT_EQ(assets.ArchiveCount(), 2u);
    // Both archives hold "shared", and the one mounted first wins.
    EXPECT_EQ(assets.LoadAsset("shared"), Bytes("from first"));
    EXPECT_EQ(assets.LoadAsset("only1"), Bytes("1"));
    EXPECT_EQ(assets.LoadAsset("only2"), Bytes("2"));
    EXPECT_EQ(RunThrowing([&] { assets.LoadAsset("Shared"); }), "Failed to load asset <Shared>");
    // The line-based loader reports a missing asset with the same message as LoadAsset.
    EXPECT_EQ(RunThrowing([&] { assets.LoadAssetLines("only3"); }), "Failed to load asset <only3>");
}

TEST(AssetManager, LoadAssetLinesSplitsAtCarriageReturnsAndLineFeeds)
{
    struct Case {
        std::string content;
        std::vector<std::string> lines;
    };
    // Either character ends a line and empty pieces are dropped, so "\r\n" makes one break and
    // blank lines vanish: "a\rb\nc\n\nd" gives a, b, c, d. Spaces and tabs stay, and a last line
    // needs no terminator.
    const Case cases[] = {
        {"first\r\nsecond\r\n\r\n", {"first", "second"}},
        {"\n\r\n\r\r\n", {}},
        {"", {}},
        {"word", {"word"}},
        {"  padded \t\nlast", {"  padded \t", "last"}},
        {"a\rb\nc\n\nd", {"a", "b", "c", "d"}},
    };
    for (const Case& c : cases) {
        const std::string path = WriteTemp("lines.pak", PakFixture::Valid({{"UI/MoveTo\\move_to.pts", c.content}}));
        AssetManager assets;
        testing::internal::CaptureStdout();
        assets.MountArchive(path);
        testing::internal::GetCapturedStdout();
        const std::list<std::string> lines = assets.LoadAssetLines("UI/MoveTo\\move_to.pts");
        // The list is copied into a vector to match the type of the expected lines. PrintToString
        // shows the control characters as escapes in a failure message.
        EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.end()), c.lines) << testing::PrintToString(c.content);
    }
}

TEST(PakWriter, WritesEntriesInOrderWithPathsByteForByte)
{
    const std::vector<uint8_t> bytes = BuildPak({{"Maps/map1\\map1.nvm", Bytes("v 0 0 0")}, {"b", {}}, {"c", Bytes("!")}});
    const std::unique_ptr<PakArchive> archive = ParsePak(bytes, "written");
    // This is an ASSERT because the indexing below would run out of bounds on a shorter table.
    ASSERT_EQ(archive->Entries().size(), 3u);
    EXPECT_EQ(archive->Entries()[0].path, "Maps/map1\\map1.nvm");
    EXPECT_EQ(archive->Entries()[1].path, "b");
    // Contents are packed without gaps: 7 bytes of "v 0 0 0" plus 0 for the empty entry put the
    // third at offset 7.
    EXPECT_EQ(archive->Entries()[2].offset, 7);
    EXPECT_EQ(archive->Header().headerSize, 11 + 12 + 18 + 12 + 1 + 12 + 1);
    EXPECT_EQ(archive->Read("Maps/map1\\map1.nvm"), Bytes("v 0 0 0"));
    // Comparing the whole output with the fixture's archive also covers bytes that the parsed
    // fields above do not show.
    EXPECT_EQ(bytes, PakFixture::Valid({{"Maps/map1\\map1.nvm", "v 0 0 0"}, {"b", ""}, {"c", "!"}}));
}

TEST(PakWriter, RefusesArchivesBeyondSigned32BitOffsets)
{
    // Held in 64 bits so that limit + 1 below does not overflow. Header, records, paths and
    // contents all count towards it: 11 + 12 + 1 + (limit - 24) is exactly the limit.
    const uint64_t limit = INT32_MAX;
    // (path length, content size) lists and whether they fit.
    const std::pair<std::vector<std::pair<uint64_t, uint64_t>>, bool> cases[] = {
        {{{10, 1000}}, true},
        {{{1, limit - 11 - 12 - 1}}, true},          // exactly 2^31 − 1 bytes in all
        {{{1, limit - 11 - 12}}, false},             // one byte more
        {{{10, uint64_t(1) << 30}, {10, uint64_t(1) << 30}}, false},
        {{{limit + 1, 0}}, false},
    };
    // The check takes lengths alone, so sizes near 2 GiB are tested without allocating them. Two
    // contents of 2^30 bytes already sum to 2^31, one past the limit before any header or path is
    // added.
    for (const auto& [sizes, fits] : cases) {
        if (fits)
            EXPECT_NO_THROW(CheckPakFits(sizes));
        else
            EXPECT_THROW(CheckPakFits(sizes), std::runtime_error);
    }
}
