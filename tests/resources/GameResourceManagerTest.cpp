/*
 * Steps a resource manager through its updates with fake resources whose read answers, loader
 * result and dependencies are scripted by the test. A request only queues a resource, which leaves
 * time to set the script; LoadPending then reads it and moves it to Ready, Failed, waiting for
 * dependencies or the loader thread, and posts the progress of preload batches as events. The
 * clock is frozen, so the budget alone decides whether the queue is read. The loader is a real
 * thread, so tests that use it either poll for its result, hold it at a gate or stop it.
 */
#include "resources/GameResourceManager.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FakeResource.h"
#include "core/Log.h"
#include "resources/PreloadBatch.h"
#include "support/TestClock.h"

namespace restest
{
namespace
{

using State = ResourceLoadState;
using GameResourceManagerResult = ReadFileResult;

// Polls of a loader-thread result, 1 ms apart. Generous: a loaded 2-core
// machine running the sanitizer build can take seconds to schedule the
// loader; the loop ends as soon as the result is there.
constexpr int kMaxPolls = 20000;

// Log lines containing `text` among the last 50.
int CountLogLines(const std::string& text)
{
    std::vector<std::string> lines;
    // A match that has scrolled out of the last 50 lines is no longer counted, so the difference
    // between two calls holds only while few lines are logged in between.
    GetLogLines(GetLogLineCount(), 50, lines);
    int count = 0;
    for (const std::string& line : lines)
    {
        // Adds 0 or 1, so a line counts once even if it contains the text twice.
        count += line.find(text) != std::string::npos;
    }
    return count;
}

struct ManagerFixture : ::testing::Test
{
    ManagerFixture()
    {
        // Log state outlives a fixture, so it is reset on both sides of a test and no test counts
        // the lines of another.
        ResetLogForTesting();
        CreateLogHistory();
        // The file output is thrown away; the tests read the log back through the history created
        // above.
        OpenLogFile("/dev/null", kLogVerbose, kLogAll);
    }
    ~ManagerFixture() override
    {
        DestroyLogHistory();
        ResetLogForTesting();
    }

    // A frozen clock: any positive budget covers the whole queue, 0 none of it.
    fjtest::TestClock clock{1000};

    // Declared before the manager, which is constructed from it, and so destroyed after it.
    EngineModules modules;
    GameResourceManager manager{modules, &CreateFakeResource};
    RenderThreadEventList events;

