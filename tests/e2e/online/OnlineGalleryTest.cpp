// The gallery's errands online across three processes: the lobby service
// (fjlobby) on loopback, a host and two clients, each the whole program in a
// process of its own (fjplay) with one keyboard player. They meet at
// character select and the host sets sail straight for the gallery. There
// the host's player carries the fish to the god's shrine, which takes it and
// pays the party a treasure; the first client's player opens the chest (its
// iron cap is awarded on every machine); the second client's player takes
// the key from the floor and unlocks the door with it, which opens and
// ends the voyage. Each is asked of the host by a client or told by the
// host to the clients, so every one crosses the links, and each errand is
// tried again until the game shows it done, never timed. At home the host
// kicks the second client from its host options; the kicked machine leaves
// for the main menu, and the other two leave through the pause menu. At
// every meeting point the machines still in the session must have gone the
// same way, and what they tell of the session agrees all along.
//
// Minutes of real time: labelled e2e and voyage, out of the everyday runs.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../TourScripts.h"
#include "OnlineTourKit.h"
#include "platform/online/ChildProcess.h"

namespace
{

using namespace std::chrono_literals;
using namespace e2e::tour;

const char* const kGallery = "DATA:DESTINATIONS/GALLERY.DESTINATION";
const char* const kFish = "DATA:ENTITIES/ITEMS/FISH.ENTITY";
const char* const kKey = "DATA:ENTITIES/ITEMS/KEY.ENTITY";
// Real time for the errands, and for the walk to the door: a minute of game
// time each at most, tried again as they miss.
constexpr std::chrono::seconds kErrandTime{240};

// The errands, each machine's own, all three near where the crew lands,
// each tried again until the game shows it done. The host's player walks
// up to the fish, grabs it (O held), carries it to the god's shrine and
// lays it down before it, until the god has taken it; the god pays its
// gift, a treasure for the whole party, a moment later. The first client's player opens the chest
// and confirms the iron cap it awards. The second client's player walks
// onto the key on the floor until it has taken it.
const std::string kErrands[] = {R"(
repeat until sync gone-fish
steer fish until sync by-fish
down O
wait 0.5
steer shrine until sync by-shrine
up O
wait 2
end
wait 3
)",
                                R"(
wait 2
steer chest until sync by-chest
press K
wait 2
press Enter
wait 1
)",
                                R"(
repeat until sync gone-items/key
steer items/key until sync by-items/key
hold D 0.2
wait 0.5
end
)"};

// Then the crew walks on along the hall's clear lane until the locked door
// has come into being (as the crew nears it). The second client's player
// goes up to it and unlocks it with its key, trying again until the door,
// unlocked, has opened: it leads on to the shore, which ends the voyage
// in the gallery. The others wait by the sea gate a few steps short of it
// (the camera keeps a crew within one view). Each confirms the results,
// which take the crew home.
const std::string kToTheDoor[] = {"steer seagate until sync by-seagate\nwait state VoyageEnd\n",
                                  "steer seagate until sync by-seagate\nwait state VoyageEnd\n",
                                  R"(
repeat until state VoyageEnd
steer keydoor until sync by-keydoor
press K
wait 1
end
)"};
const std::string kComeHome = R"(
wait 2
repeat until state InGame
press Enter
end
wait 3
sample home
sync home
)";

// How the host kicks the second client: in the host options, the third
// slot (the clients join in turn, so that it is the second's), the kick
// asked for (I) and confirmed.
const std::string kHostKicksTheSecond = e2e::kHostOpensTheHostOptions + R"(
press Right
wait 0.3
press Right
wait 0.3
press I
wait focus ButtonNo
press Left until focus ButtonYes
press Enter
wait 1
)" + e2e::kHostClosesTheHostOptions;

// One machine's play. `slot` 0 is the host. Each picks the fighter it shows
// after `slot` steps to the right; once all have picked the host sets sail
// for the gallery. There ("gallery") each runs its errand ("errands"), and
// at the door the second client unlocks it; the door ends the voyage and
// the crew comes home ("home"), where the host kicks the second client
// ("kick"). The kicked machine confirms
// the word of its kick and leaves through the main menu's exit; the others
// leave through the pause menu when the tour says ("depart").
std::string GalleryScript(int slot)
{
    std::string script = PickScript(slot, false);
    if (slot == 0)
    {
        script += "wait 0.5\nstart DATA:Destinations\\Gallery.destination\n";
    }
    script += "wait state InGame\nwait 3\nsync gallery\n" + kErrands[slot] + "sync errands\n" +
              kToTheDoor[slot] + kComeHome;
    const std::string toTheExit = R"(
sync main-menu
press Down until focus ButtonExitToDesktop
press Enter
)";
    if (slot == 2)
    {
        return script + "wait state OnlineShutdown\nwait 1\npress Enter until state MainMenu\n" +
               "wait 1\npress Down until focus ButtonExitToDesktop\npress Enter\n";
    }
    if (slot == 0)
    {
        script += "sync kick\n" + kHostKicksTheSecond;
    }
    return script + "sync depart" + e2e::kKeyboardQuitsFromThePauseMenu + toTheExit;
}

