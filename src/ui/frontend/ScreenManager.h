#pragma once
// Every UI screen of the game, loaded once at start from the screen files of
// one archive folder and named afterwards by its index. The manager keeps
// the visible screens (shown, showing or hiding) in ascending layer order;
// that order is the drawing order, the update order and, reversed, the order
// in which input is offered. Among screens of one layer the one shown last
// is on top.
//
// An index that names no screen (-1 from a failed lookup included) makes
// every operation do nothing (or answer false / null / -1).
//
// The skin is borrowed from its owner, the front end; the render side is
// sent a handle that shares it (SharedSkin) at the first update.
//
// Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "render/ObjectId.h"
#include "ui/elements/HelpButtonLabels.h"

class ConsoleFileSystem;
class PooledRenderBuffer;
class StringPool;
class UIAnimationLibrary;
class UIElement;
class UIEventListener;
class UIScreen;
class UISkin;
struct InputEvent;

class ScreenManager
{
public:
    static constexpr uint32_t kScreenMagic = 0x5343524Eu; // 'N' 'R' 'C' 'S'
    static constexpr int32_t kTargetSizeLimit = 65536;
    static constexpr size_t kMaxNameLength = 255;

    // `strings` must outlive the manager. `skin` may be empty.
    ScreenManager(const StringPool* strings, std::weak_ptr<UISkin> skin, float aspectRatioMin,
                  float aspectRatioMax);
    ~ScreenManager();
    ScreenManager(const ScreenManager&) = delete;
    ScreenManager& operator=(const ScreenManager&) = delete;

    // Loads every file whose registered name starts with the folder path;
    // files without the screen magic are skipped without a word. Null
    // reads nothing.
    void LoadAll(const char* folder, ConsoleFileSystem* fileSystem);
    // One screen file, magic first; returns its index, or -1 when it is no
    // screen file (nothing is appended then).
    int32_t LoadScreen(const uint8_t* data, int32_t size, const std::string& name);

    int32_t GetScreenCount() const { return static_cast<int32_t>(m_screens.size()); }
    // Null for an index that names no screen.
    UIScreen* GetScreen(int32_t index) const;
    // The first screen of that name, compared without regard to case; -1.
    int32_t FindByName(const std::string& name) const;
    UIElement* FindElement(int32_t index, const char* name) const;
    int32_t GetNextElementId(int32_t index) const;
    // A listener is added once.
    void AddListener(int32_t index, UIEventListener* listener);
    void AddListenerToAll(UIEventListener* listener);
    // Counts the next time the screen is shown; the visible list is not
    // re-sorted.
    void SetLayer(int32_t index, int32_t layer);
    void SetFocus(int32_t index, UIElement* element);

    // Starts the show transition; a screen already visible keeps its render
    // objects and moves to the top of its layer.
    void Show(PooledRenderBuffer& buffer, int32_t index);
    // Starts the hide transition; the screen stays visible until it ends.
    void Hide(int32_t index);
    bool IsShown(int32_t index) const;
    // Offers the event to the visible screens from the top; true when one
    // consumed it.
    bool HandleInput(const InputEvent& event);
    // Also hands every help bar of the visible screens the labels of the
    // top screen that has any (CurrentHelpLabels).
    void Update(float dt, float aspectRatio, float uiScale, PooledRenderBuffer& buffer);
    // The labels of the focused element of the topmost shown (or showing)
    // screen, or that screen's own when its focus has none; screens whose
    // focus and own set are both empty are passed over. Empty when no
    // screen has any.
    HelpButtonLabels CurrentHelpLabels() const;
    void SendLimits(PooledRenderBuffer& buffer);
    void CollectSkinPreloads(ObjectId batch, PooledRenderBuffer& buffer);
    void CollectScreenPreloads(int32_t index, ObjectId batch, PooledRenderBuffer& buffer);
    // Removes the render objects of every visible screen and empties the
    // list; the screens' states stay as they are.
    void RemoveAllVisible(PooledRenderBuffer& buffer);

    const std::vector<UIScreen*>& GetVisible() const { return m_visible; }
    float GetAspectRatio() const { return m_aspectRatio; }
    float GetUIScale() const { return m_uiScale; }

    // The file name without folder and extension, as screens are named.
    static std::string ScreenNameOf(const std::string& path);

private:
    bool IsVisible(const UIScreen* screen) const;
    void Unlink(const UIScreen* screen);

    std::vector<std::unique_ptr<UIScreen>> m_screens;
    // Each screen's file, by index (0 for one loaded from memory).
    std::vector<uint32_t> m_fileIds;
    std::vector<UIScreen*> m_visible;
    bool m_skinPending = true;
    std::weak_ptr<UISkin> m_skin;
    float m_aspectRatio = 1.5f;
    float m_uiScale = 1.0f;
    float m_aspectRatioMin;
    float m_aspectRatioMax;
    const StringPool* m_strings;
    std::unique_ptr<UIAnimationLibrary> m_animations;
};