    // The manager is built with CreateFakeResource, which makes the downcast valid. A refused
    // request stays null through the cast.
    FakeResource* Get(uint32_t id, ResourceType type = ResourceType::Texture)
    {
        return static_cast<FakeResource*>(manager.GetResource(type, id));
    }
    void Update(float budget = GameResourceManager::kFrameBudgetSeconds)
    {
        manager.LoadPending(budget, events);
    }
    // Updates until the resource left LoadingOnThread (bounded).
    void UpdateUntilBack(FakeResource* resource)
    {
        // A resource released while on the thread is still out there, so both states keep the loop
        // going. It asks with IsInLoadState because IsReady() would queue an unloaded resource
        // again and change the state under test. When the polls run out it simply returns, and the
        // caller's check of the state fails.
        for (int i = 0; i < kMaxPolls && (resource->IsInLoadState(State::LoadingOnThread) ||
                                          resource->IsInLoadState(State::ReleaseWhenLoaded));
             ++i)
        {
            Update();
            if (resource->IsInLoadState(State::LoadingOnThread) ||
                resource->IsInLoadState(State::ReleaseWhenLoaded))
            {
                Thread::Sleep(1); // waiting on another thread's result, not on time
            }
        }
    }
    // Progress of one batch in the order it was posted. Events pile up until a test clears them,
    // so this is the whole history and not just the last update.
    std::vector<int32_t> Percents(ObjectId batch) const
    {
        std::vector<int32_t> out;
        for (const auto& event : events)
        {
            // The cast takes each event for a preload progress event, so this is only for tests in
            // which the manager posts no other kind.
            auto* progress = static_cast<RenderThreadPreloadProgressEvent*>(event.get());
            if (progress->batchId == batch)
            {
                out.push_back(progress->percent);
            }
        }
        return out;
    }
};

TEST_F(ManagerFixture, GetResourceCachesOneObjectPerIdAndRefusesMismatches)
{
    // Id 0 names no resource: the answer is null and no cache entry is made.
    EXPECT_EQ(manager.GetResource(ResourceType::Texture, 0), nullptr);
    EXPECT_TRUE(manager.GetCache().empty());
    FakeResource* font = Get(7, ResourceType::Font);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->GetLoadState(), State::Queued);
    // The id is already cached as a font. Asking with another type is refused and leaves the
    // font's type and state as they were.
    EXPECT_EQ(Get(7, ResourceType::Texture), nullptr);
    EXPECT_EQ(font->GetLoadState(), State::Queued);
    EXPECT_EQ(Get(7, ResourceType::Font), font);
    EXPECT_EQ(manager.GetResource(static_cast<ResourceType>(8), 9), nullptr);
    // Of the requests above only id 7 as a font was granted, and granting it twice gave one cache
    // entry and one queue entry.
    EXPECT_EQ(manager.GetCache().size(), 1u);
    EXPECT_EQ(manager.GetLoadQueue().size(), 1u);
}

// A kind whose constructor asks its requester for the next id, which a
// resource must not do: the manager is in the middle of creating it.
class EagerResource : public FakeResource
{
public:
    // The base is constructed before the member, so the requester is already usable when the
    // request is made.
    EagerResource(ResourceType type, EngineModules* modules, uint32_t id, int32_t level)
        : FakeResource(type, modules, id, level),
          asked(GetRequester()->GetResource(ResourceType::Texture, id + 1))
    {
    }
    // What the constructor's request returned; null when the manager refused it.
    ResourceObject* asked;
};

// Only models are eager. The texture they ask for would be a plain fake, so a granted request
// could not set off a chain of further ones.
std::unique_ptr<ResourceObject> CreateEagerModels(ResourceType type, EngineModules* modules,
                                                  uint32_t id, int32_t level)
{
    if (type == ResourceType::Model)
    {
        return std::make_unique<EagerResource>(type, modules, id, level);
    }
    return CreateFakeResource(type, modules, id, level);
}

TEST_F(ManagerFixture, AResourceAskingFromItsConstructorIsRefused)
{
    EngineModules eagerModules;
    GameResourceManager eager(eagerModules, &CreateEagerModels);
    auto* model = static_cast<EagerResource*>(eager.GetResource(ResourceType::Model, 5));
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->asked, nullptr);
    EXPECT_EQ(CountLogLines("requested from a resource constructor"), 1);
    EXPECT_EQ(eager.GetCache().size(), 1u);
    // The refused texture 6 left nothing behind, in the cache or in the queue.
    EXPECT_EQ(eager.GetLoadQueue(), std::vector<ResourceObject*>{model});

    // Once created, the same question is answered.
    EXPECT_NE(eager.GetResource(ResourceType::Texture, 6), nullptr);
    eager.PreloadResource(ObjectId(1), ResourceType::Model, 8);
    // Models 5 and 8 and texture 6 are cached. Texture 9, which model 8 asked for while being
    // constructed, is not, and its refusal is the second log line.
    EXPECT_EQ(eager.GetCache().size(), 3u) << "a preload creates through the same guard";
    EXPECT_EQ(CountLogLines("requested from a resource constructor"), 2);
}

// Each row scripts one resource's ReadFile and loader results and the state
// the manager leaves it in after updates.
struct StateRow
{
    const char* name;
    // Answers that successive ReadFile calls give, in order.
    std::vector<GameResourceManagerResult> reads;
    // The loader thread's result: 2 leads to Ready and 7 to Failed. It has no effect in rows that
    // never reach the thread.
    int32_t threadStatus;
    bool dependenciesReady;
    State expected;
    int failedLogLines;
};

TEST_F(ManagerFixture, LoadStepsLeadToTheirStates)
{
    const std::vector<StateRow> rows = {
        {"read done", {GameResourceManagerResult::ReadDone}, 2, true, State::Ready, 0},
        {"read failed", {GameResourceManagerResult::ReadFailed}, 2, true, State::Failed, 1},
        {"waits for dependencies",
         {GameResourceManagerResult::ReadDone},
         2,
         false,
         State::WaitingForDependencies,
         0},
        {"loader succeeds",
         {GameResourceManagerResult::ContinueOnLoaderThread},
         2,
         true,
         State::Ready,
         0},
        {"loader fails",
         {GameResourceManagerResult::ContinueOnLoaderThread},
         7,
         true,
         State::Failed,
         1},
        {"not yet, then done",
         {GameResourceManagerResult::NotYet, GameResourceManagerResult::ReadDone},
         2,
         true,
         State::Ready,
         0},
    };
    // A failure reaches the log at the normal level.
    SetLogLevel(kLogAlways);
    // Each row takes the next id, since a repeated one would return the cached resource of an
    // earlier row.
    uint32_t id = 100;
    for (const StateRow& row : rows)
    {
        SCOPED_TRACE(row.name);
        FakeResource* resource = Get(++id);
        resource->results.assign(row.reads.begin(), row.reads.end());
        resource->threadStatus = row.threadStatus;
        resource->dependenciesReady = row.dependenciesReady;
        // The history is shared by all rows, so a row is judged by the lines it adds.
        const int logBefore = CountLogLines("failed to load");
        // The row that answers NotYet needs a second pass to finish. The further passes show that
        // a state once reached stays and that a failure is logged only once.
        for (int i = 0; i < 3; ++i)
        {
            Update();
            UpdateUntilBack(resource);
        }
        EXPECT_EQ(resource->GetLoadState(), row.expected);
        EXPECT_EQ(CountLogLines("failed to load") - logBefore, row.failedLogLines);
        EXPECT_EQ(resource->IsReady(), row.expected == State::Ready);
        // A failed resource has finished loading although it is not ready; one that waits for
        // dependencies has done neither.
        EXPECT_EQ(resource->HasFinishedLoading(),
                  row.expected == State::Ready || row.expected == State::Failed);
    }
}

