#pragma once
// The player's heads-up display in a level (pane 4): portrait and name, a
// health bar whose lost part drains after a delay, stamina in whole and
// partial pips, flasks, coins, treasures and keys, the super pips, the combo
// counter, the revive mark and the death clock while the player is down.
// The level hands the values in through ShowHealthBar; coins and treasures
// are read from the slot's progress. ShowLevel shows the player's level in
// place of the bars.
//
// A maximum health of 0 draws an empty bar and a maximum stamina of 0 no
// stamina; nothing divides by either.
//
// Main thread only.
#include <cstdint>

#include "session/panes/PlayerUIPane.h"

class StaticArt;

struct HealthBarValues
{
    float health = 3.0f;
    float maxHealth = 3.0f;
    int32_t flasks = 0;
    int32_t keys = 0;
    float deathClock = 0.0f;
    float stamina = 1.0f;
    float maxStamina = 1.0f;
    int32_t superPips = 0;
    int32_t combo = 0;
    bool revive = false;
};

class InGameHealthBarPane : public PlayerUIPane
{
public:
    static constexpr float kHealthWidth = 180.0f;
    static constexpr float kDrainDelay = 0.7f;
    static constexpr float kDrainRate = 100.0f;
    static constexpr float kPipWidth = 45.0f;
    static constexpr float kFrameBase = 95.0f;
    static constexpr float kCapBase = 103.0f;
    static constexpr float kShakeFall = 0.02f;
    static constexpr float kClockRedFraction = 0.85f;
    static constexpr int32_t kTextCount = 10;
    static constexpr int32_t kTextCoins = 15;
    static constexpr int32_t kTextCombo = 16;
    static constexpr int32_t kTextKeys = 18;
    static constexpr int32_t kTextTreasures = 20;
    static constexpr int32_t kTextLevel = 165;
    static constexpr const char* kFlaskEquipment =
        "DATA:EQUIPMENT\\FLASKS\\DEFAULT_FLASK01.EQUIPMENT";

    InGameHealthBarPane(PlayerPanel& owner, UIElement* panel);
    void Refresh() override { ShowName(m_name); }
    void OnShow() override;
    void OnHide() override;
    void Update(bool blocked, ControllerInput& input, PooledRenderBuffer& buffer) override;
    UIElement* GetRoot() override { return m_root; }

    // Shows the bars; the values are drawn by the next update.
    void ShowHealthBar(const HealthBarValues& values);
    void ShowLevel();

    const HealthBarValues& GetValues() const { return m_values; }
    float GetShownHealth() const { return m_shownHealth; }

private:
    void Draw();
    void DrawHealth();
    void DrawStamina();
    void DrawCounters();
    void DrawCombo();

    UIElement* m_root;
    UIElement* m_bars;
    UIElement* m_progress;
    Label* m_level;
    StaticArt* m_healthBar;
    StaticArt* m_healthChange;
    StaticArt* m_healthBackground;
    StaticArt* m_stamBar;
    StaticArt* m_stamChange;
    StaticArt* m_stamFrame;
    StaticArt* m_stamBackground;
    UIElement* m_stamCap;
    StaticArt* m_portrait;
    Label* m_name;
    UIElement* m_coinsPanel;
    Label* m_coins;
    UIElement* m_keysPanel;
    Label* m_keys;
    UIElement* m_treasuresPanel;
    Label* m_treasures;
    Puppet* m_flaskPuppet;
    Label* m_flaskLabel;
    Label* m_deathClock;
    UIElement* m_superEffect;
    UIElement* m_superPips[4];
    Label* m_combo;
    UIElement* m_revive;

    HealthBarValues m_values;
    float m_previousHealth = 3.0f;
    int32_t m_shownFlasks = -1;
    int32_t m_shownKeys = -1;
    int32_t m_shownCoins = -1;
    int32_t m_shownTreasures = -1;
    int32_t m_shownCombo = -1;
    bool m_comboShown = true;
    float m_targetHealth = 0.0f;
    float m_shownHealth = 0.0f;
    float m_drainDelay = 0.0f;
};
