// Screen files through UIScreen::Load and the element factory: the common
// record and the screen's own fields at every version gate, the factory's
// type table, and the files that are refused whole with one log line.
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "UITestKit.h"
#include "core/Hash.h"
#include "core/NameHash.h"
#include "formats/ArchiveWriter.h"
#include "formats/ByteBuilder.h"
#include "support/LogCapture.h"
#include "ui/elements/Panel.h"
#include "ui/elements/UIElementFactory.h"
#include "ui/widgets/Label.h"

namespace
{

using namespace uitest;
using formats::UIElementDesc;
using formats::UIScreenDesc;
using formats::UIType;

// The search resumes one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa". No match gives 0.
int CountOf(const std::string& text, const std::string& what)
{
    int count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
    {
        ++count;
    }
    return count;
}

// An element with every common field away from its default.
UIElementDesc FullCommonRecord()
{
    UIElementDesc e = formats::MakeUIElement(UIType::Label, 42, "LabelFull", 12, 34, 56, 78);
    e.colour = 0x80FF4000u;
    e.horizontalMode = 2;
    e.verticalMode = 3;
    // Each set gets its own numbers, so a loader that mixes up the sets is caught. Set 1, which
    // the tests read as Hide, gets delay 0.5, pivot (11, 21) and cue delay 0.2.
    for (int s = 0; s < 3; ++s)
    {
        e.sets[s].delay = 0.25f * static_cast<float>(s + 1);
        e.sets[s].pivotX = 10.0f + static_cast<float>(s);
        e.sets[s].pivotY = 20.0f + static_cast<float>(s);
        e.sets[s].presets = {"FadeInFast", "SlideInFromLeft"};
        e.setCues[s] = "event:/ui/set" + std::to_string(s);
        e.setCueDelays[s] = 0.1f * static_cast<float>(s + 1);
    }
    e.pitch = 0.1f;
    e.yaw = 0.2f;
    e.roll = 0.3f;
    e.depth = 4.0f;
    e.style = 3;
    e.focusCue = "event:/ui/focus";
    e.soundsEnabled = false;
    e.label.textId = kTextPlay;
    return e;
}

// One description is written and loaded again at every supported version. A field newer than the
// version being loaded must come back as its default, so each conditional below names the first
// version that carries the field. Moving a gate in the loader means changing the matching number
// here.
TEST(UIScreenFile, TheCommonRecordAtEveryVersionGate)
{
    UIKit kit;
    // These pointers are compared with the ones the element holds, so the element has to refer to
    // the library's own animations; equal copies would fail.
    const UIAnimation* fade = kit.library.Find("FadeInFast");
    const UIAnimation* slide = kit.library.Find("SlideInFromLeft");
    for (int32_t version = formats::kUIScreenOldestVersion;
         version <= formats::kUIScreenNewestVersion; ++version)
    {
        // The same expectations run for every version, so without this trace a failure would not
        // tell which version broke.
        SCOPED_TRACE(version);
        std::unique_ptr<UIElement> e = kit.LoadElement(FullCommonRecord(), version);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->GetType(), UIElementType::Label);
        EXPECT_EQ(e->GetId(), 42);
        EXPECT_EQ(e->GetNameHash(), HashName("LabelFull"));
        // The packed value reads alpha 0x80, red 0xFF, green 0x40, blue 0x00 from the top byte
        // down.
        EXPECT_EQ(e->GetColour(), Color::FromArgb(0x80FF4000u));
        // The modes are stored as numbers: the 2 written for horizontal comes back as FromEnd, the
        // 3 for vertical as Stretched.
        EXPECT_EQ(e->GetHorizontalMode(), UIAnchor::FromEnd);
        EXPECT_EQ(e->GetVerticalMode(), UIAnchor::Stretched);
        EXPECT_EQ(e->GetX(), 12.0f);
        EXPECT_EQ(e->GetY(), 34.0f);
        EXPECT_EQ(e->GetWidth(), 56.0f);
        EXPECT_EQ(e->GetHeight(), 78.0f);

        const std::vector<const UIAnimation*> both = {fade, slide};
        const std::vector<const UIAnimation*> first = {fade};
        // Two preset names are written, but a record before version 18 has room for the first
        // only, so just the fade comes back there.
        const auto& expected = version >= 18 ? both : first;
        EXPECT_EQ(e->GetAnimations(UIAnimationSet::Show), expected);
        EXPECT_EQ(e->GetAnimations(UIAnimationSet::Hide), expected);
        // The third set is read from version 35, long after lists arrived at 18, so its size goes
        // straight from 0 to 2 and is never 1.
        EXPECT_EQ(e->GetAnimations(UIAnimationSet::Third).size(), version >= 35 ? 2u : 0u);
        // Delays have no gate: 0.25 times 2 gives 0.5 at every version.
        EXPECT_FLOAT_EQ(e->GetAnimationDelay(UIAnimationSet::Hide), 0.5f);
        EXPECT_EQ(e->GetAnimationPivot(UIAnimationSet::Hide),
                  version >= 27 ? Vector2(11.0f, 21.0f) : Vector2());

        EXPECT_EQ(e->GetRotation(), version >= 16 ? Vector3(0.1f, 0.2f, 0.3f) : Vector3());
        EXPECT_EQ(e->GetDepth(), version >= 16 ? 4.0f : 0.0f);
        EXPECT_EQ(e->GetStyle(), version >= 19 ? 3 : 0);
        EXPECT_EQ(e->GetSetCue(UIAnimationSet::Show),
                  version >= 38 ? HashNameNoCase("event:/ui/set0") : 0u);
        // The cue was written in lower case and is hashed here in upper case, which pins down that
        // cue names match regardless of case.
        EXPECT_EQ(e->GetSetCue(UIAnimationSet::Hide),
                  version >= 38 ? HashNameNoCase("EVENT:/UI/SET1") : 0u);
        EXPECT_FLOAT_EQ(e->GetSetCueDelay(UIAnimationSet::Hide), version >= 38 ? 0.2f : 0.0f);
        // The third set's cue has its own gate at 46, eight versions after the cues of the other
        // two sets.
        EXPECT_EQ(e->GetSetCue(UIAnimationSet::Third),
                  version >= 46 ? HashNameNoCase("event:/ui/set2") : 0u);
        EXPECT_EQ(e->GetFocusCue(), version >= 50 ? HashNameNoCase("event:/ui/focus") : 0u);
        // The record says false. Before version 47 the flag is not read, and an element's sounds
        // are then on.
        EXPECT_EQ(e->AreSoundsEnabled(), version < 47);
        EXPECT_EQ(static_cast<Label*>(e.get())->GetText(), "Play");
    }
}

