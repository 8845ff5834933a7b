// Labels and text boxes: the commands they send, and the text box's keys,
// repeats, shift, caret blink and caret kept on UTF-8 character boundaries.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "UITestKit.h"
#include "ui/elements/Panel.h"
#include "ui/widgets/Label.h"
#include "ui/widgets/TextBox.h"

namespace
{

using namespace uitest;
using formats::UIElementDesc;
using formats::UIType;

// Key codes as the key events carry them. Letters and digits need no constant: tests pass the
// upper-case character, such as 'H' or '4'.
constexpr int32_t kBackspace = 8;
constexpr int32_t kEnter = 13;
constexpr int32_t kEnd = 35;
constexpr int32_t kHome = 36;
constexpr int32_t kLeft = 37;
constexpr int32_t kUp = 38;
constexpr int32_t kTextWidgetsRight = 39;
constexpr int32_t kDelete = 46;
constexpr int32_t kTextWidgetsShift = 160;

TEST(LabelCommands, SpawnsWithItsTextAndSendsTheWholeTextOnlyWhenItChanged)
{
    UIKit kit;
    UIElementDesc desc = formats::MakeUILabel(2, "LabelTitle", kTextTitle, 40, 60, 500, 80);
    desc.label.textSize = 32.0f;
    desc.label.horizontalAlignment = 1;
    desc.label.verticalAlignment = 2;
    std::unique_ptr<Label> label = kit.Load<Label>(desc);
    ASSERT_NE(label, nullptr);

    SentCommands spawn = kit.Frame(*label);
    EXPECT_EQ(spawn.Sequence(), "SpawnLabel UpdateLabel UpdatePriority");
    // Field 1 is the text, 4 its size, 5 and 6 the width and height, 7 and 8 the alignments. The
    // numbers set above all differ, so two swapped fields would fail.
    const auto s = spawn.Only<SpawnLabelMessage>();
    EXPECT_EQ(std::get<1>(s).str(), "Title");
    EXPECT_EQ(std::get<4>(s), 32.0f);
    EXPECT_EQ(std::get<5>(s), 500.0f);
    EXPECT_EQ(std::get<6>(s), 80.0f);
    EXPECT_EQ(std::get<7>(s), 1);
    EXPECT_EQ(std::get<8>(s), 2);

    // Setting the text it already shows does not count as a change, so no UpdateFullLabel is sent.
    label->SetText("Title");
    EXPECT_EQ(kit.Frame(*label).Sequence(), "UpdateLabel UpdatePriority");
    label->SetText("Coins: 12");
    SentCommands changed = kit.Frame(*label);
    EXPECT_EQ(changed.Sequence(), "UpdateFullLabel UpdatePriority");
    EXPECT_EQ(std::get<1>(changed.Only<UpdateFullLabelMessage>()).str(), "Coins: 12");
    // The full text goes out once; the next frame is back to the short update.
    EXPECT_EQ(kit.Frame(*label).Sequence(), "UpdateLabel UpdatePriority");
    // A text set while hidden goes out with the new render object.
    label->SetVisible(false);
    kit.Frame(*label);
    label->SetText("Later");
    label->SetVisible(true);
    SentCommands back = kit.Frame(*label);
    // The spawn already carries "Later", so no UpdateFullLabel follows it.
    EXPECT_EQ(back.Sequence(), "SpawnLabel UpdateLabel UpdatePriority");
    EXPECT_EQ(std::get<1>(back.Only<SpawnLabelMessage>()).str(), "Later");
    EXPECT_EQ(kit.Despawn(*label).Sequence(), "RemoveLabel");
    // A label leaves keys to others, even Enter.
    EXPECT_FALSE(Feed(*label, KeyEvent(InputEventType::KeyDown, kEnter)).consumed);
}

// A focused text box holding `text`.
struct Box
{
    explicit Box(const std::string& text = "")
    {
        // Without the focus the box would take no keys. SetText leaves the caret behind the last
        // character, where the tests start from.
        box.SetFocused(true);
        box.SetText(text);
    }
    InputRun Down(int32_t key) { return Feed(box, KeyEvent(InputEventType::KeyDown, key)); }
    InputRun Repeat(int32_t key) { return Feed(box, KeyEvent(InputEventType::KeyRepeat, key)); }
    InputRun Up(int32_t key) { return Feed(box, KeyEvent(InputEventType::KeyUp, key)); }
    // Returns what the press did and drops the result of the release. Releasing at once keeps the
    // key from remaining the held one when the next is pressed.
    InputRun Type(int32_t key)
    {
        InputRun run = Down(key);
        Up(key);
        return run;
    }

