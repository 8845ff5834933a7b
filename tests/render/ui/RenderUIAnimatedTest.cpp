/*
 * Drives UI sprites, puppets and visual effects through the render thread of a UIWorld and checks
 * what reaches their instances. The tests queue commands by ObjectId, run Frame(), and compare one
 * shared string log in which the fake factory and the instances it made write their calls, so both
 * the calls and their order are tested. Effects write no log; they are followed through their
 * handles and the thread's UI effect list. The last tests use the real UIAnimationInstanceFactory,
 * first alone and then as the thread's default.
 */
#include "render/ui/RenderUIAnimated.h"

#include <gtest/gtest.h>

#include "UITestSupport.h"
#include "animation/AnimationModules.h"
#include "formats/VisualEffectWriter.h"
#include "render/QuadBatch.h"
#include "render/ui/UIAnimationInstanceFactory.h"
#include "resources/PuppetResource.h"
#include "resources/SpriteResource.h"
#include "resources/VisualEffectResource.h"
#include "visfx/VisualEffectList.h"
#include "visfx/VisualEffectTemplates.h"

namespace
{

using uitest::At;
using uitest::UIWorld;

// A sprite or puppet resource stand-in.
class FakeAnimatedResource : public ResourceObject
{
public:
    // The type is a parameter so that one class can stand for both kinds; GetType() hands it back
    // unchanged.
    FakeAnimatedResource(ResourceType type, uint32_t id)
        : ResourceObject(nullptr, id, 0), m_type(type)
    {
    }
    ResourceType GetType() const override { return m_type; }
    bool AreDependenciesReady() override { return true; }
    void UnloadData() override {}
    // Reports the read as done without opening a file, so a test needs no sprite or puppet data on
    // disk.
    ReadFileResult ReadFile() override { return ReadFileResult::ReadDone; }

private:
    ResourceType m_type;
};

// Instances that log what they are asked, as "<resource id> <call>".
class LoggingSprite : public SceneSpriteInstance
{
public:
    // The log is borrowed, not owned: it must outlive the instance. The factory passes the same
    // vector to each instance, which is what puts their lines into one sequence.
    LoggingSprite(uint32_t id, std::vector<std::string>* log) : m_id(id), m_log(log) {}
    // Leaves the elapsed time out of the log, so a frame of 0.5 s and one with the default step
    // write the same line.
    bool Advance(float) override
    {
        Add("advance");
        return false;
    }
    // For a sprite, Update is the draw step and Advance the time step. For a puppet, Update is the
    // time step and UpdatePose draws, hence the different words logged in the two classes.
    void Update(QuadBatch&) override { Add("draw"); }
    void SetAnimation(uint32_t nameHash, float) override
    {
        Add("anim " + std::to_string(nameHash));
    }
    void SetTime(float) override {}
    void SetSpeedMultiplier(float) override {}
    // Kept only because GetWorldMatrix returns a reference and needs a member to refer to; the
    // placement is not logged.
    void SetWorldMatrix(const Matrix& world) override { m_world = world; }
    void SetColor(const Color&) override {}
    void SetGroupVisible(uint32_t, bool) override {}
    void SetNodeTransform(uint32_t, const Transform2D&) override {}
    void SetNodeTransforms(const std::vector<Transform2D>&) override {}
    const Matrix& GetWorldMatrix() const override { return m_world; }

private:
    // The id in front tells instances apart: after a resource change, a line starting with the old
    // id shows that the old instance is still in use.
    void Add(const std::string& line) { m_log->push_back(std::to_string(m_id) + " " + line); }
    uint32_t m_id;
    std::vector<std::string>* m_log;
    Matrix m_world;
};

// The puppet counterpart of LoggingSprite. It also logs skins and times, because their order
// relative to the animation call is part of what the tests check.
class LoggingPuppet : public ScenePuppetInstance
{
public:
    LoggingPuppet(uint32_t id, std::vector<std::string>* log) : m_id(id), m_log(log) {}
    // Drops both arguments, so the log shows that time was passed on but not how much.
    bool Update(float, bool) override
    {
        Add("update");
        return false;
    }
    void UpdatePose(QuadBatch&) override { Add("draw"); }
    BoundingBox GetWorldBounds() const override { return BoundingBox(); }
    Node FindNodeByNameHash(uint32_t) const override { return nullptr; }
    Matrix GetNodeWorldMatrix(Node) const override { return Matrix(); }
    // Writes hash, mode, blend and layer in that order. The blend is cut to an int to keep the
    // text short: (9, 1, 3.0f, 0) gives "anim 9 1 3 0", and a blend of 3.7 would give the same
    // line, so tests should use whole numbers.
    void SetAnimation(uint32_t nameHash, int32_t mode, float blend, int32_t layer) override
    {
        Add("anim " + std::to_string(nameHash) + " " + std::to_string(mode) + " " +
            std::to_string(int(blend)) + " " + std::to_string(layer));
    }
    void SetAnimationSpeedMultiplier(float, int32_t) override {}
    // Cut to an int like the blend: 6.0f is logged as "target 6".
    void SetTargetTime(float time, int32_t) override { Add("target " + std::to_string(int(time))); }
    void SetTime(float time, int32_t) override { Add("time " + std::to_string(int(time))); }
    void SetSkin(uint32_t selector, uint32_t skin) override
    {
        Add("skin " + std::to_string(selector) + "=" + std::to_string(skin));
    }
    void SetNodeLocalTransform(uint32_t, const PuppetTransform2D&) override {}
    void SetPassMask(uint32_t) override {}
    void SetWorldMatrix(const Matrix& world) override { m_world = world; }
    const Matrix& GetWorldMatrix() const override { return m_world; }
    // Colours are stored instead of logged, so a test reads them back through the getters and the
    // expected logs stay free of them.
    void SetColors(const Color& color, const Color& overlay, float) override
    {
        m_color = color;
        m_overlay = overlay;
    }
    const Color& GetColor() const override { return m_color; }
    const Color& GetOverlayColor() const override { return m_overlay; }
    float GetValue() const override { return 0.0f; }

private:
    void Add(const std::string& line) { m_log->push_back(std::to_string(m_id) + " " + line); }
    uint32_t m_id;
    std::vector<std::string>* m_log;
    Matrix m_world;
    Color m_color;
    Color m_overlay;
};

// Makes the logging instances and records each creation. A "new ..." line therefore counts
// instances: one that is missing from the log was never built.
class LoggingFactory : public UIInstanceFactory
{
public:
    explicit LoggingFactory(std::vector<std::string>* log) : m_log(log) {}
    std::unique_ptr<SceneSpriteInstance> CreateSprite(ResourceObject& resource, RenderModules&,
                                                      VisualEffectList&) override
    {
        // Logged before the instance exists, so the creation line comes ahead of anything the
        // instance itself writes.
        m_log->push_back("new sprite " + std::to_string(resource.GetFilenameId()));
        return std::make_unique<LoggingSprite>(resource.GetFilenameId(), m_log);
    }
    std::unique_ptr<ScenePuppetInstance> CreatePuppet(ResourceObject& resource, RenderModules&,
                                                      VisualEffectList&) override
    {
        m_log->push_back("new puppet " + std::to_string(resource.GetFilenameId()));
        return std::make_unique<LoggingPuppet>(resource.GetFilenameId(), m_log);
    }

private:
    std::vector<std::string>* m_log;
};

// A UIWorld whose thread gets its sprites and puppets from LoggingFactory, and whose resource
// makers supply fakes for those two types and a small real effect for the third.
struct AnimatedWorld : UIWorld
{
    // The log belongs to the UIWorld base, which is constructed before this member, so the pointer
    // refers to a live vector.
    LoggingFactory factory{&log};

