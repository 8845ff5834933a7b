// The whole voyage, played by a keyboard and two pads on one machine: many
// minutes of real time, run with `ctest -L e2e`.
//
// With FJ_E2E_PICTURES=<folder> the tour runs on the OpenGL backend and
// saves the title, the character select, a fight, the map, the crab, the
// voyage end and the store there as PNG pictures (the README's are taken by
// the picture tours of PicturesTest.cpp instead).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "CaptureLookahead.h"
#include "LevelLooks.h"
#include "MenuTour.h"
#include "PlayDriver.h"
#include "TourMoves.h"
#include "TourScripts.h"
#include "app/saves/KeyValueData.h"
#include "app/saves/KeyValueStore.h"
#include "app/shell/App.h"
#include "app/shell/Fjellbrand.h"
#include "core/Timer.h"
#include "game/characters/InventoryExtension.h"
#include "game/characters/VisualsExtension.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityTemplate.h"
#include "game/objects/ResourcePools.h"
#include "game/simulation/EntityManager.h"
#include "game/simulation/Simulation.h"
#include "session/ingame/InGameState.h"
#include "session/players/CharacterProgress.h"
#include "session/states/OnlineState.h"
#include "ui/frontend/FrontEnd.h"

namespace
{

// One light blow (X), struck by all three at once.
const std::string kStrike = R"(
pad 1 down X
pad 2 down X
down J
wait 0.15
pad 1 up X
pad 2 up X
up J
)";

// One light chain, X, X, X (the third knocks down).
const std::string kChain = kStrike + "wait 0.2\n" + kStrike + "wait 0.2\n" + kStrike + "wait 0.3\n";

// All three walk the same way at once for `seconds`: the pads on their
// sticks, the keyboard on `key` (D right, A left).
std::string Walk(double share, const char* key, double seconds)
{
    const std::string axis = std::to_string(share);
    return "pad 1 down LeftX " + axis + "\npad 2 down LeftX " + axis + "\nhold " + key + " " +
           std::to_string(seconds) + "\npad 1 up LeftX\npad 2 up LeftX\n";
}

// One round of the fight: the three walk on together, then strike three
// light chains (X, X, X: the third knocks down) facing right, left and right
// again, all at once, and hold A a moment, which jumps a wave and brings
// back a fallen friend who lies within reach.
const std::string kFightRound = Walk(1.0, "D", 1.2) + kChain + Walk(-1.0, "A", 0.1) + kChain +
                                Walk(1.0, "D", 0.1) + kChain + e2e::kAllThreeJump;

// Against the crab, who stays at the right of its arena and lets warriors
// walk past it: the crew first steps back left while it stands beyond the
// crab, striking as it goes (the planks the crab drops stop a warrior until
// a few blows break them), then on right until it stands just left of it (the test's syncs
// "crew-left" and "crew-close" say where it stands), strikes three chains
// facing right, and holds A a moment (a jump over the crab's waves, a hand
// to a fallen friend).
const std::string kCrabRound = "repeat until sync crew-left\n" + Walk(-1.0, "A", 0.25) + kChain +
                               "end\nrepeat until sync crew-close\n" + Walk(1.0, "D", 0.25) +
                               "end\n" + Walk(1.0, "D", 0.05) + kChain + kChain + kChain +
                               e2e::kAllThreeJump;

// A pad's player leaves the crew through the pause menu: with others still
// playing on the machine its quit asks whether only this player leaves.
// Sample: left-<pad>, once the menu has closed.
std::string LeaveFromThePauseMenu(int32_t pad)
{
    return e2e::PadLeavesThroughThePauseMenu(pad) + "sample left-" + std::to_string(pad) + "\n";
}

// The first pad's player, back in the crew after leaving it once, leaves
// again the same way.
const std::string kPadOneLeavesAgain = e2e::PadLeavesThroughThePauseMenu(1);

