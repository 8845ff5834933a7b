// The gallery's tour, which every test run plays: a keyboard and two pads
// pick three fighters and set sail for the gallery (a destination of one of
// everything the voyage meets, which no map leads to), walk through it,
// throw the spear, offer the fish at the god's shrine, ride the ram, fight
// what stands there and the four bosses of the arena until the level ends
// the voyage, confirm its results and come home. Its census must make every
// kind the voyage tours make: what the gallery cannot make is listed below
// with the reason.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Census.h"
#include "LevelLooks.h"
#include "PlayDriver.h"
#include "app/shell/App.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityTemplate.h"
#include "game/simulation/EntityManager.h"
#include "game/simulation/Simulation.h"

namespace
{

// Kinds no data can make the game create (the voyage's check leaves them
// out for the same reason).
const std::vector<e2e::CensusExclusion> kNeverMade = {
    {CensusCategory::UIElement, "TouchPushButton",
     "touch widgets are built for touch screens, which nothing in the game uses"},
    {CensusCategory::UIElement, "TouchJoystick",
     "touch widgets are built for touch screens, which nothing in the game uses"},
};

// Kinds the voyage tours make that the gallery's tour does not, each with
// why. Strike a line off when the tour makes it (the check says which).
const std::vector<e2e::CensusExclusion> kNotInTheGallery = {};

// The kinds the voyage tours make (registered, not excluded, not listed in
// CensusNotYetMade.txt) that `gallery` did not make and that are not listed
// as left out of it, as "Category/name" lines.
std::vector<std::string> VoyageKindsTheGalleryMissed(const e2e::CensusTable& gallery,
                                                     const std::set<std::string>& voyageNotYet)
{
    std::vector<std::string> missed;
    for (const std::string& kind : e2e::UnmadeKinds(gallery, kNeverMade))
    {
        const bool listed = std::any_of(
            kNotInTheGallery.begin(), kNotInTheGallery.end(),
            [&kind](const e2e::CensusExclusion& e)
            { return kind == std::string(CensusCategoryName(e.category)) + "/" + e.name; });
        if (!listed && voyageNotYet.count(kind) == 0)
        {
            missed.push_back(kind);
        }
    }
    return missed;
}

std::set<std::string> VoyageNotYetMade()
{
    std::set<std::string> kinds;
    std::ifstream listed(FJ_CENSUS_NOT_YET_MADE);
    for (std::string line; std::getline(listed, line);)
    {
        if (!line.empty() && line[0] != '#')
        {
            kinds.insert(line);
        }
    }
    return kinds;
}

// The check itself on a small table: a kind the voyage makes and the
// gallery did not is named; one the voyage does not make yet, an excluded
// one, and one the gallery made are not.
TEST(GalleryCensusTest, AKindTheVoyageMakesAndTheGalleryDoesNotIsNamed)
{
    e2e::CensusTable table;
    auto row = [&table](CensusCategory category, const char* name, int64_t made)
    {
        e2e::CensusRow r;
        r.category = category;
        r.name = name;
        r.registered = true;
        r.made = made;
        r.firstPlace = made > 0 ? "gallery" : "";
        table.Add(r);
    };
    row(CensusCategory::EntityExtension, "GoatAIExtension", 1);
    row(CensusCategory::EntityExtension, "BatAIExtension", 0);
    row(CensusCategory::MovingChunk, "MovingBehaviourSinking", 0);
    row(CensusCategory::UIElement, "TouchJoystick", 0);
    EXPECT_EQ(VoyageKindsTheGalleryMissed(table, {"MovingChunk/MovingBehaviourSinking"}),
              std::vector<std::string>{"EntityExtension/BatAIExtension"});
    EXPECT_EQ(VoyageKindsTheGalleryMissed(
                  table, {"MovingChunk/MovingBehaviourSinking", "EntityExtension/BatAIExtension"}),
              std::vector<std::string>{});
}

// A pad's player leaves the crew through the pause menu.
std::string PadLeaves(int32_t pad)
{
    const std::string p = "pad " + std::to_string(pad) + " ";
    return p + "press Start until screen InGameMenuOptions\n" + p +
           "press DpDown until focus ButtonQuit\n" + p + "press A\nwait focus ButtonNo\n" + p +
           "press DpLeft until focus ButtonYes\n" + p + "press A\nwait 1\n";
}

// Three fighters as the tutorial's tour picks them, then the gallery
// instead of home. The keyboard's player runs the errands while the pads'
// players wait: it throws the spear (grab with O held, J throws), carries
// the fish to the shrine and lays it down there, climbs on the ram (K) and
// rides it a little, opens the smith's store and strikes the chest. Then
// all three fight on through the hall and the arena until the level ends
// the voyage; its results are confirmed, which takes the crew home, where
// the pads' players leave through the pause menu, then the keyboard's, who
// leaves through the main menu's exit.
const std::string kGalleryScript = R"(
wait state MainMenu
press Enter until screen MainMenuOptions
press Enter
wait state CharacterSelect
wait 1
pad 1 press A
pad 2 press A
wait 1
pad 1 press A
wait 0.5
pad 2 press DpRight
pad 2 press A
wait 0.5
press Right
press Enter
wait 0.5
start DATA:Destinations\Gallery.destination
wait state InGame
wait 3
sample start
steer spear 4
down O
wait 0.4
press J
up O
wait 1
steer fish 4
down O
wait 0.4
steer shrine 4
up O
wait 2
steer smith 4
press K
wait 1
sample store
press Escape
wait 1
steer key 3
steer chest 4
press K
wait 1
steer ram 4
press K
wait 0.5
hold D 2
wait 0.5
sample ride
steer foe until state VoyageEnd
sample results
wait 6
repeat until state InGame
pad 1 press A
pad 2 press A
press Enter
end
wait 3
sample home
)" + PadLeaves(1) + PadLeaves(2) + R"(
press Escape until screen InGameMenuOptions
press Down until focus ButtonQuit
press Enter
wait focus ButtonNo
press Left until focus ButtonYes
press Enter
wait state MainMenu
press Down until focus ButtonExitToDesktop
press Enter
)";

