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
#include <vector>

#include "core/Color.h"
#include "session/panes/PaneParts.h"
#include "session/panes/ShopPane.h"

class ConsumableTemplate;

class StoreConsumablesPane : public ShopPane
{
public:
    static constexpr int32_t kPips = 4;
    static constexpr int32_t kTextCount = 10;
    static constexpr int32_t kTextCoins = 14;
    static constexpr int32_t kTextNew = 156;
    static constexpr int32_t kTextNothingHere = 168;
    static constexpr Color kSoldOut{0.502f, 0.502f, 0.502f, 1.0f};

    // What one grid entry shows; the elements belong to the grid's cell.
    struct Entry : paneparts::ShopCell
    {
        const ConsumableTemplate* consumable = nullptr;
    };

    StoreConsumablesPane(PlayerPanel& owner, UIElement* panel);
    ~StoreConsumablesPane() override;
    void OnShow() override;
    void Update(bool blocked, ControllerInput& input, PooledRenderBuffer& buffer) override;

    // An offer without consumables (or none) sells every consumable shown
    // in stores.
    const std::vector<const ConsumableTemplate*>& GetOffered() const { return m_offered; }
    const std::vector<Entry>& GetEntries() const { return m_entries; }
    const Color& GetCoinsColour() const { return m_coinsColour; }

private:
    size_t EntryCount() const override { return m_entries.size(); }
    const paneparts::ShopCell& CellAt(size_t index) const override { return m_entries[index]; }
    void ClearEntries() override { m_entries.clear(); }
    void Select(int32_t column, int32_t row) override;
    void Buy(PooledRenderBuffer& buffer) override;
    int32_t Held(const ConsumableTemplate& consumable) const;
    const Entry* Selected() const;
    void Rebuild();
    void RefreshEntries();

    Label* m_coins;
    UIElement* m_pips[kPips] = {};
    Color m_coinsColour{1.0f, 1.0f, 1.0f, 1.0f};
    float m_shownCoins = 0.0f;
    std::vector<Entry> m_entries;
    std::vector<const ConsumableTemplate*> m_offered;
};