// From the map to the end: the shore's first destination is confirmed,
// announced and sailed to; ashore the three fight as players watching the
// screen do (each goes for the foe nearest them, in its lane, and strikes
// it; the crab from wherever they stand before its shell) through the
// raid's waves, the brute and the crab, whose death ends the voyage. The
// results are confirmed by all three, which takes the crew home, where the
// keyboard's player walks to the smith's stall, opens his store and buys
// what the cursor first rests on (the drinking horn, the cheapest trinket,
// paid with the coins the raid spilled), and steps out of the store; then
// the crew walks with them to the trophy wall, the smith (whose store they
// browse on to its helmets), the brewer and the upgrade statue, each opened
// and stepped out of (the menu tour's piece at home).
// Then the pads' players leave the crew in turn through the pause menu, each
// from their own pad, the first one joining again in between and taking a
// fighter from its panel while the keyboard's player looks at the pause
// menu's controls (the menu tour's piece in a level); the keyboard's player,
// the last one, quits the session the same way and leaves through the main
// menu's exit.
std::string ShoreAndHomeScript()
{
    return R"(
wait 1.5
press Enter until state InGame
wait 3
sample landing
@steer foe until sync falling
@steer foe 0.7
@capture fight
steer foe until sync crab-hurt
@capture boss
steer foe until state VoyageEnd
sample results
wait 6
@wait 8
@capture voyage-end
)" + e2e::kAllThreeConfirmTheResults +
           R"(
wait 3
sample home
steer smith until sync at-smith
wait 0.5
press K
wait 1
sample store
@capture store
press K
wait 1
sample bought
press Escape
wait 1
)" + e2e::kMenuTourAtHome +
           LeaveFromThePauseMenu(1) + e2e::kMenuTourInLevel + kPadOneLeavesAgain +
           LeaveFromThePauseMenu(2) + e2e::kKeyboardQuitsFromThePauseMenu + R"(
press Down until focus ButtonExitToDesktop
press Enter
)";
}

// Where the crab and the crew stand along the level, once it has risen.
struct CrabField
{
    bool risen = false;
    float crab = 0.0f;
    float crabHealth = 0.0f;
    // The mean of the living warriors.
    float crew = 0.0f;
    // A dead enemy falls as a ragdoll beside the crew.
    bool falling = false;
};

CrabField LookAtTheCrab(App& game)
{
    CrabField field;
    Simulation* simulation = e2e::LevelOf(game);
    if (simulation == nullptr)
    {
        return field;
    }
    float sum = 0.0f;
    int32_t living = 0;
    std::vector<float> fallen;
    for (const Entity* entity : simulation->GetEntityManager().GetEntities())
    {
        const EntityTemplate* entityTemplate = entity->GetTemplate();
        const std::string file = entityTemplate != nullptr ? entityTemplate->GetFileName() : "";
        if (file.find("CRABBOSS.ENTITY") != std::string::npos)
        {
            field.risen = true;
            field.crab = entity->GetPosition().x;
            field.crabHealth = const_cast<Entity*>(entity)->GetPools().Get(PoolId::Health, -1.0f);
        }
        else if (file.find("PLAYERS") != std::string::npos && !entity->IsDead())
        {
            sum += entity->GetPosition().x;
            ++living;
        }
        else if (const auto* visuals = dynamic_cast<const VisualsExtension*>(
                     entity->GetExtension(ExtensionType::Visuals));
                 visuals != nullptr && visuals->GetRagdoll() != nullptr)
        {
            fallen.push_back(entity->GetPosition().x);
        }
    }
    field.crew = living > 0 ? sum / static_cast<float>(living) : field.crab - 2.0f;
    // In the picture: beside the crew the camera follows.
    field.falling =
        living > 0 && std::any_of(fallen.begin(), fallen.end(),
                                  [&](float x) { return std::fabs(x - field.crew) < 4.0f; });
    return field;
}

constexpr int32_t kVoyageKeyboard = 8;
// The drinking horn's price at the smithy, and how far along the level the
// keyboard's player goes for a coin in a fight.
constexpr int32_t kHornPrice = 12;
constexpr float kCoinReach = 6.0f;

