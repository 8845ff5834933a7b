#pragma once
// Session sub-state 6: the results after a voyage. The host gathers every
// player's statistics of this session (each machine sends its own players'),
// broadcasts the table, and every machine then presents it in timed phases:
// the player panels, the voyage's treasures landing on the treasure table,
// the coins and kills counted up as growing piles, and a prompt to confirm.
// When every player with results has confirmed (or after 10 s) the host
// takes the party home.
//
// Phases: 0 waiting for results (the host broadcasts once all arrived or
// after 8 s; a client repeats its report every second meanwhile, as its
// credits may have ended before the host's, whose credits drop a report
// that comes too early), 1-2 panels, 3-7 treasures, 8 and 11 coins, 10 and 9 kills,
// 12 confirm. A confirm press hurries the current phase; some phases pass the
// press on to the next.
//
// Peers are checked: the results table is taken only from the host (client
// 0) and only while waiting for it, and a player's results or ready count
// only when the sender owns that slot. The host shows a peer's results no
// higher than it saw that player could have gathered and no lower than 0
// (ResultBounds.h), logging the cut a line a while for each peer
// (OnlineState::PassPeerLine), and every machine logs where the host's table differs from
// what it counted for its own players.
//
// Main thread only.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "render/ObjectId.h"
#include "session/states/PuppetSceneView.h"
#include "session/states/ResultBounds.h"
#include "session/states/StateManagerNet.h"

class EntityTemplate;
class HostGameResults;
class Label;
class Panel;
class Puppet;
class UIElement;

class VoyageEndState : public OnlineSubState
{
public:
    static constexpr int32_t kSlots = 3;
    // Statistics 1-5 of the current-session row travel.
    static constexpr int32_t kResultValues = 5;
    static constexpr int32_t kKillsStatistic = ResultBounds::kKillsStatistic;
    static constexpr int32_t kCoinsStatistic = ResultBounds::kCoinsStatistic;
    static constexpr int32_t kTreasuresStatistic = ResultBounds::kTreasuresStatistic;
    static constexpr float kResultsWait = 8.0f;
    static constexpr float kConfirmWait = 10.0f;
    // How often a client repeats its players' results while it waits for the
    // host's table.
    static constexpr float kReportRepeat = 1.0f;
    static constexpr float kPileSeconds = 1.2f;
    static constexpr float kPanelSpacing = 500.0f;
    static constexpr float kPanelDelay = 0.25f;
    static constexpr float kPlayersY = 20.0f;
    static constexpr float kMaxSpacing = 150.0f;
    static constexpr float kTreasureRow = 1000.0f;
    static constexpr float kTreasureCentre = 750.0f;
    static constexpr int32_t kStartMaxCoins = 60;
    static constexpr int32_t kStartMaxKills = 40;
    // Localised texts.
    static constexpr int32_t kTextTreasureTotal = 19;
    static constexpr int32_t kTextKills = 10;
    static constexpr int32_t kTextCoins = 14;
    static constexpr int32_t kTextLevel = 165;
    static constexpr int32_t kTextReady = 205;
    static constexpr const char* kTablePuppet =
        "DATA:Puppets\\JarlTreasureTable\\JARL_TREASURETABLE.PUPPET";
    static constexpr const char* kHome = "DATA:Destinations\\Start.Destination";

    explicit VoyageEndState(OnlineState* owner);
    ~VoyageEndState() override;

    void OnEnter(PooledRenderBuffer& buffer) override;
    void OnExit(PooledRenderBuffer& buffer) override;
    void Update(const RenderThreadEventList& events, PooledRenderBuffer& buffer) override;
    void OnNetEvent(const NetEvent& event) override;
    bool IsBusy() const override { return false; }
    bool AllowsInGameMenu() override { return false; }
    // Leaving from here keeps the voyage's treasures.
    bool LeavingForfeitsTreasures() override { return false; }

    // The spacing of `count` treasures on the table: 1000 across, at most
    // 150 apart; 150 for fewer than two.
    static float TreasureSpacing(size_t count);

