/*
 * Checks how a destination file becomes a template and how that template makes its random choices.
 * The tests write records into the files of a LevelKit, load the kit and then look the templates
 * up by path. Reading gates fields by file version and turns raw weights into shares of their sum,
 * and the weighted picks compare running sums of those shares with a draw. Where a result depends
 * on chance, a second Rng with the same seed repeats the draws, which checks the choice and the
 * number of draws taken together.
 */
#include "game/levels/DestinationTemplate.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Hash.h"
#include "core/NameHash.h"
#include "core/Rng.h"
#include "formats/LevelWriters.h"
#include "game/levels/ChunkTemplate.h"
#include "game/levels/VoyageDescription.h"
#include "game/levels/WeightedPick.h"
#include "support/LevelTestKit.h"

namespace
{

using namespace formats;
using fjtest::FileIdOfPath;
using fjtest::LevelKit;

// Gives the checked fields values unlike the template's defaults, so that a field left unread can
// be told from one that was read.
DestinationFileRecord Tail(uint8_t version)
{
    DestinationFileRecord record;
    record.version = version;
    record.groups = {{1, {{"DATA:Chunks\\A.chunk", 1.0f}}}};
    record.startsOnLongboat = 0;
    record.musicEvent = "event:/music/Fjord";
    record.musicKind = 6;
    record.respawnAllowed = 1;
    record.endAction = 3;
    // Both halves are filled so that a read of only 32 bits shows: it keeps 0x42 and loses the
    // upper half.
    record.progressBits = 0x1234567800000042ull;
    record.nameText = 12;
    record.arrivalText = 13;
    record.announceAnimation = "Wave";
    record.fallDamage = 0.4f;
    return record;
}

// Versions 27 to 30 are read, while 26 and 31 leave the checked fields at their defaults, though a
// template still comes back. Within the range, 28 brings the fall damage, 29 widens the progress
// bits from 32 to 64 and 30 brings the arrival text.
TEST(DestinationTemplateTest, VersionsGateTheLaterFields)
{
    struct Case
    {
        uint8_t version;
        bool read;
        uint64_t bits;
        int32_t arrival;
        float fall;
    };
    const Case cases[] = {
        {26, false, 0, -1, 0.1f},
        {27, true, 0x42, -1, 0.1f},
        {28, true, 0x42, -1, 0.4f},
        {29, true, 0x1234567800000042ull, -1, 0.4f},
        {30, true, 0x1234567800000042ull, 13, 0.4f},
        {31, false, 0, -1, 0.1f},
    };
    LevelKit kit;
    kit.AddChunk("Chunks/A.chunk", fjtest::FloorChunk(4));
    for (const Case& c : cases)
    {
        kit.Add("Destinations/V" + std::to_string(c.version) + ".destination",
                BuildDestinationFile(Tail(c.version)));
    }
    kit.Load();
    for (const Case& c : cases)
    {
        // Cast so that the trace shows a number; a uint8_t would be printed as a character.
        SCOPED_TRACE(static_cast<int>(c.version));
        const std::string path =
            "DATA:Destinations\\V" + std::to_string(c.version) + ".destination";
        const DestinationTemplate* destination = kit.Destination(path.c_str());
        ASSERT_NE(destination, nullptr);
        EXPECT_EQ(destination->chunkGroups.size(), c.read ? 1u : 0u);
        // The default is true and the record holds 0, so only a file that was read gives false.
        EXPECT_EQ(destination->startsOnLongboat, !c.read);
        EXPECT_EQ(destination->musicKind, c.read ? 6 : 0);
        // The record spells the event differently in case, and the stored hash must still match.
        EXPECT_EQ(destination->musicEvent, c.read ? HashNameNoCase("EVENT:/MUSIC/FJORD") : 0u);
        EXPECT_EQ(destination->respawnAllowed, c.read);
        EXPECT_EQ(destination->endAction, c.read ? 3 : 0);
        EXPECT_EQ(destination->progressBits, c.bits);
        EXPECT_EQ(destination->nameText, c.read ? 12 : -1);
        EXPECT_EQ(destination->arrivalText, c.arrival);
        EXPECT_EQ(destination->announceAnimation, c.read ? HashName("Wave") : 0u);
        EXPECT_FLOAT_EQ(destination->fallDamage, c.fall);
    }
}

TEST(DestinationTemplateTest, GroupsAndNextDestinationsAreNormalisedAndFiltered)
{
    DestinationFileRecord record;
    // The number ahead of each list is the group's version. The first group's weights sum to 8,
    // which turns 2 and 6 into 0.25 and 0.75.
    record.groups = {
        {1, {{"DATA:Chunks\\A.chunk", 2.0f}, {"DATA:Chunks\\B.chunk", 6.0f}}},
        {0, {{"DATA:Chunks\\A.chunk", 0.0f}, {"DATA:Chunks\\Missing.chunk", 0.0f}}},
        // A later group version leaves the group empty; reading goes on.
        {2, {}},
    };
    // The weight of the empty path must not count towards the sum: 3 / (3 + 1) gives 0.75, whereas
    // 3 / 9 would give a third.
    record.nextDestinations = {{"DATA:Destinations\\Next.destination", 3.0f},
                               {"", 5.0f},
                               {"DATA:Destinations\\Other.destination", 1.0f}};
    record.fallDamage = 0.25f;
    LevelKit kit;
    kit.AddChunk("Chunks/A.chunk", fjtest::FloorChunk(4));
    kit.AddChunk("Chunks/B.chunk", fjtest::FloorChunk(6));
    kit.Add("Destinations/Weights.destination", BuildDestinationFile(record));
    kit.Load();
    const DestinationTemplate* destination =
        kit.Destination("DATA:Destinations\\Weights.destination");
    ASSERT_NE(destination, nullptr);
    ASSERT_EQ(destination->chunkGroups.size(), 3u);
    const auto& first = destination->chunkGroups[0];
    ASSERT_EQ(first.size(), 2u);
    EXPECT_FLOAT_EQ(first[0].weight, 0.25f);
    EXPECT_FLOAT_EQ(first[1].weight, 0.75f);
    // Weights of 0 stay 0 (divided by the floor); a missing chunk keeps its
    // entry with no template.
    const auto& second = destination->chunkGroups[1];
    ASSERT_EQ(second.size(), 2u);
    EXPECT_FLOAT_EQ(second[0].weight, 0.0f);
    EXPECT_EQ(second[1].chunkTemplate, nullptr);
    EXPECT_TRUE(destination->chunkGroups[2].empty());
    // The entry of an empty path is dropped.
    ASSERT_EQ(destination->nextDestinations.size(), 2u);
    EXPECT_FLOAT_EQ(destination->nextDestinations[0].weight, 0.75f);
    EXPECT_FLOAT_EQ(destination->fallDamage, 0.25f);

    // The first running sum above the draw; the last entry when none is.
    EXPECT_EQ(PickIndexAbove(first, 0.0f), 0);
    EXPECT_EQ(PickIndexAbove(first, 0.2499f), 0);
    // The running sums are 0.25 and 1. A draw of exactly 0.25 is not below the first sum and moves
    // on to index 1, and a draw of 1 is below neither, so the last index is returned.
    EXPECT_EQ(PickIndexAbove(first, 0.25f), 1);
    EXPECT_EQ(PickIndexAbove(first, 1.0f), 1);
    // Both sums are 0 and neither is above a draw of 0, so the fallback gives the last index, here
    // an entry without a template.
    EXPECT_EQ(PickIndexAbove(second, 0.0f), 1);
    // The wave entries' comparison takes a sum that reaches the draw.
    EXPECT_EQ(PickIndexAtOrAbove(first, 0.25f), 0);
    EXPECT_EQ(PickIndexAtOrAbove(second, 0.0f), 0);
}

TEST(DestinationTemplateTest, BuildDescriptionDrawsOncePerGroup)
{
    DestinationFileRecord record;
    record.startsOnLongboat = 0;
    // Two groups can't add a section: one is empty and one names a chunk that doesn't exist. They
    // sit between the two that can, so leaving out their draws would shift the draw that the last
    // group gets.
    record.groups = {
        {1, {{"DATA:Chunks\\A.chunk", 1.0f}, {"DATA:Chunks\\B.chunk", 1.0f}}},
        {1, {}},
        {1, {{"DATA:Chunks\\Missing.chunk", 1.0f}}},
        {1, {{"DATA:Chunks\\A.chunk", 1.0f}, {"DATA:Chunks\\B.chunk", 1.0f}}},
    };
    LevelKit kit;
    kit.AddChunk("Chunks/A.chunk", fjtest::FloorChunk(4));
    kit.AddChunk("Chunks/B.chunk", fjtest::FloorChunk(6));
    kit.Add("Destinations/Draw.destination", BuildDestinationFile(record));
    kit.Load();
    const DestinationTemplate* destination = kit.Destination("DATA:Destinations\\Draw.destination");
    ASSERT_NE(destination, nullptr);
    const ChunkTemplate* a = kit.Chunk("DATA:Chunks\\A.chunk");
    const ChunkTemplate* b = kit.Chunk("DATA:Chunks\\B.chunk");
    for (uint32_t seed : {1u, 2u, 3u, 99u, 12345u})
    {
        SCOPED_TRACE(seed);
        VoyageDescription description;
        description.SetDifficulty(3);
        description.SetProgress(4);
        description.SetProgressMasks(5, 6);
        // This section must be gone afterwards: the expected list holds only the two drawn ones,
        // so building replaces the sections and doesn't append to them.
        description.AddSection(a);
        destination->BuildDescription(description, seed, 41);
        Rng rng(seed);
        const float first = rng.NextFloat();
        // These two draws belong to the empty group and to the one with the missing chunk; their
        // values are of no use but must be consumed.
        rng.NextFloat();
        rng.NextFloat();
        const float last = rng.NextFloat();
        // Two equal weights give running sums of 0.5 and 1, so a draw below 0.5 picks a and any
        // other picks b.
        const std::vector<const ChunkTemplate*> expected = {first < 0.5f ? a : b,
                                                            last < 0.5f ? a : b};
        EXPECT_EQ(description.GetSections(), expected);
        EXPECT_EQ(description.GetSimulationId(), 41);
        EXPECT_EQ(description.GetSeed(), seed);
        EXPECT_EQ(description.GetTemplate(), destination);
        EXPECT_FALSE(description.StartsOnLongboat());
        // Left as they were.
        EXPECT_EQ(description.GetDifficulty(), 3);
        EXPECT_EQ(description.GetProgress(), 4u);
        EXPECT_EQ(description.GetProgressMask(1), 6u);
    }
}

TEST(DestinationTemplateTest, PickNextDestinationLoadsThePick)
{
    DestinationFileRecord record;
    record.nextDestinations = {{"DATA:Destinations\\Next.destination", 1.0f},
                               {"DATA:Destinations\\Missing.destination", 1.0f}};
    DestinationFileRecord none;
    LevelKit kit;
    kit.Add("Destinations/Pick.destination", BuildDestinationFile(record));
    kit.Add("Destinations/Next.destination", BuildDestinationFile(none));
    kit.Add("Destinations/None.destination", BuildDestinationFile(none));
    kit.Load();
    const DestinationTemplate* pick = kit.Destination("DATA:Destinations\\Pick.destination");
    const DestinationTemplate* next = kit.Destination("DATA:Destinations\\Next.destination");
    ASSERT_NE(pick, nullptr);
    ASSERT_NE(next, nullptr);
    for (uint32_t seed = 1; seed < 8; ++seed)
    {
        Rng rng(seed);
        Rng copy(seed);
        const DestinationTemplate* picked = pick->PickNextDestination(rng, kit.Loader());
        // Half of the draws lead to the file that exists and half to the missing one, which gives
        // null and no second try. Comparing pointers also shows that the pick is the template
        // already loaded and not another copy.
        EXPECT_EQ(picked, copy.NextFloat() < 0.5f ? next : nullptr) << seed;
    }
    // An empty list gives nothing and draws nothing.
    Rng rng(4);
    Rng copy(4);
    EXPECT_EQ(kit.Destination("DATA:Destinations\\None.destination")
                  ->PickNextDestination(rng, kit.Loader()),
              nullptr);
    // Both generators started from the same seed, so equal next values show that neither was
    // advanced.
    EXPECT_EQ(rng.Next(), copy.Next());
    // With no candidates the id is 0, the value that stands for no pick.
    EXPECT_EQ(DestinationTemplate::PickDestinationId({}, rng), 0u);
}

} // namespace
