/*
 * Finds the sample data, chooses headless drivers and implements the recording game's event,
 * update and factory slots. Input and updates share the step counter: keys are filed under the
 * update they precede, and Update then advances the counter and may ask to quit.
 */
#include "ShellTestKit.h"

#include <cstdlib>
#include <filesystem>

#include "render/RenderInterface.h"
#include "support/RecordingSoundManager.h"

namespace shelltest
{

std::string SampleArchive()
{
    // Resolving the running executable's link makes the path independent of the working directory.
    const auto folder = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    return (folder / "data.torve").string();
}

void UseHeadlessDrivers()
{
    // The final 0 keeps a value already in the environment.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
}

StepGame::StepGame() : Game(PlatformHandle{}, Game::Settings{}) {}

StepGame::~StepGame()
{
    ResetGameRunningForTesting();
}

void StepGame::OnPlatformEvent(const PlatformEvent& event)
{
    platformEvents.push_back(event.type);
    Game::OnPlatformEvent(event);
}

void StepGame::OnInputEvent(InputEvent& event)
{
    // The counter still holds the updates already run, so keys before the first Update go to entry
    // 0.
    if (keysPerStep.size() < static_cast<size_t>(steps + 1))
    {
        keysPerStep.resize(static_cast<size_t>(steps + 1));
    }
    // Only key presses: the devices announce themselves in the first
    // collection too.
    if (event.kind == InputEventType::KeyDown)
    {
        keysPerStep[static_cast<size_t>(steps)].push_back(event.key);
    }
}

void StepGame::Update()
{
    ++steps;
    // A step without input gets an empty entry too.
    if (keysPerStep.size() < static_cast<size_t>(steps))
    {
        keysPerStep.resize(static_cast<size_t>(steps));
    }
    calls.push_back("Update");
    if (steps == quitInStep)
    {
        RequestQuit();
    }
}

std::unique_ptr<RenderInterface> StepGame::CreateRenderInterface()
{
    if (!renderInterfaceMade)
    {
        return nullptr;
    }
    return Game::CreateRenderInterface();
}

std::unique_ptr<SoundManager> StepGame::CreateSoundManager()
{
    return std::make_unique<fjtest::RecordingSoundManager>();
}

} // namespace shelltest
