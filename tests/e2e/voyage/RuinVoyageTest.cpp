// The ember ruin, the voyage's last destination, played by a keyboard and two
// pads on one machine from the character select to the end of the voyage:
// its gate, the lava's warning, the raft, the sentinel through its four
// phases, the credits, the results and home. Minutes of real time, run with
// `ctest -L voyage`.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Census.h"
#include "PlayDriver.h"
#include "RuinTour.h"
#include "TourScripts.h"

namespace
{

// Three fighters as the tutorial's tour picks them, then the ruin instead
// of home.
std::string CrewSailsForTheRuin()
{
    return "wait state MainMenu\n" + e2e::kThreeChooseTheirFighters + R"(
start DATA:Destinations\ICEFLOE\ICEFLOE_3_1.DESTINATION
wait state InGame
wait 3
)";
}

// The ruin to the end of the voyage: the crew meets the bats and breaks the
// turret, answers the lava's warning, rides the raft over, beats the
// sentinel through its four phases (its cannon broken under its lowered
// body at least once), watches the credits, confirms the results and comes
// home; then the window is closed.
TEST(RuinVoyageTest, ThreePlayersCrossTheRuinBeatTheSentinelAndEndTheVoyage)
{
    e2e::PlayDriver driver;
    // The sentinel's fight and the credits each take minutes of game time.
    driver.timeoutSeconds = 600.0;
    driver.census = true;
    ruin::RuinWatch watch;
    watch.Attach(driver);
    std::string error;
    ASSERT_TRUE(driver.Load(CrewSailsForTheRuin() + ruin::kRuinToHome + "close\n", error)) << error;
    const e2e::PlayReport report = driver.Run({"-gpu", "recording", "-loglevel", "1"});
    EXPECT_TRUE(e2e::PublishCensus(report.census, "ruin"));
    EXPECT_EQ(report.failure, "") << report.Summary();
    EXPECT_EQ(report.exitStatus, 0) << report.Summary();
    // Sailed straight to the ruin, through the credits and the results, and
    // home.
    const std::vector<std::string> states = {"Initial",
                                             "MainMenu",
                                             "Online/Connect",
                                             "Online/CharacterSelect",
                                             "Online/DestinationAnnounce",
                                             "Online/InGame",
                                             "Online/Credits",
                                             "Online/VoyageEnd",
                                             "Online/InGame"};
    EXPECT_EQ(report.states, states) << report.Summary();
    EXPECT_EQ(report.destinations,
              (std::vector<std::string>{"DATA:DESTINATIONS/ICEFLOE/ICEFLOE_3_1.DESTINATION",
                                        "DATA:DESTINATIONS/START.DESTINATION"}))
        << report.Summary();
    for (const char* screen : {"DESTINATIONANNOUNCE", "CREDITS", "VOYAGEEND"})
    {
        EXPECT_TRUE(report.SawScreen(screen)) << screen << "\n" << report.Summary();
    }
    for (const std::string& line : report.FaultLines())
    {
        ADD_FAILURE() << line;
    }

    // The gate: a bat struck, the turret broken.
    EXPECT_FALSE(watch.bats.empty());
    EXPECT_TRUE(watch.batStruck);
    EXPECT_TRUE(watch.turretSeen);
    EXPECT_TRUE(watch.turretDown);
    // The lava's warning stopped each of the three until they answered it.
    EXPECT_EQ(watch.warned, (std::set<uint32_t>{0, 1, 2}));
    EXPECT_FALSE(watch.warningOpen);
    // The raft carried all three over.
    EXPECT_TRUE(watch.raftMoved);
    EXPECT_TRUE(watch.raftArrived);
    const std::vector<e2e::PlayerSample> court = report.PlayersAt("court");
    ASSERT_EQ(court.size(), 3u) << report.Summary();
    for (const e2e::PlayerSample& player : court)
    {
        EXPECT_GT(player.x, watch.raft.start + ruin::RuinWatch::kGapWidth) << player.slot;
    }
    // The sentinel fought in each of its four phases, its cannon broke, and
    // it fell.
    EXPECT_TRUE(watch.sentinelSeen);
    EXPECT_EQ(watch.phases, (std::set<int32_t>{0, 1, 2, 3}));
    EXPECT_GE(watch.cannonBreaks, 1);
    EXPECT_TRUE(watch.sentinelHurt);
    EXPECT_TRUE(watch.sentinelDown);
    // Home, with three fighters.
    const std::vector<e2e::PlayerSample> home = report.PlayersAt("home");
    ASSERT_EQ(home.size(), 3u) << report.Summary();
    for (const e2e::PlayerSample& player : home)
    {
        EXPECT_GT(player.health, 0.0f) << player.slot;
    }
}

} // namespace
