// The manager's default factory: every kind that has a class is built as
// that kind, so a resource asked for by type never comes back as another.
#include "resources/ResourceFactory.h"

#include <memory>

#include <gtest/gtest.h>

#include "resources/ResourceObject.h"

namespace
{

TEST(ResourceFactoryTest, BuildsEachKindAsItsOwnClass)
{
    const ResourceType built[] = {ResourceType::Model,        ResourceType::Texture,
                                  ResourceType::VisualEffect, ResourceType::Font,
                                  ResourceType::Shader,       ResourceType::Sprite,
                                  ResourceType::Puppet,       ResourceType::ColorGradingLUT};
    for (ResourceType type : built)
    {
        const std::unique_ptr<ResourceObject> object =
            CreateResourceObject(type, nullptr, 1234u, 0);
        ASSERT_NE(object, nullptr) << static_cast<int>(type);
        EXPECT_EQ(object->GetType(), type);
    }
    // Outside the known kinds the manager gets null and passes it on.
    EXPECT_EQ(CreateResourceObject(static_cast<ResourceType>(8), nullptr, 1234u, 0), nullptr);
    EXPECT_EQ(CreateResourceObject(static_cast<ResourceType>(-1), nullptr, 1234u, 0), nullptr);
}

} // namespace