    int32_t GetPhase() const { return m_phase; }
    float GetPhaseTime() const { return m_phaseTime; }
    int32_t GetMaxCoins() const { return m_maxCoins; }
    int32_t GetMaxKills() const { return m_maxKills; }
    float GetTreasureSpacing() const { return m_treasureSpacing; }
    int32_t GetTreasureTotal() const { return m_treasureTotal; }
    int32_t GetShownTreasures() const { return m_shownTreasures; }
    const std::vector<UIElement*>& GetTreasureClones() const { return m_treasureClones; }
    bool IsResultReceived(int32_t slot) const;
    // The host's stored value (statistic 1-5) of the slot; 0 outside.
    int32_t GetResult(int32_t slot, int32_t statistic) const;
    bool IsReadySent(int32_t slot) const;

    // One slot's panel as shown; null elements are tolerated.
    struct PlayerPanelRecord
    {
        UIElement* panel = nullptr;
        UIElement* rewards = nullptr;
        Label* pressA = nullptr;
        Label* level = nullptr;
        Label* coinsLabel = nullptr;
        Label* killsLabel = nullptr;
        Puppet* killPile = nullptr;
        Puppet* coinPile = nullptr;
        int32_t coins = 0;
        int32_t kills = 0;
        bool coinsPending = false;
        bool killsPending = false;
    };
    const std::array<PlayerPanelRecord, kSlots>& GetPlayerPanels() const { return m_players; }

private:
    bool IsHost() const;
    void ShowResults(const HostGameResults& results);
    // A peer's reported statistic as the host takes it: at least 0, and at
    // most what the player could have gathered (ResultBounds).
    int32_t BoundResult(int32_t slot, int32_t statistic, int32_t reported) const;
    // Logs each of this machine's own players whose kills, coins or
    // treasures in the host's table differ from what it counted.
    void CompareOwnResults(const HostGameResults& results) const;
    void BroadcastResults();
    // Sends each local player's results to the host.
    void SendOwnResults();
    void RefreshNames();
    void NextTreasure();
    // Clones the treasure element onto the table for the next treasure.
    void LandTreasure(const EntityTemplate* treasure, int32_t count);
    void ShowRewards();
    // One step of a pile count; true when no panel is pending any more.
    bool CountPiles(bool coins, PooledRenderBuffer& buffer);
    void UpdateConfirm(PooledRenderBuffer& buffer);
    void ReturnHome(PooledRenderBuffer& buffer);
    void SetPhase(int32_t phase);
    // Whether the sender of `event` owns the slot the message names.
    bool SenderOwnsSlot(const NetEvent& event, int32_t slot) const;
    void RemoveCountCue(PooledRenderBuffer& buffer);

    int32_t m_screen = -1;
    Panel* m_treasures = nullptr;
    UIElement* m_treasureTemplate = nullptr;
    Label* m_total = nullptr;
    Label* m_totalValue = nullptr;
    Label* m_noTreasure = nullptr;
    Panel* m_playersPanel = nullptr;
    UIElement* m_playerTemplate = nullptr;
    std::unique_ptr<PuppetSceneView> m_table;
    std::vector<UIElement*> m_treasureClones;
    std::array<PlayerPanelRecord, kSlots> m_players{};
    int32_t m_maxCoins = kStartMaxCoins;
    int32_t m_maxKills = kStartMaxKills;
    int32_t m_shownTreasures = -1;
    int32_t m_treasureTotal = 0;
    float m_treasureSpacing = kMaxSpacing;
    int32_t m_phase = 0;
    float m_phaseTime = 0.0f;
    bool m_skip = false;
    ObjectId m_countCue;
    std::array<bool, kSlots> m_resultsReceived{};
    std::array<std::array<int32_t, kResultValues>, kSlots> m_results{};
    std::array<bool, kSlots> m_readySent{};
    // The host broadcasts the table once per entry.
    bool m_broadcast = false;
    // The blinking prompt's visibility at the last step.
    bool m_blinkShown = false;
    // ReturnHome runs once per entry.
    bool m_returning = false;
    // Seconds since this machine last sent its players' results.
    float m_sinceReport = 0.0f;
};