    AnimatedWorld()
    {
        // Makers are functions from an id to a new resource, chosen by type. The id is carried
        // into the fake and from there into the log, which is how "new sprite 13" can be matched
        // to the id 13 of the command.
        resources.makers[ResourceType::Sprite] = [](uint32_t id) -> std::unique_ptr<ResourceObject>
        { return std::make_unique<FakeAnimatedResource>(ResourceType::Sprite, id); };
        resources.makers[ResourceType::Puppet] = [](uint32_t id) -> std::unique_ptr<ResourceObject>
        { return std::make_unique<FakeAnimatedResource>(ResourceType::Puppet, id); };
        // Runs before any effect is loaded: the maker below only executes later, when a resource
        // is asked for.
        InitializeVisualEffects();
        resources.makers[ResourceType::VisualEffect] =
            [](uint32_t id) -> std::unique_ptr<ResourceObject>
        {
            // A looping billboard without texture: it runs until removed.
            formats::FxFile file;
            // The effect has to loop because the test counts live handles over several frames; one
            // that ended by itself would change the count without any command.
            formats::FxRender billboard("BILL");
            billboard.common.looping = true;
            // Equal minimum and maximum leave no range to pick from, so the lifetime is 1 in each
            // run.
            billboard.common.lifetimeMin = billboard.common.lifetimeMax = 1.0f;
            file.source.renders.push_back(billboard);
            // The effect is written to bytes and loaded again instead of being filled in by hand,
            // so it takes the path of a real effect file.
            const std::vector<uint8_t> bytes = file.Build();
            auto effect = std::make_unique<VisualEffectResource>(nullptr, id, 0);
            effect->Load(bytes.data(), static_cast<int32_t>(bytes.size()));
            return effect;
        };
        // The thread is given the address of a member, so the factory has to be installed before
        // the first Frame() that builds an instance. The test at the end of the file skips this
        // step to reach the default factory.
        thread->SetUIInstanceFactory(&factory);
    }
};

TEST(RenderUIAnimatedTest, ContentIsCentredInItsRectangleWithYUp)
{
    // Content space is centred and y-up: (0, 0) lands at the rectangle's
    // centre and (0.5, 0.5) at its top-right corner.
    const Matrix world = UIContentPlacement(At(100, 50), 200, 80, 0, 0, 1);
    // The centre is the corner plus half the size: (100 + 200 / 2, 50 + 80 / 2) = (200, 90). Going
    // up by 0.5 subtracts half the height, 90 - 40 = 50, because screen y grows downwards while
    // content y grows upwards.
    const Vector3 centre = TransformCoord(Vector3(0, 0, 0), world);
    const Vector3 topRight = TransformCoord(Vector3(0.5f, 0.5f, 0), world);
    EXPECT_FLOAT_EQ(centre.x, 200.0f);
    EXPECT_FLOAT_EQ(centre.y, 90.0f);
    EXPECT_FLOAT_EQ(topRight.x, 300.0f);
    EXPECT_FLOAT_EQ(topRight.y, 50.0f);
    // Offset and scale act in content space, before the stretch.
    const Vector3 moved =
        TransformCoord(Vector3(0, 0, 0), UIContentPlacement(At(100, 50), 200, 80, 0.25f, 0, 2));
    EXPECT_FLOAT_EQ(moved.x, 300.0f); // (0.25 x 2) of the 200 width, right of the centre
}

// Commands only change the element; the instance is made in the frame. Ids 11 and 12 are replaced
// before that, so no "new sprite" line appears for them, while the animation 7 given at spawn
// survives both updates and is sent to instance 13.
TEST(RenderUIAnimatedTest, ASpriteChangedTwiceBeforeItsDrawMakesOneInstanceForTheLastId)
{
    AnimatedWorld world;
    world.thread->SpawnUISprite(ObjectId(1), 11, At(0, 0), 100, 100, Color(1, 1, 1, 1), 7);
    world.thread->UpdateFullUISprite(ObjectId(1), 12, At(0, 0), 100, 100, Color(1, 1, 1, 1));
    world.thread->UpdateFullUISprite(ObjectId(1), 13, At(0, 0), 100, 100, Color(1, 1, 1, 1));
    world.thread->UpdatePriority(ObjectId(1), 1);
    world.Frame();
    EXPECT_EQ(world.log, (std::vector<std::string>{"new sprite 13", "13 anim 7", "13 draw"}));

    world.log.clear();
    // The same hash again must not reach the instance. If it did, an "anim 7" line would stand
    // between the two lines expected below.
    world.thread->SetUISpriteAnimation(ObjectId(1), 7); // unchanged
    world.Frame(0.5f);
    EXPECT_EQ(world.log, (std::vector<std::string>{"13 advance", "13 draw"}));
    world.log.clear();
    world.thread->SetUISpriteAnimation(ObjectId(1), 8);
    world.Frame();
    // The advance comes before the new animation, so the time of this frame goes to the old
    // animation and the new one starts unadvanced.
    EXPECT_EQ(world.log, (std::vector<std::string>{"13 advance", "13 anim 8", "13 draw"}));

    // A missing resource leaves the sprite empty until the id changes again.
    world.log.clear();
    // Id 0 makes no new instance, so 13 goes on being advanced and drawn. The changed id does have
    // one effect: the animation is sent again in the first of the two frames, and not in the
    // second.
    world.thread->UpdateFullUISprite(ObjectId(1), 0, At(0, 0), 100, 100, Color(1, 1, 1, 1));
    world.Frame();
    world.Frame();
    EXPECT_EQ(world.log, (std::vector<std::string>{"13 advance", "13 anim 8", "13 draw",
                                                   "13 advance", "13 draw"}))
        << "the old instance stays";
}

// Settings given while there is no puppet are held by the element and passed on when the instance
// appears. Afterwards a skin command goes straight to the live instance in the next frame.
TEST(RenderUIAnimatedTest, PuppetSkinsWaitForTheInstanceThenRestartTheAnimation)
{
    AnimatedWorld world;
    // Resource id 0 leaves the element without a puppet, which is the state in which the commands
    // that follow have to be remembered.
    world.thread->SpawnUIPuppet(ObjectId(1), 0, At(0, 0), 100, 100, Color(1, 1, 1, 1),
                                Color(0.0f, 0.0f, 1.0f, 1.0f));
    // Selector 5 is set before selector 2 on purpose: the expected log has 2 first, so pending
    // skins are applied by ascending selector and not in the order of the calls.
    world.thread->SetUIPuppetSkin(ObjectId(1), 5, 50);
    world.thread->SetUIPuppetSkin(ObjectId(1), 2, 20);
    world.thread->SetUIPuppetAnimation(ObjectId(1), 9, 1, 3.0f);
    world.thread->SetUIPuppetAnimationTime(ObjectId(1), 4.0f);
    world.thread->UpdatePriority(ObjectId(1), 1);
    world.Frame();
    EXPECT_TRUE(world.log.empty()) << "no puppet yet";
    // Fetched once and used again after the update below, which changes this same element in
    // place.
    auto* puppet = static_cast<RenderUIPuppet*>(world.thread->FindElement(ObjectId(1)));
    EXPECT_EQ(puppet->GetPendingSkins().size(), 2u);

    world.thread->UpdateFullUIPuppet(ObjectId(1), 21, At(0, 0), 100, 100, Color(1, 1, 1, 1),
                                     Color(0.0f, 0.0f, 1.0f, 1.0f));
    world.thread->SetUIPuppetAnimationTargetTime(ObjectId(1), 6.0f);
    world.Frame();
    // The order matters: skins first, then the animation, then its time, then its target, and the
    // draw last. Time 4 set before the animation call would belong to whatever played earlier. The
    // final 0 in "anim 9 1 3 0" is the layer.
    EXPECT_EQ(world.log,
              (std::vector<std::string>{"new puppet 21", "21 skin 2=20", "21 skin 5=50",
                                        "21 anim 9 1 3 0", "21 time 4", "21 target 6", "21 draw"}));
    // Skins leave the pending set once applied; otherwise they would be sent again, and restart
    // the animation, in each later frame.
    EXPECT_TRUE(puppet->GetPendingSkins().empty());
    EXPECT_FLOAT_EQ(puppet->GetInstance()->GetOverlayColor().b, 1.0f);

    world.log.clear();
    // The value is the one the puppet already has, yet it is sent again and the animation
    // restarts. Only the animation call is repeated: time 4 and target 6 are not.
    world.thread->SetUIPuppetSkin(ObjectId(1), 2, 20);
    world.Frame(0.1f);
    EXPECT_EQ(world.log, (std::vector<std::string>{"21 update", "21 skin 2=20", "21 anim 9 1 3 0",
                                                   "21 draw"}));
}

// Follows one element through start, a second frame, a resource change and removal. The handle's
// value shows whether the effect was restarted, and the handle count whether the old one was
// stopped.
TEST(RenderUIAnimatedTest, AVisualEffectTakesAUIHandleAndGivesItBackOnRemoval)
{
    AnimatedWorld world;
    const char* path = "DATA:Effects\\Sparkle.fx";
    world.resources.Ready(ResourceType::VisualEffect, path);
    world.thread->SpawnUIVisualEffect(ObjectId(1), uitest::UIResources::IdOf(path), At(0, 0), 100,
                                      100, Matrix(), Color());
    world.thread->UpdatePriority(ObjectId(1), 1);
    // Made ready before it is needed, so that the later change of resource can start the new
    // effect within a single frame.
    world.resources.Ready(ResourceType::VisualEffect, "DATA:Effects\\Other.fx");
    world.Frame();
    auto* effect = static_cast<RenderUIVisualEffect*>(world.thread->FindElement(ObjectId(1)));
    EXPECT_EQ(effect->GetEffectHandle().GetValue(), RenderThread::kFirstUIEffectHandle);
    EXPECT_EQ(world.thread->GetUIEffectList()->GetHandleCount(), 1u);
    world.Frame();
    EXPECT_EQ(effect->GetEffectHandle().GetValue(), RenderThread::kFirstUIEffectHandle)
        << "a running effect is moved, not restarted";

    // A changed resource stops the effect and starts one under a new handle.
    world.thread->UpdateFullUIVisualEffect(ObjectId(1),
                                           uitest::UIResources::IdOf("DATA:Effects\\Other.fx"),
                                           At(0, 0), 100, 100, Matrix(), Color());
    world.Frame();
    // The new effect gets the next number, although the first handle was given up in the same
    // change. A stale copy of the old handle therefore does not match the new effect.
    EXPECT_EQ(effect->GetEffectHandle().GetValue(), RenderThread::kFirstUIEffectHandle + 1);
    EXPECT_EQ(world.thread->GetUIEffectList()->GetHandleCount(), 1u) << "the old one stopped";
    ASSERT_NE(world.thread->GetUIEffectList()->Find(effect->GetEffectHandle()), nullptr);
    // Removal takes effect at once: the count is checked without another Frame() in between.
    world.thread->RemoveUIElement(ObjectId(1));
    EXPECT_EQ(world.thread->GetUIEffectList()->GetHandleCount(), 0u);
}

} // namespace

