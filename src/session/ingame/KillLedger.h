#pragma once
// The foes this machine saw fall in the running level, and the kill credits
// peers send for them (ClientAwardKill: "your player felled one of mine").
// A credit counts only for a kill that happened: a foe this machine saw fall
// while the sending peer held it, with the credited player's warrior within
// reach of it, and each fall counts once. A peer that credits kills it did
// not make (a flood, a foe of another peer's, a foe far from the player)
// credits nothing.
//
// The credit and the fall travel apart (a message and the next entity
// block), so either may come first: a credit waits a while for its fall,
// a fall a while for its credit, and what finds no partner in that time is
// dropped. Steps are the level's frames. Main thread only.
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>

class KillLedger
{
public:
    static constexpr uint32_t kSlots = 3;
    // How long, in steps, a credit waits for its fall and a fall for its
    // credit: a round trip under jitter and the resends of a lost packet.
    static constexpr uint32_t kWaitSteps = 180;
    // How far along the level a warrior fells a foe: its arrows, throws and
    // the foes it knocks down the lanes, with room to spare.
    static constexpr float kReach = 16.0f;
    // Credits waiting at once, over all peers: beyond it the oldest is
    // dropped (peers send no more than the session's rate allows).
    static constexpr size_t kMaxWaitingCredits = 256;

    // A foe seen fallen at `step` while peer `holder` held it; bit n of
    // `slotsInReach` is set when slot n's warrior stood within reach.
    void AddFall(uint16_t entity, uint8_t holder, uint8_t slotsInReach, uint32_t step);
    // Peer `sender` credits a kill to this machine's slot `slot` at `step`.
    void AddCredit(uint8_t sender, uint32_t slot, uint32_t step);
    // Pairs credits with falls as of `step`: the kills to count per slot.
    // Credits that waited out their time are dropped and counted in
    // `refused`, per sender (client ids 0-2; others count under 2).
    std::array<int32_t, kSlots> Match(uint32_t step, std::array<int32_t, kSlots>& refused);
    // A new level: nothing carries over.
    void Clear();

    size_t GetWaitingCredits() const { return m_credits.size(); }
    size_t GetUnclaimedFalls() const;

private:
    struct Fall
    {
        uint16_t entity = 0;
        uint8_t holder = 0;
        uint8_t slotsInReach = 0;
        uint32_t step = 0;
        bool claimed = false;
    };
    struct Credit
    {
        uint8_t sender = 0;
        uint32_t slot = 0;
        uint32_t step = 0;
    };

    std::deque<Fall> m_falls;
    std::deque<Credit> m_credits;
    // Credits dropped for want of room, by sender, until the next Match.
    std::array<int32_t, kSlots> m_dropped{};
};
