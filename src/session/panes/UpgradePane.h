#pragma once
// The upgrade statue's pane (pane 7): the character's three upgrade tracks
// (0 health, 1 stamina, 2 attack) as 15 pips each, the price of the
// selected track's next level, the stats with that level applied, and A to
// buy it with treasures. Some character levels raise a one-time hint.
//
// Main thread only.
#include <cstdint>
#include <memory>

#include "core/Color.h"
#include "session/panes/PlayerUIPane.h"

class StaticArt;
class StatsComparisonPanel;

class UpgradePane : public PlayerUIPane
{
public:
    static constexpr int32_t kTracks = 3;
    static constexpr int32_t kMaxLevel = 15;
    static constexpr float kPipMask = 21.0f;
    static constexpr float kPulseRate = 10.0f;
    static constexpr float kColourReturn = 4.0f;
    static constexpr float kHintSeconds = 3.0f;
    static constexpr int32_t kTextAffordable = 159;
    static constexpr int32_t kTextTooDear = 164;
    static constexpr int32_t kTextLevel = 165;
    static constexpr int32_t kTextMoney = 21;
    static constexpr int32_t kTextTrackName = 4600;

    UpgradePane(PlayerPanel& owner, UIElement* panel);
    ~UpgradePane() override;
    bool AllowsGameInput() override { return false; }
    bool IsReady() override { return true; }
    void Refresh() override { ShowName(m_name); }
    void OnShow() override;
    void OnHide() override;
    void Update(bool blocked, ControllerInput& input, PooledRenderBuffer& buffer) override;
    UIElement* GetRoot() override { return m_root; }

    void SetEntity(uint16_t entity) { m_entity = entity; }
    uint16_t GetEntity() const { return m_entity; }
    int32_t GetSelectedTrack() const { return m_selected; }
    const Color& GetTreasureColour() const { return m_treasureColour; }
    StatsComparisonPanel& GetStats() { return *m_stats; }

    // The pip mask of level 0..15 (315 at 0, 0 at 15).
    static float PipMask(int32_t level);

private:
    struct Row
    {
        UIElement* panel = nullptr;
        StaticArt* background = nullptr;
        StaticArt* pipsSelected = nullptr;
        StaticArt* pipsFilled = nullptr;
        UIElement* iconSelected = nullptr;
        UIElement* icon = nullptr;
        bool selected = false;
    };

    void SelectRow(Row& row, bool selected);
    void RefreshTracks();
    void RefreshLabels();
    void Buy(PooledRenderBuffer& buffer);
    int32_t Level(int32_t track) const;

    uint16_t m_entity = 0;
    StaticArt* m_portrait;
    Label* m_name;
    UIElement* m_root;
    Label* m_statDescription;
    Label* m_treasures;
    Label* m_level;
    Color m_treasureColour{0.0f, 0.0f, 0.0f, 0.0f};
    std::unique_ptr<StatsComparisonPanel> m_stats;
    Row m_rows[kTracks];
    int32_t m_selected = 0;
    float m_pulse = 0.0f;
};
