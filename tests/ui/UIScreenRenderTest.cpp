// A shown screen's commands executed against the real renderer context on
// the recording backend: the element table holds one element of the right
// kind for every render object the widgets keep, in their draw order, the
// skin draws them, and despawning the screen empties the table.
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "UITestKit.h"
#include "UITestSupport.h"
#include "render/ui/RenderThread.h"
#include "ui/widgets/Button.h"
#include "ui/widgets/HelpButtonBar.h"
#include "ui/widgets/Label.h"
#include "ui/widgets/ScrollBar.h"

namespace
{

using namespace uitest;
using formats::UIElementDesc;
using formats::UIType;

// The ids are fixed because the test finds the scroll bar as 6 and the help bar as 7. Adding or
// removing an element changes the number of spawns the test expects.
formats::UIScreenDesc UIScreenRenderBusyScreen()
{
    formats::UIScreenDesc desc;
    UIElementDesc clip =
        formats::MakeUIPanel(1, "PanelClip",
                             {formats::MakeUIButton(2, "ButtonPlay", kTextPlay, 10, 10, 300, 80),
                              formats::MakeUILabel(3, "LabelTitle", kTextTitle, 10, 100, 300, 60)},
                             100, 100, 400, 300);
    // Clipping is what makes the panel keep a scissor before and after its children, two of the
    // spawns counted in the test.
    clip.clip = true;
    clip.sets[0].presets = {"FadeInFast"};
    UIElementDesc art = formats::MakeUIElement(UIType::StaticArt, 4, "StaticArt", 600, 100);
    art.art.texture = "DATA:Ui/Bar.texture";
    UIElementDesc slider = formats::MakeUIElement(UIType::Slider, 5, "Slider", 600, 300, 300, 40);
    // This caption comes back in the skin's log as "Slider Back".
    slider.slider.captionId = kTextBack;
    UIElementDesc scroll =
        formats::MakeUIElement(UIType::ScrollBar, 6, "ScrollBar", 950, 100, 20, 300);
    UIElementDesc help =
        formats::MakeUIElement(UIType::HelpButtonBar, 7, "HelpBar", 0, 1000, 1920, 80);
    UIElementDesc stick =
        formats::MakeUIElement(UIType::TouchJoystick, 8, "Stick", 1500, 700, 300, 300);
    UIElementDesc box =
        formats::MakeUIElement(UIType::TextBox, 9, "TextBoxName", 600, 400, 300, 50);
    box.textBox.textId = kTextPlay;
    UIElementDesc choice =
        formats::MakeUIElement(UIType::SelectionBox, 10, "SelectionBox", 600, 500, 300, 50);
    UIElementDesc scene = formats::MakeUIElement(UIType::Scene, 11, "Scene3D", 1000, 100, 400, 300);
    UIElementDesc frame = formats::MakeUIElement(UIType::RenderablePanel, 12, "RenderablePanelBG",
                                                 1000, 500, 200, 100);
    frame.renderablePanel.texture = "DATA:Ui/Frame.texture";
    // The clip panel has to stay first: the test expects its scissors, button and label at the
    // front of the draw order.
    desc.elements = {clip,
                     art,
                     slider,
                     scroll,
                     help,
                     stick,
                     box,
                     choice,
                     scene,
                     frame,
                     formats::MakeUIElement(UIType::ProgressBar, 13, "ProgressBar", 600, 600),
                     formats::MakeUIElement(UIType::LoadingIcon, 14, "LoadingIcon1", 600, 700),
                     formats::MakeUIElement(UIType::ForcePostEffects, 15, "Post"),
                     formats::MakeUIElement(UIType::StatsButton, 16, "StatsButton", 600, 800)};
    return desc;
}

// The kind the render side must hold for each spawn command.
const std::map<std::string, RenderUIType>& SpawnKinds()
{
    // The map is built once and returned by reference. Callers compare an iterator from one call
    // with end() from another, which is valid only because both calls give the same map.
    static const std::map<std::string, RenderUIType> kinds = {
        {"SpawnScissorMessage", kRenderUIScissor},
        {"SpawnButtonMessage", kRenderUIButton},
        {"SpawnLabelMessage", kRenderUILabel},
        {"SpawnTextureMessage", kRenderUITexture},
        {"SpawnSliderMessage", kRenderUISlider},
        {"SpawnScrollBarMessage", kRenderUIScrollBar},
        {"SpawnHelpButtonBarMessage", kRenderUIHelpButtonBar},
        {"SpawnJoystickMessage", kRenderUIJoystick},
        {"SpawnTextBoxMessage", kRenderUITextBox},
        {"SpawnSelectionBoxMessage", kRenderUISelectionBox},
        {"Spawn3DSceneMessage", kRenderUI3DScene},
        {"SpawnRenderablePanelMessage", kRenderUIRenderablePanel},
        {"SpawnProgressBarMessage", kRenderUIProgressBar},
        {"SpawnLoadingIconMessage", kRenderUILoadingIcon},
        {"SpawnForcePostEffectsMessage", kRenderUIForcePostEffects},
        {"SpawnStatsButtonMessage", kRenderUIStatsButton},
    };
    return kinds;
}

// The id a spawn command carries first.
ObjectId SpawnedId(const PooledRenderBuffer& buffer, size_t index)
{
    const RenderBufferMessage* message = buffer.GetMessage(index);
// Each message type has its own payload, so the id can be read only after casting to the concrete
// type. Each use of the macro tries one type and returns from the function on a match.
#define FJ_UI_TEST_SPAWN_ID(Name, Kind)                                                            \
    if (const auto* m = dynamic_cast<const Name*>(message))                                        \
    {                                                                                              \
        return std::get<0>(m->GetPayload());                                                       \
    }
    // This list has to cover the names in SpawnKinds. A kind listed there but not here falls
    // through to the default id, and the test's validity check then fails.
    FJ_UI_TEST_SPAWN_ID(SpawnScissorMessage, _)
    FJ_UI_TEST_SPAWN_ID(SpawnButtonMessage, _)
    FJ_UI_TEST_SPAWN_ID(SpawnLabelMessage, _)
    FJ_UI_TEST_SPAWN_ID(SpawnTextureMessage, _)
    FJ_UI_TEST_SPAWN_ID(SpawnSliderMessage, _)
    FJ_UI_TEST_SPAWN_ID(SpawnScrollBarMessage, _)
    FJ_UI_TEST_SPAWN_ID(SpawnHelpButtonBarMessage, _)
    FJ_UI_TEST_SPAWN_ID(SpawnJoystickMessage, _)
    FJ_UI_TEST_SPAWN_ID(SpawnTextBoxMessage, _)
    FJ_UI_TEST_SPAWN_ID(SpawnSelectionBoxMessage, _)
    FJ_UI_TEST_SPAWN_ID(Spawn3DSceneMessage, _)
    FJ_UI_TEST_SPAWN_ID(SpawnRenderablePanelMessage, _)
    FJ_UI_TEST_SPAWN_ID(SpawnProgressBarMessage, _)
    FJ_UI_TEST_SPAWN_ID(SpawnLoadingIconMessage, _)
    FJ_UI_TEST_SPAWN_ID(SpawnForcePostEffectsMessage, _)
    FJ_UI_TEST_SPAWN_ID(SpawnStatsButtonMessage, _)
#undef FJ_UI_TEST_SPAWN_ID
    return ObjectId();
}

// Follows one screen through its whole life: load, show, first sync, a drawn frame, twenty more
// steps and despawn. The expected table is worked out from the commands themselves before they are
// executed, then compared with what the render side built.
TEST(UIScreenRender, AShownScreensCommandsBuildTheRenderSidesElementTable)
{
    UIWorld world;
    // The commands reach the render side through the engine, so this pointer must be set before
    // any buffer is executed. The world keeps ownership of the object.
    world.engine.renderThread = world.thread.get();
    // The recording skin supplies the text lines that are looked up in the world's log after the
    // frame.
    world.UseRecordingSkin();
    UIKit kit;
    std::unique_ptr<UIScreen> screen = kit.LoadScreen(UIScreenRenderBusyScreen());
    ASSERT_NE(screen, nullptr);
    // The cast relies on id 6 being the scroll bar in the busy screen, as the one for the help bar
    // relies on id 7. Both widgets get their values before the first sync.
    static_cast<ScrollBar*>(screen->FindById(6))->SetRange(0.25f, 0.5f);
    HelpButtonLabels labels;
    labels.Set(0, kTextSelect);
    static_cast<HelpButtonBar*>(screen->FindById(7))->SetLabels(labels);

    screen->Show(kAspect, 1.0f);
    // Numbering starts from 0, and the check on the table wants every element's priority above
    // that.
    kit.priority = 0;
    // The buffer holds this first step's commands. It is both inspected and executed before the
    // next one is requested.
    PooledRenderBuffer& first = kit.Fresh();
    float depth = 0.0f;
    screen->Update(kStep, kAspect, 1.0f, depth);
    screen->SyncRenderObjects(first, kit.strings, kit.priority);

    // Every spawn lands in the table as its kind.
    const SentCommands sent(first);
    // Keyed by id, so two spawns sharing an id would collapse into one entry and the count would
    // fall short of 17.
    std::map<uint32_t, RenderUIType> expected;
    for (size_t i = 0; i < sent.Size(); ++i)
    {
        // Commands that are not in the map are passed over. A spawn of an unlisted kind would also
        // be skipped here, but the table would then hold more elements than expected and the size
        // comparison would fail.
        const auto kind = SpawnKinds().find(sent.Kind(i));
        if (kind != SpawnKinds().end())
        {
            const ObjectId id = SpawnedId(first, i);
            ASSERT_TRUE(id.IsValid()) << sent.Kind(i);
            expected[id.GetValue()] = kind->second;
        }
    }
    // The clip panel's two scissors, button and label, and thirteen widgets.
    EXPECT_EQ(expected.size(), 17u) << sent.Sequence();
    first.Execute(world.engine);
    const auto& table = world.thread->GetElements();
    // Equal sizes together with every expected id being found mean that the table holds exactly
    // the spawned elements and no others.
    ASSERT_EQ(table.size(), expected.size());
    for (const auto& [id, type] : expected)
    {
        const auto found = table.find(id);
        ASSERT_NE(found, table.end()) << id;
        EXPECT_EQ(found->second->GetType(), type) << id;
        // Every element has its place in the draw order.
        EXPECT_GT(found->second->GetPriority(), 0) << id;
    }

    // The draw order follows the tree: the clip's start scissor, its button
    // and label, its end scissor, then the rest.
    const ObjectId button = ObjectId(static_cast<uint32_t>(
        std::find_if(expected.begin(), expected.end(),
                     [](const auto& e) { return e.second == kRenderUIButton; })
            ->first));
    // Pairs sort by their first member, so putting the priority first yields the draw order; the
    // kind only decides between equal priorities.
    std::vector<std::pair<int32_t, RenderUIType>> order;
    for (const auto& [id, element] : table)
    {
        order.emplace_back(element->GetPriority(), element->GetType());
    }
    std::sort(order.begin(), order.end());
    // Guards the four indexed reads that follow.
    ASSERT_GE(order.size(), 4u);
    EXPECT_EQ(order[0].second, kRenderUIScissor);
    EXPECT_EQ(order[1].second, kRenderUIButton);
    EXPECT_EQ(order[2].second, kRenderUILabel);
    // The closing scissor must come after both children, or they would be drawn outside the pair
    // that encloses them.
    EXPECT_EQ(order[3].second, kRenderUIScissor);
    EXPECT_TRUE(world.thread->FindElement(button) != nullptr);

    // A frame drawn through the skin sees the widgets' texts.
    world.Frame(kStep);
    // The whole line has to match, so a widget drawn with extra or missing text is not found.
    const auto drawn = [&](const std::string& line)
    { return std::find(world.log.begin(), world.log.end(), line) != world.log.end(); };
    EXPECT_TRUE(drawn("Button Play"));
    EXPECT_TRUE(drawn("Slider Back"));
    // The 0 is the slot that was given the select label before the screen was shown.
    EXPECT_TRUE(drawn("HelpButtonBar 0:Select"));

    // More steps add nothing to the table.
    for (int i = 0; i < 20; ++i)
    {
        PooledRenderBuffer& step = kit.Fresh();
        // Each step passes a depth that starts from 0 again, as the first one did.
        depth = 0.0f;
        screen->Update(kStep, kAspect, 1.0f, depth);
        screen->SyncRenderObjects(step, kit.strings, kit.priority);
        // Every step is executed too, so a widget that spawned itself again under a new id would
        // make the table grow.
        step.Execute(world.engine);
    }
    EXPECT_EQ(world.thread->GetElements().size(), expected.size());
    // The screen has had 21 updates by now, the first one and the twenty of the loop, and must
    // have finished appearing.
    EXPECT_EQ(screen->GetState(), UIScreenState::Shown);

    // Hidden and despawned, nothing is left on the render side.
    screen->Hide();
    PooledRenderBuffer& last = kit.Fresh();
    // Despawn only writes commands into the buffer; the table empties when they are executed. No
    // update runs after Hide, so the elements must go without waiting for a hide animation to play
    // out.
    screen->Despawn(last);
    last.Execute(world.engine);
    EXPECT_TRUE(world.thread->GetElements().empty());
}

} // namespace
