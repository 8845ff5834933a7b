/*
 * Plays events through an EventPlayer from a small in-memory container and checks the render
 * commands that come out. Requests such as start, update, stop and fire only wait in a queue; the
 * next Step calls Update, which carries them out and writes spawn, update and remove messages into
 * the fixture's recording buffer. The tests then compare those messages, with their ids, strengths
 * and transforms, and ask the player what still runs. The buffer outlives a Step and keeps
 * growing, so a test clears it before it counts afresh.
 */
#include "game/objects/EventPlayer.h"

#include <gtest/gtest.h>

#include "ObjectsTestUtil.h"
#include "core/ConsoleFileSystem.h"
#include "formats/EventContainerWriter.h"
#include "support/RecordingRenderBuffer.h"

namespace
{

using namespace fjtest;
using namespace formats;
using objtest::ReadContainer;

// The lifetime test depends on this step: its expected update number follows from 0.11 seconds
// divided by 1/60.
constexpr float kEventPlayerStep = 1.0f / 60.0f;
const ObjectId kEventPlayerScene(9);

// Event 1 holds one effect of each play mode; the effect paths tell them
// apart in the commands.
class EventPlayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Event -3 covers negative ids and event 5 brings in a light. Event 40000 is really in the
        // container, so when the player refuses that id, the reason is its 16-bit range and not a
        // missing event.
        const Bytes bytes =
            EventContainerWriter(6)
                .Event(1, {VisFXAction(0, "DATA:VisFX\\AtStart.visfx"),
                           VisFXAction(1, "DATA:VisFX\\Running.visfx"),
                           VisFXAction(2, "DATA:VisFX\\AtStop.visfx")})
                .Event(-3, {VisFXAction(1, "DATA:VisFX\\Negative.visfx")})
                .Event(5, {LightAction(1, 1.0f, ConstantFloatCurve(1.0f), ConstantFloatCurve(0.5f),
                                       ConstantColorCurve(1, 1, 1, 1), ConstantFloatCurve(1.0f))})
                .Event(40000, {VisFXAction(0, "DATA:VisFX\\Far.visfx")})
                .Build();
        // A fatal failure in SetUp keeps the test body from running, so no test plays events from
        // a half-read container.
        ASSERT_TRUE(ReadContainer(bytes, container).inStep);
    }

    void Step(EventPlayer& player, const Matrix& at = Matrix::Identity)
    {
        // The transform is the owner's, which matters when a lifetime expires; the requests carry
        // transforms of their own.
        player.Update(at, Vector3::Zero, kEventPlayerScene, buffer, kEventPlayerStep);
    }

    uint32_t Effect(const char* path)
    {
        uint32_t id = 0;
        // Commands name their effect by filename id, not by path, so an expected path has to be
        // turned into that id first.
        return ConsoleFileSystem::GetFilenameId(id, path);
    }

    // Tests hold their players as locals, so each player is destroyed before the container it
    // points to.
    EventContainer container;
    RecordingRenderBuffer buffer;
};

TEST_F(EventPlayerTest, FireOnceCallsEveryActionWhateverItsMode)
{
    EventPlayer player(&container, nullptr);
    player.FireEvent(1, MatrixTranslation(1, 2, 3), Vector3::Zero, 0.5f, 0);
    EXPECT_TRUE(buffer.Commands().empty());
    Step(player);
    // Modes 0, 1 and 2 give one one-off spawn each. Even the mode 1 effect gets no lasting handle,
    // which is why nothing is left running.
    EXPECT_EQ(buffer.Count("SpawnOneOffVisFXMessage"), 3);
    EXPECT_EQ(player.GetRunningCount(), 0);
    // An id the container does not hold is consumed without effect.
    player.FireEvent(77, Matrix::Identity, Vector3::Zero, 1.0f, 0);
    Step(player);
    // The buffer was not cleared, so three is still the total from the first step.
    EXPECT_EQ(buffer.Commands().size(), 3u);
}

