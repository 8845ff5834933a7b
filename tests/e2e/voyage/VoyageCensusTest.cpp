// The census of the voyage tours taken together: every kind the game
// registers is made somewhere in them, or is left out below for a written
// reason. The tours write their tables beside their output
// (census-<tour>.tsv); this check reads them after the tours have run.
//
// Kinds the sample voyage does not reach yet are listed in
// CensusNotYetMade.txt beside this file, one "Category/name" a line: the
// check fails on a kind unmade and unlisted, and on a listed kind that the
// tours now make, so the list only ever shrinks as the voyage grows.
#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Census.h"
#include "CensusExclusions.h"

namespace
{

// The tours whose tables the check reads: the local voyage tours, which must
// have run, and, read when they are there, each machine of the online ones
// (the last of them to run) and the gallery's tour, which every run plays
// (its pads' players are the ones that take hold of a knocked-down foe).
const char* const kLocalTours[] = {"raid", "voyage", "later", "trials", "ruin"};
const char* const kOtherTours[] = {"online-host",      "online-first",      "online-second",
                                   "online-ruin-host", "online-ruin-first", "online-ruin-second",
                                   "gallery"};

TEST(VoyageCensusTest, EveryKindTheGameRegistersIsMadeInTheTours)
{
    e2e::CensusTable all;
    std::vector<std::pair<std::string, bool>> tours;
    for (const char* tour : kLocalTours)
    {
        tours.emplace_back(tour, true);
    }
    for (const char* tour : kOtherTours)
    {
        tours.emplace_back(tour, false);
    }
    for (const auto& [tour, needed] : tours)
    {
        const std::string path = "census-" + tour + ".tsv";
        std::ifstream file(path, std::ios::binary);
        if (!file && !needed)
        {
            continue;
        }
        ASSERT_TRUE(file) << path << " is missing: run the voyage tours first";
        std::stringstream text;
        text << file.rdbuf();
        std::string error;
        ASSERT_TRUE(all.Parse(text.str(), error)) << path << ": " << error;
    }
    std::printf("voyage tours together: %s", all.Format().c_str());
    std::ifstream listed(FJ_CENSUS_NOT_YET_MADE);
    ASSERT_TRUE(listed) << FJ_CENSUS_NOT_YET_MADE;
    std::set<std::string> notYet;
    for (std::string line; std::getline(listed, line);)
    {
        if (!line.empty() && line[0] != '#')
        {
            notYet.insert(line);
        }
    }
    std::string unlisted;
    const std::vector<e2e::CensusExclusion> excluded = e2e::CensusExcluded();
    for (const std::string& kind : e2e::UnmadeKinds(all, excluded))
    {
        if (notYet.erase(kind) == 0)
        {
            unlisted += "\n  " + kind;
        }
    }
    EXPECT_EQ(unlisted, "") << "kinds registered and never made in the voyage tours";
    std::string madeNow;
    for (const std::string& kind : notYet)
    {
        madeNow += "\n  " + kind;
    }
    EXPECT_EQ(madeNow, "") << "listed as not yet made, but the tours made them: strike them off "
                              "CensusNotYetMade.txt";
    // An exclusion that the tours make after all is no longer honest.
    for (const e2e::CensusExclusion& out : excluded)
    {
        for (const e2e::CensusRow& row : all.Rows())
        {
            EXPECT_FALSE(row.category == out.category && row.name == out.name && row.made > 0)
                << row.Key() << " is excluded (" << out.reason << ") but was made";
        }
    }
    // A misspelt exclusion would excuse nothing and go unnoticed: each names
    // a kind the game registers.
    for (const e2e::CensusExclusion& out : excluded)
    {
        const std::vector<e2e::CensusRow> rows = all.Rows();
        EXPECT_TRUE(std::any_of(rows.begin(), rows.end(),
                                [&](const e2e::CensusRow& row) {
                                    return row.category == out.category && row.name == out.name &&
                                           row.registered;
                                }))
            << CensusCategoryName(out.category) << "/" << out.name
            << " is excluded but the game registers no such kind";
    }
}

} // namespace