TEST_F(ManagerFixture, StackLevelsReleaseWhatWasRequestedAboveThePoppedLevel)
{
    manager.PushResourceStack(); // 1
    FakeResource* kept = Get(1);
    Update();
    ASSERT_EQ(kept->GetLoadState(), State::Ready);
    manager.PushResourceStack(); // 2
    EXPECT_EQ(Get(1), kept);     // already Ready: keeps level 1
    FakeResource* dropped = Get(2);
    Update();
    ASSERT_EQ(dropped->GetLoadState(), State::Ready);
    EXPECT_EQ(dropped->GetStackLevel(), 2);

    // Popping from 2 to 1 releases what has a level above 1: the resource requested at level 2
    // goes, the one at level 1 stays.
    manager.PopResourceStack(); // 1
    EXPECT_EQ(kept->GetLoadState(), State::Ready);
    EXPECT_EQ(dropped->GetLoadState(), State::Unloaded);
    EXPECT_EQ(dropped->unloads, 1);

    EXPECT_EQ(Get(2), dropped); // same object, queued again at level 1
    EXPECT_EQ(dropped->GetLoadState(), State::Queued);
    EXPECT_EQ(dropped->GetStackLevel(), 1);
    // Its data is read again: holders of pointers into the old data see a
    // new content generation once it is Ready; the kept one's stays.
    const uint32_t generation = dropped->GetContentGeneration();
    Update();
    ASSERT_EQ(dropped->GetLoadState(), State::Ready);
    EXPECT_EQ(dropped->GetContentGeneration(), generation + 1);
    EXPECT_EQ(kept->GetContentGeneration(), 1u);
    // Released by hand first, so the next pop meets a resource that is already unloaded.
    manager.UnloadResource(2);

    manager.PopResourceStack(); // 0
    EXPECT_EQ(kept->GetLoadState(), State::Unloaded);
    EXPECT_EQ(dropped->GetLoadState(), State::Unloaded);
    EXPECT_TRUE(manager.GetLoadQueue().empty());
    EXPECT_FALSE(kept->IsReady()); // asking queues it again
    EXPECT_EQ(kept->GetLoadState(), State::Queued);
}

TEST_F(ManagerFixture, ReleaseWhileOnTheLoaderThreadFreesTheDataWhenHandedBack)
{
    FakeResource* resource = Get(5);
    resource->results = {GameResourceManagerResult::ContinueOnLoaderThread};
    // Keeps the loader thread inside the resource until the gate is signalled, so the states below
    // can be checked without a race.
    resource->holdOnThread = true;
    Update();
    // LoadingOnThread alone does not show that the thread has started; this waits until it is
    // really inside the load.
    ASSERT_TRUE(resource->entered.Wait(5000));
    EXPECT_EQ(resource->GetLoadState(), State::LoadingOnThread);

    manager.UnloadResource(5);
    EXPECT_EQ(resource->GetLoadState(), State::ReleaseWhenLoaded);
    // A second release changes nothing; the first has already marked the data to be freed.
    manager.UnloadResource(5);
    EXPECT_EQ(resource->GetLoadState(), State::ReleaseWhenLoaded);
    EXPECT_EQ(resource->unloads, 0); // the thread still owns the data

    resource->gate.Signal();
    // The update that collects the thread's result finds the release mark and unloads the data,
    // once, instead of making the resource Ready.
    UpdateUntilBack(resource);
    EXPECT_EQ(resource->GetLoadState(), State::Unloaded);
    EXPECT_EQ(resource->unloads, 1);
    EXPECT_TRUE(manager.GetDependencyList().empty());
}

