// Runs the archive reader over every truncation and many bit flips of a valid archive:
// each variant is either rejected with an error or gives entries that read in bounds.
// Meant to run under the sanitizer build as well.
#include <gtest/gtest.h>

#include <random>
#include <stdexcept>

#include "support/PakFixture.h"
#include "assets/PakArchive.h"

using namespace Dravo;

namespace {

// Parses the variant and, when it is accepted, reads every entry it lists.
void ParseAndReadAll(const std::vector<uint8_t>& bytes)
{
    std::unique_ptr<PakArchive> archive;
    try {
        archive = ParsePak(bytes, "variant");
    } catch (const std::runtime_error&) {
        return;
    }
    for (const PakEntry& entry : archive->Entries()) {
        ASSERT_TRUE(archive->Contains(entry.path));
        const std::vector<uint8_t> content = archive->Read(entry.path);
        // Read gives the first entry of that path, whose size may differ from this one's.
        ASSERT_LE(content.size(), bytes.size());
    }
}

std::vector<uint8_t> ValidArchive()
{
    return PakFixture::Valid({
        {"Persons/ChessPerson\\chess_person.glb", "glTF model bytes"},
        {"Maps/map1\\map1.nvm", "v 0 0 0\nv 1 0 0\nv 0 0 -1\nf 0 1 2\n"},
        {"empty", ""},
        {"UI/MoveTo\\move_to.pts", "UI/MoveTo\\move_to.emt"},
    });
}

} // namespace

TEST(CorruptArchive, EveryTruncationIsRejectedOrReadInBounds)
{
    const std::vector<uint8_t> valid = ValidArchive();
    for (size_t length = 0; length < valid.size(); ++length)
        ParseAndReadAll(std::vector<uint8_t>(valid.begin(), valid.begin() + length));
}

TEST(CorruptArchive, BitFlipsAreRejectedOrReadInBounds)
{
    const std::vector<uint8_t> valid = ValidArchive();
    // Every single bit of the file.
    for (size_t bit = 0; bit < valid.size() * 8; ++bit) {
        std::vector<uint8_t> variant = valid;
        variant[bit / 8] ^= uint8_t(1u << (bit % 8));
        ParseAndReadAll(variant);
    }
    // Random multi-byte damage, including whole fields set to extreme values.
    std::mt19937 random(1234);
    for (int round = 0; round < 4000; ++round) {
        std::vector<uint8_t> variant = valid;
        const int changes = 1 + int(random() % 6);
        for (int c = 0; c < changes; ++c) {
            const size_t at = random() % variant.size();
            variant[at] = (random() % 4 == 0) ? uint8_t(random() % 2 ? 0xFF : 0x80) : uint8_t(random());
        }
        if (random() % 3 == 0)
            variant.resize(random() % variant.size());
        ParseAndReadAll(variant);
    }
}
