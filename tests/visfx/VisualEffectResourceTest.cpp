/*
 * Builds small effect files in memory, puts them into an archive held by an EffectWorld and loads
 * them as the resource manager would, then checks the load state and the content that results. The
 * world has a fixed order: add files and textures, open it, and only then load. Two tests also
 * call Load on a resource built by hand, which gives the read result directly and needs no
 * archive. Between them the tests pin down which headers and trees are accepted, how textures
 * affect readiness, and what stays alive across an unload.
 */
#include "resources/VisualEffectResource.h"

#include <gtest/gtest.h>

#include "VisFXTestSupport.h"
#include "visfx/VisualEffectTemplates.h"

namespace fxtest
{
namespace
{

using State = ResourceLoadState;

// The shared starting point: the source root has one STAT child that draws a BILL, and the target
// root draws a RING itself. Each test changes one detail of it, so a refusal can be traced to that
// detail.
FxFile SimpleEffect()
{
    FxFile file;
    FxTransform stat("STAT");
    stat.renders.push_back(FxRender("BILL"));
    file.source.children.push_back(stat);
    file.target.renders.push_back(FxRender("RING"));
    return file;
}

TEST(VisualEffectResourceTest, TheHeaderIsCheckedExactly)
{
    // The version rows show an upper bound on a signed number: 1028, 1001, 0 and -5 load, while
    // 1029 does not. Read as unsigned, -5 would be far above 1028 and fail.
    const struct
    {
        const char* name;
        std::string signature;
        int32_t version;
        State state;
    } cases[] = {
        {"Exact.fx", formats::kVisualEffectSignature, 1028, State::Ready},
        {"Longer.fx", std::string(formats::kVisualEffectSignature) + "!", 1028, State::Failed},
        {"Shorter.fx", std::string(formats::kVisualEffectSignature).substr(0, 37), 1028,
         State::Failed},
        {"Lower.fx", "torvemarkenhallsverkstad Visual Effect", 1028, State::Failed},
        {"Newer.fx", formats::kVisualEffectSignature, 1029, State::Failed},
        {"Zero.fx", formats::kVisualEffectSignature, 0, State::Ready},
        {"Negative.fx", formats::kVisualEffectSignature, -5, State::Ready},
        {"First.fx", formats::kVisualEffectSignature, 1001, State::Ready},
    };
    EffectWorld world;
    // All cases are added before the single Open, so they share one world and need a second loop
    // for loading.
    for (const auto& c : cases)
    {
        FxFile file = SimpleEffect();
        file.signature = c.signature;
        file.version = c.version;
        world.Add(std::string("Effects\\") + c.name, file.Build());
    }
    world.Open();
    for (const auto& c : cases)
    {
        VisualEffectResource* resource = world.Load(std::string("Effects\\") + c.name);
        ASSERT_NE(resource, nullptr);
        EXPECT_EQ(resource->GetLoadState(), c.state) << c.name;
        // Content has to exist exactly when the state is Ready; a failed header must not leave a
        // content object behind.
        EXPECT_EQ(resource->GetContent() != nullptr, c.state == State::Ready) << c.name;
    }
}

TEST(VisualEffectResourceTest, BrokenTreesRefuseTheFileAndKeepNothing)
{
    EffectWorld world;
    FxFile unknownSource = SimpleEffect();
    unknownSource.source.tag = "ROOX"; // the target tree after it is fine
    world.Add("Effects\\UnknownSource.fx", unknownSource.Build());
    FxFile unknownTarget = SimpleEffect();
    // Here the source tree has already been read when the target tree fails, so the null content
    // below shows that a half-read result is dropped.
    unknownTarget.target.tag = "ROOX";
    world.Add("Effects\\UnknownTarget.fx", unknownTarget.Build());
    std::vector<uint8_t> bytes = SimpleEffect().Build();
    // Only the last byte goes, so everything up to the very end of the target tree still reads
    // well.
    world.Add("Effects\\Cut.fx", formats::Truncated(bytes, bytes.size() - 1));
    std::vector<uint8_t> longer = bytes;
    longer.insert(longer.end(), {1, 2, 3, 4, 5});
    world.Add("Effects\\Trailing.fx", longer);
    world.Add("Effects\\Empty.fx", {});
    world.Open();
    for (const char* name : {"UnknownSource.fx", "UnknownTarget.fx", "Cut.fx", "Empty.fx"})
    {
        VisualEffectResource* resource = world.Load(std::string("Effects\\") + name);
        EXPECT_EQ(resource->GetLoadState(), State::Failed) << name;
        EXPECT_EQ(resource->GetContent(), nullptr) << name;
    }
    // Bytes after the target tree are ignored.
    EXPECT_EQ(world.Load("Effects\\Trailing.fx")->GetLoadState(), State::Ready);
    // A file that is not in the archive.
    EXPECT_EQ(world.Load("Effects\\Missing.fx")->GetLoadState(), State::Failed);

    // Every cut of a whole file is refused; reading never runs past the end.
    VisualEffectResource direct(nullptr, 0, 0);
    // The loop starts at an empty buffer and stops one byte short of the whole file. The assert
    // ends the test at the first size that is wrongly accepted and prints it.
    for (size_t size = 0; size < bytes.size(); ++size)
    {
        ASSERT_EQ(direct.Load(bytes.data(), static_cast<int32_t>(size)), ReadFileResult::ReadFailed)
            << size;
    }
    // The same object has refused every shorter buffer by now, so this also shows that a failed
    // load does not block a later good one.
    EXPECT_EQ(direct.Load(bytes.data(), static_cast<int32_t>(bytes.size())),
              ReadFileResult::ReadDone);
}

TEST(VisualEffectResourceTest, TexturesHoldTheResourceBackUntilTheyFinish)
{
    EffectWorld world;
    FxFile file = SimpleEffect();
    // One texture hangs on a child of the source tree and the other on the target root, so both
    // trees have to report their textures to the resource.
    file.source.children[0].renders[0].common.texture = "DATA:Textures\\Present.tex";
    file.target.renders[0].common.texture = "DATA:Textures\\Missing.tex";
    world.AddTexture("Textures\\Present.tex");
    world.Add("Effects\\Textured.fx", file.Build());
    world.Open();
    VisualEffectResource* resource = world.Load("Effects\\Textured.fx");
    // The missing texture fails, which counts as finished.
    ASSERT_EQ(resource->GetLoadState(), State::Ready);
    auto* present = static_cast<TextureResource*>(world.manager->GetResource(
        ResourceType::Texture, EffectWorld::IdOf("Textures\\Present.tex")));
    // No cast is needed here, since only the load state is read; the present texture is cast so
    // that its pointer can be compared with the one in the tree.
    auto* missing = world.manager->GetResource(ResourceType::Texture,
                                               EffectWorld::IdOf("Textures\\Missing.tex"));
    EXPECT_EQ(present->GetLoadState(), State::Ready);
    EXPECT_EQ(missing->GetLoadState(), State::Failed);
    const VisualEffectTemplates* trees = GetVisualEffectTemplates(*resource);
    ASSERT_NE(trees, nullptr);
    // The render template must point at the very object the manager returns for that id, not at a
    // second copy.
    EXPECT_EQ(trees->GetSourceTree()->GetChildren()[0]->GetRenderTemplates()[0]->GetTexture(),
              present);
}

TEST(VisualEffectResourceTest, AReloadAfterAReleaseKeepsTheTrees)
{
    EffectWorld world;
    FxFile looping = SimpleEffect();
    // Only the target's render loops, which is enough to make the whole resource count as looping.
    // The plain file is the counter-example.
    looping.target.renders[0].common.looping = true;
    world.Add("Effects\\Loop.fx", looping.Build());
    world.Add("Effects\\Plain.fx", SimpleEffect().Build());
    world.Open();
    VisualEffectResource* resource = world.Load("Effects\\Loop.fx");
    ASSERT_EQ(resource->GetLoadState(), State::Ready);
    EXPECT_TRUE(resource->IsLooping());
    EXPECT_FALSE(world.Load("Effects\\Plain.fx")->IsLooping());
    // Kept as a bare pointer to compare identity after the unload and again after the reload.
    const VisualEffectContent* content = resource->GetContent();
    world.manager->UnloadResource(EffectWorld::IdOf("Effects\\Loop.fx"));
    EXPECT_EQ(resource->GetLoadState(), State::Unloaded);
    EXPECT_EQ(resource->GetContent(), content); // running effects still point into it
    EXPECT_FALSE(resource->IsReady());          // asking queues it again
    // Settle has to come after the IsReady call above, because that call is what queued the
    // reload.
    world.Settle(resource);
    EXPECT_EQ(resource->GetLoadState(), State::Ready);
    // The same address again: a reload must keep the existing trees and not replace them, or
    // effects that point into them would dangle.
    EXPECT_EQ(resource->GetContent(), content);
}

TEST(VisualEffectResourceTest, WithoutARegisteredReaderEveryFileIsRefused)
{
    const std::vector<uint8_t> bytes = SimpleEffect().Build();
    InitializeVisualEffects();
    // The factory is static and so shared by all resources in the process. It is saved here to be
    // put back before the test ends.
    VisualEffectContentFactory registered = VisualEffectResource::GetContentFactory();
    ASSERT_NE(registered, nullptr);
    VisualEffectResource::SetContentFactory(nullptr);
    VisualEffectResource resource(nullptr, 0, 0);
    // An EXPECT and not an ASSERT, so the factory is restored even when this check fails.
    EXPECT_EQ(resource.Load(bytes.data(), static_cast<int32_t>(bytes.size())),
              ReadFileResult::ReadFailed);
    VisualEffectResource::SetContentFactory(registered);
    // The same resource and bytes now load, which proves that the missing factory alone caused the
    // refusal.
    EXPECT_EQ(resource.Load(bytes.data(), static_cast<int32_t>(bytes.size())),
              ReadFileResult::ReadDone);
}

} // namespace
} // namespace fxtest
