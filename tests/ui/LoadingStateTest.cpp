/*
 * Drives a front end step by step from one recording state to another by way of the loading state,
 * checking its phase, the messages sent and the journal the states write. The fixture starts in
 * state 1 and clears the journal. A test calls LoadInto to request a target, then Settle to pass
 * the wait and send the preload batch, and then feeds in progress for that batch's id. At 100 the
 * phase becomes Done, and the step after that enters the target. Settle expects a load that has
 * just begun, so it must follow LoadInto.
 */
#include "ui/frontend/LoadingState.h"

#include <gtest/gtest.h>

#include "FrontEndTestKit.h"
#include "RecordingState.h"
#include "support/TestClock.h"
#include "ui/frontend/StateManager.h"
#include "ui/widgets/ProgressBar.h"

namespace
{

using fetest::FrontEndWorld;
using fetest::RecordingState;
using uitest::SentCommands;
using LoadingStateJournal = std::vector<std::string>;
using Phase = LoadingState::Phase;

class LoadingStateTest : public ::testing::Test
{
protected:
    LoadingStateTest()
    {
        for (int32_t id : {1, 2})
        {
            auto state = std::make_unique<RecordingState>(id, &journal, &world.frontEnd());
            // State 1 preloads file 1001 and state 2 file 1002, so a preload message shows which
            // state it was sent for.
            state->preloadFile = 1000u + static_cast<uint32_t>(id);
            world.frontEnd().AddState(id, std::move(state));
        }
        loading = dynamic_cast<LoadingState*>(world.frontEnd().GetState(LoadingState::kStateId));
        loadingScreen = world.frontEnd().GetScreenIndex("Loading");
        world.Start(1);
        world.Step();
        // Drops what starting state 1 wrote, so a test sees only the entries its own change
        // causes.
        journal.clear();
    }

    // Requests the change and runs the step that enters the loading state.
    void LoadInto(int32_t target)
    {
        world.InStep([&] { world.frontEnd().ChangeState(target, true); });
        world.Step();
    }
    // Past the settling time, then the step that starts the batch.
    SentCommands Settle()
    {
        clock.AdvanceSeconds(0.25);
        // This step only notices that the wait is over and moves to Starting. The messages come
        // from the next step, which is why that one's are returned.
        world.Step();
        EXPECT_EQ(loading->GetPhase(), Phase::Starting);
        return world.Step();
    }

