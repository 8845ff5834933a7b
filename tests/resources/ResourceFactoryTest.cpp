// The manager's default factory: every kind that has a class is built as
// that kind, so a resource asked for by type never comes back as another.
#include "resources/ResourceFactory.h"

#include <memory>

#include <gtest/gtest.h>

#include "resources/ResourceObject.h"

namespace
{

TEST(ResourceFactoryTest, BuildsEachKindThatHasAClass)
{
    const ResourceType built[] = {ResourceType::Model,           ResourceType::Texture,
                                  ResourceType::VisualEffect,    ResourceType::Font,
                                  ResourceType::Shader,          ResourceType::ColorGradingLUT};
    for (ResourceType type : built)
    {
        const std::unique_ptr<ResourceObject> object =
            CreateResourceObject(type, nullptr, 1234u, 0);
        ASSERT_NE(object, nullptr) << static_cast<int>(type);
        EXPECT_EQ(object->GetType(), type);
    }
    // Kinds whose subsystems are not built yet answer null, which the
    // manager passes on as "no resource".
    for (ResourceType type : {ResourceType::Sprite, ResourceType::Puppet})
    {
        EXPECT_EQ(CreateResourceObject(type, nullptr, 1234u, 0), nullptr);
    }
}

} // namespace
