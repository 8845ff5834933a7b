#pragma once
// What the equipment and consumables shops share: the shopkeeper and the
// offer the pane opens with, the two-column grid of cells with its scroll
// bar, the stats comparison, and the steps of an update that move the
// selection, buy and leave. The shops keep their own entries; the grid's
// cell k + 1 holds entry k.
//
// Main thread only.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/Color.h"
#include "session/panes/PaneParts.h"
#include "session/panes/PlayerUIPane.h"

class StaticArt;
class StatsComparisonPanel;
class StoreOffer;
class TouchItemList;

class ShopPane : public PlayerUIPane
{
public:
    static constexpr int32_t kColumns = 2;
    static constexpr float kCounterRate = 15.0f;
    static constexpr float kColourReturn = 4.0f;
    static constexpr float kPulseRate = 8.0f;
    static constexpr Color kGrey = paneparts::kShopGrey;

    ~ShopPane() override;
    bool AllowsGameInput() override { return false; }
    bool IsReady() override { return true; }
    void Refresh() override { ShowName(m_name); }
    void OnHide() override;
    UIElement* GetRoot() override { return m_root; }

    // The shopkeeper and what its store offers, for the next time the pane
    // shows.
    void SetStore(uint16_t entity, std::unique_ptr<StoreOffer> offer);
    uint16_t GetEntity() const { return m_entity; }
    TouchItemList* GetGrid() const { return m_grid; }
    StatsComparisonPanel& GetStats() { return *m_stats; }

protected:
    // The pane's root `rootName` below `panel`, with the stats panel
    // `statsName` below the root.
    ShopPane(PlayerPanel& owner, UIElement* panel, const char* rootName, const char* statsName);

    uint32_t SlotIndex() const;
    // Portrait and name; the offer set for this showing replaces the last.
    void OpenShop();
    bool IsValid(int32_t column, int32_t row) const;
    // The selected cell's entry; -1 for none.
    int32_t SelectedIndex() const;
    // The stick and pad moves (each with the roll cue) and the stats
    // toggle; whether left or right was pressed.
    bool MoveSelection(const ControllerInput& input, PooledRenderBuffer& buffer);
    // A buys the selected entry; B or Back goes back to the health bar.
    void BuyOrLeave(const ControllerInput& input, PooledRenderBuffer& buffer);
    // One step of the selected cell's pulsing background.
    void Pulse();

    virtual size_t EntryCount() const = 0;
    virtual const paneparts::ShopCell& CellAt(size_t index) const = 0;
    virtual void ClearEntries() = 0;
    virtual void Select(int32_t column, int32_t row) = 0;
    virtual void Buy(PooledRenderBuffer& buffer) = 0;

    uint16_t m_entity = 0;
    std::unique_ptr<StoreOffer> m_nextOffer;
    std::unique_ptr<StoreOffer> m_offer;
    UIElement* m_root;
    StaticArt* m_portrait;
    Label* m_name;
    UIElement* m_entryTemplate;
    TouchItemList* m_grid;
    std::unique_ptr<StatsComparisonPanel> m_stats;
    float m_pulse = 0.0f;
};
