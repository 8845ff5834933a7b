/*
 * Checks that cue commands reach the recording sound manager with the right ids, and that they do
 * nothing when the engine has no sound manager.
 */
#include "render/commands/SoundCueCommands.h"

#include <gtest/gtest.h>

#include "CommandTestWorld.h"

namespace
{

using commandtest::CommandTestWorld;

TEST(SoundCueCommandsTest, CuesTakeIdsInOrderAndOneOffsConsumeOne)
{
    CommandTestWorld w;
    const ObjectId first = w.buffer.PushSpawn2DCueMessage(0xAAu, 1.0f);
    // A one-off returns no id to the caller but still draws one, which is why the next cue is two
    // above the first.
    w.buffer.PushSpawnOneOff3DCueMessage(0xBBu, Vector3{1, 2, 3}, Vector3{}, 0.5f);
    const ObjectId second = w.buffer.PushSpawn3DCueMessage(0xCCu, Vector3{}, Vector3{}, 0.5f);
    EXPECT_EQ(second.GetValue(), first.GetValue() + 2);
    const auto& oneOff =
        static_cast<SpawnOneOff3DCueMessage*>(w.buffer.GetMessage(1))->GetPayload();
    EXPECT_EQ(std::get<0>(oneOff).GetValue(), first.GetValue() + 1);
    w.Run();
    // The one-off is not listed as playing, though it is among the three calls recorded.
    EXPECT_EQ(w.sound.playing, (std::set<uint32_t>{first.GetValue(), second.GetValue()}));
    EXPECT_EQ(w.sound.Take().size(), 3u);

    // Both families share one table.
    w.buffer.PushRemove3DCueMessage(first);
    w.Run();
    EXPECT_EQ(w.sound.playing, (std::set<uint32_t>{second.GetValue()}));

    w.buffer.PushStopAllMessage();
    // The cue was already stopped by the command before, so this removal must tolerate a missing
    // id.
    w.buffer.PushRemove2DCueMessage(second);
    w.Run();
    EXPECT_TRUE(w.sound.playing.empty());
}

TEST(SoundCueCommandsTest, WithoutASoundManagerNothingHappens)
{
    CommandTestWorld w;
    // Only the engine's pointer is cleared. The recorder itself stays, to show that no call
    // reached it.
    w.world.engine.soundManager = nullptr;
    w.buffer.PushSpawn2DCueMessage(0xAAu, 1.0f);
    w.buffer.PushSetMusicVolumeMessage(0.5f);
    w.buffer.PushStopAllMessage();
    w.Run();
    EXPECT_TRUE(w.sound.Take().empty());
}

} // namespace
