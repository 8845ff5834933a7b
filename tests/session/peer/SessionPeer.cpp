// One machine of the two-process session test: the game's front end with its
// session state, over the lobby service on loopback. It enters a public
// session for its keyboard player, asks the host for a character, and
// prints what it sees of the slots:
//   "slots <c0> <c1> <c2>" whenever the displayed classes change (7: none)
//   "seen <c0> <c1> <c2>" once both players' classes have arrived
// then keeps running for two seconds so that the other machine sees it too.
// Time is simulated (1/60 s per frame) and each frame also sleeps a little,
// so that packets on the loopback can arrive.
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include "../SessionTestKit.h"
#include "core/Thread.h"
#include "net/GameMessages.h"
#include "net/P2PConnectionManagerSteam.h"
#include "platform/online/Hub.h"
#include "platform/online/Settings.h"
#include "support/TempDir.h"
#include "support/TestClock.h"

int main(int argc, char** argv)
{
    if (argc != 5)
    {
        std::cerr << "usage: fj_session_peer <service> <user id> <name> <class>\n";
        return 2;
    }
    const std::string service = argv[1];
    const uint64_t userId = std::strtoull(argv[2], nullptr, 10);
    const int32_t wanted = std::atoi(argv[4]);
    fjtest::TestClock clock;
    fjtest::TempDir prefs;
    online::Settings settings;
    settings.userId = userId;
    settings.personaName = argv[3];
    settings.preferenceDirectory = prefs.Path();
    settings.service = service;
    if (!online::Hub::Start(settings))
    {
        std::cout << "no service" << std::endl;
        return 1;
    }
    int status = 1;
    {
        sessiontest::TestLevelHooks hooks;
        SetSessionLevelHooks(&hooks);
        sessiontest::SharedWorld shared;
        sessiontest::Machine machine(
            [](const ConnectionSettings& connection, ClientListener* listener,
               const std::string& name)
            {
                auto manager = std::make_unique<P2PConnectionManagerSteam>(
                    3, 3, 3, connection, name, online::Hub::Get()->GetLocalUser(),
                    P2PConnectionManagerSteam::SocketMode::kInUpdate);
                return std::make_unique<NetworkSession>(connection, listener, std::move(manager));
            });
        machine.Start(2);
        machine.Step();
        machine.InStep(
            [&]
            {
                machine.online->RequestPublicSession(kKeyboardInputId);
                machine.frontEnd->ChangeState(3, false);
            });
        std::string last;
        bool asked = false;
        int after = -1;
        for (int frame = 0; frame < 60 * 120 && after != 0; ++frame)
        {
            clock.Advance(16'667);
            online::Hub::RunCallbacks();
            machine.Step();
            Thread::Sleep(2);
            PlayerSlots& slots = machine.slots();
            NetworkSession* session = machine.session();
            if (session != nullptr && session->IsHost() && frame % 30 == 0)
            {
                std::cout << "host" << std::endl;
            }
            const int32_t own = slots.FirstLocalSlot();
            if (!asked && own >= 0 && session != nullptr)
            {
                session->SendMessageToHost(std::make_shared<ClientCharacterSelect>(own, wanted), 0);
                asked = true;
            }
            std::string now = "slots";
            for (uint32_t s = 0; s < 3; ++s)
            {
                now +=
                    " " + std::to_string(slots.IsOccupied(s) ? slots.GetDisplayedCharacter(s) : 7);
            }
            if (now != last)
            {
                std::cout << now << std::endl;
                last = now;
            }
            if (after < 0 && slots.HasCharacter(0) && slots.HasCharacter(1))
            {
                std::cout << "seen" << now.substr(5) << std::endl;
                after = 120;
            }
            if (after > 0)
            {
                --after;
            }
        }
        status = after == 0 ? 0 : 1;
        SetSessionLevelHooks(nullptr);
    }
    online::Hub::Stop();
    std::cout << "bye" << std::endl;
    return status;
}
