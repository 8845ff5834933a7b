#pragma once
// The platform object's save-file side: whole-file loads and saves of the
// "SAVEGAME:" files, serialised by one process-wide save-file mutex, and the
// copyable handle through which the platform is passed around. The handle is
// opaque to the save stores: they only hand it back.
//
// A save never overwrites a file in place: the bytes go to a temporary file
// beside it ("<name>.tmp"), which is pushed to the disk and renamed over the
// old file, so a crash at any moment leaves the previous save or the new one
// whole. This needs the save folder mounted with MountSaveGame.
//
// Thread-safe: the save stores' workers call the file operations.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class Game;
class Platform;
class SaveFolderSource;
struct SDL_Window;

// A copyable handle on the platform object; null in tests and tools.
struct PlatformHandle
{
    Platform* platform = nullptr;
};

// The platform object: the one owner of the game window and the game object,
// which runs the main loop. Its start-up, loop and window operations
// (Init, Run, PumpEvents and the handle's window calls) belong to the
// executable and are defined by the shell library (app/shell/Platform.cpp);
// the whole-file save operations below are static and serve the save stores
// without an object.
class Platform
{
public:
    // Start-up, main loop and shutdown; main thread only.
    Platform();
    ~Platform();
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;

    // SDL, the log file and the window titled "Loading...". False when SDL
    // or the window cannot be made (said on standard output or in the log).
    bool Init();
    // Mounts the save folder, creates and starts the game, runs the main
    // loop and shuts everything down. The game's start-up status: 0 after a
    // normal run, the failing status otherwise (-1 when a start of the game
    // thread failed).
    int32_t Run();
    // One sweep of the window's events and one frame of the game; true when
    // the main loop must end.
    bool PumpEvents();
    // SDL scan code to key code (0 for keys the table lacks).
    static int32_t TranslateScancode(int32_t scancode);

    SDL_Window* GetWindow() const { return m_window; }
    Game* GetGame() const { return m_game.get(); }
    void GetWindowSize(int32_t& width, int32_t& height) const;
    // 0 windowed, 1 full screen at the desktop size, 2 exclusive; other
    // values do nothing. Without a display (SDL's offscreen or dummy
    // driver) the window keeps its size: there is no desktop to fill, and
    // the offscreen driver's drawing surface keeps the size the window was
    // made with.
    void SetFullscreenMode(int32_t mode);
    // The preference directory, ending with a separator; empty without one.
    const std::string& GetPreferenceDirectory() const { return m_preferenceDirectory; }

    // Called before every frame of the main loop (tests script input and
    // the clock through it); may be empty.
    using FrameHook = void (*)(Platform& platform, int32_t frame, void* context);
    void SetFrameHook(FrameHook hook, void* context)
    {
        m_frameHook = hook;
        m_frameHookContext = context;
    }
    // Seconds each turn of the main loop takes at least (0: as fast as it
    // can); the executable sets one frame of 60 a second so that a backend
    // that does not wait for the display does not spin a core.
    void SetFramePacing(float seconds) { m_framePacing = seconds; }
    // The size the window is made with (1280 x 720 unless set): tools that
    // take pictures of another shape set it before Init, since SDL's
    // offscreen driver keeps drawing at the size the window was made with.
    // Sizes outside 64..8192 are ignored.
    void SetInitialWindowSize(int32_t width, int32_t height);

    // Whole-file status codes.
    static constexpr int32_t kLoadComplete = 1;
    static constexpr int32_t kLoadShort = 2;
    static constexpr int32_t kLoadNotOpened = 3;
    static constexpr int32_t kSaveComplete = 4;
    static constexpr int32_t kSaveNotOpened = 5;
    static constexpr int32_t kSaveShort = 6;

    static constexpr const char* kSaveGamePrefix = "SAVEGAME:";
    static constexpr const char* kTemporarySuffix = ".tmp";
    static constexpr const char* kDamagedSuffix = ".damaged";
    static constexpr int kMaxDamagedCopies = 100;
    // Save files are read whole into memory: a larger one is refused (as a
    // read error) before anything is allocated for it, and never written.
    static constexpr int32_t kMaxSaveFileSize = 16 * 1024 * 1024;

    // Mounts the preference directory (ending with '/') as "SAVEGAME:" in the
    // process-wide file-source registry, which must exist, and makes it the
    // folder saves are committed in. The registry owns the source.
    static void MountSaveGame(const std::string& preferenceDirectory);

    // Reads "SAVEGAME:" + name whole. 1: read and not empty; 2: empty, read
    // short or above kMaxSaveFileSize; 3: no source opens it or the read
    // fails. The handle and user id are not needed on this platform.
    static int32_t LoadSaveFile(PlatformHandle handle, uint64_t userId, const std::string& name,
                                std::vector<uint8_t>& out);
    // Replaces "SAVEGAME:" + name with the bytes. 4: written; 5: not opened,
    // not committed, or more than kMaxSaveFileSize bytes; 6: written short.
    // On 5 and 6 the old file is intact.
    static int32_t SaveSaveFile(PlatformHandle handle, uint64_t userId, const std::string& name,
                                const std::vector<uint8_t>& bytes);
    // Renames a damaged save to name + ".damaged", or when that is taken to
    // the first free name + ".damaged.2", ".damaged.3", ... up to
    // kMaxDamagedCopies, so the next save does not destroy what may still be
    // recovered. A kept copy is never replaced; with every name taken the
    // file stays where it is and false is returned.
    static bool MoveSaveFileAside(const std::string& name);

    // The lock every whole-file save operation holds. A holder keeps the
    // stores' workers away from the disk.
    static std::mutex& GetSaveFileMutex();

    // Test seam: while set, SaveSaveFile stops after writing the temporary
    // file and reports 5, as if the process had died before the rename.
    static void InterruptSavesForTesting(bool interrupt);

    // Called by a save folder as it is destroyed.
    static void ForgetSaveFolder(SaveFolderSource* folder);

private:
    std::unique_ptr<Game> m_game;
    SDL_Window* m_window = nullptr;
    int32_t m_windowWidth = 0;
    int32_t m_windowHeight = 0;
    std::string m_preferenceDirectory;
    FrameHook m_frameHook = nullptr;
    void* m_frameHookContext = nullptr;
    float m_framePacing = 0.0f;
    bool m_headlessFullscreenLogged = false;
    int32_t m_initialWidth = 1280;
    int32_t m_initialHeight = 720;
};
