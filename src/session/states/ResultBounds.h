#pragma once
// What each player could have gathered in the voyage, as the host saw it, so
// that the results a peer reports for its player (ClientGameResults) are
// shown no higher than that player could have earned:
// - kills: those the host credited to the player, and every foe that fell
//   on another machine (the credits for those go from machine to machine,
//   unseen by the host);
// - coins: those the host saw paid to the player for pickups (its bonus
//   included), and the combo rewards of the blows the host saw the player
//   land: each blow of its attacks that struck something here, and one more
//   for each attack of it that started here, for the blow on what the
//   attacker holds (a grapple's strike), which no sweep here can see, or one
//   that the host's view of its targets missed by a hair;
// - treasures: the value of every treasure the voyage collected;
// - defeats: the times the host saw the whole party wiped out;
// - steps played: the host's own steps in the voyage's levels while the
//   player was seated, twice over and ten seconds more: a client counts its
//   own steps, and a machine that runs ahead of a busier host counts more
//   of them for the same play, entering and leaving each level a round trip
//   apart from the host.
// Reset with the voyage. Main thread only.
#include <array>
#include <cstdint>

class ResultBounds
{
public:
    static constexpr uint32_t kSlots = 3;
    static constexpr int64_t kStepsPerSecond = 60;
    // How many of its own steps a client may count for one of the host's,
    // and how many more.
    static constexpr int64_t kStepsFactor = 2;
    static constexpr int64_t kStepsAllowance = 10 * kStepsPerSecond;

    void Reset();
    // The host credited a kill to the slot's player.
    void CountKill(uint32_t slot);
    // A foe fell while another machine held it.
    void CountFallElsewhere();
    // The host saw the slot's player paid these coins, bonus included.
    void CountCoins(uint32_t slot, int32_t coins);
    // The host saw blows of the slot's player (as the header says).
    void CountBlows(uint32_t slot, int32_t blows);
    // The host spent a step in a level with the slot's player seated.
    void CountStep(uint32_t slot);
    // The host saw the whole party wiped out.
    void CountDefeat();
    // The combo reward: `reward` coins for each `hitsPerReward` blows in one
    // combo (none when it is 0 or less).
    void SetComboRule(int32_t reward, int32_t hitsPerReward);

    // The results statistics, by their number in the results table.
    static constexpr int32_t kKillsStatistic = 1;
    static constexpr int32_t kCoinsStatistic = 2;
    static constexpr int32_t kTreasuresStatistic = 3;
    static constexpr int32_t kDefeatsStatistic = 4;
    static constexpr int32_t kStepsStatistic = 5;

    // The most the slot's player can have of results statistic 1-5 (given the
    // value of the voyage's collected treasures); -1 for any other statistic
    // or slot, which are not bounded.
    int32_t Bound(uint32_t slot, int32_t statistic, int32_t treasureValue) const;

private:
    std::array<int64_t, kSlots> m_kills{};
    std::array<int64_t, kSlots> m_coins{};
    std::array<int64_t, kSlots> m_blows{};
    std::array<int64_t, kSlots> m_steps{};
    int64_t m_fallsElsewhere = 0;
    int64_t m_defeats = 0;
    int32_t m_comboReward = 0;
    int32_t m_hitsPerReward = 0;
};