TEST_F(ManagerFixture, ANotYetAnswerHoldsEveryResourceBehindIt)
{
    FakeResource* first = Get(1);
    first->results = {GameResourceManagerResult::NotYet};
    // Makes the fake repeat NotYet on later reads, until its script is replaced further down.
    first->stickyNotYet = true;
    FakeResource* second = Get(2);
    for (int i = 0; i < 3; ++i)
    {
        Update();
    }
    EXPECT_EQ(first->GetLoadState(), State::Queued);
    EXPECT_EQ(second->GetLoadState(), State::Queued);
    // The second resource was not even asked: the pass stops at the first NotYet, which keeps the
    // queue in request order.
    EXPECT_EQ(second->reads, 0);
    EXPECT_EQ(manager.GetLoadQueue().front(), first);

    first->results = {GameResourceManagerResult::ReadDone};
    // One pass now reads both, as nothing at the front holds the queue back.
    Update();
    EXPECT_EQ(first->GetLoadState(), State::Ready);
    EXPECT_EQ(second->GetLoadState(), State::Ready);
}

TEST_F(ManagerFixture, ABudgetOfZeroReadsNothingButStillFinishesTheRest)
{
    FakeResource* onThread = Get(1);
    onThread->results = {GameResourceManagerResult::ContinueOnLoaderThread};
    FakeResource* waiting = Get(2);
    waiting->dependenciesReady = false;
    Update();
    ASSERT_EQ(waiting->GetLoadState(), State::WaitingForDependencies);

    FakeResource* queued = Get(3);
    // The batch holds only resource 2, which is already waiting, so it can reach 100 without any
    // read.
    manager.PreloadResource(ObjectId(9), ResourceType::Texture, 2);
    waiting->dependenciesReady = true;
    // The loader thread may finish before or after the first update, so
    // keep updating until both the thread's result and the dependency poll
    // have come through.
    auto finished = [&]
    { return onThread->IsInLoadState(State::Ready) && waiting->IsInLoadState(State::Ready); };
    for (int i = 0; i < kMaxPolls && !finished(); ++i)
    {
        // A zero budget keeps the third resource from being read, while results from the loader,
        // dependencies and batches are still handled.
        Update(0.0f);
        if (!finished())
        {
            Thread::Sleep(1);
        }
    }
    EXPECT_EQ(onThread->GetLoadState(), State::Ready); // loader results collected
    EXPECT_EQ(waiting->GetLoadState(), State::Ready);  // dependencies polled
    EXPECT_EQ(queued->GetLoadState(), State::Queued);  // nothing read
    EXPECT_EQ(queued->reads, 0);
    const std::vector<int32_t> percents = Percents(ObjectId(9));
    ASSERT_FALSE(percents.empty());
    EXPECT_EQ(percents.back(), 100); // batches updated
    EXPECT_EQ(manager.FindPreloadBatch(ObjectId(9)), nullptr);
}

TEST_F(ManagerFixture, PreloadBatchesReportQuartersAndEndAtOneHundred)
{
    const ObjectId batch(3);
    FakeResource* parts[4];
    for (uint32_t i = 0; i < 4; ++i)
    {
        parts[i] = Get(10 + i);
        parts[i]->results = {GameResourceManagerResult::NotYet};
        parts[i]->stickyNotYet = true;
        manager.PreloadResource(batch, ResourceType::Texture, 10 + i);
    }
    // Resource 10 is already part of the batch, so the total stays 4.
    manager.PreloadResource(batch, ResourceType::Texture, 10); // counted once
    EXPECT_EQ(manager.FindPreloadBatch(batch)->GetTotal(), 4);
    Update();
    for (int i = 0; i < 4; ++i)
    {
        parts[i]->results = {GameResourceManagerResult::ReadDone};
        // The parts still answering NotYet block the queue, so each pass completes exactly one of
        // the four and adds 25 percent.
        Update();
        parts[i]->stickyNotYet = false;
    }
    EXPECT_EQ(Percents(batch), (std::vector<int32_t>{0, 25, 50, 75, 100}));
    EXPECT_EQ(manager.FindPreloadBatch(batch), nullptr);

    // Ending a batch that never had a resource posts one 100 and removes it.
    events.clear();
    manager.EndPreloadBatch(ObjectId(4));
    // Id 0 yields no resource, so this batch stays empty and ends like the one above.
    manager.PreloadResource(ObjectId(5), ResourceType::Texture, 0);
    Update();
    EXPECT_EQ(Percents(ObjectId(4)), (std::vector<int32_t>{100}));
    EXPECT_EQ(Percents(ObjectId(5)), (std::vector<int32_t>{100}));
    EXPECT_EQ(manager.FindPreloadBatch(ObjectId(4)), nullptr);
}

