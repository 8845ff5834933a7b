// The census of the voyage tours and the gallery's taken together: every
// kind the game registers runs somewhere in them, or is left out for a
// written reason (CensusExclusions.h). The tours write their tables beside
// their output (census-<tour>.tsv, the online tours one a machine); this
// check reads them after the tours have run (CTest runs it after them), and
// refuses a table that is missing, older than the programs and data that
// write it, or marked with another census run than the one CTest began
// before the tours (CensusRun.cmake), so that it never passes on what an
// earlier build, or an earlier run of this one, played.
//
// Kinds the sample voyage does not reach yet are listed in
// CensusNotYetRun.txt beside this file, one "Category/name" a line: the
// check fails on a kind unrun and unlisted, and on a listed kind that the
// tours now run, so the list only ever shrinks as the voyage grows.
#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Census.h"
#include "CensusExclusions.h"

namespace
{

namespace fs = std::filesystem;

// The tables the check reads, every one of which must be there: the local
// voyage tours, the gallery's (which every run plays) and each machine of
// the online tours that take a census: the short one at home, which every
// run plays, the voyage to the crab on a clean link, and the gallery's
// errands with a kick, whose messages no other tour sends. (The three-machine
// ruin writes its machines' tables too, but nothing hangs on that long tour:
// what it runs, the shorter ones run as well.)
const char* const kTables[] = {
    "raid",
    "voyage",
    "later",
    "trials",
    "ruin",
    "gallery",
    "online-home-host",
    "online-home-first",
    "online-home-second",
    "online-host",
    "online-first",
    "online-second",
    "online-gallery-host",
    "online-gallery-first",
    "online-gallery-second",
};

// What writes the tables, beside them in the working folder: a table older
// than any of them was written by an earlier build.
const std::vector<std::string> kWriters = {"fj_e2e_voyage_tests", "fj_e2e_gallery_tests", "fjplay",
                                           "data.torve"};

// Every entity state class of the game, 46 of them: the census registers a
// state as an entity adds it, so one that no tour's entity ever adds would
// go unregistered and unmissed.
const char* const kEntityStates[] = {
    "Idle",
    "Fall",
    "Land",
    "Move",
    "Combo",
    "ChangeLane",
    "Hit",
    "HitBlock",
    "Death",
    "RagdollState",
    "Wake",
    "Teleport",
    "KnockDown",
    "KnockDownGetUp",
    "Grab",
    "Stunned",
    "Stagger",
    "Frozen",
    "Mount",
    "SleepState",
    "RevivingPlayer",
    "Flee",
    "Held",
    "Grapple",
    "GrappleAttack",
    "GrappleSlam",
    "GodProgress",
    "GodActivate",
    "GodActive",
    "TreasureChestOpen",
    "TreasureChestWait",
    "TreasureChestFall",
    "TreasureChestLand",
    "LootGoblinTeleport",
    "ReactivePropActiveIdle",
    "ReactivePropActivate",
    "ReactivePropDeactivate",
    "BatFly",
    "BatAttack",
    "SwitchDestinationActivate",
    "SwitchDestinationWait",
    "SwitchDestinationLocked",
    "SwitchDestinationUnlocking",
    "PickedUp",
    "Ready",
    "Ghost",
};

TEST(VoyageCensusTest, EveryKindTheGameRegistersRunsInTheTours)
{
    const fs::path folder = fs::current_path();
    const fs::file_time_type built = e2e::NewestWriteTime(folder, kWriters);
    const std::string run = e2e::CensusRunToken(folder);
    ASSERT_NE(run, "") << "no census run was begun in " << folder
                       << ": CTest begins one before the tours (ctest -R e2e_voyage_census)";
    e2e::CensusTable all;
    for (const char* tour : kTables)
    {
        ASSERT_EQ(e2e::ReadCensusTable(folder / ("census-" + std::string(tour) + ".tsv"), built,
                                       run, all),
                  "");
    }
    std::printf("the tours together: %s", all.Format().c_str());
    std::string unregistered;
    for (const char* state : kEntityStates)
    {
        const e2e::CensusExclusion named{CensusCategory::EntityState, state, ""};
        const std::vector<e2e::CensusRow> rows = all.Rows();
        if (std::none_of(rows.begin(), rows.end(),
                         [&](const e2e::CensusRow& row)
                         { return e2e::Names(named, row) && row.registered; }))
        {
            unregistered += std::string("\n  ") + state;
        }
    }
    EXPECT_EQ(unregistered, "") << "entity states that no tour's entity registers";
    // A kind made or run behind the factories' and managers' backs would
    // escape the check: a sound event the banks lack, a state no machine
    // registered.
    for (const e2e::CensusRow& row : all.Rows())
    {
        EXPECT_TRUE(row.registered) << row.Key() << " was made or run but is registered nowhere";
    }
    std::set<std::string> notYet = e2e::ReadKindList(FJ_CENSUS_NOT_YET_RUN);
    std::string unlisted;
    const std::vector<e2e::CensusExclusion> excluded = e2e::CensusExcluded();
    for (const std::string& kind : e2e::UnrunKinds(all, excluded))
    {
        if (notYet.erase(kind) == 0)
        {
            unlisted += "\n  " + kind;
        }
    }
    EXPECT_EQ(unlisted, "") << "kinds registered and never run in the tours";
    std::string runNow;
    for (const std::string& kind : notYet)
    {
        runNow += "\n  " + kind;
    }
    EXPECT_EQ(runNow, "") << "listed as not yet run, but the tours ran them: strike them off "
                             "CensusNotYetRun.txt";
    const std::vector<e2e::CensusRow> rows = all.Rows();
    for (const e2e::CensusExclusion& out : excluded)
    {
        // An exclusion that the tours run after all is no longer honest.
        for (const e2e::CensusRow& row : rows)
        {
            EXPECT_FALSE(e2e::Names(out, row) && row.run > 0)
                << row.Key() << " is excluded (" << out.reason << ") but was run";
        }
        // A misspelt exclusion would excuse nothing and go unnoticed: each
        // names a kind the game registers.
        EXPECT_TRUE(std::any_of(rows.begin(), rows.end(),
                                [&](const e2e::CensusRow& row)
                                { return e2e::Names(out, row) && row.registered; }))
            << CensusCategoryName(out.category) << "/" << out.name
            << " is excluded but the game registers no such kind";
    }
}

} // namespace