    TextBox box;
};

TEST(TextBoxKeys, TypingEditingAndWhatTheScreenStillSees)
{
    struct Case
    {
        const char* what;
        std::string text;
        std::vector<int32_t> keys; // downs, each released at once
        std::string result;
        int32_t caret;
        bool lastConsumed;
    };
    // The caret starts at the end of the text. For "insert in the middle", Left moves it from 2 to
    // 1 in "ac", and B goes in there, giving "abc" with the caret at 2. The last column is about
    // the final key only: Backspace at 0 is consumed though it changes nothing, while Home moves
    // the caret and is still passed on.
    const Case cases[] = {
        {"letters and digits", "", {'H', 'I', '4', '2', 32}, "hi42 ", 5, true},
        {"signs", "", {109, 186, 188, 190, 191, 192, 219, 221, 222}, "-;,./~[]'", 9, true},
        {"backspace at 0", "abc", {kHome, kBackspace}, "abc", 0, true},
        {"delete at the end", "abc", {kDelete}, "abc", 3, true},
        {"backspace", "abc", {kBackspace}, "ab", 2, true},
        {"delete after home", "abc", {kHome, kDelete}, "bc", 0, true},
        {"home is seen by the screen too", "abc", {kHome}, "abc", 0, false},
        {"end", "abc", {kHome, kEnd}, "abc", 3, true},
        {"insert in the middle", "ac", {kLeft, 'B'}, "abc", 2, true},
        {"left at 0", "ab", {kHome, kLeft}, "ab", 0, true},
        {"right at the end", "ab", {kTextWidgetsRight}, "ab", 2, true},
        {"up leaves the box", "ab", {kUp}, "ab", 2, false},
        {"an unknown key", "ab", {112}, "ab", 2, false},
        {"enter", "ab", {kEnter}, "ab", 2, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new box for each row, so no caret, text or held key carries over.
        Box b(c.text);
        InputRun last;
        for (int32_t key : c.keys)
        {
            last = b.Type(key);
        }
        EXPECT_EQ(b.box.GetText(), c.result);
        EXPECT_EQ(b.box.GetCaret(), c.caret);
        EXPECT_EQ(last.consumed, c.lastConsumed);
    }
}

TEST(TextBoxKeys, ShiftAndTheHeldKeysRepeats)
{
    Box b;
    // Shift stays down through the next four keys, which give !, A, _ and a double quote; after
    // its release the same A key gives a small a. Shift itself is not consumed either way.
    EXPECT_FALSE(b.Down(kTextWidgetsShift).consumed);
    b.Type('1');
    b.Type('A');
    b.Type(109);
    b.Type(222);
    EXPECT_FALSE(b.Up(kTextWidgetsShift).consumed);
    b.Type('A');
    EXPECT_EQ(b.box.GetText(), "!A_\"a");

    // Holding X repeats it; pressing Y takes the repeats over; releasing X
    // afterwards is not consumed, releasing Y is.
    Box held;
    // The press and two repeats of X give "xxx". Y adds one on its press and one on its repeat,
    // while the late repeat of X adds nothing: "xxxyy".
    held.Down('X');
    held.Repeat('X');
    held.Repeat('X');
    held.Down('Y');
    EXPECT_FALSE(held.Repeat('X').consumed);
    held.Repeat('Y');
    EXPECT_FALSE(held.Up('X').consumed);
    EXPECT_EQ(held.box.GetHeldKey(), 'Y');
    EXPECT_TRUE(held.Up('Y').consumed);
    EXPECT_EQ(held.box.GetHeldKey(), TextBox::kNoKey);
    EXPECT_EQ(held.box.GetText(), "xxxyy");
}

TEST(TextBoxKeys, EnterSubmitsWithTheKeyEventAndAnUnfocusedBoxTakesNothing)
{
    Box b("name");
    // Only the press is fed, so the submit event is known to come from it and not from the
    // release.
    InputRun run = b.Down(kEnter);
    ASSERT_EQ(run.Types(), std::vector<UIEventType>{UIEventType::TextSubmitted});
    EXPECT_EQ(run.events[0].sender, &b.box);
    EXPECT_EQ(run.events[0].input.key, kEnter);

    // Without the focus, neither a typing key nor a caret key is consumed, and the text stays as
    // it was.
    b.box.SetFocused(false);
    EXPECT_FALSE(b.Down('A').consumed);
    EXPECT_FALSE(b.Down(kLeft).consumed);
    EXPECT_EQ(b.box.GetText(), "name");
}

TEST(TextBoxKeys, TheCaretMovesAndErasesWholeCharacters)
{
    // "h", "é" (2 bytes), "€" (3 bytes), "x".
    const std::string text = "h\xC3\xA9\xE2\x82\xAC"
                             "x";
    // In bytes, h is at 0, the e-acute at 1 and 2, the euro sign at 3 to 5 and x at 6. Left
    // therefore steps from 7 to 6, 3 and 1.
    Box b(text);
    EXPECT_EQ(b.box.GetCaret(), 7); // the end, in bytes
    b.Type(kLeft);
    EXPECT_EQ(b.box.GetCaret(), 6);
    b.Type(kLeft);
    EXPECT_EQ(b.box.GetCaret(), 3); // before the euro sign
    b.Type(kLeft);
    EXPECT_EQ(b.box.GetCaret(), 1);
    b.Type(kTextWidgetsRight);
    EXPECT_EQ(b.box.GetCaret(), 3);
    b.Type(kDelete); // the whole euro sign
    EXPECT_EQ(b.box.GetText(), "h\xC3\xA9x");
    // The caret is still at 3, since Delete erases ahead of it; Backspace takes bytes 1 and 2 and
    // leaves it at 1.
    b.Type(kBackspace); // the whole e-acute
    EXPECT_EQ(b.box.GetText(), "hx");
    EXPECT_EQ(b.box.GetCaret(), 1);
    b.Type('Z');
    EXPECT_EQ(b.box.GetText(), "hzx");

    // The caret mark never lands inside a character.
    Box shown(text);
    // Two steps left put the caret at byte 3, so the mark \c appears just before the euro sign. It
    // is part of the display text only; GetText does not contain it.
    shown.Type(kLeft);
    shown.Type(kLeft);
    EXPECT_EQ(shown.box.GetDisplayText(), "h\xC3\xA9\\c\xE2\x82\xAC"
                                          "x");
    EXPECT_EQ(shown.box.GetText(), text);
}

TEST(TextBoxCommands, TheCaretShowsFor03SOfEveryHalfSecondOnlyWhileFocused)
{
    UIKit kit;
    UIElementDesc desc = formats::MakeUIElement(UIType::TextBox, 4, "TextBoxName", 0, 0, 400, 60);
    desc.textBox.textId = kTextPlay;
    desc.selectable.pressCue = "";
    std::unique_ptr<TextBox> box = kit.Load<TextBox>(desc);
    ASSERT_NE(box, nullptr);
    // A text that comes from the description also leaves the caret at its end.
    EXPECT_EQ(box->GetCaret(), 4);

    SentCommands spawn = kit.Frame(*box, 0.0f);
    EXPECT_EQ(spawn.Sequence(), "SpawnTextBox UpdateFullTextBox UpdatePriority");
    EXPECT_EQ(std::get<1>(spawn.Only<SpawnTextBoxMessage>()).str(), "Play");
    // Not focused: no caret.
    EXPECT_EQ(std::get<1>(spawn.Only<UpdateFullTextBoxMessage>()).str(), "Play");

    box->SetFocused(true);
    std::string shownAt;
    for (int frame = 1; frame <= 24; ++frame)
    {
        // Only() also checks that the box sends exactly one full update in each frame, whether or
        // not the caret changed.
        const std::string sent =
            std::get<1>(kit.Frame(*box, 0.045f).Only<UpdateFullTextBoxMessage>()).str();
        // One sign for each frame: a bar with the caret, a dot without it, and a question mark for
        // any other text.
        shownAt += sent == "Play\\c" ? '|' : (sent == "Play" ? '.' : '?');
    }
    // 0.045 s a frame: the caret at 0.045 .. 0.27 s, none at 0.315 .. 0.495,
    // then the clock wraps to 0.04 and it shows again.
    EXPECT_EQ(shownAt, "||||||.....||||||.....||");
    // The wrap keeps the remainder: 0.54 s becomes 0.04, so the second run has six bars again. A
    // clock set back to 0 would give seven.
    EXPECT_EQ(box->GetText(), "Play");
    EXPECT_EQ(kit.Despawn(*box).Sequence(), "RemoveTextBox");
}

TEST(TextBoxCommands, TheCaretKeepsItsBeatWhileItsPanelIsHidden)
{
    // A focused box in a panel hidden for 0.3 s is shown at the same point
    // of its blink as one in a panel that stayed shown.
    UIKit kit;
    UIElementDesc desc = formats::MakeUIElement(UIType::TextBox, 4, "TextBoxName", 0, 0, 400, 60);
    desc.textBox.textId = kTextPlay;
    desc.selectable.pressCue = "";
    std::vector<std::string> shown;
    // The first round, with the panel shown, sets the reference; the second differs only in hiding
    // it.
    for (bool hide : {false, true})
    {
        Panel panel;
        std::unique_ptr<TextBox> owned = kit.Load<TextBox>(desc);
        ASSERT_NE(owned, nullptr);
        // The panel takes over the box, so a plain pointer is kept to reach it; it is valid until
        // the panel ends with this round.
        TextBox* box = owned.get();
        panel.AddChild(std::move(owned));
        box->SetFocused(true);
        panel.SetVisible(!hide);
        // Six frames of 0.05 s make 0.3 s, the point where the caret has just gone out. A clock
        // that stood still while hidden would still show it.
        for (int frame = 0; frame < 6; ++frame)
        {
            kit.Frame(panel, 0.05f);
        }
        // No frame runs after this, so both rounds are read at the same time on the clock.
        panel.SetVisible(true);
        shown.push_back(box->GetDisplayText());
        kit.Despawn(panel);
    }
    EXPECT_EQ(shown[0], "Play");
    EXPECT_EQ(shown[1], shown[0]);
}

} // namespace
