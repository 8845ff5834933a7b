/*
 * Runs scene, scissor, priority, skin and size-limit commands through a buffer and checks what the
 * render thread holds afterwards. Commands look up their target when they execute, not when they
 * are pushed, so a removed id, an element of another kind or a missing renderer context turns them
 * into no-ops. Other tests follow ownership, both of an element displaced by a spawn and of a skin
 * that passes from command to context. The last one moves the process-wide id counter, so it also
 * has to leave it in a state later tests can use.
 */
#include "render/commands/UISceneCommands.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CommandTestWorld.h"
#include "render/commands/UICommandTables.h"
#include "render/ui/RenderUI3DScene.h"
#include "render/ui/RenderUILabel.h"
#include "render/ui/RenderUIWidgets.h"

namespace
{

using commandtest::CommandTestWorld;
using uitest::At;

const Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};

// Returns null for an absent element and for one of another type, so a test can check presence and
// kind at once. The type is compared before the cast because static_cast would accept a wrong one;
// T still has to be the class that goes with it.
template <class T> T* UISceneCommandsElementAs(CommandTestWorld& w, ObjectId id, RenderUIType type)
{
    RenderUIElement* element = w.world.thread->FindElement(id);
    if (element == nullptr || element->GetType() != type)
    {
        return nullptr;
    }
    return static_cast<T*>(element);
}

// The id the next spawn of the buffer will take.
ObjectId NextId(PooledRenderBuffer& buffer)
{
    // Looking ahead uses up an id: if the allocation gives 41, the next spawn takes 42. The answer
    // holds as long as nothing else allocates in between.
    return ObjectId(buffer.AllocateObjectId().GetValue() + 1);
}

// A skin that counts its deletions.
class CountingSkin : public DefaultSkin
{
public:
    explicit CountingSkin(int* deaths) : m_deaths(deaths) {}
    ~CountingSkin() override { ++*m_deaths; }

private:
    // Not owned. The destructor writes through it, so the counter has to outlive the skin and is
    // declared ahead of whatever may hold one.
    int* m_deaths;
};

TEST(UISceneCommandsTest, AScenesFlagsFollowItsSizeAndItsHandleReachesItsScene)
{
    CommandTestWorld w;
    const ObjectId scene = w.buffer.PushSpawn3DSceneMessage(At(10, 20), 300.0f, 200.0f, 7u, kWhite);
    const ObjectId button =
        w.buffer.PushSpawnButtonMessage("b", At(0, 0), 10.0f, 10.0f, kWhite, false, true, 0);
    // Pushed before the scene exists. It works because the spawn ahead of it runs first, and
    // because the element's id also names its scene.
    w.buffer.PushSetSceneUpdateSpeedMultiplierMessage(scene, 0.5f);
    // A button's id names no scene: nothing happens.
    w.buffer.PushSetSceneUpdateSpeedMultiplierMessage(button, 3.0f);
    w.Run();
    auto* element = UISceneCommandsElementAs<RenderUI3DScene>(w, scene, kRenderUI3DScene);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->GetSceneFlags(), 7);
    EXPECT_FLOAT_EQ(element->GetScene().GetUpdateSpeedMultiplier(), 0.5f);
    // The button is there, so the command sent to it was ignored because a button has no scene and
    // not because the id was unknown.
    EXPECT_NE(UISceneCommandsElementAs<RenderUIButton>(w, button, kRenderUIButton), nullptr);

    // Removed and then named again in the same buffer: the later command finds
    // no scene.
    w.buffer.PushRemove3DSceneMessage(scene);
    w.buffer.PushSetSceneUpdateSpeedMultiplierMessage(scene, 2.0f);
    w.buffer.PushUpdate3DSceneMessage(scene, At(0, 0), 1.0f, 1.0f, kWhite);
    w.Run();
    EXPECT_EQ(w.world.thread->FindElement(scene), nullptr);
    // Elements and scenes are looked up separately. Removing the element must take its scene
    // along, and the two commands behind the removal must not bring either back.
    EXPECT_EQ(w.world.thread->FindScene(scene), nullptr);
}

