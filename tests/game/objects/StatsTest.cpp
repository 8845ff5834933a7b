/*
 * Checks a map of stats that each have a base value and modifiers on top, and the reading of
 * modifier records. A stat must be added before modifiers can apply to it, and its value is worked
 * out from the base, so the order of modifiers does not matter here.
 */
#include "game/objects/Stats.h"

#include <gtest/gtest.h>

#include "core/BinaryReader.h"
#include "core/MemoryStream.h"
#include "formats/GlobalSettingsWriter.h"

namespace
{

TEST(StatsTest, ModifiersApplyToTheBaseAndNeverCompound)
{
    StatMap stats;
    EXPECT_TRUE(stats.Add(1, 10.0f));
    EXPECT_TRUE(stats.AddModifier(1, StatModifierMode::Percent, 50.0f));
    EXPECT_TRUE(stats.AddModifier(1, StatModifierMode::Add, 5.0f));
    // 10 plus half of 10 plus 5 gives 20.
    EXPECT_FLOAT_EQ(stats.Get(1, 0.0f), 20.0f);
    EXPECT_TRUE(stats.AddModifier(1, StatModifierMode::Percent, 50.0f));
    EXPECT_FLOAT_EQ(stats.Get(1, 0.0f), 25.0f); // 50 % of the base again, not of 20
    EXPECT_TRUE(stats.AddModifier(1, 2, 1000.0f));
    EXPECT_FLOAT_EQ(stats.Get(1, 0.0f), 25.0f); // mode 2 contributes nothing

    stats.Invalidate();
    // Invalidating drops the modifiers and leaves the base of 10.
    EXPECT_FLOAT_EQ(stats.Get(1, 0.0f), 10.0f);
}

TEST(StatsTest, AbsentAndExistingIds)
{
    StatMap stats;
    EXPECT_FLOAT_EQ(stats.Get(7, 3.5f), 3.5f);
    EXPECT_FALSE(stats.Has(7)); // not inserted by the read
    EXPECT_FALSE(stats.AddModifier(7, 0, 1.0f));

    stats.Add(2, 4.0f);
    stats.AddModifier(2, 0, 1.0f);
    EXPECT_FALSE(stats.Add(2, 100.0f));
    EXPECT_FLOAT_EQ(stats.Get(2, 0.0f), 5.0f); // old base and modifier kept

    // Base 4 with the earlier 1, then 2, then 100 percent of 4 makes 11. The entry for 99 is
    // skipped without adding that stat or stopping the rest of the list.
    stats.ApplyModifiers({{2, 0, 2.0f}, {99, 0, 1.0f}, {2, 1, 100.0f}});
    EXPECT_FLOAT_EQ(stats.Get(2, 0.0f), 11.0f);
    EXPECT_EQ(stats.GetCount(), 1);
}

TEST(StatsTest, ModifierRecordVersions)
{
    // Versions 0 and 1 give the same three fields.
    for (uint8_t version : {0, 1})
    {
        const auto bytes = formats::BuildStatModifier({41, 1, 12.5f, version});
        MemoryStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
        BinaryReader reader(stream);
        StatModifier modifier;
        EXPECT_TRUE(modifier.Read(reader));
        EXPECT_EQ(modifier.stat, 41);
        EXPECT_EQ(modifier.mode, 1);
        EXPECT_FLOAT_EQ(modifier.amount, 12.5f);
    }
    // A later version ends the read after its byte; the entry keeps its values.
    const auto bytes = formats::BuildStatModifier({41, 1, 12.5f, 2});
    MemoryStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
    BinaryReader reader(stream);
    // Starts with values unlike those in the data, so that a partial read would show.
    StatModifier modifier{7, 0, 3.0f};
    EXPECT_FALSE(modifier.Read(reader));
    EXPECT_EQ(modifier.stat, 7);
    EXPECT_EQ(stream.GetPosition(), 1);
}

} // namespace
