#pragma once
// What the shell's tests share: a game below App whose slots record what the
// frame does to them (for the frame, focus, input and key-binding cases), the
// sample data beside the test executable, and the environment every
// in-process run of the program needs.
#include <cstdint>
#include <string>
#include <vector>

#include "app/loc/StringPool.h"
#include "app/shell/Game.h"
#include "support/TestClock.h"

class SoundManager;

namespace shelltest
{

// The game executable of this build (generated).
const char* GameProgramPath();
// The sample archive copied beside the test executable.
std::string SampleArchive();
// Headless drivers for video and audio, unless the run chose others.
void UseHeadlessDrivers();

// Key bindings of the recording game: two rows.
inline const std::vector<KeyBindingRow>& TwoRowBindings()
{
    static const std::vector<KeyBindingRow> rows = {{21, 20, 65}, {3, 26, 75}};
    return rows;
}

// A Game with no front end: every slot records its call.
class StepGame : public Game
{
public:
    StepGame();
    ~StepGame() override;

    bool InitializeFileSystem() override { return fileSystemOpens; }
    StringPool* GetStringPool() override { return &strings; }
    void GetLoadingValue(float& value, int32_t) override { value = 0.0f; }
    bool StartGameThread() override { return gameThreadStarts; }
    void PreStep() override { calls.push_back("PreStep"); }
    void OnPlatformEvent(const PlatformEvent& event) override;
    void OnInputEvent(InputEvent& event) override;
    void Update() override;
    void PostStep() override { calls.push_back("PostStep"); }
    bool Shutdown() override
    {
        calls.push_back("Shutdown");
        return true;
    }
    bool ShutdownFileSystem() override
    {
        calls.push_back("ShutdownFileSystem");
        return true;
    }
    const std::vector<KeyBindingRow>& GetDefaultKeyBindings() const override
    {
        return TwoRowBindings();
    }

    // Steps run so far, and the keys pressed in each step.
    int32_t steps = 0;
    std::vector<std::vector<int32_t>> keysPerStep;
    std::vector<int32_t> platformEvents;
    std::vector<std::string> calls;
    StringPool strings;
    bool fileSystemOpens = true;
    bool gameThreadStarts = true;
    bool renderInterfaceMade = true;
    // The step (1-based) during which the game asks to quit; 0 never.
    int32_t quitInStep = 0;

protected:
    std::unique_ptr<RenderInterface> CreateRenderInterface() override;
    std::unique_ptr<SoundManager> CreateSoundManager() override;
};

} // namespace shelltest