TEST(UISceneCommandsTest, PriorityAndScissorsKeepWhatTheirUpdatesDoNotCarry)
{
    CommandTestWorld w;
    const ObjectId scissor = w.buffer.PushSpawnScissorMessage(At(5, 6), 40.0f, 30.0f, true);
    const ObjectId force = w.buffer.PushSpawnForcePostEffectsMessage();
    w.Run();
    auto* element = UISceneCommandsElementAs<RenderUIScissor>(w, scissor, kRenderUIScissor);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->GetPriority(), 0); // spawned invisible
    ASSERT_NE(
        UISceneCommandsElementAs<RenderUIForcePostEffects>(w, force, kRenderUIForcePostEffects),
        nullptr);

    // Carries a transform and a size only. The enabled flag has no argument here and must stay
    // true from the spawn, and the priority has a command of its own.
    w.buffer.PushUpdateScissorMessage(scissor, At(7, 8), 50.0f, 60.0f);
    w.buffer.PushUpdatePriorityMessage(scissor, 9);
    w.Run();
    // Index 12 of the matrix is the x translation, which is the 7 of At(7, 8).
    EXPECT_FLOAT_EQ(element->transform.m[12], 7.0f);
    EXPECT_FLOAT_EQ(element->width, 50.0f);
    EXPECT_FLOAT_EQ(element->height, 60.0f);
    EXPECT_TRUE(element->enabled);
    EXPECT_EQ(element->GetPriority(), 9);

    w.buffer.PushRemoveScissorMessage(scissor);
    w.buffer.PushRemoveForcePostEffectsMessage(force);
    w.buffer.PushUpdatePriorityMessage(scissor, 1); // gone: nothing
    w.Run();
    EXPECT_EQ(w.world.thread->FindElement(scissor), nullptr);
    EXPECT_EQ(w.world.thread->FindElement(force), nullptr);
}