TEST_F(ManagerFixture, ReleasingABatchResourceLetsTheBatchFinish)
{
    const ObjectId batch(6);
    FakeResource* slow = Get(1);
    slow->results = {GameResourceManagerResult::NotYet};
    slow->stickyNotYet = true;
    FakeResource* other = Get(2);
    other->results = {GameResourceManagerResult::NotYet};
    other->stickyNotYet = true;
    manager.PreloadResource(batch, ResourceType::Texture, 1);
    manager.PreloadResource(batch, ResourceType::Texture, 2);
    // Not scripted, but it sits in the queue behind the two that answer NotYet and so cannot load
    // yet.
    manager.PreloadResource(batch, ResourceType::Texture, 3);
    Update();
    EXPECT_EQ(Percents(batch).back(), 0);
    manager.UnloadResource(1);
    manager.UnloadResource(2);
    // The two released resources no longer hold the batch back, and the third is now reached and
    // read in this pass, which completes it.
    Update();
    EXPECT_EQ(Percents(batch).back(), 100);
}

TEST_F(ManagerFixture, EnterBackgroundEndsWithEntriesStillPendingOnAStoppedLoader)
{
    // With the loader stopped, nothing handed to it comes back, so waiting for the thread would
    // never end.
    manager.GetLoader().Stop();
    FakeResource* pending = Get(1);
    // One answer for the first read and one for the read after returning to the foreground.
    pending->results = {GameResourceManagerResult::ContinueOnLoaderThread,
                        GameResourceManagerResult::ContinueOnLoaderThread};
    FakeResource* ready = Get(2);
    Update();
    ASSERT_EQ(pending->GetLoadState(), State::LoadingOnThread);
    ASSERT_EQ(ready->GetLoadState(), State::Ready);
    // Raises the current level to 1, so that a restored level of 0 can be told from the current
    // one.
    manager.PushResourceStack();

    manager.EnterBackground(events); // must return
    EXPECT_EQ(pending->GetLoadState(), State::Unloaded);
    EXPECT_EQ(ready->GetLoadState(), State::Unloaded);
    EXPECT_EQ(pending->threadLoads.load(), 0);

    manager.EnterForeground(events);
    EXPECT_EQ(pending->GetLoadState(), State::Ready);
    EXPECT_EQ(ready->GetLoadState(), State::Ready);
    EXPECT_EQ(pending->GetStackLevel(), 0); // the level it had, not the current 1
    // The load handed over before the background never ran; the single run belongs to the second
    // load.
    EXPECT_EQ(pending->threadLoads.load(), 1);
}

TEST_F(ManagerFixture, EnterForegroundEndsWhenADependencyNeverBecomesReady)
{
    FakeResource* stuck = Get(1);
    // Stays false throughout, so EnterForeground cannot wait for everything to be Ready and has to
    // give up on this one.
    stuck->dependenciesReady = false;
    Update();
    manager.EnterBackground(events);
    manager.EnterForeground(events); // must return
    EXPECT_EQ(stuck->GetLoadState(), State::WaitingForDependencies);
}

TEST_F(ManagerFixture, EnterForegroundReturnsWithEveryDependencyChainReadyAgain)
{
    // A model on a font on its page texture, the texture finishing on the
    // loader thread: each link is polled before the one it waits on.
    FakeResource* model = Get(1, ResourceType::Model);
    FakeResource* font = Get(2, ResourceType::Font);
    FakeResource* page = Get(3);
    model->dependsOn = font;
    font->dependsOn = page;
    // Two answers because the page is read twice, before the background and after it.
    page->results = {GameResourceManagerResult::ContinueOnLoaderThread,
                     GameResourceManagerResult::ContinueOnLoaderThread};
    Update();
    UpdateUntilBack(page);
    // Readiness moves up one link per pass: with the page back, one update is allowed for the font
    // and one for the model.
    Update();
    Update();
    for (FakeResource* resource : {model, font, page})
    {
        ASSERT_EQ(resource->GetLoadState(), State::Ready);
    }

    manager.EnterBackground(events);
    manager.EnterForeground(events);
    EXPECT_EQ(page->threadLoads.load(), 2);
    for (FakeResource* resource : {model, font, page})
    {
        EXPECT_EQ(resource->GetLoadState(), State::Ready) << resource->GetFilenameId();
    }
}

} // namespace
} // namespace restest
