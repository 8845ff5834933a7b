#pragma once
// A per-user key-value save store bound to one file under "SAVEGAME:" (the
// decimal platform user id, then "/settings.dat" or "/progress.save").
//
// The main thread reads and writes values in memory only, without a lock.
// Loads and saves are requests run by the store's own worker thread; their
// outcomes come back as status codes through CollectResults, called once per
// front-end update. At most one save and one load per user wait in the
// queue: a newer save replaces the contents of a waiting one, a load queues
// behind a waiting save (so it reads what the save wrote), and no save is
// queued while a load for the user is outstanding (its result would replace
// the contents). No change is ever dropped: a user's entry stays marked
// changed until a save of it is queued.
//
// File: a byte-scrambled (key: the file name) sequence of the body size U
// (i32), then the body compressed by zlib. The body is a CRC-32 (computed
// with the integrity constant in its place) followed by KeyValueData's
// record. The file is outside input: every size, count and length is checked
// against the real size before anything is allocated, and any damage gives
// status 3 (the damaged file is then moved aside to "<name>.damaged", or the
// next free "<name>.damaged.N", before a save can overwrite it). Files and
// bodies above 16 MiB are neither read nor written.
//
// Destruction saves what is still queued, waiting a bounded time, then stops
// the worker; loads still queued are dropped.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/saves/KeyValueData.h"
#include "app/saves/PlatformSaveFiles.h"
#include "core/Thread.h"

// A finished request as the main thread sees it.
struct KeyValueResult
{
    int32_t status;
    uint64_t userId;
};

// One queued load or save.
struct KeyValueRequest
{
    PlatformHandle platform;
    std::string fileName;
    int32_t kind = 0;
    uint64_t userId = 0;
    // A save's copy of the user's contents; a load's result.
    KeyValueData data;
    int32_t status = 0;
};

class KeyValueStore
{
public:
    // Request kinds.
    static constexpr int32_t kLoad = 0;
    static constexpr int32_t kSave = 1;
    // Status codes; 1 and 2 mean the user's data is ready.
    static constexpr int32_t kStatusNoFile = 1;
    static constexpr int32_t kStatusLoaded = 2;
    static constexpr int32_t kStatusLoadFailed = 3;
    static constexpr int32_t kStatusSaved = 4;
    static constexpr int32_t kStatusSaveFailed = 5;
    static constexpr int32_t kStatusShortWrite = 6;

    // The smallest possible body: CRC, version and two zero counts.
    static constexpr int32_t kMinBodySize = 13;
    // A body may claim at most this many times the compressed size.
    static constexpr int64_t kMaxExpansion = 50;
    // The body is inflated whole on the worker: a larger one is neither
    // read nor written.
    static constexpr int32_t kMaxBodySize = 16 * 1024 * 1024;
    // The worker looks at the stop flag at least this often.
    static constexpr int kWorkerWaitMs = 100;
    // Destruction waits at most this many worker waits for queued saves.
    static constexpr int kDrainWaits = 30;

    // Starts the worker thread.
    KeyValueStore(PlatformHandle platform, const std::string& fileName);
    ~KeyValueStore();
    KeyValueStore(const KeyValueStore&) = delete;
    KeyValueStore& operator=(const KeyValueStore&) = delete;

    // Creates an empty entry for a new user and queues its load; nothing for
    // a known user.
    void EnsureUserLoaded(uint64_t userId);
    void RemoveUser(uint64_t userId);
    bool HasUser(uint64_t userId) const { return m_users.count(userId) != 0; }

    // The value is 0 (the vector empty) first; false without user or key.
    bool GetInt(uint64_t userId, int32_t key, int32_t& value) const;
    bool GetBlob(uint64_t userId, int32_t key, std::vector<uint8_t>& out) const;
    // Nothing without a user entry; an equal value changes nothing.
    void SetInt(uint64_t userId, int32_t key, int32_t value);
    void SetBlob(uint64_t userId, int32_t key, const std::vector<uint8_t>& bytes);

    bool HasUnsavedChanges() const;
    // Queues a save of every changed user whose load is not outstanding.
    void SaveChanges();
    // A save (load) is queued, running, or finished but not collected.
    bool IsSaving() const;
    bool IsLoading() const;
    // A request is queued or running.
    bool HasPendingRequests() const;
    // Replaces `out` with the results of the requests finished since the last
    // call, for users that still have an entry, and applies them: a finished
    // load replaces the user's contents; a failed save marks them changed.
    void CollectResults(std::vector<KeyValueResult>& out);

    // Queue requests; false when the request was not queued.
    bool RequestLoad(uint64_t userId);
    bool RequestSave(uint64_t userId, const KeyValueData& data);

    // The worker's two jobs, run on request-owned data only.
    static void LoadFile(KeyValueRequest& request);
    static void SaveFile(KeyValueRequest& request);
    // The file codec. DecodeFile unscrambles `bytes` in place and returns 2
    // with `out` filled, or 3 with `out` untouched.
    static int32_t DecodeFile(const std::string& fileName, std::vector<uint8_t>& bytes,
                              KeyValueData& out);
    static bool EncodeFile(const std::string& fileName, const KeyValueData& data,
                           std::vector<uint8_t>& out);
    // Whether a body of `declared` bytes can come from `compressed` bytes:
    // at least a minimal body, at most kMaxBodySize, and at most 50 times
    // the compressed size (compared in 64 bits, so large files cannot wrap
    // the product).
    static bool IsDeclaredSizePlausible(int32_t declared, int32_t compressed);

    const std::string& GetFileName() const { return m_fileName; }

private:
    static int WorkerEntry(void* store);
    void WorkerLoop();
    using RequestList = std::vector<std::unique_ptr<KeyValueRequest>>;

    // Caller holds the request mutex.
    bool AnyRequest(int32_t kind) const;
    // The waiting request, still owned by the queue, or null.
    KeyValueRequest* FindPending(uint64_t userId, int32_t kind) const;

    PlatformHandle m_platform;
    std::string m_fileName;
    // Main thread only.
    std::map<uint64_t, KeyValueData> m_users;
    // Loads queued or running per user, counted until their results are
    // collected (main thread only).
    std::map<uint64_t, int> m_outstandingLoads;

    std::unique_ptr<Thread> m_worker;
    std::atomic<bool> m_stop{false};
    mutable Mutex m_requestMutex;
    WaitEvent m_wake;
    // Signalled by the worker after each batch.
    WaitEvent m_batchDone;
    // A request is owned by one list at a time: queued, then the worker's
    // batch, then completed, then the main thread's scratch while it is
    // collected. Guarded by the request mutex.
    RequestList m_pending;
    // Borrowed from the worker's batch, for the questions about it.
    std::vector<const KeyValueRequest*> m_running;
    RequestList m_completed;
    // Main thread only.
    RequestList m_scratch;
};