namespace
{

// The factory answers with null when it cannot build an instance, so callers have to check. Here
// that happens for a resource of the other kind, and for a factory without animation modules.
TEST(UIAnimationInstanceFactoryTest, MakesInstancesOnlyFromTheirOwnResourceKinds)
{
    AnimationModules animation;
    // Borrows the modules by pointer; they are declared first, so they are destroyed after the
    // factory.
    UIAnimationInstanceFactory factory(&animation);
    UIWorld world;
    VisualEffectList effects;
    SpriteResource sprite(nullptr, 1, 0);
    PuppetResource puppet(nullptr, 2, 0);
    EXPECT_EQ(factory.CreateSprite(puppet, *world.modules, effects), nullptr);
    EXPECT_EQ(factory.CreatePuppet(sprite, *world.modules, effects), nullptr);
    // The resource is of the right kind this time, so the null modules alone cause the refusal.
    EXPECT_EQ(UIAnimationInstanceFactory(nullptr).CreateSprite(sprite, *world.modules, effects),
              nullptr);

    // Still loading: the instances exist, draw nothing and take commands.
    QuadBatch batch(nullptr, nullptr, false, false);
    // Neither resource has been given data, yet an instance is returned. Code that gets one must
    // not conclude that its resource has finished loading.
    auto spriteInstance = factory.CreateSprite(sprite, *world.modules, effects);
    ASSERT_NE(spriteInstance, nullptr);
    spriteInstance->SetAnimation(7, 0.0f);
    spriteInstance->Advance(0.1f);
    spriteInstance->Update(batch);
    auto puppetInstance = factory.CreatePuppet(puppet, *world.modules, effects);
    ASSERT_NE(puppetInstance, nullptr);
    puppetInstance->SetSkin(1, 2);
    puppetInstance->SetAnimation(3, 0, 0.0f, 0);
    puppetInstance->Update(0.1f, false);
    puppetInstance->UpdatePose(batch);
    // Both lists are checked, since a quad could land in either depending on its blending.
    EXPECT_EQ(batch.GetTransparentList().GetVertices().size(), 0u);
    EXPECT_EQ(batch.GetOpaqueList().GetVertices().size(), 0u);
}

} // namespace

namespace
{

// Uses a plain UIWorld, so no factory is set by the test; an instance after one frame shows that
// the thread has a working default.
TEST(UIAnimationInstanceFactoryTest, TheContextMakesUISpritesWithTheAnimationLibraryByDefault)
{
    UIWorld world;
    // The resource is a real SpriteResource without data. The instance is made all the same, in
    // line with the test above.
    world.resources.makers[ResourceType::Sprite] =
        [](uint32_t id) -> std::unique_ptr<ResourceObject>
    { return std::make_unique<SpriteResource>(nullptr, id, 0); };
    world.thread->SpawnUISprite(ObjectId(1), 31, At(0, 0), 100, 100, Color(1, 1, 1, 1), 0);
    world.thread->UpdatePriority(ObjectId(1), 1);
    world.Frame();
    auto* sprite = static_cast<RenderUISprite*>(world.thread->FindElement(ObjectId(1)));
    EXPECT_NE(sprite->GetInstance(), nullptr);
}

} // namespace
