#pragma once
// One loaded screen file: a root panel holding the element tree, a show and
// hide state with animated transitions, the focus (the element keyboard and
// controller act on), navigation between focusable elements, pointer
// picking through the UI camera, and the listeners to which it raises UI
// events. The screen manager loads every screen at start and forwards
// update, render sync, input and show/hide calls to the visible ones.
//
// Screen file (little-endian; strings with a 7-bit length), read by Load
// after the manager has checked the magic 'N' 'R' 'C' 'S':
//   int32 version (10..53); int32 element count; the element records (each
//   an int32 type id, the common record, the widget's record); from version
//   17 a reserved flag (byte) and two reserved floats; at versions 17..22
//   four more floats that are ignored; from 23 seven reserved floats; from
//   22 the help-button labels; from 40 the captures-pointer flag (byte).
// Every element reader gets the file's version.
//
// A file that cannot be read whole, has a version outside 10..53 or names an
// unknown element type is refused whole: Load logs one line naming it and
// the screen keeps no root (nothing is shown, updated or found).
//
// Main thread only.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/elements/HelpButtonLabels.h"
#include "ui/elements/Panel.h"
#include "ui/elements/UIElement.h"
#include "ui/elements/UIEvent.h"

class BinaryReader;
class HelpButtonBar;
class RenderBuffer;
class StringPool;
class UIAnimationLibrary;

enum class UIScreenState : int32_t
{
    Shown = 0,
    Hidden = 1,
    Showing = 2,
    Hiding = 3,
};

class UIScreen
{
public:
    static constexpr uint32_t kMagic = 0x5343524Eu; // 'N' 'R' 'C' 'S' in file order
    static constexpr int32_t kMinVersion = 10;
    static constexpr int32_t kMaxVersion = 53;
    static constexpr int kReservedValueCount = 9;

    UIScreen();
    ~UIScreen();
    UIScreen(const UIScreen&) = delete;
    UIScreen& operator=(const UIScreen&) = delete;

    // Reads from the version on. `source` names the file in the log line of
    // a refusal. False refuses the screen: it then has no root.
    bool Load(BinaryReader& reader, UIAnimationLibrary& library, const StringPool& strings,
              const std::string& source = std::string());
    bool HasRoot() const { return m_root != nullptr; }
    Panel* GetRoot() const { return m_root.get(); }

    // The transitions; each settles the focus after a show.
    void Show(float aspect, float safeZone);
    void Hide();
    // Completes a transition whose animations are over, then updates the
    // tree.
    void Update(float dt, float aspect, float safeZone, float& depthCounter);
    void SyncRenderObjects(RenderBuffer& buffer, const StringPool& strings,
                           int32_t& priorityCounter);
    void SpawnIfVisible(RenderBuffer& buffer);
    void Despawn(RenderBuffer& buffer);
    void CollectPreloads(ObjectId batch, RenderBuffer& buffer);

    // Offers one input event to the focus, the tree and then the screen's
    // own navigation and pointer handling; raises what the widgets queued
    // and then one InputReceived. Returns whether anything consumed it or a
    // listener handled one of the events. Nothing is handled while hiding.
    bool HandleInput(const InputEvent& event, float aspect);
    // The screen's reading of an input event.
    static UINavigation ReadNavigation(const InputEvent& event);

    // Null clears the focus. The newly focused element asks for its focus
    // cue, and FocusChanged is raised with it as sender.
    void SetFocus(UIElement* element);
    // Null when nothing is focused or the element has gone (the focus is
    // then dropped).
    UIElement* GetFocused();
    // Moves the focus to the neighbour in that direction, skipping hidden
    // and disabled ones; false when nothing could take it.
    bool Navigate(UIDirection direction);

    UIElement* FindByNameHash(uint32_t hash);
    UIElement* FindById(int32_t id);
    int32_t NextFreeId() const;

    UIScreenState GetState() const { return m_state; }
    bool IsShownOrShowing() const
    {
        return m_state == UIScreenState::Shown || m_state == UIScreenState::Showing;
    }
    bool IsHidden() const { return m_state == UIScreenState::Hidden; }

    // Listeners are borrowed; a listener must be removed before it goes.
    void AddListener(UIEventListener* listener);
    void RemoveListener(UIEventListener* listener);
    // Stamps the screen's index and hands a copy to every listener in
    // order; true when any of them handled it.
    bool RaiseEvent(UIEvent event);

    int32_t GetIndex() const { return m_index; }
    void SetIndex(int32_t index) { m_index = index; }
    const std::string& GetName() const { return m_name; }
    void SetName(const std::string& name) { m_name = name; }
    int32_t GetLayer() const { return m_layer; }
    void SetLayer(int32_t layer) { m_layer = layer; }
    int32_t GetFocusId() const { return m_focusId; }
    bool CapturesPointer() const { return m_capturesPointer; }
    const HelpButtonLabels& GetHelpLabels() const { return m_helpLabels; }
    // What the screen's help bars should say now: the focused element's
    // labels, or the screen's own when the focus has none (or nothing is
    // focused).
    const HelpButtonLabels& GetShownHelpLabels();
    // Hands the set to every help bar of the tree (inside panels); each
    // resends its row only when the set differs from what it shows. The
    // bars are found once and again only after a panel's children changed;
    // the set handed last is not handed again.
    void SetHelpBarLabels(const HelpButtonLabels& labels);
    int32_t GetVersion() const { return m_version; }

private:
    // False with the reason when the screen cannot be read.
    bool ReadScreen(BinaryReader& reader, UIAnimationLibrary& library, const StringPool& strings,
                    std::string& reason);
    void SettleFocus();
    void Refuse(const std::string& source, const char* reason);

    int32_t m_index = -1;
    std::string m_name;
    std::unique_ptr<Panel> m_root;
    int32_t m_focusId = -1;
    UIScreenState m_state = UIScreenState::Hidden;
    int32_t m_layer = 0;
    std::vector<UIEvent> m_pendingEvents;
    bool m_reservedFlag = false;
    std::array<float, kReservedValueCount> m_reservedValues;
    bool m_capturesPointer = false;
    HelpButtonLabels m_helpLabels;
    // The help bars of the tree as found at m_helpBarsGeneration (see
    // Panel::GetTreeGeneration), and the set they were handed last.
    std::vector<HelpButtonBar*> m_helpBars;
    uint64_t m_helpBarsGeneration = 0;
    bool m_helpBarsFound = false;
    HelpButtonLabels m_helpBarLabels;
    std::vector<UIEventListener*> m_listeners;
    int32_t m_version = 0;
};
