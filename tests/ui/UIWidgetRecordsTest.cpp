// Every widget's own record at the versions around its gates: what a file of
// that version carries is read, what it does not keeps its default, and
// values a file may get wrong are held to what the widget allows.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "UITestKit.h"
#include "core/ConsoleFileSystem.h"
#include "core/Hash.h"
#include "core/NameHash.h"
#include "formats/ArchiveWriter.h"
#include "formats/LocFileWriter.h"
#include "support/TempDir.h"
#include "ui/elements/Puppet.h"
#include "ui/elements/ScrollPanel.h"
#include "ui/elements/SelectionBox.h"
#include "ui/elements/StaticArt.h"
#include "ui/widgets/Button.h"
#include "ui/widgets/DragBox.h"
#include "ui/widgets/ItemList.h"
#include "ui/widgets/Label.h"
#include "ui/widgets/RenderablePanel.h"
#include "ui/widgets/Scene.h"
#include "ui/widgets/ScrollBar.h"
#include "ui/widgets/Slider.h"
#include "ui/widgets/Sprite.h"
#include "ui/widgets/TextBox.h"
#include "ui/widgets/TouchItemList.h"
#include "ui/widgets/TouchJoystick.h"
#include "ui/widgets/TouchListBox.h"
#include "ui/widgets/TouchPushButton.h"
#include "ui/widgets/VisualEffect.h"