// The smith's stall, its place and lane. `there` says whether the player
// stands close enough to use it, which holds before they are near enough
// for the steer to strike, so the walk ends first.
bool AimAtTheSmith(App& game, const e2e::PlayerSample& player, e2e::SteerAim& aim, bool& there)
{
    Simulation* level = e2e::LevelOf(game);
    if (level == nullptr)
    {
        return false;
    }
    for (const Entity* entity : level->GetEntityManager().GetEntities())
    {
        const EntityTemplate* entityTemplate = entity->GetTemplate();
        if (entityTemplate != nullptr &&
            std::string(entityTemplate->GetFileName()).find("SMITH.ENTITY") != std::string::npos)
        {
            aim.x = entity->GetPosition().x;
            aim.lane = entity->GetLane();
            aim.reach = 0.3f;
            there = player.lane == aim.lane && std::fabs(player.x - aim.x) < 0.6f;
            return true;
        }
    }
    return false;
}

// Watches the crab through a tour: where it and the crew stand, its health
// when it rose, and the points a script's "repeat until sync" waits on.
struct CrabWatch
{
    CrabField field;
    float risenHealth = -1.0f;
    // The keyboard's player stands at the smith's stall, where using it
    // opens his store.
    bool atSmith = false;
    // The stop of the menu tour's piece at home the crew last went for, and
    // whether the keyboard's player stands at it.
    std::string homeStop;
    bool atHomeStop = false;
    // A ragdoll is in the level now.
    bool falling = false;

    void Attach(e2e::PlayDriver& driver)
    {
        driver.onFrame = [this](App& game, const e2e::PlayReport&)
        {
            const CrabField now = LookAtTheCrab(game);
            falling = now.falling;
            field = now.risen ? now : field;
            risenHealth = risenHealth < 0.0f && now.risen ? now.crabHealth : risenHealth;
        };
        driver.steer = [this](App& game, const std::string& target, const e2e::PlayerSample& player,
                              e2e::SteerAim& aim)
        {
            if (target == "trophies" || target == "smithy" || target == "brewer" ||
                target == "statue")
            {
                atHomeStop = homeStop == target && atHomeStop;
                homeStop = target;
                return e2e::SteerToHome(game, target, player, aim, atHomeStop);
            }
            if (target != "smith")
            {
                // The keyboard's player, who buys the horn at home, picks up
                // the coins the fight spills near it until it can pay.
                e2e::SteerAim coin = aim;
                if (player.controller == kVoyageKeyboard && player.coins < kHornPrice &&
                    e2e::AimAtTheNamed(game, "coin", player, coin) &&
                    std::fabs(coin.x - player.x) < kCoinReach)
                {
                    aim = coin;
                    return true;
                }
                // The pads' players grapple and guard besides (TourMoves.h).
                return e2e::AimAtTheNearestFoe(game, player, aim) &&
                       e2e::ChooseMove(game, player, aim);
            }
            // Only the keyboard's player goes to the smith's stall.
            return player.controller == kVoyageKeyboard &&
                   AimAtTheSmith(game, player, aim, atSmith);
        };
        driver.sync = [this](const std::string& name)
        {
            if (name == "crab")
            {
                return field.risen;
            }
            if (name == "falling")
            {
                return falling;
            }
            if (name == "crab-hurt")
            {
                return field.risen && field.crabHealth < risenHealth;
            }
            if (name == "at-smith")
            {
                return atSmith;
            }
            if (name.rfind("at-", 0) == 0)
            {
                return name == "at-" + homeStop && atHomeStop;
            }
            if (name == "crew-left")
            {
                return field.crew < field.crab - 1.0f;
            }
            return name != "crew-close" || field.crew > field.crab - 3.0f;
        };
    }
};

