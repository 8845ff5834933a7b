/*
 * Checks how the manager hands out resources by id: one cached object per id, null for a request
 * it cannot honour, and no trace of a refused request in the cache or the load queue.
 */
#include <gtest/gtest.h>

#include "FakeResource.h"
#include "resources/PreloadBatch.h"

namespace restest
{

ResourceObject* CreateFakeResource(ResourceType type, EngineModules* modules, uint32_t id,
                                   int32_t level)
{
    return new FakeResource(type, modules, id, level);
}

namespace
{

using State = ResourceLoadState;

struct ManagerFixture : ::testing::Test
{
    EngineModules modules;
    GameResourceManager manager{modules, &CreateFakeResource};
    RenderThreadEventList events;

    FakeResource* Get(uint32_t id, ResourceType type = ResourceType::Texture)
    {
        return static_cast<FakeResource*>(manager.GetResource(type, id));
    }
};

TEST_F(ManagerFixture, GetResourceCachesOneObjectPerIdAndRefusesMismatches)
{
    EXPECT_EQ(manager.GetResource(ResourceType::Texture, 0), nullptr);
    EXPECT_TRUE(manager.GetCache().empty());
    FakeResource* font = Get(7, ResourceType::Font);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->GetLoadState(), State::Queued);
    // Id 7 already belongs to a font, so another type gets null and the font stays cached.
    EXPECT_EQ(Get(7, ResourceType::Texture), nullptr);
    EXPECT_EQ(Get(7, ResourceType::Font), font);
    // The fake factory builds whatever type it is given, so this null comes from the manager
    // itself.
    EXPECT_EQ(manager.GetResource(static_cast<ResourceType>(8), 9), nullptr);
    EXPECT_EQ(manager.GetCache().size(), 1u);
    EXPECT_EQ(manager.GetLoadQueue().size(), 1u);
}

} // namespace
} // namespace restest