TEST(UISceneCommandsTest, AnUpdateForAnotherKindOfElementChangesNothing)
{
    CommandTestWorld w;
    const ObjectId scissor = w.buffer.PushSpawnScissorMessage(At(5, 6), 40.0f, 30.0f, true);
    const ObjectId label =
        w.buffer.PushSpawnLabelMessage("keep", At(1, 2), 3u, 12.0f, 80.0f, 20.0f, 0, 0, kWhite);
    w.Run();
    // Chosen to stand out: the scissor sits at x 5 and the label at x 1, with widths of 40 and 80,
    // while the updates below carry x 500 and mostly a size of 1. A write that gets through is
    // therefore visible.
    const Matrix far = At(500, 500);
    const Color red{1.0f, 0.0f, 0.0f, 1.0f};
    // Every update of a kind other than the scissor, sent to the scissor; the
    // scissor's own update, sent to the label.
    const std::vector<std::function<void(PooledRenderBuffer&, ObjectId)>> updates = {
        [&](auto& b, ObjectId id) { b.PushUpdate3DSceneMessage(id, far, 1.0f, 1.0f, red); },
        [&](auto& b, ObjectId id) { b.PushUpdateButtonMessage(id, far, red, true, true); },
        [&](auto& b, ObjectId id)
        { b.PushUpdateFullButtonMessage(id, "x", far, 1.0f, 1.0f, red, true, true, 1); },
        [&](auto& b, ObjectId id)
        { b.PushUpdateFullStatsButtonMessage(id, "x", far, 1.0f, 1.0f, red, true, true, 1); },
        [&](auto& b, ObjectId id)
        { b.PushUpdateStatsButtonValuesMessage(id, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f); },
        [&](auto& b, ObjectId id)
        { b.PushUpdateFullSelectionBoxMessage(id, "x", far, 1.0f, 1.0f, red, true, true); },
        [&](auto& b, ObjectId id)
        { b.PushUpdateSliderMessage(id, 0.5f, far, 1.0f, 1.0f, red, true, true); },
        [&](auto& b, ObjectId id) { b.PushUpdateSliderTextMessage(id, "x"); },
        [&](auto& b, ObjectId id)
        { b.PushUpdateFullTextBoxMessage(id, "x", far, 9u, 1.0f, 1.0f, 1.0f, 1, 1, red, true); },
        [&](auto& b, ObjectId id) { b.PushUpdateLabelMessage(id, far, red); },
        [&](auto& b, ObjectId id)
        { b.PushUpdateFullLabelMessage(id, "x", far, 9u, 1.0f, 1.0f, 1.0f, 1, 1, red); },
        [&](auto& b, ObjectId id) { b.PushUpdateLabelTextMessage(id, "x"); },
        [&](auto& b, ObjectId id)
        { b.PushUpdateFullTextureMessage(id, 9u, far, 1.0f, 1.0f, red, 2, 3); },
        [&](auto& b, ObjectId id) { b.PushUpdateTextureMaskMessage(id, 3.0f); },
        [&](auto& b, ObjectId id)
        { b.PushUpdateFullUISpriteMessage(id, 9u, far, 1.0f, 1.0f, red); },
        [&](auto& b, ObjectId id) { b.PushSetUISpriteAnimationMessage(id, 9u); },
        [&](auto& b, ObjectId id)
        { b.PushUpdateFullUIPuppetMessage(id, 9u, far, 1.0f, 1.0f, red, red); },
        [&](auto& b, ObjectId id) { b.PushSetUIPuppetSkinMessage(id, 1u, 2u); },
        [&](auto& b, ObjectId id) { b.PushSetUIPuppetAnimationMessage(id, 1u, 2u, 0.5f); },
        [&](auto& b, ObjectId id)
        { b.PushUpdateFullUIVisualEffectMessage(id, 9u, far, 1.0f, 1.0f, far, red); },
        [&](auto& b, ObjectId id)
        { b.PushUpdateProgressBarMessage(id, 0.5f, far, 1.0f, 1.0f, red, true, true); },
        [&](auto& b, ObjectId id) { b.PushUpdateLoadingIconMessage(id, far, 1.0f, 1.0f, red); },
        [&](auto& b, ObjectId id) { b.PushUpdateRenderablePanelMessage(id, far, 1.0f, 1.0f, red); },
        [&](auto& b, ObjectId id) { b.PushAddHelpButtonBarButtonMessage(id, 3, "x"); },
        [&](auto& b, ObjectId id) { b.PushClearHelpButtonBarButtonsMessage(id); },
        [&](auto& b, ObjectId id) { b.PushUpdateJoystickMessage(id, far, 1.0f, 1.0f); },
        [&](auto& b, ObjectId id)
        { b.PushUpdateJoystickTouchMessage(id, true, Vector2(1.0f, 2.0f)); },
        [&](auto& b, ObjectId id)
        { b.PushUpdateScrollBarMessage(id, far, 1.0f, 1.0f, red, 0.2f, 0.4f); },
    };
    for (const auto& update : updates)
    {
        // All the updates go into one buffer and run together, so a failed check below tells that
        // one of them wrote to the scissor but not which. A handler that cast without comparing
        // the type would write into an object of another class.
        update(w.buffer, scissor);
    }
    w.buffer.PushUpdateScissorMessage(label, far, 1.0f, 1.0f);
    w.Run();

    // Looked up again by id and type, so the check also fails if an update removed the element or
    // put another kind in its place.
    auto* keptScissor = UISceneCommandsElementAs<RenderUIScissor>(w, scissor, kRenderUIScissor);
    ASSERT_NE(keptScissor, nullptr);
    EXPECT_FLOAT_EQ(keptScissor->transform.m[12], 5.0f);
    EXPECT_FLOAT_EQ(keptScissor->width, 40.0f);
    EXPECT_FLOAT_EQ(keptScissor->height, 30.0f);
    EXPECT_TRUE(keptScissor->enabled);
    auto* keptLabel = UISceneCommandsElementAs<RenderUILabel>(w, label, kRenderUILabel);
    ASSERT_NE(keptLabel, nullptr);
    EXPECT_EQ(keptLabel->text, "keep");
    EXPECT_FLOAT_EQ(keptLabel->transform.m[12], 1.0f);
    EXPECT_FLOAT_EQ(keptLabel->width, 80.0f);
}

