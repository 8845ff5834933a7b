/*
 * Checks the puppet commands without a puppet file to load. The first test only queues two spawns
 * and compares their payloads. The second executes a run of commands whose puppet or scene does
 * not exist, and expects the scene to stay without a puppet.
 */
#include "render/commands/PuppetCommands.h"

#include <gtest/gtest.h>

#include "CommandTestWorld.h"

namespace
{

using commandtest::CommandTestWorld;
using commandtest::kMissingScene;
using commandtest::kScene;

const Color kTint{1.0f, 0.5f, 0.25f, 1.0f};
const Color kInterpolation{0.0f, 0.0f, 0.0f, 0.0f};

TEST(PuppetCommandsTest, OneOffAndPlainSpawnsDifferOnlyInTheFlagAndTheId)
{
    CommandTestWorld w;
    const Matrix at = uitest::At(1.0f, 2.0f);
    const ObjectId plain =
        w.buffer.PushSpawnPuppetMessage(kScene, 0x66u, at, kTint, kInterpolation, 0.5f, 6u);
    const ObjectId oneOff =
        w.buffer.PushSpawnOneOffPuppetMessage(kScene, 0x66u, at, kTint, kInterpolation, 0.5f, 6u);
    // Both kinds of spawn draw from the same id counter, so the ids follow each other.
    EXPECT_EQ(oneOff.GetValue(), plain.GetValue() + 1);
    // Nothing is executed in this test. The payloads are read straight from the queued messages,
    // in the order they were sent.
    auto first = static_cast<SpawnPuppetMessage*>(w.buffer.GetMessage(0))->GetPayload();
    auto second = static_cast<SpawnPuppetMessage*>(w.buffer.GetMessage(1))->GetPayload();
    EXPECT_EQ(std::get<1>(first), plain);
    EXPECT_EQ(std::get<1>(second), oneOff);
    // Slot 7 is not an argument of either call. The operation itself fills it in, with 0 for a
    // plain spawn and 1 for a one-off.
    EXPECT_EQ(std::get<7>(first), 0u);
    EXPECT_EQ(std::get<7>(second), 1u);
    EXPECT_EQ(std::get<8>(second), 6u) << "the draw flags follow the one-off flag";
    EXPECT_EQ(std::get<2>(first), std::get<2>(second));
    EXPECT_EQ(std::get<6>(first), std::get<6>(second));
}

TEST(PuppetCommandsTest, CommandsForMissingPuppetsOrScenesDoNothing)
{
    CommandTestWorld w;
    // No resource manager can give the file: nothing is stored under the id.
    const ObjectId puppet = w.buffer.PushSpawnPuppetMessage(kScene, 0x66u, Matrix::Identity, kTint,
                                                            kInterpolation, 0.0f, 0u);
    w.buffer.PushSetPuppetAnimationMessage(kScene, puppet, 0x1u, 0u, 0.0f, 0u);
    // Both ends of the link name the same absent puppet, so neither lookup succeeds.
    w.buffer.PushLinkPuppetsMessage(kScene, puppet, puppet, 0u, 0.0f, 0u);
    w.buffer.PushUpdatePuppetMessage(kMissingScene, puppet, Matrix::Identity, kTint, kInterpolation,
                                     0.0f);
    w.buffer.PushRemovePuppetMessage(kScene, puppet);
    w.Run();
    EXPECT_EQ(w.Scene().FindPuppet(puppet), nullptr);
}

} // namespace
