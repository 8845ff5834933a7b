#include "platform/online/StatsService.h"

#include <cstring>
#include <string>

#include "core/Log.h"
#include "platform/online/CallbackPump.h"
#include "platform/online/Callbacks.h"
#include "platform/online/Hub.h"
#include "platform/os/Directory.h"

namespace online
{

StatsService::StatsService(Hub& hub) : m_hub(hub) {}

std::string StatsService::GetStatsPath() const
{
    const std::string& root = m_hub.GetSettings().preferenceDirectory;
    if (root.empty())
    {
        return std::string();
    }
    // The id is printed as a number, so the folder name is digits only.
    return root + "online/" + std::to_string(m_hub.GetUserId()) + "/stats.txt";
}

bool StatsService::RequestCurrentStats()
{
    if (!m_hub.IsLoggedOn() || !m_hub.GetScript().statsRequestGoesOut)
    {
        return false;
    }
    int32_t result = m_hub.GetScript().statsReceivedResult;
    if (result == kResultOk)
    {
        const std::string path = GetStatsPath();
        UserStats values;
        if (!path.empty() && !values.Load(path))
        {
            m_hub.Warn(1, "The statistics file could not be read");
            result = kResultFail;
        }
        else
        {
            if (values.GetSkippedLines() > 0)
            {
                m_hub.Warn(1, "Damaged lines in the statistics file were skipped");
            }
            if (!m_loaded)
            {
                m_values = values;
            }
            m_loaded = true;
        }
    }
    CallbackPump::Instance().Post(StatsReceived{m_hub.GetGameId(), result, m_hub.GetUserId()});
    return true;
}

bool StatsService::Accepts(const char* name) const
{
    return m_loaded && name && UserStats::IsValidName(name);
}

bool StatsService::GetStat(const char* name, int32_t& value) const
{
    if (!Accepts(name))
    {
        return false;
    }
    value = m_values.GetStat(name);
    return true;
}

bool StatsService::SetStat(const char* name, int32_t value)
{
    if (!Accepts(name))
    {
        return false;
    }
    m_values.SetStat(name, value);
    return true;
}

bool StatsService::GetAchievement(const char* name, bool& achieved) const
{
    if (!Accepts(name))
    {
        return false;
    }
    achieved = m_values.IsAchieved(name);
    return true;
}

bool StatsService::SetAchievement(const char* name)
{
    if (!Accepts(name))
    {
        return false;
    }
    if (!m_values.IsAchieved(name))
    {
        m_values.SetAchieved(name, true);
        m_newlyAchieved.push_back(name);
    }
    return true;
}

bool StatsService::StoreStats()
{
    if (!m_hub.IsLoggedOn() || !m_loaded || !m_hub.GetScript().storeGoesOut)
    {
        return false;
    }
    int32_t result = m_hub.GetScript().storeResult;
    if (result == kResultOk || result == kResultInvalidParam)
    {
        const std::string path = GetStatsPath();
        if (!path.empty())
        {
            const std::string root = m_hub.GetSettings().preferenceDirectory;
            const std::string folder = root + "online";
            if (!os::DirectoryExists(folder))
            {
                os::CreateDirectoryLevel(folder);
            }
            const std::string userFolder = folder + "/" + std::to_string(m_hub.GetUserId());
            if (!os::DirectoryExists(userFolder))
            {
                os::CreateDirectoryLevel(userFolder);
            }
            if (!m_values.Save(path))
            {
                result = kResultFail;
            }
        }
    }
    CallbackPump::Instance().Post(StatsStored{m_hub.GetGameId(), result});
    if (result == kResultOk || result == kResultInvalidParam)
    {
        for (const std::string& name : m_newlyAchieved)
        {
            AchievementStored record{};
            record.gameId = m_hub.GetGameId();
            std::strncpy(record.name, name.c_str(), sizeof(record.name) - 1);
            CallbackPump::Instance().Post(record);
        }
        m_newlyAchieved.clear();
    }
    return true;
}

} // namespace online