    fjtest::TestClock clock;
    // The states hold a pointer to the journal, so it is declared before the world that owns them
    // and is destroyed after it.
    LoadingStateJournal journal;
    FrontEndWorld world;
    LoadingState* loading = nullptr;
    int32_t loadingScreen = -1;
};

TEST_F(LoadingStateTest, APassSettlesReleasesPreloadsWaitsAndEntersTheTarget)
{
    LoadInto(2);
    EXPECT_EQ(journal, (LoadingStateJournal{"update 1", "exit 1"}));
    EXPECT_TRUE(world.frontEnd().IsCurrentState(LoadingState::kStateId));
    EXPECT_TRUE(world.frontEnd().IsScreenShown(loadingScreen));
    EXPECT_EQ(loading->GetPhase(), Phase::Settling);

    // Exactly the settling time is not enough; a microsecond more is.
    clock.AdvanceSeconds(0.21);
    world.Step();
    EXPECT_EQ(loading->GetPhase(), Phase::Settling);
    clock.Advance(1);
    SentCommands sent = world.Step();
    EXPECT_EQ(loading->GetPhase(), Phase::Starting);
    EXPECT_EQ(sent.Count("PopResourceStackMessage"), 0);

    sent = world.Step();
    EXPECT_EQ(loading->GetPhase(), Phase::Loading);
    const std::vector<size_t> pop = sent.IndicesOf("PopResourceStackMessage");
    const std::vector<size_t> push = sent.IndicesOf("PushResourceStackMessage");
    const std::vector<size_t> preload = sent.IndicesOf("PreloadResourceMessage");
    const std::vector<size_t> end = sent.IndicesOf("EndPreloadBatchMessage");
    ASSERT_EQ(pop.size(), 1u);
    ASSERT_EQ(push.size(), 1u);
    ASSERT_EQ(preload.size(), 1u);
    ASSERT_EQ(end.size(), 1u);
    // The old resources are popped before a new level is pushed, and the preloads come after the
    // push and before the message that ends the batch.
    EXPECT_LT(pop[0], push[0]);
    EXPECT_LT(push[0], preload[0]);
    EXPECT_LT(preload[0], end[0]);
    const ObjectId batch = loading->GetBatch();
    EXPECT_TRUE(batch.IsValid());
    EXPECT_EQ(*sent.PayloadAt<PreloadResourceMessage>(preload[0]),
              std::make_tuple(batch, 1002u, 1u));
    EXPECT_EQ(std::get<0>(*sent.PayloadAt<EndPreloadBatchMessage>(end[0])), batch);

    // Another batch, or this one unfinished, keeps it waiting; the bar
    // shows only this batch's share.
    auto* bar = dynamic_cast<ProgressBar*>(
        world.frontEnd().FindScreenElement(loadingScreen, "ProgressBarLoading"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetValue(), 0.0f);
    // Progress of 100 under the neighbouring id must neither move the bar nor finish the load.
    world.Step({}, FrontEndWorld::Progress(ObjectId(batch.GetValue() + 1), 100));
    EXPECT_EQ(bar->GetValue(), 0.0f);
    world.Step({}, FrontEndWorld::Progress(batch, 40));
    EXPECT_FLOAT_EQ(bar->GetValue(), 0.4f);
    world.Step({}, FrontEndWorld::Progress(batch, 99));
    EXPECT_EQ(loading->GetPhase(), Phase::Loading);
    world.Step({}, FrontEndWorld::Progress(batch, 100));
    EXPECT_EQ(loading->GetPhase(), Phase::Done);
    EXPECT_EQ(bar->GetValue(), 1.0f);
    // Done does not yet leave the loading state; the target is entered in the following step,
    // whose journal holds the entry alone.
    EXPECT_TRUE(world.frontEnd().IsCurrentState(LoadingState::kStateId));

    journal.clear();
    world.Step();
    EXPECT_EQ(journal, (LoadingStateJournal{"enter 2"}));
    EXPECT_TRUE(world.frontEnd().IsCurrentState(2));
    EXPECT_FALSE(world.frontEnd().IsScreenShown(loadingScreen));
}

TEST_F(LoadingStateTest, ATargetWithoutAStateEndsWithNoCurrentState)
{
    LoadInto(7);
    const SentCommands sent = Settle();
    EXPECT_EQ(sent.Count("PreloadResourceMessage"), 0);
    // With no state 7 there is nothing to preload, but the empty batch is still ended, so progress
    // for its id can complete the load.
    EXPECT_EQ(sent.Count("EndPreloadBatchMessage"), 1);
    world.Step({}, FrontEndWorld::Progress(loading->GetBatch(), 100));
    world.Step();
    EXPECT_TRUE(world.frontEnd().IsCurrentState(7));
    // The id counts as current although no state object stands behind it, so callers must be ready
    // for null here.
    EXPECT_EQ(world.frontEnd().GetCurrentState(), nullptr);
}

TEST_F(LoadingStateTest, LoadingAgainDuringALoadRestartsWithTheNewTarget)
{
    LoadInto(2);
    Settle();
    const ObjectId first = loading->GetBatch();
    // The second request arrives while the first batch is still loading. The loading state is
    // entered afresh and settles again before it sends a batch with a new id.
    LoadInto(1);
    EXPECT_EQ(loading->GetTarget(), 1);
    EXPECT_EQ(loading->GetPhase(), Phase::Settling);
    EXPECT_TRUE(world.frontEnd().IsScreenShown(loadingScreen));
    // The old batch's completion no longer counts.
    Settle();
    EXPECT_NE(loading->GetBatch(), first);
    world.Step({}, FrontEndWorld::Progress(first, 100));
    EXPECT_EQ(loading->GetPhase(), Phase::Loading);
    world.Step({}, FrontEndWorld::Progress(loading->GetBatch(), 100));
    world.Step();
    EXPECT_TRUE(world.frontEnd().IsCurrentState(1));
}

} // namespace