// The progress each character's record holds in the saves the run left,
// by character.
std::map<int32_t, CharacterProgress> ReadSavedProgress(const std::string& preferences)
{
    std::map<int32_t, CharacterProgress> saved;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(preferences, error))
    {
        const std::filesystem::path file = entry.path() / "progress.save";
        std::ifstream in(file, std::ios::binary);
        if (!entry.is_directory() || !in)
        {
            continue;
        }
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
        // The store scrambles a file with its name under the folder.
        const std::string name = entry.path().filename().string() + "/progress.save";
        KeyValueData data;
        if (KeyValueStore::DecodeFile(name, bytes, data) != KeyValueStore::kStatusLoaded)
        {
            ADD_FAILURE() << file << " cannot be read back";
            continue;
        }
        for (int32_t character = 0; character < CharacterClass::kCount; ++character)
        {
            const auto blob = data.blobs.find(ProgressKeyOf(character));
            CharacterProgress progress(character);
            if (blob != data.blobs.end())
            {
                EXPECT_TRUE(progress.LoadFromBuffer(blob->second)) << character;
                saved[character] = progress;
            }
        }
    }
    return saved;
}

// What the saves hold is what the game last had: each fighter's coins,
// treasures, items and lifetime statistics.
void ExpectSavesHoldWhatTheGameHad(const e2e::PlayReport& report,
                                   const std::map<int32_t, CharacterProgress>& saved,
                                   const std::string& point = "end")
{
    const std::vector<e2e::PlayerSample> end = report.PlayersAt(point);
    ASSERT_EQ(end.size(), 3u) << report.Summary();
    for (const e2e::PlayerSample& player : end)
    {
        const auto record = saved.find(player.character);
        ASSERT_NE(record, saved.end()) << "no saved progress for fighter " << player.character;
        const CharacterProgress& progress = record->second;
        EXPECT_EQ(progress.GetCoins(), player.coins) << player.character;
        EXPECT_EQ(progress.GetTreasures(), player.treasures) << player.character;
        EXPECT_EQ(progress.GetOwned().count, player.ownedItems) << player.character;
        for (int32_t statistic = CharacterProgress::Statistic::Kills;
             statistic <= CharacterProgress::Statistic::StepsPlayed; ++statistic)
        {
            EXPECT_EQ(progress.GetStatistic(statistic, CharacterProgress::kLifetimeRow),
                      player.statistics[static_cast<size_t>(statistic)])
                << player.character << " statistic " << statistic;
        }
    }
}

