#include "render/commands/ButtonAssignmentMap.h"

#include <gtest/gtest.h>

#include "render/commands/PooledRenderBuffer.h"

namespace
{

TEST(ButtonAssignmentMapTest, StartsWithTheFirstIconSet)
{
    struct Case
    {
        char character;
        uint32_t code;
    };
    const Case cases[] = {
        {'A', 0xFFF0}, {'B', 0xFFF1}, {'X', 0xFFF2}, {'Y', 0xFFF3}, {'T', 0xFFF4}, {'t', 0xFFF5},
        {'s', 0xFFF6}, {'S', 0xFFF7}, {'U', 0xFFF8}, {'u', 0xFFF9}, {'>', 0xFFFA}, {'<', 0xFFFB},
    };
    const ButtonAssignmentMap map;
    EXPECT_EQ(map.GetEntries().size(), std::size(cases));
    for (const Case& c : cases)
    {
        EXPECT_EQ(map.Lookup(static_cast<int8_t>(c.character)), c.code) << c.character;
        EXPECT_EQ(map.GetButtonGlyph(static_cast<uint8_t>(c.character)), c.code) << c.character;
    }
}

TEST(ButtonAssignmentMapTest, UnmappedCharactersGiveTheirOwnValueSignExtended)
{
    const ButtonAssignmentMap map;
    EXPECT_EQ(map.Lookup('Q'), static_cast<uint32_t>('Q'));
    EXPECT_EQ(map.Lookup(0), 0u);
    // A byte from 0x80 up sign-extends above 0xFFFF, which no glyph has.
    EXPECT_EQ(map.Lookup(static_cast<int8_t>(0x80)), 0xFFFFFF80u);
    EXPECT_EQ(map.Lookup(static_cast<int8_t>(0xFF)), 0xFFFFFFFFu);

    // The text layout hands whole code points: ASCII goes through the map,
    // anything else is no key and draws nothing.
    EXPECT_EQ(map.GetButtonGlyph('Q'), static_cast<uint32_t>('Q'));
    EXPECT_GT(map.GetButtonGlyph(0x80), 0xFFFFu);
    EXPECT_GT(map.GetButtonGlyph(0xE9), 0xFFFFu);
    EXPECT_GT(map.GetButtonGlyph(0x4E00), 0xFFFFu);
}

TEST(ButtonAssignmentMapTest, SettingAnEntryAddsOrReplacesIt)
{
    ButtonAssignmentMap map;
    map['Q'] = 0xFFE5;
    EXPECT_EQ(map.Lookup('Q'), 0xFFE5u);
    map['Q'] = 0xFFE6;
    EXPECT_EQ(map.Lookup('Q'), 0xFFE6u);
    map['A'] = 0xFFE0;
    EXPECT_EQ(map.Lookup('A'), 0xFFE0u);
    EXPECT_EQ(map.GetEntries().size(), 13u);

    // Keys are signed bytes: an entry for 0x80 sorts before every ASCII key.
    map[static_cast<int8_t>(0x80)] = 0xFFE7;
    EXPECT_EQ(map.Lookup(static_cast<int8_t>(0x80)), 0xFFE7u);
    EXPECT_EQ(map.GetEntries().begin()->first, static_cast<int8_t>(0x80));
}

TEST(ButtonAssignmentMapTest, TheCommandSetsTheModulesMap)
{
    ButtonAssignmentMap map;
    EngineModules modules;
    modules.buttonAssignments = &map;
    PooledRenderBuffer buffer;
    buffer.PushSetButtonAssignmentMessage('A', 0xFFE0u);
    buffer.PushSetButtonAssignmentMessage('Q', 0xFFEEu);
    buffer.Execute(modules);
    EXPECT_EQ(map.Lookup('A'), 0xFFE0u);
    EXPECT_EQ(map.Lookup('Q'), 0xFFEEu);
}

} // namespace
