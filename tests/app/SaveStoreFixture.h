#pragma once
// A temporary preference directory mounted as "SAVEGAME:", and bounded waits
// for the save stores' workers.
#include "app/KeyValueStore.h"
#include "app/Platform.h"
#include "core/FileSourceRegistry.h"
#include "core/Thread.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fjtest
{

class SaveStoreFixture : public testing::Test
{
protected:
    SaveStoreFixture()
    {
        CreateFileSourceRegistry();
        Platform::MountSaveGame(m_prefs.Path());
    }
    ~SaveStoreFixture() override
    {
        Platform::InterruptSavesForTesting(false);
        DestroyFileSourceRegistry();
    }

    // Collects until `count` results have arrived or about five seconds have
    // passed; the worker normally answers within a millisecond or two.
    static std::vector<KeyValueResult> WaitForResults(KeyValueStore& store, size_t count)
    {
        std::vector<KeyValueResult> all;
        std::vector<KeyValueResult> some;
        for (int attempt = 0; attempt < 5000 && all.size() < count; ++attempt)
        {
            store.CollectResults(some);
            all.insert(all.end(), some.begin(), some.end());
            if (all.size() < count)
                Thread::Sleep(1);
        }
        return all;
    }

    static std::vector<int32_t> StatusesOf(const std::vector<KeyValueResult>& results)
    {
        std::vector<int32_t> statuses;
        for (const KeyValueResult& result : results)
            statuses.push_back(result.status);
        return statuses;
    }

    // Waits for every request to finish, then collects.
    static std::vector<int32_t> Settle(KeyValueStore& store)
    {
        for (int attempt = 0; attempt < 5000 && store.HasPendingRequests(); ++attempt)
            Thread::Sleep(1);
        std::vector<KeyValueResult> results;
        store.CollectResults(results);
        return StatusesOf(results);
    }

    std::string SavePath(const std::string& name) const { return m_prefs.File(name); }

    TempDir m_prefs;
};

} // namespace fjtest
