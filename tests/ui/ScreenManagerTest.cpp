/*
 * Loads small screens built in memory into a ScreenManager and checks its visible list, input
 * order, hiding, skin and help bars, mostly through the commands each step sends. The fixture
 * writes a screen description to file bytes, loads it and gives back the index by which later
 * calls name the screen. Show and Update each fill a fresh buffer, so a result holds the commands
 * of that step alone. A change made between two updates, such as a new focus, becomes visible in
 * the commands of the next one.
 */
#include "ui/frontend/ScreenManager.h"

#include <gtest/gtest.h>

#include "FrontEndTestKit.h"
#include "UITestKit.h"
#include "core/ConsoleFileSystem.h"
#include "formats/ArchiveWriter.h"
#include "support/LogCapture.h"
#include "support/MemoryArchive.h"
#include "ui/elements/UIScreen.h"
#include "ui/widgets/HelpButtonBar.h"
#include "ui/widgets/Label.h"

namespace
{

using formats::MakeUIButton;
using formats::MakeUIElement;
using formats::MakeUILabel;
using formats::UIScreenDesc;
using uitest::kTextBack;
using uitest::kTextCancel;
using uitest::kTextPlay;
using uitest::kTextSelect;
using uitest::RecordingListener;
using uitest::SentCommands;

// One label is enough to see a screen in the commands: it gives one spawn, one update and one
// removal.
UIScreenDesc LabelScreen(const std::string& name)
{
    UIScreenDesc screen;
    screen.elements.push_back(MakeUILabel(1, name, -1));
    return screen;
}

// Holds one manager without a skin, with the aspect limits 1.5 and 2.0 that the limits test reads
// back.
class ScreenManagerTest : public ::testing::Test
{
protected:
    ScreenManagerTest() : manager(&strings, {}, 1.5f, 2.0f) {}

    // Goes through the same bytes a screen file would hold. They live only until this call
    // returns.
    int32_t Load(const std::string& name, const UIScreenDesc& desc)
    {
        const std::vector<uint8_t> file = formats::UIScreenWriter::File(desc);
        return manager.LoadScreen(file.data(), static_cast<int32_t>(file.size()), name);
    }
    int32_t Load(const std::string& name) { return Load(name, LabelScreen("Label" + name)); }

    SentCommands Update(float dt = 1.0f / 60.0f)
    {
        PooledRenderBuffer& buffer = Fresh();
        manager.Update(dt, 16.0f / 9.0f, 1.0f, buffer);
        return SentCommands(buffer);
    }
    SentCommands Show(int32_t index)
    {
        PooledRenderBuffer& buffer = Fresh();
        manager.Show(buffer, index);
        return SentCommands(buffer);
    }
    // The buffers are held by pointer, so a reference handed out earlier stays valid when the
    // vector grows.
    PooledRenderBuffer& Fresh()
    {
        buffers.push_back(std::make_unique<PooledRenderBuffer>());
        return *buffers.back();
    }
    void TearDown() override
    {
        // Goes over all loaded screens, not just the visible ones, so that whatever a test left on
        // show is despawned before the manager is destroyed.
        for (int32_t i = 0; i < manager.GetScreenCount(); ++i)
        {
            PooledRenderBuffer buffer;
            manager.GetScreen(i)->Despawn(buffer);
        }
    }

