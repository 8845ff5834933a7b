#include "render/commands/ButtonGlyphSetSender.h"

#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "render/commands/ButtonAssignmentMap.h"
#include "render/commands/PooledRenderBuffer.h"

namespace
{

// The (character, glyph) pairs of the buffer's assignment commands, in order.
std::vector<std::pair<int8_t, uint32_t>> Sent(PooledRenderBuffer& buffer)
{
    std::vector<std::pair<int8_t, uint32_t>> out;
    for (size_t i = 0; i < buffer.GetMessageCount(); ++i)
    {
        auto* command = dynamic_cast<SetButtonAssignmentMessage*>(buffer.GetMessage(i));
        EXPECT_NE(command, nullptr);
        if (command != nullptr)
        {
            out.emplace_back(std::get<0>(command->GetPayload()),
                             std::get<1>(command->GetPayload()));
        }
    }
    buffer.Clear();
    return out;
}

std::vector<std::pair<int8_t, uint32_t>> IconSet(uint32_t base)
{
    return {{'A', base + 0}, {'B', base + 1}, {'X', base + 2},  {'Y', base + 3},
            {'T', base + 4}, {'t', base + 5}, {'U', base + 8},  {'u', base + 9},
            {'S', base + 7}, {'s', base + 6}, {'>', base + 10}, {'<', base + 11}};
}

TEST(ButtonGlyphSetSenderTest, TheSenderRewritesTheSetWhenTheSettingChanges)
{
    PooledRenderBuffer buffer;
    ButtonGlyphSetSender sender;
    // The first update sends the stored setting's set, even for 0.
    sender.Update(buffer, 0);
    EXPECT_EQ(Sent(buffer), IconSet(0xFFF0));
    sender.Update(buffer, 0);
    EXPECT_TRUE(Sent(buffer).empty());
    sender.Update(buffer, 1);
    EXPECT_EQ(Sent(buffer), IconSet(0xFFE0));
    // An unknown value sends nothing but is remembered, so going back to 0
    // sends the first set again.
    sender.Update(buffer, 2);
    EXPECT_TRUE(Sent(buffer).empty());
    sender.Update(buffer, 0);
    EXPECT_EQ(Sent(buffer), IconSet(0xFFF0));

    // The first set equals the map's starting entries.
    ButtonAssignmentMap fresh;
    ButtonAssignmentMap written;
    EngineModules modules;
    modules.buttonAssignments = &written;
    sender.Update(buffer, 1);
    ButtonGlyphSetSender().Update(buffer, 0);
    buffer.Execute(modules);
    EXPECT_EQ(written.GetEntries(), fresh.GetEntries());
}

// The keyboard's keys replace the icons while they are given, are sent
// again only when they change, and the setting's icons come back after them
// even when the setting did not change (the first set for a setting that
// names none).
TEST(ButtonGlyphSetSenderTest, KeyboardKeysStandInForTheIconsWhileGiven)
{
    PooledRenderBuffer buffer;
    ButtonGlyphSetSender sender;
    sender.Update(buffer, 1);
    EXPECT_EQ(Sent(buffer), IconSet(0xFFE0));
    ButtonGlyphSetSender::KeyGlyphs keys{};
    for (size_t i = 0; i < keys.size(); ++i)
    {
        keys[i] = ButtonGlyphSetSender::kKeyGlyphBase + 'A' + static_cast<uint32_t>(i);
    }
    sender.Update(buffer, 1, &keys);
    const auto sent = Sent(buffer);
    ASSERT_EQ(sent.size(), 12u);
    EXPECT_EQ(sent[0], std::make_pair(int8_t('A'), 0xE041u));
    EXPECT_EQ(sent[11], std::make_pair(int8_t('<'), 0xE04Cu));
    sender.Update(buffer, 1, &keys);
    EXPECT_TRUE(Sent(buffer).empty());
    keys[1] = ButtonGlyphSetSender::kEscapeGlyph;
    sender.Update(buffer, 1, &keys);
    EXPECT_EQ(Sent(buffer).size(), 12u);
    sender.Update(buffer, 1);
    EXPECT_EQ(Sent(buffer), IconSet(0xFFE0));
    sender.Update(buffer, 2, &keys);
    EXPECT_EQ(Sent(buffer).size(), 12u);
    sender.Update(buffer, 2);
    EXPECT_EQ(Sent(buffer), IconSet(0xFFF0));
}

} // namespace