// Levels, enemies and effects seed their randomness from the calendar, so
// the voyage holds still only while the calendar does: the program reads the
// one the driver is given on every frame of the run, and the real one again
// once the run is over.
TEST(VoyageTourTest, TheRunReadsTheCalendarItIsGivenAndTheRealOneAfter)
{
    e2e::PlayDriver driver;
    driver.calendarSeconds = 1'234'567'890;
    std::set<int64_t> seen;
    driver.onFrame = [&](App&, const e2e::PlayReport&) { seen.insert(GetCalendarSeconds()); };
    std::string error;
    ASSERT_TRUE(driver.Load("wait state MainMenu\nclose\n", error)) << error;
    const e2e::PlayReport report = driver.Run({"-gpu", "recording"});
    EXPECT_EQ(report.failure, "") << report.Summary();
    EXPECT_EQ(seen, (std::set<int64_t>{1'234'567'890})) << report.Summary();
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    EXPECT_NEAR(static_cast<double>(GetCalendarSeconds()), static_cast<double>(now), 5.0);
}

// The shore as far as keys alone carry the crew: the raid's waves and the
// brute are beaten, the crab rises and is struck until it is hurt; then the
// window is closed, and the saves hold what the game had when it last saved,
// at the tutorial's end. (With more than
// one player on the machine the pause menu's quit takes only the player who
// chose it out of the crew; the rest play on.)
TEST(VoyageTourTest, ThreePlayersBeatTheRaidHurtTheCrabAndLeave)
{
    const std::string script = e2e::kThreePlayersThroughTheTutorial + R"(
wait 1.5
press Enter until state InGame
wait 3
sample landing
repeat until sync crab
)" + kFightRound + R"(
end
sample crab
repeat until sync crab-hurt
)" + kCrabRound + R"(
end
sample hurt
close
)";
    e2e::PlayDriver driver;
    driver.timeoutSeconds = 600.0;
    driver.census = true;
    CrabWatch crab;
    crab.Attach(driver);
    std::map<int32_t, CharacterProgress> saved;
    driver.onFinished = [&](const std::string& preferences)
    { saved = ReadSavedProgress(preferences); };
    std::string error;
    ASSERT_TRUE(driver.Load(script, error)) << error;
    const e2e::PlayReport report = driver.Run({"-gpu", "recording", "-loglevel", "1"});
    EXPECT_TRUE(e2e::PublishCensus(report.census, "raid"));
    EXPECT_EQ(report.failure, "") << report.Summary();
    EXPECT_EQ(report.exitStatus, 0) << report.Summary();
    const std::vector<std::string> sailed = {"Initial",
                                             "MainMenu",
                                             "Online/Connect",
                                             "Online/CharacterSelect",
                                             "Online/InGame",
                                             "Online/VoyageStart",
                                             "Online/VoyageEnd",
                                             "Online/InGame",
                                             "Online/OverworldMap",
                                             "Online/DestinationAnnounce",
                                             "Online/InGame"};
    ASSERT_GE(report.states.size(), sailed.size()) << report.Summary();
    EXPECT_TRUE(std::equal(sailed.begin(), sailed.end(), report.states.begin()))
        << report.Summary();
    for (const std::string& line : report.FaultLines())
    {
        ADD_FAILURE() << line;
    }
    // Three landed with living fighters; the crab rose at full health and
    // was hurt.
    ASSERT_EQ(report.PlayersAt("landing").size(), 3u) << report.Summary();
    ASSERT_EQ(report.PlayersAt("crab").size(), 3u) << report.Summary();
    EXPECT_TRUE(crab.field.risen);
    EXPECT_LT(crab.field.crabHealth, crab.risenHealth);
    // The raid's waves and the brute fell, and the tutorial's two grunts.
    int32_t kills = 0;
    for (const e2e::PlayerSample& player : report.PlayersAt("crab"))
    {
        kills += player.statistics[CharacterProgress::Statistic::Kills];
    }
    EXPECT_GE(kills, 4);
    // A window closed in a level saves nothing of it: the saves hold what
    // the game had when the crew left home for the map.
    ExpectSavesHoldWhatTheGameHad(report, saved, "map");
}

// The whole voyage: after the menu tour's walk through the main menu and the
// options, three players sail from the title through the tutorial, the
// voyage's start and home to the map and the shore, beat its raid, its brute and its crab (48
// health with three warriors), come home, where one buys the drinking horn and visits the trophy
// wall, the brewer and the statue, and leave one by one (the first pad joining again once in
// between), the last through the main menu's exit. What the game had at the end is what the saves
// hold.
TEST(VoyageTourTest, ThreePlayersSailFightTheShoreBuyAtHomeAndLeave)
{
    const char* pictures = std::getenv("FJ_E2E_PICTURES");
    const bool withPictures = pictures != nullptr && *pictures != '\0';
    // The menu tour's front end first (MenuTour.h), but not for the
    // pictures, whose title shows the game as it opens.
    const std::string script =
        e2e::WithPictures((withPictures ? std::string() : e2e::kMenuTourFrontEnd) +
                              e2e::kThreePlayersThroughTheTutorialMarked + ShoreAndHomeScript(),
                          withPictures);
    e2e::PlayDriver driver;
    // A fight may take minutes of game time before the crab falls.
    driver.timeoutSeconds = 600.0;
    driver.census = true;
    CrabWatch crab;
    crab.Attach(driver);
    std::map<int32_t, CharacterProgress> saved;
    driver.onFinished = [&](const std::string& preferences)
    { saved = ReadSavedProgress(preferences); };
    std::vector<std::string> arguments = {"-gpu", "recording", "-loglevel", "1"};
    if (withPictures)
    {
        driver.captureFolder = pictures;
        driver.drawnBeforeCapture = e2e::kDrawnBeforeCapture;
        arguments[1] = "gl";
    }
    else
    {
        // The frame statistics, as the menu tour shows them, out of the
        // pictures.
        arguments.push_back("-showfps");
    }
    std::string error;
    ASSERT_TRUE(driver.Load(script, error)) << error;
    const e2e::PlayReport report = driver.Run(arguments);
    EXPECT_TRUE(e2e::PublishCensus(report.census, withPictures ? "voyage-pictures" : "voyage"));
    EXPECT_EQ(report.failure, "") << report.Summary();
    EXPECT_EQ(report.exitStatus, 0) << report.Summary();
    EXPECT_EQ(report.states, (std::vector<std::string>{
                                 "Initial", "MainMenu", "Online/Connect", "Online/CharacterSelect",
                                 "Online/InGame", "Online/VoyageStart", "Online/VoyageEnd",
                                 "Online/InGame", "Online/OverworldMap",
                                 "Online/DestinationAnnounce", "Online/InGame", "Online/VoyageEnd",
                                 "Online/InGame", "Online/OnlineShutdown", "MainMenu", "Shutdown"}))
        << report.Summary();
    // The tutorial, home (from where the crew walked to the map), the shore,
    // and home again.
    EXPECT_EQ(report.destinations,
              (std::vector<std::string>{"DATA:DESTINATIONS/START_TUTORIAL.DESTINATION",
                                        "DATA:DESTINATIONS/START.DESTINATION",
                                        "DATA:DESTINATIONS/ICEFLOE/ICEFLOE_ENTRANCE.DESTINATION",
                                        "DATA:DESTINATIONS/START.DESTINATION"}))
        << report.Summary();
    for (const char* screen : {"VOYAGESTART", "OVERWORLDMAP", "DESTINATIONANNOUNCE", "VOYAGEEND"})
    {
        EXPECT_TRUE(report.SawScreen(screen)) << screen << "\n" << report.Summary();
    }
    for (const std::string& line : report.FaultLines())
    {
        ADD_FAILURE() << line;
    }

    // Three landed with living fighters, and came home with them.
    const std::vector<e2e::PlayerSample> landing = report.PlayersAt("landing");
    const std::vector<e2e::PlayerSample> home = report.PlayersAt("home");
    ASSERT_EQ(landing.size(), 3u) << report.Summary();
    ASSERT_EQ(home.size(), 3u) << report.Summary();
    int32_t kills = 0;
    for (size_t i = 0; i < home.size(); ++i)
    {
        EXPECT_GT(landing[i].health, 0.0f) << landing[i].slot;
        EXPECT_GT(home[i].health, 0.0f) << home[i].slot;
        kills += home[i].statistics[CharacterProgress::Statistic::Kills];
    }
    // The tutorial's two grunts, the raid and the brute, and the crab, who
    // rose at full health (its fall ended the level).
    EXPECT_GE(kills, 5);
    EXPECT_TRUE(crab.field.risen);
    EXPECT_GT(crab.risenHealth, 0.0f);

    // The keyboard's player (the first slot) stood in the smithy's store and
    // bought the horn: one more item owned, its 12 coins paid.
    const std::vector<e2e::PlayerSample> store = report.PlayersAt("store");
    const std::vector<e2e::PlayerSample> bought = report.PlayersAt("bought");
    ASSERT_EQ(store.size(), 3u) << report.Summary();
    ASSERT_EQ(bought.size(), 3u) << report.Summary();
    EXPECT_EQ(store[0].pane, 6) << report.Summary();
    EXPECT_EQ(bought[0].ownedItems, store[0].ownedItems + 1);
    EXPECT_EQ(bought[0].coins, store[0].coins - 12);
    // The pads' players left in turn, each from their own pad, and the
    // keyboard's player stayed to the end.
    const std::vector<e2e::PlayerSample> firstLeft = report.PlayersAt("left-1");
    const std::vector<e2e::PlayerSample> secondLeft = report.PlayersAt("left-2");
    ASSERT_EQ(firstLeft.size(), 2u) << report.Summary();
    EXPECT_EQ(firstLeft[0].controller, 8);
    EXPECT_EQ(firstLeft[1].controller, 1);
    ASSERT_EQ(secondLeft.size(), 1u) << report.Summary();
    EXPECT_EQ(secondLeft[0].controller, 8);

    ExpectSavesHoldWhatTheGameHad(report, saved);
}

} // namespace