// Of the four names only one animation results at version 18: "None" and "Wobble" add nothing, and
// the lower-case spelling does not add a second entry.
TEST(UIScreenFile, UnknownAndNonePresetsAddNothing)
{
    UIKit kit;
    UIElementDesc e = formats::MakeUIElement(UIType::Label, 1, "L");
    e.sets[0].presets = {"None", "Wobble", "FadeInFast", "fadeinfast"};
    for (int32_t version : {17, 18})
    {
        SCOPED_TRACE(version);
        std::unique_ptr<UIElement> loaded = kit.LoadElement(e, version);
        ASSERT_NE(loaded, nullptr);
        // Before 18 only the first name is stored: "None".
        EXPECT_EQ(loaded->GetAnimations(UIAnimationSet::Show).size(), version >= 18 ? 1u : 0u);
    }
}

// Covers the rule for delays read from a file: NaN and both infinities become 0, finite values are
// limited to plus or minus kMaxFileDelay, and ordinary negative delays stay as they are. Set
// delays and cue delays follow the same rule.
TEST(UIScreenFile, DelaysThatAreNoNumberOrTooLongAreHeldSoEverySetEnds)
{
    UIKit kit;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float max = UIElement::kMaxFileDelay;
    struct Case
    {
        float delay;
        float kept;
    };
    // Infinity becomes 0 and not the maximum, while 1e30, being finite, is held at the maximum.
    const Case cases[] = {{0.5f, 0.5f}, {-0.5f, -0.5f}, {nan, 0.0f},   {inf, 0.0f},
                          {-inf, 0.0f}, {1e30f, max},   {-1e30f, -max}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.delay);
        UIElementDesc desc = formats::MakeUIElement(UIType::Label, 1, "LabelDelayed", 0, 0, 10, 10);
        for (int s = 0; s < 3; ++s)
        {
            desc.sets[s].delay = c.delay;
            desc.sets[s].presets = {"FadeInFast"};
            desc.setCueDelays[s] = c.delay;
        }
        std::unique_ptr<UIElement> e = kit.LoadElement(desc);
        ASSERT_NE(e, nullptr);
        for (UIAnimationSet set :
             {UIAnimationSet::Show, UIAnimationSet::Hide, UIAnimationSet::Third})
        {
            EXPECT_EQ(e->GetAnimationDelay(set), c.kept);
            EXPECT_EQ(e->GetSetCueDelay(set), c.kept);
            // Played forwards and then backwards, the set ends within its
            // delay and its animation.
            for (bool reversed : {false, true})
            {
                // Each pass starts from a stopped element, so nothing left over from the previous
                // set or direction can influence it.
                e->StopAnimations();
                e->PlayAnimation(set, false);
                // The reversal comes before any update, so the backwards pass begins at the very
                // start of the animation, with its delay still ahead.
                if (reversed)
                {
                    e->ReverseAnimation();
                }
                float depth = 0.0f;
                // The bound is 3720 steps of a sixtieth of a second, or 62 seconds. A set that
                // never finishes therefore fails the expectation below and does not hang the test.
                // A larger kMaxFileDelay may need a larger bound.
                for (int step = 0; step < 62 * 60 && e->IsAnimating(); ++step)
                {
                    e->UpdateHierarchy(1.0f / 60.0f, kAspect, 1.0f, depth);
                }
                EXPECT_FALSE(e->IsAnimating()) << static_cast<int>(set) << " " << reversed;
            }
        }
    }
}