namespace
{

using namespace uitest;
using formats::UIElementDesc;
using formats::UIType;

// Widgets hold their file references as hashed ids, so an expected value is built by hashing the
// full path, prefix included, and the check compares two numbers.
uint32_t Id(const char* path)
{
    return FilenameIdOf(path);
}

// One row of the table. `fill` writes the same values whatever the version, and `check` gets the
// version so that it can expect the file's value from the gate on and the default below it. A gate
// shows up only if the filled value differs from the default, so keep the two apart when adding a
// field.
struct RecordCase
{
    // Also given to the description as the element's name, and shown in the failure trace, so rows
    // sharing a type need different texts here.
    const char* widget;
    int32_t type;
    // Usually the last version without a field and the first with it, such as 20 and 21 for a gate
    // at 21. Each entry costs one full load.
    std::vector<int32_t> versions;
    std::function<void(UIElementDesc&)> fill;
    std::function<void(UIElement&, int32_t version)> check;
};

// The cast is to a reference, so a widget of another class throws std::bad_cast rather than
// letting a check read through the wrong type.
template <class T> T& As(UIElement& element)
{
    return dynamic_cast<T&>(element);
}

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid while the test walks it.
const std::vector<RecordCase>& Cases()
{
    static const std::vector<RecordCase> cases = {
        {"Button",
         UIType::Button,
         {10, 13, 14, 15, 20, 21, 38, 39, 53},
         [](UIElementDesc& e)
         {
             // Four different numbers, so that neighbours read in the wrong order cannot pass.
             e.selectable.left = 4;
             e.selectable.right = 5;
             e.selectable.up = 6;
             e.selectable.down = 7;
             e.selectable.helpLabels[3] = kTextSelect;
             e.selectable.pressCue = "event:/ui/press";
             e.button.textId = kTextBack;
             e.button.kind = 2;
             e.button.textures = {"DATA:Ui/Off.texture", "DATA:Ui/Normal.texture",
                                  "DATA:Ui/Focus.texture", "DATA:Ui/On.texture"};
             e.button.unpickable = true;
         },
         [](UIElement& el, int32_t v)
         {
             Button& b = As<Button>(el);
             EXPECT_EQ(b.GetNeighbour(UIDirection::Left), 4);
             EXPECT_EQ(b.GetNeighbour(UIDirection::Down), 7);
             // A help label the file does not carry is -1, not 0, so an unset label can be told
             // from a text id of 0.
             EXPECT_EQ(b.GetHelpButtonLabels()->Get(3), v >= 21 ? kTextSelect : -1);
             // Cues are compared by a hash that ignores case, unlike the animation names further
             // down, which go through HashName. A cue not carried is 0.
             EXPECT_EQ(b.GetPressCue(), v >= 39 ? HashNameNoCase("event:/ui/press") : 0u);
             EXPECT_EQ(b.GetText(), "Back");
             // Kind and textures share the gate at 14, while the unpickable flag follows at 15. At
             // version 14 the button is therefore a toggle with its four textures but can still be
             // picked.
             EXPECT_EQ(b.GetKind(), v >= 14 ? Button::Kind::Toggle : Button::Kind::Skin);
             // The last texture of the list belongs to the toggled-on state and the first to the
             // disabled one. Checking both ends of the list catches a shift in the order of the
             // slots.
             EXPECT_EQ(b.GetTexture(Button::kToggledOn), v >= 14 ? Id("DATA:Ui/On.texture") : 0u);
             EXPECT_EQ(b.GetTexture(Button::kDisabled), v >= 14 ? Id("DATA:Ui/Off.texture") : 0u);
             EXPECT_EQ(b.IsUnpickable(), v >= 15);
         }},
        {"StatsButton",
         UIType::StatsButton,
         {10, 53},
         [](UIElementDesc& e) { e.statsTextId = kTextTitle; },
         [](UIElement& el, int32_t) { EXPECT_EQ(As<StatsButton>(el).GetText(), "Title"); }},
        {"Label",
         UIType::Label,
         {10, 53},
         [](UIElementDesc& e) { e.label = {kTextTitle, 2, 24.0f, true, 2, 1}; },
         [](UIElement& el, int32_t)
         {
             Label& l = As<Label>(el);
             EXPECT_EQ(l.GetText(), "Title");
             EXPECT_EQ(l.GetTextSize(), 24.0f);
             EXPECT_TRUE(l.GetLabelFlag());
             // The two alignments are given different values so that a swap would fail. The font
             // number is left to the clamping test at the end.
             EXPECT_EQ(l.GetHorizontalAlignment(), 2);
             EXPECT_EQ(l.GetVerticalAlignment(), 1);
         }},
        {"Label with a missing text",
         UIType::Label,
         {53},
         [](UIElementDesc& e) { e.label.textId = 4321; },
         [](UIElement& el, int32_t)
         { EXPECT_EQ(As<Label>(el).GetText(), StringPool::kMissingString); }},
        {"TextBox",
         UIType::TextBox,
         {10, 53},
         [](UIElementDesc& e)
         {
             e.selectable.up = 9;
             e.textBox = {kTextCancel, 1, 18.0f, 0, 2};
         },
         [](UIElement& el, int32_t)
         {
             TextBox& t = As<TextBox>(el);
             EXPECT_EQ(t.GetNeighbour(UIDirection::Up), 9);
             EXPECT_EQ(t.GetText(), "Cancel");
             // The caret starts behind the last character of the loaded text: "Cancel" has six, so
             // it stands at 6.
             EXPECT_EQ(t.GetCaret(), 6);
         }},
        {"SelectionBox",
         UIType::SelectionBox,
         {52, 53},
         [](UIElementDesc& e) { e.selectionChangeCue = "event:/ui/change"; },
         [](UIElement& el, int32_t v)
         {
             EXPECT_EQ(As<SelectionBox>(el).GetChangeCue(),
                       v >= 53 ? HashNameNoCase("event:/ui/change") : 0u);
         }},
        {"Slider",
         UIType::Slider,
         {19, 20, 50, 51, 52, 53},
         [](UIElementDesc& e) {
             e.slider = {0.25f, 0.3f, kTextTitle, 12.0f, "event:/ui/tick"};
         },
         [](UIElement& el, int32_t v)
         {
             Slider& s = As<Slider>(el);
             // The slider has four separate gates: value and step at 20, text at 51, margin at 52
             // and cue at 53. At version 51, for example, it has value 0.25, step 0.3 and the text
             // "Title", but still margin 0 and no cue.
             EXPECT_FLOAT_EQ(s.GetValue(), v >= 20 ? 0.25f : 0.5f);
             EXPECT_FLOAT_EQ(s.GetStep(), v >= 20 ? 0.3f : 0.05f);
             EXPECT_EQ(s.GetText(), v >= 51 ? "Title" : "");
             EXPECT_FLOAT_EQ(s.GetMargin(), v >= 52 ? 12.0f : 0.0f);
             EXPECT_EQ(s.GetChangeCue(), v >= 53 ? HashNameNoCase("event:/ui/tick") : 0u);
         }},
        {"Slider value and step held in range",
         UIType::Slider,
         {20},
         [](UIElementDesc& e)
         {
             // Both values lie outside what a slider allows: 7 comes back as the upper end, 1, and
             // a step of 0 as the smallest step.
             e.slider.value = 7.0f;
             e.slider.step = 0.0f;
         },
         [](UIElement& el, int32_t)
         {
             EXPECT_FLOAT_EQ(As<Slider>(el).GetValue(), 1.0f);
             EXPECT_FLOAT_EQ(As<Slider>(el).GetStep(), Slider::kMinStep);
         }},
        {"Slider with a negative value and step",
         UIType::Slider,
         {20},
         [](UIElementDesc& e)
         {
             // The lower side of the same limits. The value stops at 0, and the step becomes
             // kMinStep rather than losing its sign and turning into 0.5.
             e.slider.value = -1.0f;
             e.slider.step = -0.5f;
         },
         [](UIElement& el, int32_t)
         {
             EXPECT_FLOAT_EQ(As<Slider>(el).GetValue(), 0.0f);
             EXPECT_FLOAT_EQ(As<Slider>(el).GetStep(), Slider::kMinStep);
         }},
        {"ScrollBar",
         UIType::ScrollBar,
         {10},
         [](UIElementDesc& e) { e.horizontalBar = true; },
         [](UIElement& el, int32_t) { EXPECT_TRUE(As<ScrollBar>(el).IsHorizontal()); }},
        {"ScrollPanel",
         UIType::ScrollPanel,
         {10},
         [](UIElementDesc& e) {
             e.scrollPanel = {true, 7, 8};
         },
         [](UIElement& el, int32_t)
         {
             ScrollPanel& p = As<ScrollPanel>(el);
             EXPECT_TRUE(p.IsClipping());
             // The bars are referred to by element id, and two different ids show that horizontal
             // and vertical are not exchanged.
             EXPECT_EQ(p.GetHorizontalBarId(), 7);
             EXPECT_EQ(p.GetVerticalBarId(), 8);
         }},
        {"TouchItemList",
         UIType::TouchItemList,
         {27, 28, 31, 32, 33, 35, 36, 37},
         [](UIElementDesc& e)
         { e.itemList = {3, 4, 120.0f, 80.0f, 0.5f, 10.0f, 0.3f, true, false, true, 5, 6}; },
         [](UIElement& el, int32_t v)
         {
             TouchItemList& l = As<TouchItemList>(el);
             EXPECT_EQ(l.GetColumns(), 3);
             EXPECT_EQ(l.GetRows(), 4);
             // The cells are created while loading, columns times rows of them: 3 x 4 = 12.
             EXPECT_EQ(l.GetCells().size(), 12u);
             EXPECT_EQ(l.GetCellWidth(), 120.0f);
             EXPECT_EQ(l.GetCellHeight(), 80.0f);
             // Damping, snap speed and snap gain arrive together at 28. Version 27 must show the
             // three defaults, none of which equals the filled value.
             EXPECT_FLOAT_EQ(l.GetDamping(), v >= 28 ? 0.5f : 0.85f);
             EXPECT_FLOAT_EQ(l.GetSnapSpeed(), v >= 28 ? 10.0f : 20.0f);
             EXPECT_FLOAT_EQ(l.GetSnapGain(), v >= 28 ? 0.3f : 0.15f);
             EXPECT_EQ(l.IsClipping(), v >= 32);
             // This one runs the other way round: the default is to snap and the record says
             // false, so the list snaps up to version 32 and stops at 33.
             EXPECT_EQ(l.SnapsToCells(), v < 33);
             EXPECT_EQ(l.ReleasesOnLeave(), v >= 36);
             // An id of 0 stands for no bar, which is what a list from before version 37 has.
             EXPECT_EQ(l.GetHorizontalBarId(), v >= 37 ? 5 : 0);
             EXPECT_EQ(l.GetVerticalBarId(), v >= 37 ? 6 : 0);
         }},
        {"TouchItemList with cells of no size",
         UIType::TouchItemList,
         {53},
         [](UIElementDesc& e)
         {
             // A zero and a negative size are both tried, since a test for zero alone would let -5
             // through. Each is replaced by 100.
             e.itemList.cellWidth = 0.0f;
             e.itemList.cellHeight = -5.0f;
             e.itemList.columns = 0;
         },
         [](UIElement& el, int32_t)
         {
             TouchItemList& l = As<TouchItemList>(el);
             EXPECT_EQ(l.GetCellWidth(), 100.0f);
             EXPECT_EQ(l.GetCellHeight(), 100.0f);
             // No columns means no cells whatever the row count is, and loading must still
             // succeed.
             EXPECT_TRUE(l.GetCells().empty());
         }},
        {"TouchListBox",
         UIType::TouchListBox,
         {10},
         [](UIElementDesc& e) {
             e.listBox = {5, 0.0f, 0.7f, 3.0f, 0.4f};
         },
         [](UIElement& el, int32_t)
         {
             TouchListBox& l = As<TouchListBox>(el);
             EXPECT_EQ(l.GetItemCount(), 5);
             EXPECT_EQ(l.GetItems().size(), 5u);
             // The record holds no 100: its item height of 0 is replaced by the default, as with
             // the cells of the touch list. The item count is unaffected.
             EXPECT_EQ(l.GetItemHeight(), 100.0f);
         }},
        {"ItemList",
         UIType::ItemList,
         {12, 13},
         [](UIElementDesc& e) {
             e.plainItemList = {2, 3, 40.0f, 50.0f, "DATA:Ui/Cell.screen"};
         },
         [](UIElement& el, int32_t v)
         {
             ItemList& l = As<ItemList>(el);
             EXPECT_EQ(l.GetColumns(), 2);
             EXPECT_EQ(l.GetRows(), 3);
             EXPECT_EQ(l.GetCellHeight(), 50.0f);
             // The template's path is the one gated field here. The grid's size and cell height
             // are expected from version 12 as well.
             EXPECT_EQ(l.GetTemplateFile(), v >= 13 ? Id("DATA:Ui/Cell.screen") : 0u);
         }},
        {"StaticArt",
         UIType::StaticArt,
         {10, 23, 24, 25, 26, 43, 44},
         [](UIElementDesc& e)
         { e.art = {"DATA:Ui/Bar.texture", 3, 2, true, 4, 2, 0.5f, 3, 40.0f}; },
         [](UIElement& el, int32_t v)
         {
             StaticArt& a = As<StaticArt>(el);
             EXPECT_EQ(a.GetTexture(), Id("DATA:Ui/Bar.texture"));
             EXPECT_EQ(a.GetOrientation(), 3);
             // Three gates follow: blend mode at 24, the flipbook fields at 26 and the mask at 44.
             // In between, at version 24 or 25, the art has blend mode 2 but is still a single 1 x
             // 1 frame with a cycle time of 1.
             EXPECT_EQ(a.GetBlendMode(), v >= 24 ? 2 : 0);
             EXPECT_EQ(a.IsFlipbook(), v >= 26);
             EXPECT_EQ(a.GetColumns(), v >= 26 ? 4 : 1);
             EXPECT_EQ(a.GetRows(), v >= 26 ? 2 : 1);
             EXPECT_FLOAT_EQ(a.GetCycleTime(), v >= 26 ? 0.5f : 1.0f);
             EXPECT_EQ(a.GetMaskMode(), v >= 44 ? 3 : 0);
             EXPECT_FLOAT_EQ(a.GetMask(), v >= 44 ? 40.0f : 0.0f);
         }},
        {"Puppet",
         UIType::Puppet,
         {42, 43, 44, 45, 53},
         [](UIElementDesc& e)
         { e.puppet = {"DATA:Ui/Hero.puppet", "Idle", 3, 0.5f, 0x12345678u, 5.0f, 6.0f, 2.0f}; },
         [](UIElement& el, int32_t v)
         {
             Puppet& p = As<Puppet>(el);
             EXPECT_EQ(p.GetPuppet(), Id("DATA:Ui/Hero.puppet"));
             // Animation names are hashed with case kept, so "Idle" and "idle" would be different
             // animations.
             EXPECT_EQ(p.GetAnimation(), HashName("Idle"));
             EXPECT_EQ(p.GetAnimationMode(), 3);
             EXPECT_EQ(p.GetAnimationValue(), 0.5f);
             // Offset and scale start at 43. Without them the puppet stands unmoved at scale 1,
             // not 0, which would make it vanish.
             EXPECT_EQ(p.GetOffset(), v >= 43 ? Vector2(5.0f, 6.0f) : Vector2());
             EXPECT_EQ(p.GetScale(), v >= 43 ? 2.0f : 1.0f);
         }},
        {"Scene",
         UIType::Scene,
         {11, 12, 24, 25, 48, 49},
         [](UIElementDesc& e) {
             e.scene = {77, 1};
         },
         [](UIElement& el, int32_t v)
         {
             // The flags have a gate at 12, and below 25 bit 2 is set on top of whatever was read.
             // Version 11 thus gives 0 | 2 = 2, versions 12 and 24 give 1 | 2 = 3, and 25 and
             // later give the file's plain 1.
             const int32_t flags = v >= 12 ? 1 : 0;
             EXPECT_EQ(As<Scene>(el).GetSceneFlags(), v < 25 ? (flags | 2) : flags);
         }},
        {"RenderablePanel",
         UIType::RenderablePanel,
         {40, 41, 42},
         [](UIElementDesc& e)
         { e.renderablePanel = {"DATA:Ui/Frame.texture", 0.2f, 0.3f, 12.0f, 14.0f, 1, 2, 5}; },
         [](UIElement& el, int32_t v)
         {
             RenderablePanel& p = As<RenderablePanel>(el);
             EXPECT_EQ(p.GetTexture(), v >= 41 ? Id("DATA:Ui/Frame.texture") : 0u);
             EXPECT_FLOAT_EQ(p.GetSplitV(), v >= 41 ? 0.3f : 0.0f);
             EXPECT_FLOAT_EQ(p.GetBorderX(), v >= 41 ? 12.0f : 0.0f);
             // Version 41 has one border for both axes, so Y takes the value of X: 12. From 42 on
             // Y has a value of its own, 14, and at 40 both are 0.
             EXPECT_FLOAT_EQ(p.GetBorderY(), v >= 42 ? 14.0f : (v >= 41 ? 12.0f : 0.0f));
             // Modes not carried by the file are 3, so the filled 1 and 5 can be told from the
             // default.
             EXPECT_EQ(p.GetCornerMode(), v >= 41 ? 1 : 3);
             EXPECT_EQ(p.GetCentreMode(), v >= 41 ? 5 : 3);
         }},
        {"Sprite",
         UIType::Sprite,
         {42, 43, 44, 45},
         [](UIElementDesc& e)
         { e.sprite = {"DATA:Ui/Spark.sprite", "Loop", 0xFF00FF00u, 3.0f, 4.0f, 0.5f}; },
         [](UIElement& el, int32_t v)
         {
             Sprite& s = As<Sprite>(el);
             EXPECT_EQ(s.GetSprite(), Id("DATA:Ui/Spark.sprite"));
             EXPECT_EQ(s.GetAnimation(), HashName("Loop"));
             // As with the puppet, the offset and scale come in at 43 and default to no offset and
             // a scale of 1.
             EXPECT_EQ(s.GetPositionOffset(), v >= 43 ? Vector2(3.0f, 4.0f) : Vector2());
             EXPECT_EQ(s.GetPositionScale(), v >= 43 ? 0.5f : 1.0f);
         }},
        {"VisualEffect",
         UIType::VisualEffect,
         {10},
         [](UIElementDesc& e) { e.effect = "DATA:Ui/Glow.effect"; },
         [](UIElement& el, int32_t)
         { EXPECT_EQ(As<VisualEffect>(el).GetEffect(), Id("DATA:Ui/Glow.effect")); }},
        {"TouchJoystick",
         UIType::TouchJoystick,
         {29, 30, 31},
         [](UIElementDesc& e) {
             e.joystick = {2u, 30, 90, 40.0f, 45.0f};
         },
         [](UIElement& el, int32_t v)
         {
             TouchJoystick& j = As<TouchJoystick>(el);
             // Below 30 the centre floats and the axes are not separate. From 30 on the record's
             // flags decide, and the value 2 turns both answers around.
             EXPECT_EQ(j.HasFloatingCentre(), v < 30);
             EXPECT_EQ(j.IsPerAxis(), v >= 30);
             // Dead zone and radius have the same gate as the flags, with defaults of 50 and 100.
             // The centre comes one version later, so at version 30 it is still (0, 0).
             EXPECT_EQ(j.GetDeadZone(), v >= 30 ? 30 : 50);
             EXPECT_EQ(j.GetRadius(), v >= 30 ? 90 : 100);
             EXPECT_EQ(j.GetCentre(), v >= 31 ? Vector2(40.0f, 45.0f) : Vector2());
             // The touch starts on the centre, wherever that is, so a freshly loaded stick is at
             // rest. Were it left at (0, 0), the stick at version 31 would begin deflected by (40,
             // 45).
             EXPECT_EQ(j.GetTouchPosition(), j.GetCentre());
         }},
        {"TouchPushButton",
         UIType::TouchPushButton,
         {28, 29},
         [](UIElementDesc& e) { e.beganOnly = true; },
         [](UIElement& el, int32_t v)
         { EXPECT_EQ(As<TouchPushButton>(el).IsBeganOnly(), v >= 29); }},
        {"DragBox",
         UIType::DragBox,
         {10, 53},
         [](UIElementDesc& e)
         {
             e.selectable.right = 3;
             e.dragBox = {-1.0f, 2.0f, -3.0f, 4.0f, 5.0f, 6.0f, true, false, 0.5f, 0.25f};
         },
         [](UIElement& el, int32_t)
         {
             DragBox& d = As<DragBox>(el);
             EXPECT_EQ(d.GetNeighbour(UIDirection::Right), 3);
             // The record goes axis by axis, -1 to 2 for X and then -3 to 4 for Y, while the
             // widget keeps a minimum and a maximum corner. The first corner is therefore made of
             // the first and third numbers.
             EXPECT_EQ(d.GetMin(), Vector2(-1.0f, -3.0f));
             EXPECT_EQ(d.GetMax(), Vector2(2.0f, 4.0f));
             EXPECT_EQ(d.GetExtra(), Vector2(5.0f, 6.0f));
             EXPECT_TRUE(d.GetFlagX());
             EXPECT_FALSE(d.GetFlagY());
             EXPECT_EQ(d.GetStep(), Vector2(0.5f, 0.25f));
             // The value is not part of what is filled in; it starts at zero.
             EXPECT_EQ(d.GetValue(), Vector2());
         }},
    };
    return cases;
}

TEST(UIWidgetRecords, EachWidgetReadsItsRecordAtTheVersionsAroundItsGates)
{
    // One kit serves the whole table, so a load must not depend on which rows came before it.
    UIKit kit;
    for (const RecordCase& c : Cases())
    {
        for (int32_t version : c.versions)
        {
            SCOPED_TRACE(testing::Message() << c.widget << " at version " << version);
            // The description is made anew for each version, so nothing from an earlier load can
            // leak into the next one.
            UIElementDesc desc = formats::MakeUIElement(c.type, 9, c.widget);
            c.fill(desc);
            std::unique_ptr<UIElement> element = kit.LoadElement(desc, version);
            // A failed load ends the whole test here, since the lines below dereference the
            // element. Rows after it are then not run.
            ASSERT_NE(element, nullptr);
            EXPECT_EQ(static_cast<int32_t>(element->GetType()), c.type);
            c.check(*element, version);
        }
    }
}

// A font number picks one of three fonts, 0 to 2, and anything beyond is held to the nearest end.
// Label and text box are both put through the same numbers.
TEST(UIWidgetRecords, FontNumbersOutsideTheThreeFontsAreClamped)
{
    // A language whose three fonts are told apart.
    fjtest::TempDir dir;
    formats::ArchiveWriter archive;
    // Texts 2, 3 and 4 hold the names of the three fonts. Joined with the folder passed to Load,
    // "Heading" becomes DATA:Fonts/Heading.font, which is the id expected below.
    archive.AddStored("Loc/English/localize.dat", formats::LocFileWriter()
                                                      .Add(2, "Heading")
                                                      .Add(3, "Body")
                                                      .Add(4, "Small")
                                                      .Add(kTextPlay, "Play")
                                                      .Build());
    const std::string path = dir.File("data.torve");
    ASSERT_TRUE(archive.WriteTo(path));
    // The order matters: the archive has to be written before the file system is opened on it, and
    // the file system has to be open while the strings are loaded.
    ASSERT_TRUE(InitFileSystemAt(path.c_str()));
    UIKit kit;
    ASSERT_TRUE(kit.strings.Load(Id("DATA:Loc/English/localize.dat"), "DATA:Fonts/"));
    // The strings are in memory by now, so the file system is closed again before the widgets are
    // loaded.
    ShutdownFileSystem();
    const uint32_t heading = Id("DATA:Fonts/Heading.font");
    const uint32_t small = Id("DATA:Fonts/Small.font");

    struct Case
    {
        int32_t number;
        uint32_t font;
    };
    // Both sides of each limit are covered: -3 falls back to 0, the heading font, while 3 and 1000
    // fall back to 2, the small one.
    const Case cases[] = {{-3, heading}, {0, heading}, {1, Id("DATA:Fonts/Body.font")},
                          {2, small},    {3, small},   {1000, small}};
    for (const Case& c : cases)
    {
        // The trace shows just the number; whether the label or the text box failed is seen from
        // the failing expectation.
        SCOPED_TRACE(c.number);
        UIElementDesc label = formats::MakeUILabel(1, "L", kTextPlay);
        label.label.fontNumber = c.number;
        std::unique_ptr<Label> loadedLabel = kit.Load<Label>(label);
        ASSERT_NE(loadedLabel, nullptr);
        EXPECT_EQ(loadedLabel->GetFont(), c.font);
        UIElementDesc box = formats::MakeUIElement(UIType::TextBox, 2, "T");
        box.textBox.fontNumber = c.number;
        std::unique_ptr<TextBox> loadedBox = kit.Load<TextBox>(box);
        ASSERT_NE(loadedBox, nullptr);
        EXPECT_EQ(loadedBox->GetFont(), c.font);
    }
}

} // namespace
