#pragma once
// The stats face and description face that every shop pane carries: the
// selected item's (or upgrade's) name and text, or eight character stats as
// they would be after the purchase, each green when it rises, red when it
// falls and white when it stays. Y switches between the faces.
//
// The panels are looked up below the container the owning pane names; a
// missing element makes what needs it do nothing.
//
// Main thread only.
#include <cstdint>
#include <map>
#include <string>

#include "core/Color.h"

class EquipmentTemplate;
class Label;
class PlayerPanel;
class StatMap;
class UIElement;

class StatsComparisonPanel
{
public:
    static constexpr int32_t kStatCount = 8;
    static constexpr int32_t kTextNumber = 10;
    static constexpr Color kRises{0.118f, 1.0f, 0.118f, 1.0f};
    static constexpr Color kFalls{1.0f, 0.118f, 0.118f, 1.0f};

    StatsComparisonPanel(PlayerPanel& owner, UIElement* container);

    // Sets the texts, then the stats face from the slot's stats now and with
    // the preview item (null: none) and upgrade levels (null: none).
    void Show(const std::string& name, const std::string& body, const EquipmentTemplate* preview,
              const std::map<int32_t, int32_t>* upgradePreview);
    void Toggle();
    // Replays the face that the flag selects.
    void Restore();
    bool IsStatsShown() const { return m_statsShown; }

    // The whole number shown for stat `row` (0..7 in the order armor,
    // attack, stamina, health, magic attack, flask heal, luck, SP) of value
    // v, before armor's floor of -999.
    static int32_t DisplayValue(int32_t row, float v);
    static int32_t StatId(int32_t row);

private:
    void PlayFaces();

    PlayerPanel& m_owner;
    UIElement* m_description;
    Label* m_name;
    Label* m_body;
    UIElement* m_stats;
    Label* m_labels[kStatCount];
    bool m_statsShown = false;
};