// Walks the ids 1 to 28 twice over: once through the bare constructor function and once through a
// written record at version 53. A new widget type has to be added to the range here.
TEST(UIScreenFile, TheFactoryMakesTheWidgetOfEveryTypeId)
{
    UIKit kit;
    for (int32_t type = 1; type <= 28; ++type)
    {
        SCOPED_TRACE(type);
        std::unique_ptr<UIElement> made = ConstructUIElement(type);
        // These two ids lie inside the range but have no widget, so construction must give null
        // and there is no record to try.
        if (type == 11 || type == 16)
        {
            EXPECT_EQ(made, nullptr);
            continue;
        }
        ASSERT_NE(made, nullptr);
        // Asking the object for its type catches two table entries that were swapped, which a null
        // check would miss.
        EXPECT_EQ(static_cast<int32_t>(made->GetType()), type);
        // And through a record, which it reads to the end.
        std::unique_ptr<UIElement> loaded =
            kit.LoadElement(formats::MakeUIElement(type, type, "E"), 53);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(static_cast<int32_t>(loaded->GetType()), type);
    }
    // 0 and 29 are the nearest ids outside the table, and the other two lie further out on either
    // side.
    for (int32_t type : {0, -1, 29, 1000})
    {
        EXPECT_EQ(ConstructUIElement(type), nullptr) << type;
    }
}

