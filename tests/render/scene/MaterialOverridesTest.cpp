/*
 * Checks how named shader values set on a material are looked up and written into a shader's
 * parameters. Register ties a number to a name, and Apply finds the name's index once for each
 * shader, caches it and writes the value if one was set. A shader that is not loaded yet is left
 * out of the cache, so a later Apply tries again.
 */
#include "render/scene/MaterialOverrides.h"

#include <cstring>

#include <gtest/gtest.h>

#include "SceneTestWorld.h"
#include "resources/ShaderParameterTable.h"
#include "resources/ShaderResource.h"
#include "support/LogCapture.h"

namespace
{

// Moves on by one character after a hit, so overlapping matches count too.
size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
    {
        ++n;
    }
    return n;
}

class MaterialOverridesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        model = Shader("DATA:Shaders/Model.Shader");
        depth = Shader("DATA:Shaders/ModelDepthShader.Shader");
        ASSERT_TRUE(model->IsReady() && depth->IsReady());
    }

    ShaderResource* Shader(const char* path)
    {
        return static_cast<ShaderResource*>(world.Load(ResourceType::Shader, path));
    }

    // Reads the first four bytes of the first parameter buffer, so it relies on "gloss" lying at
    // offset 0 in the model shader.
    float Gloss() const
    {
        float value = 0.0f;
        std::memcpy(&value, model->GetParameterTable()->GetBuffers()[0]->GetBytes(), sizeof(value));
        return value;
    }

    scenetest::SceneWorld world;
    ShaderResource* model = nullptr;
    ShaderResource* depth = nullptr;
};

TEST_F(MaterialOverridesTest, IndicesResolveOncePerShaderAndMissingNamesWarnOnce)
{
    // Has to exist before the first Apply, or the warning would be missed.
    fjtest::LogCapture log;
    MaterialOverrides overrides;
    overrides.Register(1, "gloss");
    overrides.Find(1)->SetFloat(0.25f);
    overrides.Apply(*model);
    overrides.Apply(*depth); // no "gloss" there
    overrides.Apply(*depth);
    overrides.Apply(*model);
    EXPECT_FLOAT_EQ(Gloss(), 0.25f);
    const auto& cache = overrides.Find(1)->GetIndexCache();
    // Four calls with two shaders leave two entries, in order of first use. The missing name is
    // cached as -1, which is what keeps the second depth call from warning again.
    ASSERT_EQ(cache.size(), 2u);
    EXPECT_EQ(cache[0].first, model);
    EXPECT_GE(cache[0].second, 0);
    EXPECT_EQ(cache[1].second, -1);
    EXPECT_EQ(Count(log.Text(), "Warning: Cannot find shader parameter gloss"), 1u);
}

TEST_F(MaterialOverridesTest, UnsetEntriesResolveButSetNothingAndReRegisteringForgets)
{
    MaterialOverrides overrides;
    overrides.Register(2, "gloss");
    overrides.Apply(*model);
    EXPECT_EQ(overrides.Find(2)->GetType(), MaterialOverride::kNone);
    // The index is looked up even with no value set; only the write is skipped.
    EXPECT_EQ(overrides.Find(2)->GetIndexCache().size(), 1u);
    EXPECT_FLOAT_EQ(Gloss(), 0.0f);

    overrides.Find(2)->SetFloat(0.5f);
    // The cached index belongs to "gloss", so keeping it would send values for "tint" to the wrong
    // parameter.
    overrides.Register(2, "tint");
    EXPECT_EQ(overrides.Find(2)->GetType(), MaterialOverride::kNone);
    EXPECT_TRUE(overrides.Find(2)->GetIndexCache().empty());
    overrides.Apply(*model);
    EXPECT_EQ(overrides.Find(2)->GetIndexCache().size(), 1u);
    EXPECT_EQ(overrides.Find(7), nullptr);
}

TEST_F(MaterialOverridesTest, AShaderNotYetLoadedGetsNothingAndIsAskedAgainLater)
{
    MaterialOverrides overrides;
    overrides.Register(1, "gloss");
    overrides.Find(1)->SetFloat(0.75f);
    // Puts a loaded shader back to queued, to stand for one that is still on its way.
    model->SetLoadState(ResourceLoadState::Queued);
    overrides.Apply(*model);
    // Caching the lookup of a shader that has not loaded would lose the
    // override for good once it has.
    EXPECT_TRUE(overrides.Find(1)->GetIndexCache().empty());
    model->SetLoadState(ResourceLoadState::Ready);
    overrides.Apply(*model);
    EXPECT_FLOAT_EQ(Gloss(), 0.75f);
}

} // namespace
