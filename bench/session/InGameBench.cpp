// One in-game step of the session around the simulation: everything the
// session does in a step of a level but the simulation's own step (the
// player panels with three health bars and one player's store pane open,
// three local players' equipment, input and health bar values, the music
// parameters, the phases and the overlays), on a local machine with three
// players in the sample tutorial. The level is stepped untimed between the
// timed parts so that its entities keep moving as in play.
#include <chrono>
#include <memory>

#include <benchmark/benchmark.h>

#include "InGameLevelKit.h"
#include "core/Log.h"
#include "game/enemies/StoreExtension.h"
#include "session/players/PlayerPanel.h"

namespace
{

using namespace ingametest;

// A local session with the keyboard and two pads, each with a character,
// in the tutorial; null when the level was not reached.
std::unique_ptr<Player> EnterWithThreePlayers()
{
    auto player = std::make_unique<Player>();
    Machine& m = *player->machine;
    m.Start(2);
    m.Step();
    m.InStep(
        [&]
        {
            m.online->RequestLocalSession(kKeyboardInputId);
            m.frontEnd->ChangeState(3, false);
        });
    m.Steps(10);
    for (int32_t device : {kKeyboardInputId, 0, 1})
    {
        if (device != kKeyboardInputId)
        {
            m.Step({Press(ControllerButton::FaceDown, device)});
            m.Step({Release(ControllerButton::FaceDown, device)});
        }
        player->ChooseCharacter(device);
    }
    m.Step({Press(ControllerButton::FaceDown, kKeyboardInputId)});
    m.Step({Release(ControllerButton::FaceDown, kKeyboardInputId)});
    m.Steps(5);
    if (m.online->GetCurrentSubStateId() != SessionSubState::InGame ||
        player->State().GetSimulation() == nullptr || !m.slots().HasCharacter(2))
    {
        return nullptr;
    }
    m.Steps(150);
    return player;
}

void BM_InGameStepAroundSimulation(benchmark::State& state)
{
    SetLogLevel(0);
    SetSessionLevelHooks(nullptr);
    fjtest::TestClock clock;
    sessiontest::SharedWorld shared;
    RegisterGame();
    std::unique_ptr<Player> player = EnterWithThreePlayers();
    if (!player)
    {
        state.SkipWithError("the three players did not reach the level");
        return;
    }
    Machine& m = *player->machine;
    InGameState& inGame = player->State();
    // The second player stands at an equipment store that offers every item
    // the sample data has for its class.
    formats::StoreRecord record;
    const std::vector<uint8_t> bytes = formats::BuildStoreRecord(record);
    MemoryStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
    BinaryReader reader(stream);
    StoreExtensionTemplate store;
    store.Load(reader, *player->loader);
    PlayerSlots& slots = m.slots();
    m.InStep([&] { slots.OpenStore(1, 31, &store); });
    m.Steps(2);
    if (slots.GetSlot(1)->GetPanel().GetCurrentPane() != PaneId::Store)
    {
        state.SkipWithError("the store pane did not open");
        return;
    }
    const RenderThreadEventList none;
    for (auto _ : state)
    {
        double seconds = 0.0;
        m.InStep(
            [&]
            {
                PooledRenderBuffer& buffer = *m.frontEnd->GetRenderBuffer();
                auto start = std::chrono::steady_clock::now();
                slots.Update(buffer);
                inGame.UpdateBeforeSimulation(none, buffer);
                seconds +=
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                const int32_t result = inGame.GetSimulation()->Update(ObjectId(), buffer,
                                                                      m.frontEnd->GetAspectRatio());
                start = std::chrono::steady_clock::now();
                inGame.UpdateAroundSimulation(result, buffer);
                seconds +=
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            });
        state.SetIterationTime(seconds);
    }
}

} // namespace

BENCHMARK(BM_InGameStepAroundSimulation)
    ->UseManualTime()
    ->Iterations(600)
    ->Unit(benchmark::kMicrosecond);
