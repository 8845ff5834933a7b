// The gallery's errands online across three processes: the lobby service
// (fjlobby) on loopback, a host and two clients, each the whole program in a
// process of its own (fjplay) with one keyboard player. They meet at
// character select and the host sets sail straight for the gallery. There
// the host's player carries the fish to the god's shrine, which takes it and
// answers with a treasure that a warrior picks up; the first client's player
// opens the chest (its iron cap is awarded on every machine); the second
// client's player takes the key from the floor and unlocks the door with it.
// Each is asked of the host by a client or told by the host to the clients,
// so every one crosses the links. Then the host kicks the second client
// from its host options; the kicked machine leaves for the main menu, and
// the other two leave through the pause menu. At every meeting point the
// machines still in the session must have gone the same way, and what they
// tell of the session agrees all along.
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

// The errands, each machine's own, all three near where the crew lands.
// The host's player walks up to the fish, grabs it (O held), carries it to
// the god's shrine and lays it down before it, then walks to and fro over
// the god's treasure where it fell. The first client's player opens the
// chest and confirms the iron cap it awards. The second client's player
// walks over the key on the floor, which it takes.
const std::string kErrands[] = {R"(
steer fish 6
hold D 0.15
down O
wait 0.5
steer shrine 6
hold D 0.4
up O
wait 3
steer godgift 4
hold D 0.3
hold A 0.6
wait 1
)",
                                R"(
wait 2
steer chest 8
hold D 0.15
press K
wait 2
press Enter
wait 1
)",
                                R"(
wait 4
steer key 6
hold D 0.8
wait 0.5
)"};

// Then all three walk on to the locked door together (the camera keeps a
// crew within one view; the door comes into being as the crew nears it),
// and the second client's player unlocks it with its key.
const std::string kToTheDoor = R"(
hold D 4
steer keydoor 8
hold D 0.3
)";

// How the host kicks the second client: in the host options, the third
// slot, the kick asked for (I) and confirmed.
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
// at the door the second client unlocks it ("done"); then
// the host kicks the second client ("kick"). The kicked machine confirms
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
              kToTheDoor + (slot == 2 ? "press K\nwait 3\n" : "wait 3\n") + "sync done\n";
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
                   });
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
    ASSERT_TRUE(Meet("errands"));
    for (const Machine* machine : all)
    {
        EXPECT_EQ(Count(machine->entities, kFish), 0u) << machine->Told();
        EXPECT_EQ(Count(machine->entities, kKey), 0u) << machine->Told();
    }
    Pass("errands");
    ASSERT_TRUE(Meet("done"));
    for (const Machine* machine : all)
    {
        EXPECT_EQ(machine->SubState(), "InGame") << machine->Told();
    }
    Pass("done");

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
    // Once the kicked machine has gone, the host's link to it fails and the
    // host drops that peer: what a kick leaves behind, not a fault.
    std::vector<std::string>& trouble = host->trouble;
    trouble.erase(
        std::remove_if(trouble.begin(), trouble.end(),
                       [](const std::string& line)
                       { return line.find("OnP2PSessionConnectFail") != std::string::npos; }),
        trouble.end());
    ExpectCleanEnds(all);
    EXPECT_EQ(lobby->Stop(SIGTERM, 10s), 0);
}

} // namespace
