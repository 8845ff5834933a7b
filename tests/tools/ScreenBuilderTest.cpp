// The screen builder: ids in tree order, neighbours and scroll bars named
// in the tables resolved to ids (siblings first), read back through the
// engine's screen reader; and every table fault refused with the screen and
// the element named.
#include "tools/ScreenBuilder.h"

#include <gtest/gtest.h>

#include "app/loc/StringPool.h"
#include "core/BinaryReader.h"
#include "core/Hash.h"
#include "core/MemoryStream.h"
#include "tools/data/ScreenMakers.h"
#include "ui/elements/UIAnimation.h"
#include "ui/elements/UIScreen.h"
#include "ui/widgets/TouchItemList.h"

namespace
{

using namespace tools::sample;

// The tests reach into this tree by index: elements[0] is the safe zone, and its children are
// PanelA at 0, PanelB at 1, ButtonUp at 2 and ButtonDown at 3. Reordering them changes the ids and
// what the fault cases below spoil.
ScreenEntry SmallScreen()
{
    // Two panels each with a "ScrollBar1"; the grid takes its sibling's.
    return {"Small",
            {SafeZone({PanelAt("PanelA", At(0, 0, 400, 400),
                               {GridAt("TouchItemList1", 2, 2, 100.0f, 100.0f, At(0, 0, 200, 200),
                                       "ScrollBar1"),
                                ScrollBarAt("ScrollBar1", At(210, 0, 20, 200))}),
                       PanelAt("PanelB", At(500, 0, 400, 400),
                               {ScrollBarAt("ScrollBar1", At(0, 0, 20, 200))}),
                       Nav(ButtonAt("ButtonUp", 1, At(0, 500, 200, 80)), "", "ButtonDown"),
                       Nav(ButtonAt("ButtonDown", 2, At(0, 600, 200, 80)), "ButtonUp", "")})}};
}

// Loads the built bytes the way the engine does. The library and the string pool are static, so
// they outlive the returned screen, while the stream and the reader end with the call. A failed
// load is only recorded, and the screen is returned all the same.
std::unique_ptr<UIScreen> ReadBack(const std::vector<uint8_t>& file)
{
    static UIAnimationLibrary library;
    static StringPool strings;
    MemoryStream stream(file.data(), static_cast<int32_t>(file.size()));
    BinaryReader reader(stream);
    // The magic number is read here because Load starts behind it.
    EXPECT_EQ(reader.ReadUInt32(), UIScreen::kMagic);
    auto screen = std::make_unique<UIScreen>();
    EXPECT_TRUE(screen->Load(reader, library, strings, "test"));
    return screen;
}

TEST(ScreenBuilderTest, NamesBecomeIdsInTreeOrder)
{
    std::vector<uint8_t> file;
    // The builder returns its problem as text, and an empty string means success.
    ASSERT_EQ(tools::BuildScreenFile(SmallScreen(), file), "");
    std::unique_ptr<UIScreen> screen = ReadBack(file);
    ASSERT_TRUE(screen->HasRoot());
    // SafeZone 1, PanelA 2, the grid 3, its bar 4, PanelB 5, PanelB's bar 6.
    UIElement* grid = screen->FindByNameHash(HashName("TouchItemList1"));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->GetId(), 3);
    // The name stands for two bars, so an id of 6 would mean that PanelB's bar was taken.
    EXPECT_EQ(static_cast<TouchItemList*>(grid)->GetVerticalBarId(), 4);
    UIElement* up = screen->FindByNameHash(HashName("ButtonUp"));
    UIElement* down = screen->FindByNameHash(HashName("ButtonDown"));
    ASSERT_NE(up, nullptr);
    ASSERT_NE(down, nullptr);
    EXPECT_EQ(up->GetNeighbour(UIDirection::Down), down->GetId());
    EXPECT_EQ(down->GetNeighbour(UIDirection::Up), up->GetId());
    // A direction that the table leaves unnamed reads back as -1.
    EXPECT_EQ(up->GetNeighbour(UIDirection::Left), -1);
    // The buttons follow as 7 and 8, so eight elements use the ids 1 to 8 and 9 is the next one.
    EXPECT_EQ(screen->NextFreeId(), 9);
}

