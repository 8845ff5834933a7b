#pragma once
// The statistics and achievements service of the online stand-in, for the
// logged-on user of its hub.
//
// As on the platform, the user's values must be requested first:
// RequestCurrentStats answers later, through the callback pump, with a
// StatsReceived record; until a successful answer has been queued the
// getters and setters refuse (false). StoreStats writes the values and
// answers with StatsStored, followed by one AchievementStored for each
// achievement newly set since the last store.
//
// Tests script the answers through the hub's Script (a request or store
// that does not go out, a failed answer).
//
// Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/online/UserStats.h"

namespace online
{

class Hub;

class StatsService
{
public:
    explicit StatsService(Hub& hub);

    // True when the request went out (logged on and not scripted away).
    bool RequestCurrentStats();
    bool GetStat(const char* name, int32_t& value) const;
    bool SetStat(const char* name, int32_t value);
    bool GetAchievement(const char* name, bool& achieved) const;
    bool SetAchievement(const char* name);
    // True when the store went out.
    bool StoreStats();

    // The user's file, or "" when the hub keeps no files.
    std::string GetStatsPath() const;
    bool HasStats() const { return m_loaded; }
    const UserStats& GetValues() const { return m_values; }

private:
    bool Accepts(const char* name) const;

    Hub& m_hub;
    UserStats m_values;
    bool m_loaded = false;
    std::vector<std::string> m_newlyAchieved;
};

} // namespace online
