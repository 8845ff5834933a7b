#include "Census.h"

#include <map>
#include <string>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "render/commands/PooledRenderBuffer.h"
#include "ui/elements/UIElementFactory.h"

namespace
{

// What the game reports while a census runs is counted, with the place of
// the first; the factories' kinds come in as registered whether made or not;
// nothing is counted once the census has ended.
TEST(CensusTest, CountsWhatIsMadeWhereItWasFirstMadeAndKnowsWhatCouldBe)
{
    e2e::Census::Begin();
    CensusCount(CensusCategory::SceneElement, 1);
    e2e::Census::SetPlace("DATA:A.DESTINATION");
    CensusCount(CensusCategory::SceneElement, 1);
    CensusCount(CensusCategory::SceneElement, 2);
    CensusRegister(CensusCategory::Dialog, 7, typeid(std::string).name());
    const e2e::CensusTable table = e2e::Census::End();
    CensusCount(CensusCategory::SceneElement, 3);
    EXPECT_FALSE(e2e::Census::Running());

    std::map<std::string, e2e::CensusRow> rows;
    for (const e2e::CensusRow& row : table.Rows())
    {
        rows[row.Key()] = row;
    }
    ASSERT_EQ(rows.count("SceneElement/1"), 1u);
    EXPECT_EQ(rows["SceneElement/1"].made, 2);
    EXPECT_EQ(rows["SceneElement/1"].firstPlace, "front end");
    EXPECT_TRUE(rows["SceneElement/1"].registered);
    EXPECT_EQ(rows["SceneElement/2"].firstPlace, "DATA:A.DESTINATION");
    EXPECT_EQ(rows["SceneElement/3"].made, 0);
    // A dialog registered under its class, never shown.
    EXPECT_TRUE(rows["Dialog/7"].registered);
    EXPECT_EQ(rows["Dialog/7"].made, 0);
    EXPECT_NE(rows["Dialog/7"].name.find("basic_string"), std::string::npos);
    // Every widget the factory builds and every render command is known.
    EXPECT_TRUE(rows.count("UIElement/0") != 0 || ConstructUIElement(0) == nullptr);
    for (const char* command : RenderCommandNames())
    {
        EXPECT_EQ(rows.count(std::string("RenderCommand/") + command), 1u) << command;
    }
}

// The tables the tours write are read back and added together; the check's
// list of unmade kinds leaves out the excluded ones by name.
TEST(CensusTest, TablesReadBackAddUpAndLeaveOutTheExcluded)
{
    e2e::CensusTable first;
    first.Add({CensusCategory::Pane, 4, "HealthBar", true, 3, "DATA:A"});
    first.Add({CensusCategory::Pane, 6, "Store", true, 0, ""});
    first.Add({CensusCategory::UIElement, -1, "TouchJoystick", true, 0, ""});
    e2e::CensusTable second;
    std::string error;
    ASSERT_TRUE(second.Parse(first.Serialise(), error)) << error;
    ASSERT_TRUE(second.Parse(first.Serialise(), error)) << error;
    const std::vector<e2e::CensusRow> rows = second.Rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].Key(), "UIElement/TouchJoystick");
    EXPECT_EQ(rows[1].made, 6);
    EXPECT_EQ(rows[1].firstPlace, "DATA:A");
    EXPECT_EQ(e2e::UnmadeKinds(second, {{CensusCategory::UIElement, "TouchJoystick", "touch"}}),
              std::vector<std::string>{"Pane/Store"});

    e2e::CensusTable bad;
    EXPECT_FALSE(
        bad.Parse("category\tkind\tname\tregistered\tmade\tfirst\nNoSuch\t1\tx\t1\t1\t\n", error));
    EXPECT_EQ(error, "line 2 names no category");
    EXPECT_FALSE(bad.Parse("nothing\n", error));
}

} // namespace