TEST_F(EventPlayerTest, StartUpdateStop)
{
    EventPlayer player(&container, nullptr);
    const Matrix at = MatrixTranslation(4, 0, 0);
    player.StartEvent(1, at, Vector3::Zero, 0.7f, 0);
    EXPECT_FALSE(player.IsEventRunning(1, 0)); // not until an update runs it
    Step(player);
    EXPECT_TRUE(player.IsEventRunning(1, 0));
    // Mode 0 gives the one-off and mode 1 the lasting spawn, in action order. The mode 2 action
    // stays silent until the stop.
    EXPECT_EQ(buffer.Names(),
              (std::vector<std::string>{"SpawnOneOffVisFXMessage", "SpawnVisFXMessage"}));
    EXPECT_EQ(buffer.Commands()[0].resource, Effect("DATA:VisFX\\AtStart.visfx"));
    // The lasting effect's id is kept because its later update and remove messages must name the
    // same effect.
    const ObjectId handle = buffer.Commands()[1].id;

    // A second start keeps the running event (and its strength).
    player.StartEvent(1, at, Vector3::Zero, 0.1f, 0);
    player.UpdateEvent(1, MatrixTranslation(5, 0, 0), Vector3::Zero, 0.3f, 0);
    Step(player);
    // One message in all: the repeated start adds none, and its strength of 0.1 appears nowhere.
    ASSERT_EQ(buffer.Named("UpdateVisFXMessage").size(), 1u);
    EXPECT_EQ(buffer.Named("UpdateVisFXMessage")[0].id, handle);
    EXPECT_FLOAT_EQ(buffer.Named("UpdateVisFXMessage")[0].values[0], 0.3f);
    EXPECT_EQ(buffer.Count("SpawnVisFXMessage"), 1);

    // A stop request fires the stop actions at the origin with strength 1.
    buffer.Clear();
    player.StopEvent(1, 0);
    Step(player);
    EXPECT_FALSE(player.IsEventRunning(1, 0));
    // The running effect is removed before the stop effect is spawned.
    EXPECT_EQ(buffer.Names(),
              (std::vector<std::string>{"RemoveVisFXMessage", "SpawnOneOffVisFXMessage"}));
    EXPECT_EQ(buffer.Commands()[0].id, handle);
    EXPECT_EQ(buffer.Commands()[1].resource, Effect("DATA:VisFX\\AtStop.visfx"));
    // The event was last placed at x = 5 with strength 0.3, so identity and 1.0 show that a
    // requested stop uses neither.
    EXPECT_TRUE(CompareTransforms(buffer.Commands()[1].transform, Matrix::Identity));
    EXPECT_FLOAT_EQ(buffer.Commands()[1].values[0], 1.0f);

    // Updates and stops of an event that does not run are ignored.
    buffer.Clear();
    player.UpdateEvent(1, at, Vector3::Zero, 1.0f, 0);
    player.StopEvent(1, 0);
    Step(player);
    EXPECT_TRUE(buffer.Commands().empty());
}

// An update queued after a start of the same event and instance in one queue
// reaches the event that start runs; one of another instance does not.
TEST_F(EventPlayerTest, AnUpdateQueuedAfterAStartReachesTheEventItStarts)
{
    struct Case
    {
        const char* name;
        bool startOrUpdate;
        int32_t updatedInstance;
        size_t updates;
    };
    // In the last case the update is for instance 1 while only instance 0 was started, so it finds
    // no event and leaves no message.
    const Case cases[] = {{"start, then update", false, 0, 1},
                          {"start or update, then update", true, 0, 1},
                          {"start, then update of another instance", false, 1, 0}};
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        buffer.Clear();
        // A new player for each case starts with nothing running, so the spawn count of one holds
        // every time.
        EventPlayer player(&container, nullptr);
        if (test.startOrUpdate)
        {
            // Five seconds is far longer than the single step, so expiry plays no part here.
            player.StartOrUpdateEvent(1, Matrix::Identity, Vector3::Zero, 1.0f, 5.0f, 0);
        }
        else
        {
            player.StartEvent(1, Matrix::Identity, Vector3::Zero, 1.0f, 0);
        }
        player.UpdateEvent(1, MatrixTranslation(5, 0, 0), Vector3::Zero, 0.25f,
                           test.updatedInstance);
        Step(player);
        EXPECT_EQ(buffer.Count("SpawnVisFXMessage"), 1);
        const auto updates = buffer.Named("UpdateVisFXMessage");
        ASSERT_EQ(updates.size(), test.updates);
        if (test.updates > 0)
        {
            EXPECT_FLOAT_EQ(updates[0].values[0], 0.25f);
        }
    }
}