// 10 and 53 are the ends of the supported range. 17 and 22 fall on either side of the help label
// gate, 39 and 40 on either side of the pointer capture gate.
TEST(UIScreenFile, ScreenFieldsAtTheirVersions)
{
    UIKit kit;
    for (int32_t version : {10, 16, 17, 22, 23, 39, 40, 53})
    {
        SCOPED_TRACE(version);
        UIScreenDesc desc;
        desc.version = version;
        desc.elements = {formats::MakeUIButton(3, "ButtonPlay", kTextPlay)};
        // Slots 0 and 20 are filled with different texts, so labels shifted to another slot are
        // noticed. A slot with no label reads -1.
        desc.helpLabels[0] = kTextSelect;
        desc.helpLabels[20] = kTextCancel;
        desc.capturesPointer = true;
        // No expectation reads these values back; the checked fields must load correctly with them
        // set to something other than zero.
        desc.ignored = {9.0f, 9.0f, 9.0f, 9.0f};
        std::unique_ptr<UIScreen> screen = kit.LoadScreen(desc);
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->GetVersion(), version);
        EXPECT_NE(screen->FindByNameHash(HashName("ButtonPlay")), nullptr);
        EXPECT_EQ(screen->GetHelpLabels().Get(0), version >= 22 ? kTextSelect : -1);
        EXPECT_EQ(screen->GetHelpLabels().Get(20), version >= 22 ? kTextCancel : -1);
        EXPECT_EQ(screen->CapturesPointer(), version >= 40);
        // The only element has id 3, so the next free id is one above it.
        EXPECT_EQ(screen->NextFreeId(), 4);
    }
}

TEST(UIScreenFile, ThePanelRecordNestsChildrenAndClipsFromVersion34)
{
    UIKit kit;
    UIElementDesc inner =
        formats::MakeUIPanel(5, "PanelInner", {formats::MakeUILabel(6, "LabelDeep", kTextTitle)});
    UIElementDesc outer = formats::MakeUIPanel(4, "PanelOuter", {inner});
    // The flag is written as true for both versions, so false at 33 can only mean that the record
    // does not carry it.
    outer.clip = true;
    for (int32_t version : {33, 34})
    {
        SCOPED_TRACE(version);
        std::unique_ptr<Panel> panel = kit.Load<Panel>(outer, version);
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->IsClipping(), version >= 34);
        UIElement* deep = panel->FindById(6);
        ASSERT_NE(deep, nullptr);
        EXPECT_EQ(deep->GetType(), UIElementType::Label);
        // The label's parent must be the inner panel directly, although the lookups by id and by
        // name start at the outer one and reach through both levels.
        EXPECT_EQ(deep->GetParent(), panel->FindById(5));
        EXPECT_EQ(panel->FindChild("LabelDeep"), deep);
        // The count includes the panel itself: outer, inner and label.
        EXPECT_EQ(panel->CountElements(), 3);
    }
}

// One broken body and the words the log must give for refusing it.
struct RefusedCase
{
    const char* what;
    std::vector<uint8_t> body;
    // Part of the log line's reason.
    const char* reason;
};

std::vector<uint8_t> BodyOf(const UIScreenDesc& desc)
{
    return formats::UIScreenWriter::Body(desc);
}

UIScreenDesc OneElement(const UIElementDesc& element, int32_t version = 53)
{
    UIScreenDesc desc;
    desc.version = version;
    desc.elements = {element};
    return desc;
}