TEST(UISceneCommandsTest, ASpawnOntoAnIdInUseReleasesTheElementItDisplaces)
{
    // Pairs each spawn with the type of element that must hold the id afterwards. The functions
    // return the id the spawn took, which lets the loop confirm that it really hit the occupied
    // one.
    const std::vector<std::pair<RenderUIType, std::function<ObjectId(PooledRenderBuffer&)>>>
        spawns = {
            {kRenderUIButton,
             [](auto& b) {
                 return b.PushSpawnButtonMessage("new", At(0, 0), 1.0f, 1.0f, kWhite, false, true,
                                                 0);
             }},
            {kRenderUITexture,
             [](auto& b)
             {
                 return b.PushSpawnTextureMessage(1u, At(0, 0), 1.0f, 1.0f, kWhite, 0, 0, false, 1,
                                                  1, 1.0f, 0, 0.0f);
             }},
            {kRenderUI3DScene,
             [](auto& b) { return b.PushSpawn3DSceneMessage(At(0, 0), 1.0f, 1.0f, 0u, kWhite); }},
            {kRenderUIJoystick,
             [](auto& b) {
                 return b.PushSpawnJoystickMessage(At(0, 0), 1.0f, 1.0f, Vector2(0.0f, 0.0f), 5.0f,
                                                   10.0f);
             }},
        };
    for (const auto& [type, spawn] : spawns)
    {
        CommandTestWorld w;
        // Predicts the id and puts a logging element under it, so that the coming spawn must
        // collide. A spawn or allocation added between here and the spawn would move the ids
        // apart.
        const ObjectId next = NextId(w.buffer);
        w.world.AddLogging(next.GetValue(), "old", 4, kRenderUIScissor);
        // Without this match there would be no collision, and the rest of the loop would be
        // checking nothing.
        ASSERT_EQ(spawn(w.buffer), next);
        w.Run();
        // The displaced element is released first and deleted second, once each. Comparing the
        // whole log also catches a missing release, a second one or the reverse order.
        const std::vector<std::string> expected = {"old release", "old deleted"};
        EXPECT_EQ(w.world.log, expected) << type;
        RenderUIElement* element = w.world.thread->FindElement(next);
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->GetType(), type);
        EXPECT_EQ(element->GetPriority(), 0);
    }
}

TEST(UISceneCommandsTest, TheSkinIsOwnedByItsCommandUntilTheContextTakesIt)
{
    // Keeps counting through the whole test. It stands outside the inner block because the last
    // skin in there is deleted while the world is torn down.
    int deaths = 0;
    {
        CommandTestWorld w;
        // The push hands the skin over to the command. The raw pointer is kept just to compare
        // addresses, and must not be deleted here.
        auto* first = new CountingSkin(&deaths);
        w.buffer.PushSetSkinMessage(first);
        w.Run();
        EXPECT_EQ(&w.world.thread->GetSkin(), first);
        EXPECT_EQ(deaths, 0);

        // The second skin replaces and deletes the first.
        auto* second = new CountingSkin(&deaths);
        // Handed over as a unique_ptr this time and as a raw pointer above; ownership passes to
        // the command in both forms.
        w.buffer.PushSetSkinMessage(std::unique_ptr<UISkin>(second));
        // Execute leaves the command in the buffer, and the second Execute below depends on that.
        w.buffer.Execute(w.Engine());
        EXPECT_EQ(deaths, 1);
        EXPECT_EQ(&w.world.thread->GetSkin(), second);
        // Executed again, the command has nothing left to hand over and keeps
        // the installed skin.
        w.buffer.Execute(w.Engine());
        EXPECT_EQ(&w.world.thread->GetSkin(), second);
        // This destroys the executed command. The count stays at 1 because the command gave its
        // skin away and has nothing to delete.
        w.buffer.Clear();
        EXPECT_EQ(deaths, 1);

        // Without a renderer context the skin goes with the command.
        EngineModules bare;
        w.buffer.PushSetSkinMessage(new CountingSkin(&deaths));
        w.buffer.Execute(bare);
        // The skin could not be handed over, so it is gone once its command is destroyed, and the
        // count goes from 1 to 2. The skin installed in the world's context is not touched.
        w.buffer.Clear();
        EXPECT_EQ(deaths, 2);
    }
    EXPECT_EQ(deaths, 3); // the installed one, with the context

    // A buffer destroyed unexecuted deletes the skin it holds.
    {
        PooledRenderBuffer buffer;
        buffer.PushSetSkinMessage(new CountingSkin(&deaths));
    }
    EXPECT_EQ(deaths, 4);
}