// What a machine's sample at `point` noted of the players, or "-".
std::string SampleAt(const Machine& machine, const std::string& point)
{
    const auto it = machine.samples.find(point);
    return it != machine.samples.end() ? it->second : "-";
}

class OnlineGalleryTest : public ThreeMachineTour
{
protected:
    void Start()
    {
        // Each machine writes the census of what it made and ran
        // (census-online-gallery-<name>.tsv).
        static const char* const kNames[] = {"host", "first", "second"};
        StartThree([](int slot) { return GalleryScript(slot); },
                   [](int slot)
                   {
                       return std::vector<std::string>{
                           "--seed",    std::to_string(41 + slot),
                           "--timeout", "600",
                           "--census",  std::string("online-gallery-") + kNames[slot]};
                   },
                   true);
    }
};

TEST_F(OnlineGalleryTest, AHostAndTwoClientsRunTheGallerysErrandsAndTheHostKicksOne)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(Meet("select"));
    Pass("select");
    ASSERT_TRUE(Meet("picked", [&] { return SameThreeCharacters(all); }));
    Pass("picked");

    // Sailed straight to the gallery: the same level on every machine,
    // three fighters in it, the fish and the key among its things.
    ASSERT_TRUE(Meet("gallery", [&] { return SameEntities(all, 3); }));
    for (const Machine* machine : all)
    {
        EXPECT_EQ(machine->destinations, (std::vector<std::string>{kGallery})) << machine->Told();
        EXPECT_EQ(HeldOf(*machine, kFish).size(), 1u) << machine->Told();
        EXPECT_EQ(HeldOf(*machine, kKey).size(), 1u) << machine->Told();
    }
    Pass("gallery");

    // The errands done, the god took the fish and the key was taken from
    // the floor on every machine alike. (What each holds about its camera
    // is not compared here: the spear left behind lies at the edge of the
    // view, in it on one machine and out of it on another.)
    ASSERT_TRUE(Meet("errands", nullptr, kErrandTime));
    for (const Machine* machine : all)
    {
        EXPECT_EQ(Count(machine->entities, kFish), 0u) << machine->Told();
        EXPECT_EQ(Count(machine->entities, kKey), 0u) << machine->Told();
    }
    Pass("errands");
    // The door, unlocked with the second client's key, opened and ended
    // the voyage on every machine, and the crew came home: every machine
    // went the same way there, and tells of the same players, the god's
    // treasure counted alike.
    ASSERT_TRUE(Meet("home", nullptr, kErrandTime));
    const std::vector<std::string> way = {"CharacterSelect", "DestinationAnnounce", "InGame",
                                          "VoyageEnd", "InGame"};
    for (const Machine* machine : all)
    {
        EXPECT_EQ(machine->Way(), way) << machine->Told();
        EXPECT_EQ(SampleAt(*machine, "home"), SampleAt(*host, "home")) << machine->Told();
    }
    Pass("home");

    // The host kicks the second client, whose machine is told so and leaves
    // for the main menu and out; the other two play on together.
    host->Go("kick");
    ASSERT_TRUE(WaitFor(all, [&] { return second->ended; })) << Debrief(all);
    EXPECT_TRUE(std::find(second->states.begin(), second->states.end(), "Online/OnlineShutdown") !=
                second->states.end())
        << second->Told();
    const Machines staying = {host.get(), first.get()};
    ASSERT_TRUE(Meet(staying, "depart"));

    // The rest leave through the pause menu, the client first.
    for (Machine* machine : {first.get(), host.get()})
    {
        for (const char* point : {"depart", "main-menu"})
        {
            machine->Go(point);
        }
        ASSERT_TRUE(WaitFor(all, [&] { return machine->ended; })) << Debrief(all);
        EXPECT_EQ(machine->states.back(), "Shutdown") << machine->Told();
    }
    // A kick is no fault, and nothing logs it as one; but once the kicked
    // machine has gone, a packet a machine still sends it before it has
    // dropped that peer cannot be delivered, and the platform reports the
    // link failed: the machine logs that it was told so and drops the peer
    // (it does so for any peer that goes without a word). Whether a packet
    // goes out in that moment is a matter of timing, on the host or on the
    // first client, whose link to the second is its own; only those two
    // lines are what a kick leaves behind, and every other one still counts.
    for (Machine* machine : staying)
    {
        std::vector<std::string>& trouble = machine->trouble;
        trouble.erase(std::remove_if(trouble.begin(), trouble.end(),
                                     [](const std::string& line)
                                     {
                                         for (const char* left : {"OnP2PSessionConnectFail called",
                                                                  "Disconnecting because of "
                                                                  "OnP2PSessionConnectFail"})
                                         {
                                             if (line.find(left) != std::string::npos)
                                             {
                                                 return true;
                                             }
                                         }
                                         return false;
                                     }),
                      trouble.end());
    }
    ExpectCleanEnds(all);
    EXPECT_EQ(lobby->Stop(SIGTERM, 10s), 0);
}

} // namespace
