// FrontEndStep: one whole front-end step as the application runs it, with
// three shown screens of 200 elements each (panels of buttons, labels,
// textures, sliders, bars, text boxes, selection boxes and scroll bars) and
// the options dialog open on its video rows: the platform services' step,
// the options and their blends, the current state, the shown dialogs, the
// update and render sync of every visible screen, the music and the
// overlays. The buffer of the previous iteration is emptied first, as the
// render side does after executing it.
//
// The floor walks every visible screen's tree once (a search for an id no
// element has). Work and floor take turns going first
// (fjtest::MeasureAgainstFloor). Before timing, the scene is checked (the
// options dialog and the three busy screens shown, a step sending render
// commands) and the benchmark stops on a wrong one.
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "FrontEndTestKit.h"
#include "session/dialogs/ControlsDialog.h"
#include "session/dialogs/GeneralDialog.h"
#include "session/dialogs/OptionsV2Dialog.h"
#include "session/dialogs/PressKeyForActionDialog.h"
#include "session/dialogs/ProgressResetDialog.h"
#include "support/BenchFloor.h"
#include "ui/elements/UIScreen.h"
#include "ui/frontend/ScreenManager.h"
#include "ui/frontend/State.h"

namespace
{

constexpr int32_t kMissingId = -12345;
constexpr int32_t kBusyElements = 200;
const char* const kBusyScreens[] = {"BusyOne", "BusyTwo", "BusyThree"};

// The main menu as a state that does nothing of its own.
class IdleState : public FrontEndState
{
public:
    using FrontEndState::FrontEndState;
    void OnEnter(PooledRenderBuffer&) override {}
    void OnExit(PooledRenderBuffer&) override {}
    bool IsBusy() const override { return false; }
};

void FrontEndStep(benchmark::State& state)
{
    auto screens = fetest::StandardScreens();
    for (const char* name : kBusyScreens)
    {
        screens[name] = fetest::BusyScreen(kBusyElements);
    }
    fetest::FrontEndWorld world(screens);
    FrontEnd& frontEnd = world.frontEnd();
    frontEnd.AddState(2, std::make_unique<IdleState>(&frontEnd));
    DialogManager& dialogs = frontEnd.GetDialogs();
    dialogs.AddDialog(DialogId::Options, std::make_unique<OptionsV2Dialog>(&frontEnd));
    dialogs.AddDialog(DialogId::General, std::make_unique<GeneralDialog>(&frontEnd));
    dialogs.AddDialog(DialogId::PressKey, std::make_unique<PressKeyForActionDialog>(&frontEnd));
    dialogs.AddDialog(DialogId::ProgressReset, std::make_unique<ProgressResetDialog>(&frontEnd));
    dialogs.AddDialog(DialogId::Controls, std::make_unique<ControlsDialog>(&frontEnd));
    world.Start(2);
    world.InStep(
        [&]
        {
            for (const char* name : kBusyScreens)
            {
                frontEnd.ShowScreen(frontEnd.GetScreenIndex(name));
            }
            dialogs.Get<OptionsV2Dialog>(DialogId::Options)->Open();
        });
    // Past the transitions and the volume fade-in: the step at rest.
    for (int i = 0; i < 120; ++i)
    {
        world.Step();
    }
    const ScreenManager& manager = frontEnd.GetScreenManager();
    int32_t elements = 0;
    for (const UIScreen* screen : manager.GetVisible())
    {
        elements += screen->GetRoot() != nullptr ? screen->GetRoot()->CountElements() : 0;
    }

    PooledRenderBuffer buffer;
    const RenderThreadEventList events;
    size_t commands = 0;
    auto step = [&]
    {
        buffer.Clear();
        frontEnd.SetRenderBuffer(&buffer);
        frontEnd.Update(events);
        frontEnd.SetRenderBuffer(nullptr);
        commands = buffer.GetMessageCount();
    };
    step();
    if (!dialogs.Get<OptionsV2Dialog>(DialogId::Options)->IsShown() ||
        elements < 3 * kBusyElements || commands == 0)
    {
        buffer.Clear();
        state.SkipWithError(
            "the options or the busy screens are not shown, or a step sends nothing");
        return;
    }
    fjtest::MeasureAgainstFloor(state, 1, "step", step,
                                [&]
                                {
                                    for (UIScreen* screen : manager.GetVisible())
                                    {
                                        benchmark::DoNotOptimize(screen->FindById(kMissingId));
                                    }
                                });
    state.counters["commands"] = static_cast<double>(commands);
    state.counters["elements"] = static_cast<double>(elements);
    buffer.Clear();
}
BENCHMARK(FrontEndStep)->Unit(benchmark::kMicrosecond);

} // namespace
