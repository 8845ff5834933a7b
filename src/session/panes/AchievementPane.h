#pragma once
// The achievement list (pane 9), opened at a trophy wall: every achievement
// of the game in a two-column grid with its icon and the player's progress
// (shown up to 99; a completed one shows its unlocked icon instead), and the
// name and text of the selected one. B or Back returns to the health bar.
//
// Main thread only.
#include <cstdint>
#include <vector>

#include "session/panes/PlayerUIPane.h"

class StaticArt;
class TouchItemList;

class AchievementPane : public PlayerUIPane
{
public:
    static constexpr int32_t kColumns = 2;
    static constexpr int32_t kTextProgress = 11;
    static constexpr int32_t kMaxShownPercent = 99;

    AchievementPane(PlayerPanel& owner, UIElement* panel);
    bool AllowsGameInput() override { return false; }
    bool IsReady() override { return true; }
    void Refresh() override { ShowName(m_name); }
    void OnShow() override;
    void OnHide() override;
    void Update(bool blocked, ControllerInput& input, PooledRenderBuffer& buffer) override;
    UIElement* GetRoot() override { return m_root; }

    void SetEntity(uint16_t entity) { m_entity = entity; }
    uint16_t GetEntity() const { return m_entity; }
    TouchItemList* GetGrid() const { return m_grid; }

private:
    void Rebuild();
    // Selects the cell and shows its description; true when the cell holds
    // a completed achievement.
    bool Select(int32_t column, int32_t row);
    bool IsValid(int32_t column, int32_t row) const;
    int32_t Count() const;

    uint16_t m_entity = 0;
    UIElement* m_root;
    UIElement* m_cellTemplate;
    TouchItemList* m_grid;
    StaticArt* m_portrait;
    Label* m_name;
    Label* m_achievementName;
    Label* m_description;
    std::vector<UIElement*> m_highlights;
};
