#pragma once
// How a session connects, handed by the session flow to the network session
// and on to the online connection manager, with the lobby-search filters.
#include <cstdint>
#include <string>
#include <vector>

#include "net/PeerId.h"

// One lobby-search filter: a lobby data key compared with a text value when
// that is not empty, else with the integer value.
struct MatchMakingVariable
{
    enum Comparison : int32_t
    {
        kAtMost = 0,
        kLess = 1,
        kEqual = 2,
        kGreater = 3,
        kAtLeast = 4,
        kNotEqual = 5,
        kNearestTo = 6,
        kFreeSlotsAtLeast = 7,
    };

    MatchMakingVariable() = default;
    MatchMakingVariable(std::string key, std::string textValue, Comparison comparison,
                        int32_t intValue)
        : key(std::move(key)), textValue(std::move(textValue)), comparison(comparison),
          intValue(intValue)
    {
    }

    // One line at level 2 in the "Steam" category describing the filter;
    // nothing for a comparison kind outside 0..7.
    void WriteToLog() const;

    std::string key;
    std::string textValue;
    Comparison comparison = kEqual;
    int32_t intValue = 0;
};

struct ConnectionSettings
{
    enum Mode : int32_t
    {
        // A mode that was never set; the session flow always sets one.
        kModeUnset = -1,
        kPublic = 0,
        kFriendsOnly = 1,
        kInvite = 2,
        kLocal = 4,
    };

    PeerId lobbyId;
    Mode connectionMode = kModeUnset;
    std::vector<MatchMakingVariable> filters;
};