TEST_F(EventPlayerTest, StartAndStopInOneQueue)
{
    EventPlayer player(&container, nullptr);
    player.StartEvent(1, MatrixTranslation(1, 0, 0), Vector3::Zero, 1.0f, 0);
    player.StopEvent(1, 0);
    Step(player);
    // The stop does not cancel the queued start. Both run in the same Update, so the start effects
    // appear first and are then removed and followed by the stop effect.
    EXPECT_EQ(buffer.Names(),
              (std::vector<std::string>{"SpawnOneOffVisFXMessage", "SpawnVisFXMessage",
                                        "RemoveVisFXMessage", "SpawnOneOffVisFXMessage"}));
    EXPECT_EQ(player.GetRunningCount(), 0);
}

TEST_F(EventPlayerTest, StopAllFiresNoStopActionsAndClearsTheLights)
{
    EventPlayer player(&container, nullptr);
    player.StartEvent(1, Matrix::Identity, Vector3::Zero, 1.0f, 0);
    player.StartEvent(1, Matrix::Identity, Vector3::Zero, 1.0f, 1);
    player.StartEvent(5, Matrix::Identity, Vector3::Zero, 1.0f, 0);
    Step(player);
    EXPECT_EQ(player.GetRunningCount(), 3);
    EXPECT_EQ(buffer.Count("SpawnOmniLightMessage"), 1);
    buffer.Clear();
    player.StopAllEvents();
    Step(player);
    EXPECT_EQ(player.GetRunningCount(), 0);
    // One removal for each of the two instances of event 1; event 5 has only a light.
    EXPECT_EQ(buffer.Count("RemoveVisFXMessage"), 2);
    EXPECT_EQ(buffer.Count("SpawnOneOffVisFXMessage"), 0);
    // The light's own stop and the mixer's clear: removed once, not updated.
    EXPECT_EQ(buffer.Count("RemoveOmniLightMessage"), 1);
    EXPECT_EQ(buffer.Count("UpdateOmniLightMessage"), 0);
    EXPECT_EQ(player.GetMixers().GetColorFade().GetColorMixer().GetEntryCount(), 0);
}

TEST_F(EventPlayerTest, ALifetimeOfElevenHundredthsEndsInTheSeventhUpdate)
{
    EventPlayer player(&container, nullptr);
    const Matrix owner = MatrixTranslation(8, 1, 0);
    // Six steps add up to 0.1 seconds and seven to about 0.117, so 0.11 is first passed in the
    // seventh update. The update that starts the event already counts.
    player.StartOrUpdateEvent(1, Matrix::Identity, Vector3::Zero, 0.6f, 0.11f, 0);
    int stoppedIn = 0;
    // The bound ends the loop if the event never expires; stoppedIn then stays 0 and the check
    // below fails.
    for (int update = 1; update <= 10 && stoppedIn == 0; ++update)
    {
        // Updating it while it runs leaves the lifetime as it was.
        if (update == 3)
        {
            // Were the 5 seconds taken over, the event would outlast all ten updates.
            player.StartOrUpdateEvent(1, Matrix::Identity, Vector3::Zero, 0.6f, 5.0f, 0);
        }
        Step(player, owner);
        if (!player.IsEventRunning(1, 0))
        {
            stoppedIn = update;
        }
    }
    EXPECT_EQ(stoppedIn, 7);
    // An expiry fires the stop actions at the owner with the event's strength.
    const auto fired = buffer.Named("SpawnOneOffVisFXMessage");
    // The first one-off comes from the start, the second from the expiry.
    ASSERT_EQ(fired.size(), 2u);
    EXPECT_EQ(fired[1].resource, Effect("DATA:VisFX\\AtStop.visfx"));
    // Element 12 is the x translation. The event was started at the origin, so 8 can only come
    // from the owner matrix given to Step.
    EXPECT_FLOAT_EQ(fired[1].transform.m[12], 8.0f);
    EXPECT_FLOAT_EQ(fired[1].values[0], 0.6f);
}

