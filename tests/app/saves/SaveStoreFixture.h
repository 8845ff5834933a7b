#pragma once
// A temporary preference directory mounted as "SAVEGAME:", and bounded waits
// for the save stores' workers.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/saves/KeyValueStore.h"
#include "app/saves/PlatformSaveFiles.h"
#include "core/FileSourceRegistry.h"
#include "core/Thread.h"
#include "support/TempDir.h"

namespace fjtest
{

// A "SAVEGAME:" source mounted ahead of the save folder. It opens nothing
// itself, so every open falls through to the folder; but once armed, the
// first open in the armed direction is held until Release. The worker that
// made it is then known to be running that request, and it holds the
// save-file mutex meanwhile. A hold ends by itself after a few seconds, so a
// failing test cannot hang.
class DiskGate : public FileSource
{
public:
    enum class Direction
    {
        Read,
        Write,
    };

    void Arm(Direction direction)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_armed = direction;
        m_held = false;
        m_released = false;
    }
    // True once a worker is held; false after about five seconds.
    bool WaitUntilHeld()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(5), [this] { return m_held; });
    }
    void Release()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }

    bool Exists(const std::string&) override { return false; }
    FileStream* OpenRead(const std::string&) override
    {
        Hold(Direction::Read);
        return nullptr;
    }
    FileStream* OpenWrite(const std::string&) override
    {
        Hold(Direction::Write);
        return nullptr;
    }

private:
    void Hold(Direction direction)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_armed != direction)
        {
            return;
        }
        m_armed.reset();
        m_held = true;
        m_changed.notify_all();
        m_changed.wait_for(lock, std::chrono::seconds(5), [this] { return m_released; });
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::optional<Direction> m_armed;
    bool m_held = false;
    bool m_released = false;
};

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
            {
                Thread::Sleep(1);
            }
        }
        return all;
    }

    static std::vector<int32_t> StatusesOf(const std::vector<KeyValueResult>& results)
    {
        std::vector<int32_t> statuses;
        for (const KeyValueResult& result : results)
        {
            statuses.push_back(result.status);
        }
        return statuses;
    }

    // Waits for every request to finish, then collects.
    static std::vector<int32_t> Settle(KeyValueStore& store)
    {
        for (int attempt = 0; attempt < 5000 && store.HasPendingRequests(); ++attempt)
        {
            Thread::Sleep(1);
        }
        std::vector<KeyValueResult> results;
        store.CollectResults(results);
        return StatusesOf(results);
    }

    std::string SavePath(const std::string& name) const { return m_prefs.File(name); }

    // Remounts "SAVEGAME:" with a gate ahead of the save folder. The registry
    // owns the gate; mount it before any store exists.
    DiskGate& MountGate()
    {
        DestroyFileSourceRegistry();
        CreateFileSourceRegistry();
        auto* gate = new DiskGate();
        GetFileSourceRegistry()->Mount(Platform::kSaveGamePrefix, gate);
        Platform::MountSaveGame(m_prefs.Path());
        return *gate;
    }

    TempDir m_prefs;
};

} // namespace fjtest