// The screen's own help labels and a button's go into the file as given.
TEST(ScreenBuilderTest, HelpLabelsOfTheScreenAndItsButtonsReachTheFile)
{
    ScreenEntry entry = WithHelp(SmallScreen(), {{kHelpFaceRight, kHelpBackText}});
    // This must stay a reference into the entry: labels put on a copy would not reach the table
    // that is built.
    ScreenElement& up = entry.elements[0].children[2];
    up = Helps(up, {{kHelpFaceDown, kHelpSelectText}});
    std::vector<uint8_t> file;
    ASSERT_EQ(tools::BuildScreenFile(entry, file), "");
    std::unique_ptr<UIScreen> screen = ReadBack(file);
    EXPECT_EQ(screen->GetHelpLabels().Get(kHelpFaceRight), kHelpBackText);
    // The face-down label was given to ButtonUp alone, so it must not turn up on the screen
    // itself.
    EXPECT_EQ(screen->GetHelpLabels().Get(kHelpFaceDown), -1);
    UIElement* button = screen->FindByNameHash(HashName("ButtonUp"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetHelpButtonLabels()->Get(kHelpFaceDown), kHelpSelectText);
    EXPECT_TRUE(screen->FindByNameHash(HashName("ButtonDown"))->GetHelpButtonLabels()->IsEmpty());
}

TEST(ScreenBuilderTest, TableFaultsAreRefusedByName)
{
    struct Case
    {
        const char* what;
        void (*spoil)(ScreenEntry&);
        const char* expected;
    };
    // Each case breaks one rule of the small screen and gives a piece of the message it expects.
    // "ScrollBar1" fails as a neighbour of ButtonUp because neither bar is its sibling and two
    // exist elsewhere, whereas the grid in PanelA has one beside it.
    const Case cases[] = {
        {"a neighbour that is no element",
         [](ScreenEntry& s) { s.elements[0].children[2].down = "ButtonGone"; }, "'ButtonGone'"},
        {"a neighbour named twice elsewhere",
         [](ScreenEntry& s) { s.elements[0].children[2].down = "ScrollBar1"; }, "not one element"},
        {"a scroll bar on what scrolls nothing",
         [](ScreenEntry& s) { s.elements[0].children[2].scrollBar = "ScrollBar1"; },
         "scrolls nothing"},
        {"neighbours on what takes no focus",
         [](ScreenEntry& s) { s.elements[0].children[0].up = "ButtonUp"; }, "takes no focus"},
        {"children of a leaf",
         [](ScreenEntry& s) { s.elements[0].children[2].children.push_back(s.elements[0]); },
         "holds none"},
        {"an element without a name",
         [](ScreenEntry& s) { s.elements[0].children[1].element.name = ""; }, "without a name"},
        {"help labels on what takes no focus",
         [](ScreenEntry& s) {
             s.elements[0].children[0] = Helps(s.elements[0].children[0], {{3, 9270}});
         },
         "help labels but takes no focus"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Every case spoils a newly made screen, so no fault carries over to the next.
        ScreenEntry screen = SmallScreen();
        c.spoil(screen);
        std::vector<uint8_t> file;
        const std::string problem = tools::BuildScreenFile(screen, file);
        // Searching backwards from position 0 can match only at the start, so this checks that the
        // message begins with the screen's name.
        EXPECT_EQ(problem.rfind("screen Small: ", 0), 0u) << problem;
        EXPECT_NE(problem.find(c.expected), std::string::npos) << problem;
        // A refused screen must leave no partial bytes in the output.
        EXPECT_TRUE(file.empty());
    }
}

} // namespace
