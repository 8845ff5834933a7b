// The census of the voyage tours taken together: every kind the game
// registers is made somewhere in them, or is left out below for a written
// reason. The tours write their tables beside their output
// (census-<tour>.tsv); this check reads them after the tours have run.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Census.h"

namespace
{

// Kinds no data can make the game create.
const std::vector<e2e::CensusExclusion> kExcluded = {
    {CensusCategory::UIElement, "TouchPushButton",
     "touch widgets are built for touch screens, which nothing in the game uses"},
    {CensusCategory::UIElement, "TouchJoystick",
     "touch widgets are built for touch screens, which nothing in the game uses"},
    {CensusCategory::UIElement, "TouchItemList",
     "touch widgets are built for touch screens, which nothing in the game uses"},
    {CensusCategory::UIElement, "TouchListBox",
     "touch widgets are built for touch screens, which nothing in the game uses"},
};

// The tours whose tables the check reads, each written by a voyage test.
const char* const kTours[] = {"raid", "voyage"};

TEST(VoyageCensusTest, EveryKindTheGameRegistersIsMadeInTheTours)
{
    e2e::CensusTable all;
    for (const char* tour : kTours)
    {
        const std::string path = std::string("census-") + tour + ".tsv";
        std::ifstream file(path, std::ios::binary);
        ASSERT_TRUE(file) << path << " is missing: run the voyage tours first";
        std::stringstream text;
        text << file.rdbuf();
        std::string error;
        ASSERT_TRUE(all.Parse(text.str(), error)) << path << ": " << error;
    }
    std::printf("voyage tours together: %s", all.Format().c_str());
    std::string unmade;
    for (const std::string& kind : e2e::UnmadeKinds(all, kExcluded))
    {
        unmade += "\n  " + kind;
    }
    EXPECT_EQ(unmade, "") << "kinds registered and never made in the voyage tours";
    // An exclusion that the tours make after all is no longer honest.
    for (const e2e::CensusExclusion& excluded : kExcluded)
    {
        for (const e2e::CensusRow& row : all.Rows())
        {
            EXPECT_FALSE(row.category == excluded.category && row.name == excluded.name &&
                         row.made > 0)
                << row.Key() << " is excluded (" << excluded.reason << ") but was made";
        }
    }
}

} // namespace
