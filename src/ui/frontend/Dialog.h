#pragma once
// The front end's modal windows. A dialog is one UI screen that a Dialog
// object listens to, shows on request and hides again when the player
// answers or backs out. The game registers its dialogs once at start in the
// front end's DialogManager by id; they live until the front end goes.
//
// The dialogs themselves belong to the session flow; the base lives here
// because the front end's manager updates and closes them.
//
// Main thread only; showing, hiding and focusing send commands into the
// front end's current buffer, so they are valid only during a step.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "render/ObjectId.h"
#include "render/RenderThreadEvent.h"
#include "ui/elements/UIEvent.h"

class FrontEnd;
class PooledRenderBuffer;

// Dialog ids as the game registers them.
struct DialogId
{
    enum : int32_t
    {
        General = 0,
        Options = 1,
        InGameMenu = 2,
        PressKey = 3,
        ProgressReset = 4,
        HostOptions = 5,
        Controls = 6,
    };
};

class Dialog : public UIEventListener
{
public:
    // The layer every dialog screen is given.
    static constexpr int32_t kScreenLayer = 10;

    explicit Dialog(FrontEnd* frontEnd) : m_frontEnd(frontEnd) {}
    ~Dialog() override = default;
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

    virtual void CollectPreloads(ObjectId batch, PooledRenderBuffer& buffer) = 0;
    // True while the dialog's screen is shown or showing.
    virtual bool IsShown() const = 0;
    // Once per step while shown.
    virtual void Update(PooledRenderBuffer& /*buffer*/, const RenderThreadEventList& /*events*/) {}
    virtual void Close() {}
    // Shows `text` (already localised) with one button that closes it; the
    // front end's notices to the player go through the general dialog.
    // False when this dialog cannot show one.
    virtual bool OpenNotice(const std::string& /*text*/) { return false; }

    // A back input: controller button 4 (B) or 9 (Back) pressed, or the
    // Escape key pressed, as the screen reports it in InputReceived.
    static bool IsBackInput(const UIEvent& event);

protected:
    // Looks the screen up, listens to it and gives it the dialog layer;
    // -1 (logged once) when it is missing.
    int32_t BindScreen(const char* name);
    // Shows the screen with its texts naming the controls of the player who
    // opened it: the device `inputId`, or without one (kNoInputId) the
    // owner of the dialogs now (a dialog opened from a player's menu), or
    // else the shared glyph map (a dialog for everybody).
    void ShowFor(int32_t screen, int32_t inputId = -1);

    FrontEnd* m_frontEnd;
};

// The dialogs by id, owned; every operation walks them in ascending id
// order.
class DialogManager
{
public:
    DialogManager() = default;
    ~DialogManager();
    DialogManager(const DialogManager&) = delete;
    DialogManager& operator=(const DialogManager&) = delete;

    // A second dialog under the same id replaces (and deletes) the first.
    void AddDialog(int32_t id, std::unique_ptr<Dialog> dialog);
    Dialog* GetDialog(int32_t id) const;
    template <class T> T* Get(int32_t id) const { return dynamic_cast<T*>(GetDialog(id)); }
    // Close of every shown dialog; their listeners are not told.
    void CloseAll();
    bool AreAllClosed() const;
    void CollectPreloads(ObjectId batch, PooledRenderBuffer& buffer);
    // Update of every shown dialog.
    void Update(PooledRenderBuffer& buffer, const RenderThreadEventList& events);

private:
    std::map<int32_t, std::unique_ptr<Dialog>> m_dialogs;
    // The dialogs up at the last update, kept only while a census runs.
    std::set<int32_t> m_censusShown;
};
