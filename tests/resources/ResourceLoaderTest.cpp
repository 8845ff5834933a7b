/*
 * Covers the resource loader when no worker thread serves it. Either the thread could not be
 * created and the loader step runs inside the manager's own update, or the loader was stopped and
 * hands its entries back unprocessed.
 */
#include "resources/ResourceLoader.h"

#include <vector>

#include <gtest/gtest.h>

#include "FakeResource.h"
#include "core/Thread.h"

namespace restest
{
namespace
{

using ResourceLoaderState = ResourceLoadState;
using ResourceLoaderResult = ReadFileResult;

TEST(ResourceLoaderTest, WithoutAThreadTheLoaderStepRunsAtOnce)
{
    // Armed before the manager exists, because the manager brings up its loader while it is being
    // built.
    Thread::FailNextCreateForTesting();
    EngineModules modules;
    GameResourceManager manager(modules, &CreateFakeResource);
    EXPECT_TRUE(manager.GetLoader().IsSynchronous());
    auto* resource = static_cast<FakeResource*>(manager.GetResource(ResourceType::Texture, 1));
    resource->results = {ResourceLoaderResult::ContinueOnLoaderThread};
    RenderThreadEventList events;
    manager.LoadPending(GameResourceManager::kFrameBudgetSeconds, events);
    EXPECT_EQ(resource->GetLoadState(), ResourceLoaderState::Ready);
}

TEST(ResourceLoaderTest, StopHandsPendingEntriesBackAsCancelled)
{
    ResourceLoader loader(nullptr);
    // Stopping first leaves no worker to pick up the entries below, so the second Stop finds both
    // still pending.
    loader.Stop();
    FakeResource a(ResourceType::Texture, nullptr, 1, 0);
    FakeResource b(ResourceType::Texture, nullptr, 2, 0);
    loader.Enqueue({&a, kLoadStatusSucceeded});
    loader.Enqueue({&b, kLoadStatusSucceeded});
    loader.Stop();
    std::vector<ResourceLoadEntry> finished;
    loader.TakeFinished(finished);
    ASSERT_EQ(finished.size(), 2u);
    EXPECT_EQ(finished[0].resource, &a);
    EXPECT_EQ(finished[0].status, kLoadStatusCancelled);
    EXPECT_EQ(finished[1].resource, &b);
    EXPECT_EQ(a.threadLoads.load() + b.threadLoads.load(), 0);
}

} // namespace
} // namespace restest
