#pragma once
// The consumables shop (pane 8), opened at a vendor: the consumables on
// offer in a two-column grid with their price in coins and the count the
// player holds; A buys one. Four pips show how many super consumables the
// player holds. A consumable stays undiscovered until the player owns every
// item it requires.
//
// Purchases go through the player slots, which save the progress on
// success.
//
// Main thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Color.h"
#include "session/panes/PaneParts.h"
#include "session/panes/PlayerUIPane.h"

class ConsumableTemplate;
class StaticArt;
class StatsComparisonPanel;
class StoreOffer;
class TouchItemList;

class StoreConsumablesPane : public PlayerUIPane
{
public:
    static constexpr int32_t kColumns = 2;
    static constexpr int32_t kPips = 4;
    static constexpr float kCounterRate = 15.0f;
    static constexpr float kColourReturn = 4.0f;
    static constexpr float kPulseRate = 8.0f;
    static constexpr int32_t kTextCount = 10;
    static constexpr int32_t kTextCoins = 14;
    static constexpr int32_t kTextNew = 156;
    static constexpr int32_t kTextNothingHere = 168;
    static constexpr Color kGrey = paneparts::kShopGrey;
    static constexpr Color kSoldOut{0.502f, 0.502f, 0.502f, 1.0f};

    // What one grid entry shows; the elements belong to the grid's cell.
    struct Entry : paneparts::ShopCell
    {
        const ConsumableTemplate* consumable = nullptr;
    };

    StoreConsumablesPane(PlayerPanel& owner, UIElement* panel);
    ~StoreConsumablesPane() override;
    bool AllowsGameInput() override { return false; }
    bool IsReady() override { return true; }
    void Refresh() override { ShowName(m_name); }
    void OnShow() override;
    void OnHide() override;
    void Update(bool blocked, ControllerInput& input, PooledRenderBuffer& buffer) override;
    UIElement* GetRoot() override { return m_root; }

    // The vendor and what its store offers, for the next time the pane
    // shows; an offer without consumables (or none) sells every consumable
    // shown in stores.
    void SetStore(uint16_t entity, std::unique_ptr<StoreOffer> offer);
    uint16_t GetEntity() const { return m_entity; }

    const std::vector<const ConsumableTemplate*>& GetOffered() const { return m_offered; }
    const std::vector<Entry>& GetEntries() const { return m_entries; }
    TouchItemList* GetGrid() const { return m_grid; }
    const Color& GetCoinsColour() const { return m_coinsColour; }
    StatsComparisonPanel& GetStats() { return *m_stats; }

private:
    uint32_t SlotIndex() const;
    int32_t Held(const ConsumableTemplate& consumable) const;
    bool IsValid(int32_t column, int32_t row) const;
    const Entry* Selected() const;
    void Rebuild();
    void Select(int32_t column, int32_t row);
    void RefreshEntries();
    void Buy(PooledRenderBuffer& buffer);

    uint16_t m_entity = 0;
    std::unique_ptr<StoreOffer> m_nextOffer;
    std::unique_ptr<StoreOffer> m_offer;
    UIElement* m_root;
    Label* m_coins;
    StaticArt* m_portrait;
    UIElement* m_pips[kPips] = {};
    Label* m_name;
    UIElement* m_entryTemplate;
    TouchItemList* m_grid;
    std::unique_ptr<StatsComparisonPanel> m_stats;
    Color m_coinsColour{1.0f, 1.0f, 1.0f, 1.0f};
    float m_pulse = 0.0f;
    float m_shownCoins = 0.0f;
    std::vector<Entry> m_entries;
    std::vector<const ConsumableTemplate*> m_offered;
};