// Every case breaks a single thing in a small screen, and the reason text proves that the intended
// check refused it and not some later one. A reworded log message has to be changed here as well.
std::vector<RefusedCase> RefusedScreens()
{
    std::vector<RefusedCase> cases;
    UIScreenDesc plain;
    // The label has id 1 because the test looks that id up afterwards to see that nothing was
    // kept.
    plain.elements = {formats::MakeUILabel(1, "Label", kTextPlay)};

    // 9 and 54 are the first versions past either end of the range.
    for (int32_t version : {9, 54, -1})
    {
        UIScreenDesc v = plain;
        v.version = version;
        cases.push_back({"version outside 10..53", BodyOf(v), "is outside 10..53"});
    }
    formats::ByteBuilder negativeCount;
    // The body stops after the version and the count, so the count has to be refused without
    // reading an element.
    negativeCount.I32(53).I32(-5);
    cases.push_back({"negative element count", negativeCount.Get(), "count -5 does not fit"});
    UIScreenDesc many = plain;
    // The written count claims a million elements while the data holds one.
    many.declaredCount = 1000000;
    cases.push_back({"element count past the data", BodyOf(many), "does not fit"});

    UIElementDesc unknown = formats::MakeUIElement(11, 1, "Nothing");
    cases.push_back({"type id 11", BodyOf(OneElement(unknown)), "unknown element type 11"});
    // An unknown child must refuse the whole screen; leaving the child out and keeping the panel
    // would not do.
    UIElementDesc nestedUnknown =
        formats::MakeUIPanel(1, "Panel", {formats::MakeUIElement(99, 2, "Strange")});
    cases.push_back({"unknown type inside a panel", BodyOf(OneElement(nestedUnknown)),
                     "unknown element type 99"});

    UIElementDesc children = formats::MakeUIPanel(1, "Panel", {});
    children.declaredChildCount = 0x7FFFFFFF;
    cases.push_back(
        {"panel child count past the data", BodyOf(OneElement(children)), "out of bounds"});
    UIElementDesc negativeChildren = formats::MakeUIPanel(1, "Panel", {});
    // All 32 low bits are set, which a signed 32-bit count reads as -1.
    negativeChildren.declaredChildCount = 0xFFFFFFFFll;
    cases.push_back(
        {"negative panel child count", BodyOf(OneElement(negativeChildren)), "out of bounds"});

    UIElementDesc presets = formats::MakeUIElement(UIType::Label, 1, "L");
    // The bad count sits in the second set, so checking only the first set's count would let it
    // through.
    presets.sets[1].declaredCount = 2000000000;
    cases.push_back({"preset count past the data", BodyOf(OneElement(presets)), "out of bounds"});

    UIElementDesc grid = formats::MakeUIElement(UIType::TouchItemList, 1, "TouchItemList1");
    grid.itemList.columns = -2;
    cases.push_back({"negative grid", BodyOf(OneElement(grid)), "out of bounds"});
    // 65 by 64 makes 4160 cells: the product is over the cap although neither side is large.
    grid.itemList.columns = 65;
    grid.itemList.rows = 64;
    cases.push_back({"grid over the cell cap", BodyOf(OneElement(grid)), "out of bounds"});
    // 65536 times 65536 is 2 to the power 32, which wraps to 0 in 32 bits. A check on the wrapped
    // product would accept the grid.
    grid.itemList.columns = 0x10000;
    grid.itemList.rows = 0x10000;
    cases.push_back(
        {"grid whose cell count overflows 32 bits", BodyOf(OneElement(grid)), "out of bounds"});
    UIElementDesc list = formats::MakeUIElement(UIType::TouchListBox, 1, "TouchListBox");
    list.listBox.itemCount = -1;
    cases.push_back({"negative list size", BodyOf(OneElement(list)), "out of bounds"});
    list.listBox.itemCount = 4097;
    cases.push_back({"list over the cap", BodyOf(OneElement(list)), "out of bounds"});

    UIElementDesc deep = formats::MakeUILabel(100, "LabelDeep", kTextPlay);
    // The loop wraps the label in kMaxElementNesting panels, from the inside out. With the label
    // that is one level more than the limit allows.
    for (int depth = 0; depth < kMaxElementNesting; ++depth)
    {
        deep = formats::MakeUIPanel(depth, "Panel", {deep});
    }
    cases.push_back({"records nested too deep", BodyOf(OneElement(deep)), "nest deeper"});

    const std::vector<uint8_t> whole = BodyOf(plain);
    // Dropping only the last byte leaves the elements whole, so the failure has to come from the
    // fields after them.
    cases.push_back({"cut inside the closing fields", formats::Truncated(whole, whole.size() - 1),
                     "closing fields"});
    cases.push_back({"cut inside an element", formats::Truncated(whole, 60), "cut short"});
    // Three bytes are too few for the four-byte version.
    cases.push_back({"cut before the version", formats::Truncated(whole, 3), "before its version"});
    return cases;
}

