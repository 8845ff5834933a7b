/*
 * Checks floating texts by the render messages they send: a list is stepped with Update against a
 * recording buffer, and the messages are read back by name. The first Update of a text spawns it,
 * later ones move and recolour it, and a text that has been spawned ends with a remove message.
 */
#include "game/simulation/FloatingText.h"

#include <gtest/gtest.h>

#include "support/RecordingRenderBuffer.h"

namespace
{

using fjtest::RecordingRenderBuffer;

const ObjectId kFloatingTextScene(1);

TEST(FloatingTextTest, ADriftSpawnsThenGreysThenRisesAndFades)
{
    FloatingTextList list;
    RecordingRenderBuffer buffer;
    list.AddDrift("12", MatrixTranslation(5.0f, 2.0f, 1.0f), 0.3f, Color(1.0f, 0.0f, 0.0f, 0.0f));
    list.Update(kFloatingTextScene, buffer);
    ASSERT_EQ(buffer.Names(), std::vector<std::string>{"SpawnText3DMessage"});
    const auto spawn = buffer.Named("SpawnText3DMessage")[0];
    EXPECT_EQ(spawn.text, "12");
    // The text starts at an offset of (-1, -0.25, 0.5) from the point given: (5, 2, 1) becomes (4,
    // 1.75, 1.5).
    EXPECT_FLOAT_EQ(spawn.transform.m[12], 4.0f);
    EXPECT_FLOAT_EQ(spawn.transform.m[13], 1.75f);
    EXPECT_FLOAT_EQ(spawn.transform.m[14], 1.5f);
    EXPECT_FLOAT_EQ(spawn.transform.m[6], 1.0f); // up is world +z
    buffer.Clear();
    list.Update(kFloatingTextScene, buffer);
    const auto grey = buffer.Named("UpdateText3DPositionMessage")[0];
    // The colour given has alpha 0, so an alpha of 1 shows that the grey look replaces it.
    EXPECT_FLOAT_EQ(grey.color.a, 1.0f);
    EXPECT_FLOAT_EQ(grey.transform.m[14], 1.5f);
    for (int i = 0; i < 20; ++i)
    {
        list.Update(kFloatingTextScene, buffer);
    }
    buffer.Clear();
    list.Update(kFloatingTextScene, buffer);
    // Past the grey look: its own (transparent) colour, rising.
    const auto own = buffer.Named("UpdateText3DPositionMessage")[0];
    EXPECT_FLOAT_EQ(own.color.a, 0.0f);
    EXPECT_GT(own.transform.m[14], 1.5f);
    for (int i = 0; i < 60 && list.GetCount() > 0; ++i)
    {
        // Cleared before each step, so the remove message counted below comes from the step that
        // emptied the list.
        buffer.Clear();
        list.Update(kFloatingTextScene, buffer);
    }
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(buffer.Count("RemoveText3DMessage"), 1);
}

TEST(FloatingTextTest, AStampPunchesInTiltedAndLarger)
{
    FloatingTextList list;
    RecordingRenderBuffer buffer;
    list.AddStamp("x3", MatrixTranslation(0.0f, 0.0f, 0.0f), 0.2f, Color(1.0f, 1.0f, 0.0f, 1.0f));
    for (int i = 0; i < 6; ++i)
    {
        list.Update(kFloatingTextScene, buffer);
    }
    const auto spawns = buffer.Named("SpawnText3DMessage");
    ASSERT_GE(spawns.size(), 2u);
    // The second spawn is one and a half times the size given: 0.2 becomes 0.3.
    EXPECT_FLOAT_EQ(spawns[1].values[0], 0.3f);
    EXPECT_NE(spawns[1].transform.m[2], 0.0f);
    EXPECT_EQ(buffer.Count("RemoveText3DMessage"), 1);
}

TEST(FloatingTextTest, ClearRemovesOnlyShownTexts)
{
    FloatingTextList list;
    RecordingRenderBuffer buffer;
    list.AddDrift("a", Matrix(), 0.2f, Color());
    list.Update(kFloatingTextScene, buffer);
    // Added after the last Update, so no spawn was sent for it: Clear drops it without a remove
    // message.
    list.AddDrift("b", Matrix(), 0.2f, Color());
    buffer.Clear();
    list.Clear(kFloatingTextScene, buffer);
    EXPECT_EQ(buffer.Count("RemoveText3DMessage"), 1);
    EXPECT_EQ(list.GetCount(), 0);
}

} // namespace