TEST_F(EventPlayerTest, KeysInstancesAndEventIdRange)
{
    // The event id fills the high half and the instance the low half: -3 is 0xFFFD in 16 bits,
    // followed by 0x0002.
    EXPECT_EQ(EventPlayer::MakeKey(-3, 2), static_cast<int32_t>(0xFFFD0002u));
    EXPECT_EQ(EventPlayer::EventIdOfKey(EventPlayer::MakeKey(-3, 2)), -3);
    // The instance must come back unsigned; a signed 16-bit read would turn 65535 into -1.
    EXPECT_EQ(EventPlayer::InstanceOfKey(EventPlayer::MakeKey(-32768, 65535)), 65535);
    EXPECT_EQ(EventPlayer::EventIdOfKey(EventPlayer::MakeKey(32767, 0)), 32767);

    EventPlayer player(&container, nullptr);
    player.StartEvent(1, Matrix::Identity, Vector3::Zero, 1.0f, 1);
    player.StartEvent(-3, Matrix::Identity, Vector3::Zero, 1.0f, 0);
    Step(player);
    // Only the low 16 bits of an instance count.
    EXPECT_TRUE(player.IsEventRunning(1, 65537));
    EXPECT_TRUE(player.IsEventRunning(-3, 0));
    player.StopEvent(-3, 65536);
    Step(player);
    EXPECT_FALSE(player.IsEventRunning(-3, 0));

    // Ids outside 16 bits are refused when asked for, not folded into
    // another event's key.
    buffer.Clear();
    // Cut to 16 bits, 40000 would become -25536 and -40000 would become 25536. No Step follows,
    // because the refusal must already show in the queue count.
    player.FireEvent(40000, Matrix::Identity, Vector3::Zero, 1.0f, 0);
    player.StartEvent(-40000, Matrix::Identity, Vector3::Zero, 1.0f, 0);
    EXPECT_EQ(player.GetQueuedCount(), 0);
    EXPECT_FALSE(player.IsEventRunning(40000, 0));
}

TEST_F(EventPlayerTest, DestroyingAPlayerReturnsItsRecords)
{
    // The pool is not part of the fixture, so use is measured against the count before the test
    // rather than against zero.
    MemoryPool& pool = GetSpawnedEventPool();
    const int before = pool.InUse();
    {
        EventPlayer player(&container, nullptr);
        player.StartEvent(1, Matrix::Identity, Vector3::Zero, 1.0f, 0);
        player.StartEvent(1, Matrix::Identity, Vector3::Zero, 1.0f, 1);
        player.StartEvent(-3, Matrix::Identity, Vector3::Zero, 1.0f, 0);
        Step(player);
        EXPECT_EQ(pool.InUse(), before + 3);
        player.StopEvent(1, 1);
        Step(player);
        // A stopped event gives its record back during the update; the two still running give
        // theirs back when the player leaves this scope.
        EXPECT_EQ(pool.InUse(), before + 2);
    }
    EXPECT_EQ(pool.InUse(), before);
    EXPECT_GE(pool.GetBlockSize(), sizeof(EventPlayer::SpawnedEvent));
}

TEST_F(EventPlayerTest, APlayerWithoutAContainerDoesNothing)
{
    EventPlayer player(nullptr, nullptr);
    // Requests are still accepted without a container; the step then has to finish without writing
    // a command.
    player.StartEvent(1, Matrix::Identity, Vector3::Zero, 1.0f, 0);
    player.StopAllEvents();
    Step(player);
    EXPECT_TRUE(buffer.Commands().empty());
}

} // namespace
