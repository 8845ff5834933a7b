#pragma once
// The records the online platform hands the game through the callback pump,
// and the result codes they carry. Kinds and result codes keep the numbers
// the platform uses, so code written against it reads the same values.
//
// Every payload is a plain, trivially copyable record with its kind as
// kKind; the pump copies it byte for byte.
#include <cstdint>

namespace online
{

// Result codes.
constexpr int32_t kResultOk = 1;
constexpr int32_t kResultFail = 2;
constexpr int32_t kResultInvalidParam = 8;

// The longest achievement name a stored-achievement record carries.
constexpr int kMaxAchievementName = 128;

// A user asked through the platform's overlay to join a lobby.
struct LobbyJoinRequested
{
    static constexpr int32_t kKind = 333;
    uint64_t lobbyId;
    uint64_t friendId;
};

// The platform asks the game to shut down.
struct ShutdownRequested
{
    static constexpr int32_t kKind = 704;
    uint8_t unused;
};

// The answer to a statistics request.
struct StatsReceived
{
    static constexpr int32_t kKind = 1101;
    uint64_t gameId;
    int32_t result;
    uint64_t userId;
};

// The answer to a statistics store.
struct StatsStored
{
    static constexpr int32_t kKind = 1102;
    uint64_t gameId;
    int32_t result;
};

// An achievement was stored: unlocked, or (with a non-zero maximum) progress
// towards it shown.
struct AchievementStored
{
    static constexpr int32_t kKind = 1103;
    uint64_t gameId;
    bool groupAchievement;
    char name[kMaxAchievementName];
    uint32_t currentProgress;
    uint32_t maxProgress;
};

} // namespace online
