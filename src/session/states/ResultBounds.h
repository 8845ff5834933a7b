#pragma once
// What each player could have gathered in the voyage, as the host saw it, so
// that the results a peer reports for its player (ClientGameResults) are
// shown no higher than that player could have earned:
// - kills: those the host credited to the player, and every foe that fell
//   on another machine (the credits for those go from machine to machine,
//   unseen by the host);
// - coins: those the host saw paid to the player for pickups (its bonus
//   included), and the combo rewards the player's own machine pays for its
//   blows, which the host cannot see (a grapple's strikes never leave that
//   machine): at most what the steps the player spent in the voyage's
//   levels could hold, at more blows a second than any fighter lands;
// - treasures: the value of every treasure the voyage collected.
// Reset with the voyage. Main thread only.
#include <array>
#include <cstdint>

class ResultBounds
{
public:
    static constexpr uint32_t kSlots = 3;
    // Blows a player lands in a second at most, on everything in reach of
    // its swings together: far more than any fighter's swings land.
    static constexpr int64_t kMaxHitsPerSecond = 30;
    static constexpr int64_t kStepsPerSecond = 60;

    void Reset();
    // The host credited a kill to the slot's player.
    void CountKill(uint32_t slot);
    // A foe fell while another machine held it.
    void CountFallElsewhere();
    // The host saw the slot's player paid these coins, bonus included.
    void CountCoins(uint32_t slot, int32_t coins);
    // The slot's player spent a step in a level.
    void CountStep(uint32_t slot);
    // The combo reward: `reward` coins for each `hitsPerReward` blows in one
    // combo (none when it is 0 or less).
    void SetComboRule(int32_t reward, int32_t hitsPerReward);

    // The results statistics that are bounded, by their number in the
    // results table.
    static constexpr int32_t kKillsStatistic = 1;
    static constexpr int32_t kCoinsStatistic = 2;
    static constexpr int32_t kTreasuresStatistic = 3;

    // The most the slot's player can have of results statistic kills, coins
    // collected or treasures collected (given the value of the voyage's
    // collected treasures); -1 for any other statistic or slot, which are not
    // bounded.
    int32_t Bound(uint32_t slot, int32_t statistic, int32_t treasureValue) const;

private:
    std::array<int64_t, kSlots> m_kills{};
    std::array<int64_t, kSlots> m_coins{};
    std::array<int64_t, kSlots> m_steps{};
    int64_t m_fallsElsewhere = 0;
    int32_t m_comboReward = 0;
    int32_t m_hitsPerReward = 0;
};
