// The whole voyage, played by a keyboard and two pads on one machine: many
// minutes of real time, run with `ctest -L e2e`.
#include <gtest/gtest.h>

#include "PlayDriver.h"
#include "TourScripts.h"

namespace
{

// Through the tutorial to the map, then the map's first destination: the
// keyboard's player confirms it, its name is announced and the crew lands,
// all three with their fighters; they walk on together. Then the window is
// closed. (The fight on to the voyage's end is not scripted yet: the level's
// seed comes from the clock, and one run's party fell in the raid while
// another's still fought two minutes on.)
TEST(VoyageTourTest, ThreePlayersSailFromTheMapToTheFirstDestination)
{
    const std::string script = e2e::kThreePlayersThroughTheTutorial + R"(
wait 1.5
press Enter until state InGame
wait 3
sample landing
pad 1 down LeftX 1.0
pad 2 down LeftX 1.0
hold D 3
pad 1 up LeftX
pad 2 up LeftX
sample ashore
close
)";
    e2e::PlayDriver driver;
    driver.timeoutSeconds = 60.0;
    std::string error;
    ASSERT_TRUE(driver.Load(script, error)) << error;
    const e2e::PlayReport report = driver.Run({"-gpu", "recording", "-loglevel", "1"});
    EXPECT_EQ(report.failure, "") << report.Summary();
    EXPECT_EQ(report.exitStatus, 0) << report.Summary();
    EXPECT_EQ(report.states, (std::vector<std::string>{
                                 "Initial", "MainMenu", "Online/Connect", "Online/CharacterSelect",
                                 "Online/InGame", "Online/OverworldMap",
                                 "Online/DestinationAnnounce", "Online/InGame"}))
        << report.Summary();
    // The tutorial, then the map's first destination.
    EXPECT_EQ(report.destinations,
              (std::vector<std::string>{"DATA:DESTINATIONS/START_TUTORIAL.DESTINATION",
                                        "DATA:DESTINATIONS/ICEFLOE/ICEFLOE_ENTRANCE.DESTINATION"}))
        << report.Summary();
    for (const char* screen : {"OVERWORLDMAP", "DESTINATIONANNOUNCE"})
    {
        EXPECT_TRUE(report.SawScreen(screen)) << screen << "\n" << report.Summary();
    }
    // All three landed, each with a living fighter, and walked on.
    const std::vector<e2e::PlayerSample> landing = report.PlayersAt("landing");
    const std::vector<e2e::PlayerSample> ashore = report.PlayersAt("ashore");
    ASSERT_EQ(landing.size(), 3u) << report.Summary();
    ASSERT_EQ(ashore.size(), 3u) << report.Summary();
    for (size_t i = 0; i < landing.size(); ++i)
    {
        EXPECT_GT(landing[i].health, 0.0f) << landing[i].slot;
        EXPECT_GT(ashore[i].x, landing[i].x) << landing[i].slot;
    }
    for (const std::string& line : report.FaultLines())
    {
        ADD_FAILURE() << line;
    }
}

} // namespace
