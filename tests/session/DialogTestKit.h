/*
 * Sets up a running front end for dialog tests and lets them drive it step by step. The
 * DialogWorld constructor registers two recording states and five dialogs, starts the world and
 * runs one step, so a test begins with everything in place. A test then feeds input through Step
 * or runs its own code through InStep, and reads the result from screen elements, stored values or
 * the commands sent. RecordingAnswers takes a dialog's result and can run a callback from inside
 * that answer.
 */
#pragma once
// The front-end world with the session's dialogs registered under their
// ids, as the game registers them, and a listener that records answers.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "FrontEndTestKit.h"
#include "RecordingState.h"
#include "session/dialogs/ControlsDialog.h"
#include "session/dialogs/GeneralDialog.h"
#include "session/dialogs/OptionsV2Dialog.h"
#include "session/dialogs/PressKeyForActionDialog.h"
#include "session/dialogs/ProgressResetDialog.h"
#include "ui/elements/UIScreen.h"
#include "ui/frontend/Dialog.h"
#include "ui/frontend/ScreenManager.h"

namespace dialogtest
{

using fetest::FrontEndWorld;
using uitest::SentCommands;

class RecordingAnswers : public GeneralDialogActivationListener
{
public:
    void OnDialogResult(int32_t result) override
    {
        answers.push_back(result);
        // Calling an empty std::function throws, so the check is what makes the callback optional.
        // It runs after the push and therefore finds the current result already in `answers`.
        if (onAnswer)
        {
            onAnswer(result);
        }
    }
    std::vector<int32_t> answers;
    std::function<void(int32_t)> onAnswer;
};

class DialogWorld
{
public:
    // The main menu (2) and a play session (3) as recording states; the
    // world starts in `initialState` with the stores' answers taken.
    // `switches` and `archive` go to the FrontEndWorld.
    explicit DialogWorld(int32_t initialState = 2,
                         std::map<std::string, formats::UIScreenDesc> screens = {},
                         const std::string& switches = std::string(),
                         const std::string& archive = std::string())
        : world(std::move(screens), switches, true, archive)
    {
        FrontEnd& frontEnd = world.frontEnd();
        // Both states go in before Start below, which is given the id of the one to begin with.
        for (int32_t id : {2, 3})
        {
            frontEnd.AddState(id,
                              std::make_unique<fetest::RecordingState>(id, &journal, &frontEnd));
        }
        DialogManager& dialogs = frontEnd.GetDialogs();
        dialogs.AddDialog(DialogId::Options, std::make_unique<OptionsV2Dialog>(&frontEnd));
        dialogs.AddDialog(DialogId::General, std::make_unique<GeneralDialog>(&frontEnd));
        dialogs.AddDialog(DialogId::PressKey, std::make_unique<PressKeyForActionDialog>(&frontEnd));
        dialogs.AddDialog(DialogId::ProgressReset,
                          std::make_unique<ProgressResetDialog>(&frontEnd));
        dialogs.AddDialog(DialogId::Controls, std::make_unique<ControlsDialog>(&frontEnd));
        // The manager took ownership of the dialogs above, so the typed pointers are fetched back
        // from it, which has to come after the registration.
        general = dialogs.Get<GeneralDialog>(DialogId::General);
        options = dialogs.Get<OptionsV2Dialog>(DialogId::Options);
        prompt = dialogs.Get<PressKeyForActionDialog>(DialogId::PressKey);
        reset = dialogs.Get<ProgressResetDialog>(DialogId::ProgressReset);
        controls = dialogs.Get<ControlsDialog>(DialogId::Controls);
        world.Start(initialState);
        world.Step();
    }

    FrontEnd& frontEnd() { return world.frontEnd(); }
    SentCommands Step(const std::vector<InputEvent>& inputs = {},
                      const RenderThreadEventList& events = {})
    {
        return world.Step(inputs, events);
    }
    template <class Action> SentCommands InStep(Action action) { return world.InStep(action); }
    // The element of a screen by name.
    template <class T = UIElement> T* Find(const char* screen, const char* name)
    {
        // The cast gives null when the element is not a T. Tests that follow the pointer at once
        // rely on asking for the right type.
        return dynamic_cast<T*>(
            frontEnd().FindScreenElement(frontEnd().GetScreenIndex(screen), name));
    }
    UIScreen* Screen(const char* name)
    {
        return frontEnd().GetScreenManager().GetScreen(frontEnd().GetScreenIndex(name));
    }
    void Store(int32_t key, int32_t value) { world.services().SetInt(world.user(), key, value); }
    int32_t Stored(int32_t key, int32_t defaultValue)
    {
        return world.services().GetIntOr(world.user(), key, defaultValue);
    }

    // Declared before `world`, so it is built first and destroyed last: the recording states
    // inside the front end are given its address.
    std::vector<std::string> journal;
    FrontEndWorld world;
    // These five pointers are borrowed from the dialog manager and must not be deleted here.
    GeneralDialog* general = nullptr;
    OptionsV2Dialog* options = nullptr;
    PressKeyForActionDialog* prompt = nullptr;
    ProgressResetDialog* reset = nullptr;
    ControlsDialog* controls = nullptr;
};

// Builds the event for Enter (13) on `sender`. Another `device` changes only the input id, so the
// key stays 13 even when a pad's id is passed.
inline UIEvent Activated(UIElement* sender, int32_t device = kKeyboardInputId)
{
    InputEvent input(InputEventType::KeyDown);
    input.key = 13;
    input.inputId = device;
    return UIEvent(UIEventType::Activated, sender, input);
}

} // namespace dialogtest