TEST(GalleryTourTest, ThreeFightersWalkTheGalleryUseItsThingsFightItsBossesAndComeHome)
{
    e2e::PlayDriver driver;
    driver.timeoutSeconds = 120.0;
    driver.census = true;
    // Where the keyboard's player stood when last steered.
    constexpr int32_t kKeyboard = 8;
    float keyboardX = 0.0f;
    driver.steer = [&](App& game, const std::string& target, const e2e::PlayerSample& player,
                       e2e::SteerAim& aim)
    {
        if (target == "foe")
        {
            return e2e::AimAtTheNearestFoe(game, player, aim);
        }
        // Errands are the keyboard's; the pads' players keep near it, as the
        // camera holds the crew within one view.
        if (player.controller != kKeyboard)
        {
            aim.x = keyboardX;
            aim.lane = -1;
            aim.reach = 2.5f;
            aim.strike = false;
            return true;
        }
        keyboardX = player.x;
        if (!e2e::AimAtTheNamed(game, target, player, aim))
        {
            // Not made yet: things come into being as the crew nears them.
            aim.x = player.x + 3.0f;
            aim.lane = -1;
            return true;
        }
        // What is laid down lands a little ahead, and the god takes an
        // offering within half a metre of it: the carrier stops short.
        if (target == "shrine")
        {
            aim.x -= 0.4f;
            aim.reach = 0.15f;
        }
        else
        {
            aim.reach = 0.5f;
        }
        return true;
    };
    std::string error;
    ASSERT_TRUE(driver.Load(kGalleryScript, error)) << error;
    const e2e::PlayReport report = driver.Run({"-gpu", "recording", "-loglevel", "1"});
    EXPECT_EQ(report.failure, "") << report.Summary();
    EXPECT_EQ(report.exitStatus, 0) << report.Summary();
    ASSERT_FALSE(report.destinations.empty()) << report.Summary();
    EXPECT_EQ(report.destinations.front(), "DATA:DESTINATIONS/GALLERY.DESTINATION");
    EXPECT_TRUE(report.SawState("Online/VoyageEnd")) << report.Summary();
    EXPECT_EQ(report.PlayersAt("home").size(), 3u) << report.Summary();
    EXPECT_TRUE(report.SawState("Online/DestinationAnnounce")) << report.Summary();

    EXPECT_TRUE(e2e::PublishCensus(report.census, "gallery"));
    for (const e2e::CensusRow& row : report.census.Rows())
    {
        EXPECT_TRUE(row.registered) << row.Key() << " was made but is registered nowhere";
    }
    std::string missed;
    for (const std::string& kind : VoyageKindsTheGalleryMissed(report.census, VoyageNotYetMade()))
    {
        missed += "\n  " + kind;
    }
    EXPECT_EQ(missed, "") << "kinds the voyage tours make that the gallery's tour no longer makes";
    for (const e2e::CensusExclusion& left : kNotInTheGallery)
    {
        for (const e2e::CensusRow& row : report.census.Rows())
        {
            EXPECT_FALSE(row.category == left.category && row.name == left.name && row.made > 0)
                << row.Key() << " is listed as not in the gallery (" << left.reason
                << ") but was made: strike it off";
        }
    }
}

} // namespace
