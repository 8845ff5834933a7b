#pragma once
// What the front end needs of the application that runs it. The front end
// is built below the executable, so the executable implements this
// interface and hands itself to the FrontEnd's constructor; states and
// dialogs reach these services through the FrontEnd's pass-throughs.
//
// Main thread only. The application outlives the front end.
#include <cstdint>
#include <map>

class PlatformServices;
class StringPool;

// Controller button number (the action) -> Windows virtual-key code. A
// lookup of a button without an entry means "no key".
using KeyBindingMap = std::map<int32_t, int32_t>;

// Binds `key` to `button` so that the key serves at most one button: every
// entry that already holds the key is erased first.
void AssignKeyBinding(KeyBindingMap& bindings, int32_t button, int32_t key);
// The key bound to the button, 0 when it has none.
int32_t KeyOfButton(const KeyBindingMap& bindings, int32_t button);

// The application's measurements of the last frame, in seconds.
struct FrameTimings
{
    float simulation = 0.0f;
    float render = 0.0f;
    float gpu = 0.0f;
    float frame = 0.0f;
};

class FrontEndApplication
{
public:
    virtual ~FrontEndApplication() = default;

    // The bindings in force; the reference stays valid until the next
    // SetKeyBindings or LoadKeyBindings.
    virtual const KeyBindingMap& GetKeyBindings() const = 0;
    // Applies the bindings to the input and stores them in the active user's
    // settings.
    virtual void SetKeyBindings(const KeyBindingMap& bindings) = 0;
    virtual KeyBindingMap GetDefaultKeyBindingMap() const = 0;
    // Whether the bindings differ from those stored for the active user.
    virtual bool KeyBindingsDifferFromSettings(const KeyBindingMap& bindings) const = 0;
    // Re-reads the active user's stored bindings and applies them.
    virtual void LoadKeyBindings() = 0;
    // While off, keyboard keys arrive as key events instead of buttons.
    virtual void SetKeyboardMappingEnabled(bool enabled) = 0;
    virtual void SetRumble(int32_t inputId, float strengthA, float strengthB) = 0;
    virtual void SetControllerColor(int32_t inputId, uint32_t color) = 0;
    // Asks the game to write the character progress of its local players
    // into the progress store (not yet to disk).
    virtual void StorePlayerProgress() = 0;
    // Null before the platform services exist.
    virtual PlatformServices* GetPlatformServices() = 0;
    // The current language's strings; lives as long as the application.
    virtual const StringPool& GetStringPool() const = 0;
    // The narrowest and widest aspect ratio the render side may show.
    virtual float GetAspectRatioMin() const = 0;
    virtual float GetAspectRatioMax() const = 0;
    virtual FrameTimings GetFrameTimings() const = 0;
    // Ends the main loop after the current frame.
    virtual void RequestQuit() = 0;
};
