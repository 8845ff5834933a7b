#pragma once
// The two panes in which a player picks a character: the picture pane used
// outside the character screen (pane 3) and the animated puppet pane of the
// character screen (pane 5), which keeps a confirmed state. Browsing loads
// the browsed character's stored progress into the slot; confirming asks
// the host for the character (ClientCharacterSelect), which takes effect
// when the host's reservation comes back. Remote slots show what the other
// machine's player browses.
//
// Main thread only.
#include <cstdint>

#include "core/Rng.h"
#include "session/panes/PlayerUIPane.h"

class ITemplateLoader;

class Label;
class Puppet;
class StaticArt;

// The texture of a class's playable-character extension; 0 when the class,
// its template or the extension is missing.
uint32_t GetCharacterPicture(ITemplateLoader* loader, int32_t character);

class SelectCharacterPane : public PlayerUIPane
{
public:
    static constexpr float kFlipSeconds = 0.2f;
    static constexpr int32_t kTextLevel = 165;
    static constexpr int32_t kTextMoney = 21;

    SelectCharacterPane(PlayerPanel& owner, UIElement* panel);
    bool AllowsGameInput() override { return false; }
    void Refresh() override { ShowName(m_name); }
    void OnShow() override;
    void OnHide() override {}
    void Update(bool blocked, ControllerInput& input, PooledRenderBuffer& buffer) override;
    UIElement* GetRoot() override { return m_root; }

    void Next(int32_t step);
    void RefreshCharacter();
    int32_t GetShownCharacter() const { return m_shown; }
    bool IsFlipping() const { return m_flipping; }

private:
    bool m_flipping = false;
    float m_flipTime = 0.0f;
    float m_direction = 1.0f;
    UIElement* m_root;
    UIElement* m_leftArrow;
    UIElement* m_rightArrow;
    UIElement* m_character;
    StaticArt* m_picture;
    Label* m_level;
    Label* m_name;
    Label* m_money;
    UIElement* m_confirm;
    int32_t m_shown = 4;
};

class CharacterScreenSelectPane : public PlayerUIPane
{
public:
    static constexpr float kLevelPanelDelay = 0.5f;
    static constexpr float kFlashSeconds = 0.5f;
    // Three slots and four classes: one is always free, so four tries find
    // it; a fifth would only mean the reservations are inconsistent.
    static constexpr int32_t kMaxSearch = 4;
    // The shown class's name and a line of what it does, by class (0
    // shield, 1 axe, 2 hammer, 3 bow): a player picks a way to fight, not
    // a look.
    static constexpr int32_t kTextClassName = 9250;
    static constexpr int32_t kTextClassLine = 9254;
    // In place of the class's line while another player of the crew holds
    // the class shown: "Taken by <name>", over a greyed fighter.
    static constexpr int32_t kTextTakenBy = 9243;
    static constexpr float kTakenShade = 0.4f;

    CharacterScreenSelectPane(PlayerPanel& owner, UIElement* panel);
    bool AllowsGameInput() override;
    void Refresh() override { ShowName(m_name); }
    void OnShow() override;
    void OnHide() override;
    void Update(bool blocked, ControllerInput& input, PooledRenderBuffer& buffer) override;
    UIElement* GetRoot() override { return m_root; }

    void SetConfirmed(int32_t character);
    void Next(int32_t step);
    void RefreshCharacter();
    void Confirm(PooledRenderBuffer& buffer);
    void Withdraw(PooledRenderBuffer& buffer);
    bool IsConfirmed() const { return m_confirmed; }
    int32_t GetShownCharacter() const { return m_shown; }
    // The slot of another player who holds the class shown; -1 when none
    // does or this player has confirmed it.
    int32_t GetTakenBy() const { return m_takenBy; }

private:
    void SendRequest(int32_t character);
    // Marks the class shown as taken, or not, when that changed (or the
    // card was just filled in again).
    void ShowTaken(bool refreshed);

    UIElement* m_root;
    UIElement* m_leftArrow;
    UIElement* m_rightArrow;
    UIElement* m_levelPanel;
    Puppet* m_puppet;
    UIElement* m_ready;
    Label* m_name;
    Label* m_level;
    Label* m_money;
    Label* m_className;
    Label* m_classLine;
    UIElement* m_confirmLabel;
    Rng m_rng;
    bool m_flipping = false;
    float m_flipTime = 0.0f;
    float m_direction = 1.0f;
    bool m_confirmed = false;
    float m_flash = 0.0f;
    bool m_idlePlaying = false;
    float m_idleTimer = 0.0f;
    float m_levelDelay = 0.0f;
    int32_t m_shown = 4;
    int32_t m_takenBy = -1;
};