// Besides the log, this checks that a refused screen can still be called: it stays hidden when
// shown, takes no input and sends no commands.
TEST(UIScreenFile, RefusedScreensKeepNothingAndLogOneLineNamingTheFile)
{
    UIKit kit;
    for (const RefusedCase& c : RefusedScreens())
    {
        SCOPED_TRACE(c.what);
        // A new capture for each case keeps the counts below to the messages of this one load.
        fjtest::LogCapture log;
        UIScreen screen;
        EXPECT_FALSE(kit.TryLoad(c.body, screen));
        EXPECT_FALSE(screen.HasRoot());
        EXPECT_EQ(screen.FindById(1), nullptr);
        EXPECT_EQ(screen.GetFocused(), nullptr);
        screen.Show(kAspect, 1.0f);
        EXPECT_TRUE(screen.IsHidden());
        EXPECT_FALSE(screen.HandleInput(KeyEvent(InputEventType::KeyDown, 13), kAspect));
        EXPECT_TRUE(kit.Frame(screen).Empty());
        const std::string text = log.Text();
        // Exactly one hit each for the verdict, the file name and the reason rules out both
        // silence and a second message from an outer level.
        EXPECT_EQ(CountOf(text, "refused"), 1) << text;
        EXPECT_EQ(CountOf(text, "Test.screen"), 1) << text;
        EXPECT_EQ(CountOf(text, c.reason), 1) << text;
    }
}

TEST(UIScreenFile, NestingUpToTheLimitLoads)
{
    UIKit kit;
    UIElementDesc deep = formats::MakeUILabel(100, "LabelDeep", kTextPlay);
    // Starting at 1 wraps one panel fewer than the refused case, so the label is the last level
    // still allowed.
    for (int depth = 1; depth < kMaxElementNesting; ++depth)
    {
        deep = formats::MakeUIPanel(depth, "Panel", {deep});
    }
    std::unique_ptr<UIScreen> screen = kit.LoadScreen(OneElement(deep));
    ASSERT_NE(screen, nullptr);
    EXPECT_NE(screen->FindById(100), nullptr);
}

// Shortens the body to every possible length, including zero. The panel holds several widget kinds
// so that cuts fall inside different records, nested and top level.
TEST(UIScreenFile, EveryCutOfAWholeScreenIsRefused)
{
    UIKit kit;
    UIScreenDesc desc;
    UIElementDesc panel =
        formats::MakeUIPanel(1, "Panel",
                             {formats::MakeUIButton(2, "ButtonPlay", kTextPlay),
                              formats::MakeUIElement(UIType::Slider, 3, "Slider"),
                              formats::MakeUIElement(UIType::TouchItemList, 4, "TouchItemList1"),
                              formats::MakeUIElement(UIType::Puppet, 5, "Puppet")});
    panel.clip = true;
    desc.elements = {panel, formats::MakeUILabel(6, "LabelTitle", kTextTitle)};
    const std::vector<uint8_t> whole = formats::UIScreenWriter::Body(desc);
    for (size_t size = 0; size < whole.size(); ++size)
    {
        UIScreen screen;
        EXPECT_FALSE(kit.TryLoad(formats::Truncated(whole, size), screen)) << size;
        EXPECT_FALSE(screen.HasRoot());
    }
    // The uncut body must load, otherwise the refusals above might come from a bad body and not
    // from the cuts.
    UIScreen screen;
    EXPECT_TRUE(kit.TryLoad(whole, screen));
    EXPECT_NE(screen.FindById(5), nullptr);
}

} // namespace