    // Declared before the manager, which is given a pointer to it, so the strings are built first
    // and destroyed last.
    StringPool strings = uitest::MakeStrings();
    ScreenManager manager;
    std::vector<std::unique_ptr<PooledRenderBuffer>> buffers;
};

TEST(ScreenNameTest, TheNameIsTheFileNameWithoutFolderAndExtension)
{
    // Only the last dot starts an extension, so Main.Menu.screen keeps its first dot, and a dot in
    // a folder name does not count. Both kinds of slash end the folder part.
    const std::pair<const char*, const char*> cases[] = {
        {"DATA:UI/SCREENS/SAVING.SCREEN", "SAVING"},
        {"DATA:UI\\Screens\\Main.Menu.screen", "Main.Menu"},
        {"DATA:UI/SCREENS/NOEXTENSION", "NOEXTENSION"},
        {"DATA:UI/SCREENS.OLD/PLAIN", "PLAIN"},
        {"BARE", "BARE"},
    };
    for (const auto& [path, name] : cases)
    {
        EXPECT_EQ(ScreenManager::ScreenNameOf(path), name) << path;
    }
    // Long names are cut: 300 characters come back as 255.
    EXPECT_EQ(ScreenManager::ScreenNameOf(std::string(300, 'x')).size(), 255u);
}

TEST_F(ScreenManagerTest, LoadAllTakesTheFolderScreensAndSkipsOtherFilesSilently)
{
    formats::ArchiveWriter writer;
    writer.AddStored("UI/Screens/Saving.screen",
                     formats::UIScreenWriter::File(LabelScreen("LabelSaving")));
    // Three files that must not load, each for its own reason: a wrong extension, the right
    // extension on bytes that are no screen, and a valid screen in another folder.
    writer.AddStored("UI/Screens/Notes.txt", formats::BytesOf("NRC"));
    writer.AddStored("UI/Screens/Junk.screen", formats::BytesOf("JUNKJUNK"));
    writer.AddStored("UI/Other/Menu.screen", formats::UIScreenWriter::File(LabelScreen("L")));
    fjtest::MemoryArchive archive(writer.Build());
    ASSERT_TRUE(archive.Init());
    fjtest::LogCapture log;
    // The folder is given with a backslash although the archive's names use forward slashes.
    manager.LoadAll("DATA:UI\\Screens", &archive);
    EXPECT_EQ(manager.GetScreenCount(), 1);
    // The search by name ignores case: the file is stored as Saving and found in both spellings. A
    // name that is not there gives -1.
    EXPECT_EQ(manager.FindByName("saving"), 0);
    EXPECT_EQ(manager.FindByName("SAVING"), 0);
    EXPECT_EQ(manager.FindByName("Menu"), -1);
    EXPECT_EQ(manager.GetScreen(0)->GetIndex(), 0);
    EXPECT_NE(manager.FindElement(0, "LabelSaving"), nullptr);
    // Even the unreadable Junk.screen leaves no line in the log.
    EXPECT_EQ(log.Text(), "");
    ShutdownFileSystem();
}

TEST_F(ScreenManagerTest, AnIndexThatNamesNoScreenDoesNothing)
{
    Load("Only");
    PooledRenderBuffer buffer;
    // One screen is loaded, at index 0, so 1 is the first index past the end and -1 the first one
    // before the start.
    for (int32_t index : {-1, 1, 1000})
    {
        manager.Show(buffer, index);
        manager.Hide(index);
        manager.SetLayer(index, 3);
        manager.SetFocus(index, nullptr);
        manager.AddListener(index, nullptr);
        manager.CollectScreenPreloads(index, ObjectId(1u), buffer);
        EXPECT_FALSE(manager.IsShown(index));
        EXPECT_EQ(manager.FindElement(index, "LabelOnly"), nullptr);
        EXPECT_EQ(manager.GetNextElementId(index), -1);
        EXPECT_EQ(manager.GetScreen(index), nullptr);
    }
    EXPECT_EQ(buffer.GetMessageCount(), 0u);
    EXPECT_TRUE(manager.GetVisible().empty());
}

TEST_F(ScreenManagerTest, VisibleScreensKeepLayerOrderAndTheLastShownOfALayerIsOnTop)
{
    const int32_t a = Load("A");
    const int32_t b = Load("B");
    const int32_t c = Load("C");
    // The third screen is shown first but must still end up last in the list, which runs from
    // bottom to top.
    manager.SetLayer(c, 5);
    Show(c);
    Show(a);
    Show(b);
    EXPECT_EQ(
        manager.GetVisible(),
        (std::vector<UIScreen*>{manager.GetScreen(a), manager.GetScreen(b), manager.GetScreen(c)}));
    // Showing a visible screen again moves it to the top of its layer and
    // spawns nothing new.
    const SentCommands again = Show(a);
    EXPECT_EQ(again.Count("SpawnLabelMessage"), 0);
    // The first two share a layer. Showing the first again moves it from place 0 to place 1, above
    // the second but still below the third on layer 5.
    EXPECT_EQ(manager.GetVisible()[1], manager.GetScreen(a));

    // A new layer counts only at the next show.
    manager.SetLayer(b, 10);
    // The second screen was at the bottom and stays there in spite of its new layer 10, until the
    // next show sorts it in at the top.
    EXPECT_EQ(manager.GetVisible()[0], manager.GetScreen(b));
    Show(b);
    EXPECT_EQ(manager.GetVisible().back(), manager.GetScreen(b));
}

TEST_F(ScreenManagerTest, InputGoesTopDownAndStopsAtTheFirstScreenThatTakesIt)
{
    const int32_t low = Load("Low");
    const int32_t high = Load("High");
    RecordingListener lowListener(true);
    RecordingListener highListener(true);
    manager.AddListener(low, &lowListener);
    manager.AddListener(high, &highListener);
    // Added a second time on purpose: the single event expected below shows that the listener is
    // still called only once.
    manager.AddListener(high, &highListener);
    Show(low);
    Show(high);
    // Drops whatever the two shows reported, so that the checks below count the key event alone.
    lowListener.events.clear();
    highListener.events.clear();
    EXPECT_TRUE(manager.HandleInput(fetest::Key(InputEventType::KeyDown, 'A')));
    EXPECT_EQ(highListener.Types(), (std::vector<UIEventType>{UIEventType::InputReceived}));
    EXPECT_TRUE(lowListener.events.empty());

    // When the upper listener declines, the key goes on to the lower screen. The call still
    // returns true because that one takes it.
    highListener.answer = false;
    highListener.events.clear();
    EXPECT_TRUE(manager.HandleInput(fetest::Key(InputEventType::KeyDown, 'A')));
    EXPECT_EQ(highListener.events.size(), 1u);
    EXPECT_EQ(lowListener.events.size(), 1u);
}

TEST_F(ScreenManagerTest, LaterLayersDrawAboveEarlierOnes)
{
    const int32_t top = Load("Top");
    const int32_t bottom = Load("Bottom");
    // The layer has to win over the order of showing: this screen is shown first, yet the other
    // one must go below it.
    manager.SetLayer(top, 2);
    Show(top);
    Show(bottom);
    const SentCommands sent = Update();
    const auto priorities = sent.All<UpdatePriorityMessage>();
    ASSERT_EQ(priorities.size(), 2u);
    // The bottom screen is updated and drawn first: its label gets 1.
    EXPECT_EQ(std::get<1>(priorities[0]), 1);
    // The counter runs on from one screen to the next, so the upper label gets 2 rather than
    // starting at 1 again.
    EXPECT_EQ(std::get<1>(priorities[1]), 2);
    EXPECT_EQ(manager.GetVisible().front(), manager.GetScreen(bottom));
}

TEST_F(ScreenManagerTest, AHidingScreenIsDrawnUntilItsTransitionEndsButRefusesInput)
{
    UIScreenDesc desc = LabelScreen("LabelFading");
    // Gives the hide a transition to wait for; without one there would be nothing to see between
    // the call and the removal.
    desc.elements[0].sets[1].presets = {"FadeInFast"};
    const int32_t index = Load("Fading", desc);
    RecordingListener listener(true);
    manager.AddListener(index, &listener);
    Show(index);
    Update();
    manager.Hide(index);
    // The screen stops counting as shown at once, while it stays in the visible list until the
    // transition is over.
    EXPECT_FALSE(manager.IsShown(index));
    // The listener would accept the key, so the refusal comes from the hiding screen.
    EXPECT_FALSE(manager.HandleInput(fetest::Key(InputEventType::KeyDown, 'A')));
    SentCommands sent = Update();
    EXPECT_EQ(sent.Count("UpdateLabelMessage"), 1);
    EXPECT_EQ(manager.GetVisible().size(), 1u);
    int steps = 0;
    // The limit of 600 steps, ten seconds at 60 a second, turns a transition that never ends into
    // a failed check instead of an endless loop.
    while (!manager.GetVisible().empty() && steps < 600)
    {
        sent = Update();
        ++steps;
    }
    EXPECT_GT(steps, 1);
    EXPECT_TRUE(manager.GetVisible().empty());
    // The update that takes the screen off the list sends its removal and nothing else.
    EXPECT_EQ(sent.Sequence(), "RemoveLabel");
}

TEST_F(ScreenManagerTest, TheSkinGoesToTheRenderSideOnceAtTheFirstUpdate)
{
    int preloads = 0;
    auto skin = std::make_shared<fetest::CountingSkin>(&preloads);
    ScreenManager withSkin(&strings, skin, 1.5f, 2.0f);
    PooledRenderBuffer first;
    withSkin.Update(1.0f / 60.0f, 1.5f, 1.0f, first);
    EXPECT_EQ(SentCommands(first).Sequence(), "SetSkin");
    PooledRenderBuffer second;
    withSkin.Update(1.0f / 60.0f, 1.5f, 1.0f, second);
    EXPECT_EQ(second.GetMessageCount(), 0u);
    // The skin's preloads are collected by a call of their own, separate from sending the skin, so
    // the count comes from this call.
    withSkin.CollectSkinPreloads(ObjectId(3u), second);
    EXPECT_EQ(preloads, 1);
    // The render side's handle keeps the skin alive beyond its owner.
    skin.reset();
    first.Clear();

    PooledRenderBuffer none;
    // The fixture's manager has no skin, so its first update sends no SetSkin.
    manager.Update(1.0f / 60.0f, 1.5f, 1.0f, none);
    EXPECT_EQ(none.GetMessageCount(), 0u);
}

TEST_F(ScreenManagerTest, LimitsAndRemovingEveryVisibleScreen)
{
    PooledRenderBuffer buffer;
    manager.SendLimits(buffer);
    const SentCommands limits(buffer);
    EXPECT_EQ(limits.Sequence(), "SetAspectRatioLimits SetRenderUITargetSizeLimit");
    EXPECT_EQ(limits.Only<SetAspectRatioLimitsMessage>(), std::make_tuple(1.5f, 2.0f));
    EXPECT_EQ(limits.Only<SetRenderUITargetSizeLimitMessage>(), std::make_tuple(65536, 65536));

    const int32_t a = Load("A");
    Show(a);
    PooledRenderBuffer removal;
    manager.RemoveAllVisible(removal);
    EXPECT_EQ(SentCommands(removal).Sequence(), "RemoveLabel");
    EXPECT_TRUE(manager.GetVisible().empty());
    // Removing the render objects empties the visible list but does not count as a hide, so the
    // screen still says it is shown.
    EXPECT_TRUE(manager.IsShown(a));
}

// A menu with a help bar and two buttons (the first with its own labels,
// the second without) and labels of its own; a dialog with one labelled
// button and no bar; an overlay with nothing to say.
struct HelpScreens
{
    static UIScreenDesc Menu()
    {
        UIScreenDesc menu;
        menu.elements.push_back(MakeUIElement(formats::UIType::HelpButtonBar, 1, "HelpBar"));
        formats::UIElementDesc labelled = MakeUIButton(2, "ButtonLabelled", kTextPlay);
        // The three sources of labels use different slots, 0 for the button, 1 for the screen and
        // 20 for the dialog, so the slot in a row tells where it came from.
        labelled.selectable.helpLabels[0] = kTextSelect;
        menu.elements.push_back(labelled);
        menu.elements.push_back(MakeUIButton(3, "ButtonPlain", kTextPlay));
        menu.helpLabels[1] = kTextBack;
        return menu;
    }
    static UIScreenDesc Dialog()
    {
        UIScreenDesc dialog;
        formats::UIElementDesc button = MakeUIButton(1, "ButtonDialog", kTextPlay);
        button.selectable.helpLabels[20] = kTextCancel;
        // The fade keeps the dialog in the visible list for a while after its hide, which the end
        // of the help bar test relies on.
        button.sets[1].presets = {"FadeInFast"};
        dialog.elements.push_back(button);
        return dialog;
    }
};

// The captions the bar's row was last rebuilt with, as (slot, text); empty
// when this step did not rebuild it.
std::vector<std::pair<int32_t, std::string>> Row(const SentCommands& sent)
{
    std::vector<std::pair<int32_t, std::string>> row;
    for (const auto& add : sent.All<AddHelpButtonBarButtonMessage>())
    {
        row.emplace_back(std::get<1>(add), std::get<2>(add).str());
    }
    return row;
}

using HelpRow = std::vector<std::pair<int32_t, std::string>>;

// Follows one bar through changes of focus and of the screens above it. An empty row means that
// the bar was not rebuilt, not that it has lost its labels.
TEST_F(ScreenManagerTest, HelpBarsShowTheFocusedElementsLabelsElseTheTopScreensOwn)
{
    const int32_t menu = Load("Menu", HelpScreens::Menu());
    const int32_t dialog = Load("Dialog", HelpScreens::Dialog());
    const int32_t overlay = Load("Overlay");
    manager.SetLayer(dialog, 1);
    manager.SetLayer(overlay, 2);
    auto* bar = static_cast<HelpButtonBar*>(manager.FindElement(menu, "HelpBar"));
    ASSERT_NE(bar, nullptr);

    // The show focuses the labelled button: its labels, not the screen's.
    Show(menu);
    SentCommands sent = Update();
    EXPECT_EQ(Row(sent), (HelpRow{{0, "Select"}}));
    EXPECT_EQ(sent.Count("ClearHelpButtonBarButtonsMessage"), 1);
    // The labels have not changed since the last update, so the row is left alone.
    EXPECT_EQ(Update().Count("ClearHelpButtonBarButtonsMessage"), 0);

    // A focus without labels falls back to the screen's.
    manager.SetFocus(menu, manager.FindElement(menu, "ButtonPlain"));
    EXPECT_EQ(Row(Update()), (HelpRow{{1, "Back"}}));
    manager.SetFocus(menu, nullptr);
    Update();
    // The bar already shows the screen's labels from the step before, so no new row can be
    // expected and its labels are read directly.
    EXPECT_EQ(bar->GetLabels(), manager.GetScreen(menu)->GetHelpLabels());
    manager.SetFocus(menu, manager.FindElement(menu, "ButtonLabelled"));
    EXPECT_EQ(Row(Update()), (HelpRow{{0, "Select"}}));

    // A dialog above takes the input: the menu's bar says what its buttons
    // do; an overlay above it with nothing to say changes nothing.
    Show(dialog);
    EXPECT_EQ(Row(Update()), (HelpRow{{20, "Cancel"}}));
    Show(overlay);
    // No rebuild, because the overlay adds no labels and the dialog's Cancel stays in place, as
    // the next line confirms.
    EXPECT_EQ(Row(Update()), HelpRow{});
    EXPECT_EQ(bar->GetLabels().Get(20), kTextCancel);

    // From the moment the dialog starts hiding, the menu has the word again.
    manager.Hide(dialog);
    EXPECT_EQ(Row(Update()), (HelpRow{{0, "Select"}}));
    // The dialog is still fading out and counts among the three, although its labels are already
    // gone from the bar.
    EXPECT_EQ(manager.GetVisible().size(), 3u);
}

TEST_F(ScreenManagerTest, HelpBarsJoiningOrLeavingTheTreeAfterItsFirstUpdateAreFollowed)
{
    const int32_t menu = Load("Menu", HelpScreens::Menu());
    Show(menu);
    EXPECT_EQ(Row(Update()), (HelpRow{{0, "Select"}}));
    Panel* root = manager.GetScreen(menu)->GetRoot();
    ASSERT_NE(root, nullptr);

    // A bar that joins while the labels stay as they are is handed them at
    // the next update, deep in the tree as well as at its top.
    auto holder = std::make_unique<Panel>();
    // The tree takes ownership with AddChild, so the raw pointer is kept to reach the panel
    // afterwards.
    Panel* inner = holder.get();
    root->AddChild(std::move(holder));
    // This update sees the new panel while it is still empty, so the bar added next joins a tree
    // the manager has already been through.
    Update();
    auto fresh = std::make_unique<HelpButtonBar>();
    HelpButtonBar* joined = fresh.get();
    inner->AddChild(std::move(fresh));
    // Only one caption is sent although there are now two bars: the first has the right labels
    // already and is not rebuilt.
    EXPECT_EQ(Row(Update()), (HelpRow{{0, "Select"}}));
    EXPECT_EQ(joined->GetLabels().Get(0), kTextSelect);

    // The first bar leaves and is gone; the labels change: the bar that
    // stayed shows them, and nothing reaches the one that left.
    std::unique_ptr<UIElement> left = root->RemoveChild(manager.FindElement(menu, "HelpBar"));
    ASSERT_NE(left, nullptr);
    PooledRenderBuffer removal;
    // The bar taken out still has its render object, so it is despawned before it is destroyed.
    left->Despawn(removal);
    left.reset();
    manager.SetFocus(menu, manager.FindElement(menu, "ButtonPlain"));
    // A single entry again, this time because just one bar is left to rebuild.
    EXPECT_EQ(Row(Update()), (HelpRow{{1, "Back"}}));
    EXPECT_EQ(joined->GetLabels(), manager.GetScreen(menu)->GetHelpLabels());
}

} // namespace