TEST(UISceneCommandsTest, TheLimitsShapeTheUITarget)
{
    CommandTestWorld w;
    w.buffer.PushSetAspectRatioLimitsMessage(1.5f, 2.0f);
    w.Run();
    // A square output has a ratio of 1, below the lower limit of 1.5. The width stays at 1000 and
    // the height is cut to 1000 / 1.5 = 666.67, which is truncated to 666.
    OutputSize size = w.world.thread->ComputeOutputSize(1000, 1000);
    EXPECT_EQ(size.width, 1000);
    EXPECT_EQ(size.height, 666);

    // Limits this wide let the 16:9 output below pass unchanged, so that only the size limit acts
    // on it. The limits of the first half would otherwise still apply.
    w.buffer.PushSetAspectRatioLimitsMessage(0.0f, 100.0f);
    w.buffer.PushSetRenderUITargetSizeLimitMessage(640, 640);
    w.Run();
    // The width of 1280 has to be halved to fit 640, and the height is halved with it, from 720 to
    // 360, which keeps the ratio. Cutting each side on its own would have given 640 by 640.
    size = w.world.thread->ComputeOutputSize(1280, 720);
    EXPECT_EQ(size.width, 640);
    EXPECT_EQ(size.height, 360);
}

TEST(UISceneCommandsTest, WithoutARendererContextEveryCommandDoesNothing)
{
    CommandTestWorld w;
    EngineModules bare;
    const ObjectId button =
        w.buffer.PushSpawnButtonMessage("b", At(0, 0), 1.0f, 1.0f, kWhite, false, true, 0);
    w.buffer.PushUpdatePriorityMessage(button, 3);
    // Orientation 9, no columns or rows, a negative period and mask mode 7 are all out of range.
    // Even with such values the command has to end quietly when there is no context to make an
    // element in.
    w.buffer.PushSpawnTextureMessage(1u, At(0, 0), 1.0f, 1.0f, kWhite, 9, 0, true, 0, 0, -1.0f, 7,
                                     -2.0f);
    w.buffer.PushSpawnRenderablePanelMessage(At(0, 0), 1.0f, 1.0f, kWhite, 4u, 0.1f, 0.1f, 2.0f,
                                             2.0f, 0, 0, 0);
    w.buffer.PushSetButtonAssignmentMessage('A', 0xFFE0u);
    w.buffer.Execute(bare);
    w.buffer.Clear();
    // The world's own thread was not part of the modules given to Execute, so it must not have
    // received the button.
    EXPECT_EQ(w.world.thread->FindElement(button), nullptr);
}

// Every spawn takes the next id of the process-wide allocator, which the tests
// run before may have left anywhere, while the world's scenes have fixed ids.
// Even from just below those, a spawn lands beside the scene, never on it.
TEST(UISceneCommandsTest, NoSpawnTakesAnIdOfTheWorldsScenesWhereverTheAllocatorStands)
{
    // The counter belongs to the whole process, so its value is kept here and taken into account
    // when the counter is set for the last time.
    const uint32_t saved = GetRenderObjectIdCounter();
    // The starts are a low id, the id of the world's scene and the id that the tests use for a
    // scene that does not exist.
    for (const ObjectId start : {ObjectId(1u), commandtest::kScene, commandtest::kMissingScene})
    {
        // Adds the start value to the message of a failed check, since the checks are the same on
        // each pass.
        SCOPED_TRACE(start.GetValue());
        // Moved before the world is built, so that both its construction and the spawns below
        // happen from this start.
        SetRenderObjectIdCounterForTesting(start.GetValue());
        CommandTestWorld w;
        const ObjectId button =
            w.buffer.PushSpawnButtonMessage("b", At(0, 0), 1.0f, 1.0f, kWhite, false, true, 0);
        const ObjectId panel = w.buffer.PushSpawnRenderablePanelMessage(
            At(0, 0), 1.0f, 1.0f, kWhite, 4u, 0.1f, 0.1f, 2.0f, 2.0f, 0, 0, 0);
        w.Run();
        EXPECT_NE(UISceneCommandsElementAs<RenderUIButton>(w, button, kRenderUIButton), nullptr);
        EXPECT_NE(w.world.thread->FindElement(panel), nullptr);
        // The type is checked, not just the presence: a spawn that took the scene's id would have
        // displaced it and left a button or a panel there.
        EXPECT_NE(
            UISceneCommandsElementAs<RenderUI3DScene>(w, commandtest::kScene, kRenderUI3DScene),
            nullptr);
        // This id has to stay free as well, because other tests rely on it naming nothing.
        EXPECT_EQ(w.world.thread->FindElement(commandtest::kMissingScene), nullptr);
    }
    // Never back: ids the tests before handed out stay taken.
    SetRenderObjectIdCounterForTesting(std::max(saved, GetRenderObjectIdCounter()));
}

} // namespace
