// Whose controls a tree's texts name: a tree given one player's controls
// rewrites its texts' button escapes once when it is given them, and every
// text set or element taken in afterwards as it comes, never in a walk per
// frame.
#include "ui/elements/ButtonGlyphs.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "UITestKit.h"
#include "app/input/InputEvent.h"
#include "ui/elements/Panel.h"
#include "ui/widgets/Button.h"
#include "ui/widgets/Label.h"
#include "ui/widgets/TextBox.h"
#include "ui/widgets/TouchItemList.h"

namespace
{

using namespace uitest;

template <class T> T* AddTo(Panel& panel, const std::string& text)
{
    auto made = std::make_unique<T>();
    made->SetText(text);
    T* raw = made.get();
    panel.AddChild(std::move(made));
    return raw;
}

TEST(ButtonGlyphsTree, EveryTextOfTheTreeNamesItsPlayersControlsAsSoonAsItIsSet)
{
    Panel root;
    Label* label = AddTo<Label>(root, "Press \\bA to go on");
    TextBox* box = AddTo<TextBox>(root, "\\bX Heal");
    Button* button = AddTo<Button>(root, "\\bB Back");
    Label* plain = AddTo<Label>(root, "Ready!");
    auto inner = std::make_unique<Panel>();
    Panel* innerRaw = inner.get();
    Label* deep = AddTo<Label>(*innerRaw, "\\bs \\bS Look");
    root.AddChild(std::move(inner));
    auto list = std::make_unique<TouchItemList>();
    ASSERT_TRUE(list->SetGridSize(1, 1));
    TouchItemList* listRaw = list.get();
    root.AddChild(std::move(list));

    // Nobody's yet: the texts stay as written, for the shared map.
    EXPECT_EQ(root.GetButtonGlyphs(), ButtonGlyphs::Shared);
    EXPECT_EQ(label->GetText(), "Press \\bA to go on");

    // The keyboard's player: every text of the tree, however deep, names the
    // keys at once, without a frame in between.
    root.SetButtonGlyphs(ButtonGlyphs::Keys);
    EXPECT_EQ(label->GetText(), "Press \\ba to go on");
    EXPECT_EQ(box->GetText(), "\\bc Heal");
    EXPECT_EQ(button->GetText(), "\\bb Back");
    EXPECT_EQ(plain->GetText(), "Ready!");
    EXPECT_EQ(deep->GetText(), "\\bj \\bi Look");
    EXPECT_EQ(deep->GetButtonGlyphs(), ButtonGlyphs::Keys);

    // Texts set later, and elements taken in later, follow as they come.
    label->SetText("\\bY Grab");
    EXPECT_EQ(label->GetText(), "\\bd Grab");
    auto late = std::make_unique<Label>();
    late->SetText("\\bA Choose");
    Label* lateRaw = late.get();
    innerRaw->AddChild(std::move(late));
    EXPECT_EQ(lateRaw->GetText(), "\\ba Choose");
    auto cell = std::make_unique<Label>();
    cell->SetText("\\bA Buy");
    Label* cellRaw = cell.get();
    listRaw->SetItem(0, 0, std::move(cell), 7);
    EXPECT_EQ(cellRaw->GetText(), "\\ba Buy");

    // A subtree with a player of its own keeps that player's controls.
    innerRaw->SetButtonGlyphs(ButtonGlyphs::Pad);
    EXPECT_EQ(deep->GetText(), "\\bs \\bS Look");
    root.SetButtonGlyphs(ButtonGlyphs::Keys);
    EXPECT_EQ(deep->GetText(), "\\bs \\bS Look");
    EXPECT_EQ(lateRaw->GetText(), "\\bA Choose");

    // Back to everybody's: the escapes are written for the shared map again.
    root.SetButtonGlyphs(ButtonGlyphs::Shared);
    EXPECT_EQ(label->GetText(), "\\bY Grab");
    EXPECT_EQ(box->GetText(), "\\bX Heal");
    EXPECT_EQ(button->GetText(), "\\bB Back");
    EXPECT_EQ(cellRaw->GetText(), "\\bA Buy");
}

// The rewrite goes out as one changed text; the frames after it send
// nothing new, however long the tree keeps its player.
TEST(ButtonGlyphsTree, TheRewrittenTextIsSentOnceAndNotEveryFrame)
{
    UIKit kit;
    Panel root;
    Label* label = AddTo<Label>(root, "Press \\bA to join");
    kit.Frame(*label);
    root.SetButtonGlyphs(ButtonGlyphs::Keys);
    SentCommands changed = kit.Frame(*label);
    EXPECT_EQ(changed.Sequence(), "UpdateFullLabel UpdatePriority");
    EXPECT_EQ(std::get<1>(changed.Only<UpdateFullLabelMessage>()).str(), "Press \\ba to join");
    // The same controls again, or the same text set again, change nothing.
    root.SetButtonGlyphs(ButtonGlyphs::Keys);
    label->SetText("Press \\bA to join");
    EXPECT_EQ(kit.Frame(*label).Sequence(), "UpdateLabel UpdatePriority");
}

// Escapes are read as the text layout reads them: an escaped backslash
// (as a peer's name is written) starts no button escape, and a button
// escape takes the character after its "b", a backslash too.
TEST(ButtonGlyphsRewrite, OnlyTheButtonEscapesTheLayoutShowsAreRewritten)
{
    struct Case
    {
        const char* text;
        const char* keys;
    };
    const Case cases[] = {
        {"\\\\bA \\bA", "\\\\bA \\ba"},
        {"\\\\\\bA", "\\\\\\ba"},
        {"\\b\\bA", "\\b\\bA"},
        {"\\kFF00FF00\\bB\\", "\\kFF00FF00\\bb\\"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(WithButtonGlyphs(c.text, ButtonGlyphs::Keys), c.keys);
        EXPECT_EQ(WithButtonGlyphs(c.keys, ButtonGlyphs::Pad), c.text);
    }
}

TEST(ButtonGlyphsOfInput, TheKeyboardNamesKeysAPadItsButtonsAndNoDeviceTheSharedMap)
{
    EXPECT_EQ(GlyphsOfInput(kKeyboardInputId), ButtonGlyphs::Keys);
    EXPECT_EQ(GlyphsOfInput(0), ButtonGlyphs::Pad);
    EXPECT_EQ(GlyphsOfInput(kKeyboardInputId - 1), ButtonGlyphs::Pad);
    EXPECT_EQ(GlyphsOfInput(kNoInputId), ButtonGlyphs::Shared);
    EXPECT_EQ(GlyphsOfInput(kKeyboardInputId + 1), ButtonGlyphs::Shared);
}

} // namespace
