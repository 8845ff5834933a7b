/*
 * Keeps each user's integers and blobs in memory and moves them to and from save files on a worker
 * thread. Setters flag a user as changed, SaveChanges queues a copy of the flagged data, and
 * CollectResults applies finished loads and flags failed saves again. A request passes from
 * m_pending through the worker's batch, with a pointer in m_running, to m_completed;
 * m_requestMutex guards these three lists. m_users and m_outstandingLoads have no lock, so the
 * calls that use them belong on one thread.
 */
#include "app/saves/KeyValueStore.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include <zlib.h>

#include "core/BinaryReader.h"
#include "core/BinaryWriter.h"
#include "core/Hash.h"
#include "core/Log.h"
#include "core/MemoryStream.h"
#include "core/Scrambler.h"

#if defined(__linux__)
#include <pthread.h>
#endif

namespace
{
// Stands in the CRC field while the CRC is computed, by writer and reader.
constexpr uint8_t kIntegrityConstant[4] = {0x46, 0x6A, 0x4B, 0x76};

// Lowest byte first whatever the byte order of the machine: 0x12345678 becomes 78 56 34 12.
void WriteLittleEndian32(uint8_t* out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
    {
        out[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

// Each byte is widened to 32 bits unsigned before its shift, so a last byte of 0x80 or more does
// not run into the sign bit of an int.
uint32_t ReadLittleEndian32(const uint8_t* in)
{
    return static_cast<uint32_t>(in[0]) | static_cast<uint32_t>(in[1]) << 8 |
           static_cast<uint32_t>(in[2]) << 16 | static_cast<uint32_t>(in[3]) << 24;
}
} // namespace

// The worker starts in the body, after the members are constructed, because WorkerLoop uses the
// mutex, the events and the lists at once.
KeyValueStore::KeyValueStore(PlatformHandle platform, const std::string& fileName)
    : m_platform(platform), m_fileName(fileName)
{
    m_worker = std::make_unique<Thread>(&KeyValueStore::WorkerEntry, this, 0, 2);
}

KeyValueStore::~KeyValueStore()
{
    // Write what is still queued before the worker stops: a save requested
    // just before quitting must reach the disk. Loads have no one to report
    // to any more.
    bool drain = false;
    int queued = 0;
    {
        ScopedLock lock(m_requestMutex);
        std::erase_if(m_pending, [](const std::unique_ptr<KeyValueRequest>& request)
                      { return request->kind == kLoad; });
        queued = static_cast<int>(m_pending.size()) +
                 static_cast<int>(std::count_if(m_running.begin(), m_running.end(),
                                                [](const KeyValueRequest* request)
                                                { return request->kind == kSave; }));
        // Running loads count here too, though not in the logged number: a save may stand behind
        // one in the same batch.
        drain = !m_pending.empty() || !m_running.empty();
    }
    if (drain && m_worker->IsRunning())
    {
        Log(kLogInfo, kLogKVS, "%s: writing %d queued saves before stopping", m_fileName.c_str(),
            queued);
        m_wake.Signal();
        // At most kDrainWaits rounds of kWorkerWaitMs each, so a stuck write cannot hold this loop
        // for ever. The lock is given up before each wait, as the worker needs it to move finished
        // requests on.
        for (int wait = 0; wait < kDrainWaits; ++wait)
        {
            {
                ScopedLock lock(m_requestMutex);
                if (m_pending.empty() && m_running.empty())
                {
                    break;
                }
            }
            m_batchDone.Wait(kWorkerWaitMs);
        }
    }
    m_stop = true;
    m_wake.Signal();
    // Join comes before the lists are cleared: a batch already taken is worked through to its end,
    // and the worker uses the mutex and the lists until then.
    m_worker->Join();
    m_worker.reset();

    ScopedLock lock(m_requestMutex);
    if (!m_pending.empty())
    {
        Log(kLogAlways, kLogKVS, "%s: %d queued requests dropped at shutdown", m_fileName.c_str(),
            static_cast<int>(m_pending.size()));
    }
    m_pending.clear();
    m_completed.clear();
}

int KeyValueStore::WorkerEntry(void* store)
{
#if defined(__linux__)
    // Linux keeps 15 characters of a thread name.
    pthread_setname_np(pthread_self(), "KVS LoadSave");
#endif
    static_cast<KeyValueStore*>(store)->WorkerLoop();
    return 0;
}

void KeyValueStore::WorkerLoop()
{
    RequestList batch;
    while (!m_stop)
    {
        // A timeout only leads back to the test of m_stop. Requests are queued before m_wake is
        // signalled, so a woken worker finds them in the list.
        if (!m_wake.Wait(kWorkerWaitMs))
        {
            continue;
        }
        {
            ScopedLock lock(m_requestMutex);
            // Taking the whole list keeps the lock short: files are read and written without it,
            // and new requests can queue up meanwhile. The batch owns the requests; m_running
            // holds plain pointers so that the status queries still see them.
            batch.swap(m_pending);
            m_running.clear();
            for (const auto& request : batch)
            {
                m_running.push_back(request.get());
            }
        }
        for (std::unique_ptr<KeyValueRequest>& request : batch)
        {
            if (request->kind == kLoad)
            {
                LoadFile(*request);
            }
            else
            {
                SaveFile(*request);
            }
            ScopedLock lock(m_requestMutex);
            // Both steps happen under one lock, so IsSaving and IsLoading never find a moment in
            // which the request is in no list. The pointer is looked up before the move, which
            // empties request.
            m_running.erase(std::find(m_running.begin(), m_running.end(), request.get()));
            m_completed.push_back(std::move(request));
        }
        batch.clear();
        m_batchDone.Signal();
    }
}

// The empty entry is made at once, so setters work before the load is done and a second call does
// nothing. Values set in that time are lost if the load succeeds, since its contents replace the
// entry.
void KeyValueStore::EnsureUserLoaded(uint64_t userId)
{
    if (m_users.count(userId) != 0)
    {
        return;
    }
    m_users.emplace(userId, KeyValueData());
    RequestLoad(userId);
}

// Unsaved changes go with the entry. A save already queued has its own copy and is still written,
// but CollectResults reports nothing for a user who is gone.
void KeyValueStore::RemoveUser(uint64_t userId)
{
    m_users.erase(userId);
}

bool KeyValueStore::GetInt(uint64_t userId, int32_t key, int32_t& value) const
{
    value = 0;
    auto user = m_users.find(userId);
    if (user == m_users.end())
    {
        return false;
    }
    auto it = user->second.ints.find(key);
    if (it == user->second.ints.end())
    {
        return false;
    }
    value = it->second;
    return true;
}

bool KeyValueStore::GetBlob(uint64_t userId, int32_t key, std::vector<uint8_t>& out) const
{
    out.clear();
    auto user = m_users.find(userId);
    if (user == m_users.end())
    {
        return false;
    }
    auto it = user->second.blobs.find(key);
    if (it == user->second.blobs.end())
    {
        return false;
    }
    out = it->second;
    return true;
}

// A user without an entry is ignored, so EnsureUserLoaded has to come first. Storing the value
// that is already there sets no flag and causes no save, while a new key counts as a change even
// with the value 0.
void KeyValueStore::SetInt(uint64_t userId, int32_t key, int32_t value)
{
    auto user = m_users.find(userId);
    if (user == m_users.end())
    {
        return;
    }
    auto [it, inserted] = user->second.ints.emplace(key, value);
    if (inserted || it->second != value)
    {
        it->second = value;
        user->second.changed = true;
    }
}

void KeyValueStore::SetBlob(uint64_t userId, int32_t key, const std::vector<uint8_t>& bytes)
{
    auto user = m_users.find(userId);
    if (user == m_users.end())
    {
        return;
    }
    // emplace leaves an existing blob as it is, so the comparison below still sees the old bytes.
    auto [it, inserted] = user->second.blobs.emplace(key, bytes);
    if (inserted || it->second != bytes)
    {
        it->second = bytes;
        user->second.changed = true;
    }
}

// The flag is cleared when a save is queued, not when it is written; a caller who needs the data
// on disk must look at IsSaving as well.
bool KeyValueStore::HasUnsavedChanges() const
{
    return std::any_of(m_users.begin(), m_users.end(),
                       [](const auto& user) { return user.second.changed; });
}

void KeyValueStore::SaveChanges()
{
    for (auto& [userId, data] : m_users)
    {
        if (!data.changed)
        {
            continue;
        }
        // A load still on its way would replace these contents; saving them
        // now could write an almost empty entry over the user's file.
        auto loads = m_outstandingLoads.find(userId);
        if (loads != m_outstandingLoads.end() && loads->second > 0)
        {
            continue;
        }
        // RequestSave copies the data, so the flag can be cleared here: later changes set it
        // again, and CollectResults does so if the write fails.
        if (RequestSave(userId, data))
        {
            data.changed = false;
        }
    }
}

// The caller holds m_requestMutex. Completed requests count as well, so IsSaving and IsLoading
// stay true until CollectResults has taken the result, whereas HasPendingRequests turns false as
// soon as the worker is done.
bool KeyValueStore::AnyRequest(int32_t kind) const
{
    auto ofKind = [kind](const auto& request) { return request->kind == kind; };
    return std::any_of(m_pending.begin(), m_pending.end(), ofKind) ||
           std::any_of(m_running.begin(), m_running.end(), ofKind) ||
           std::any_of(m_completed.begin(), m_completed.end(), ofKind);
}

bool KeyValueStore::IsSaving() const
{
    ScopedLock lock(m_requestMutex);
    return AnyRequest(kSave);
}

bool KeyValueStore::IsLoading() const
{
    ScopedLock lock(m_requestMutex);
    return AnyRequest(kLoad);
}

bool KeyValueStore::HasPendingRequests() const
{
    ScopedLock lock(m_requestMutex);
    return !m_pending.empty() || !m_running.empty();
}

// The caller holds m_requestMutex and may use the pointer only while holding it, because the
// worker can take the list afterwards. A request in m_running is not found: its data is in use by
// the worker and must not be changed.
KeyValueRequest* KeyValueStore::FindPending(uint64_t userId, int32_t kind) const
{
    for (const std::unique_ptr<KeyValueRequest>& request : m_pending)
    {
        if (request->userId == userId && request->kind == kind)
        {
            return request.get();
        }
    }
    return nullptr;
}

bool KeyValueStore::RequestLoad(uint64_t userId)
{
    {
        ScopedLock lock(m_requestMutex);
        if (FindPending(userId, kLoad))
        {
            return false;
        }
        // A save waiting for the same user is written first, so the load
        // reads what it wrote.
        auto request = std::make_unique<KeyValueRequest>();
        request->platform = m_platform;
        request->fileName = m_fileName;
        request->kind = kLoad;
        request->userId = userId;
        m_pending.push_back(std::move(request));
    }
    // A count and not a flag: if a user is removed and added again while the first load is
    // running, two loads are on their way, and saving has to wait for both.
    ++m_outstandingLoads[userId];
    m_wake.Signal();
    return true;
}

// Refused while a load for the user is waiting. If a save for the user is already running, a
// second one is queued behind it, so the newer contents are written last.
bool KeyValueStore::RequestSave(uint64_t userId, const KeyValueData& data)
{
    {
        ScopedLock lock(m_requestMutex);
        if (FindPending(userId, kLoad))
        {
            return false;
        }
        if (KeyValueRequest* waiting = FindPending(userId, kSave))
        {
            // The waiting save has not started: it takes the newer contents.
            waiting->data = data;
            return true;
        }
        auto request = std::make_unique<KeyValueRequest>();
        request->platform = m_platform;
        request->fileName = m_fileName;
        request->kind = kSave;
        request->userId = userId;
        request->data = data;
        m_pending.push_back(std::move(request));
    }
    m_wake.Signal();
    return true;
}

void KeyValueStore::CollectResults(std::vector<KeyValueResult>& out)
{
    out.clear();
    {
        ScopedLock lock(m_requestMutex);
        // The swap lets the results be applied without the lock. m_scratch is empty at this point
        // because each call clears it at the end.
        m_scratch.swap(m_completed);
    }
    for (const std::unique_ptr<KeyValueRequest>& request : m_scratch)
    {
        if (request->kind == kLoad)
        {
            // Counted down even for a failed load or a removed user; otherwise SaveChanges would
            // skip that user from then on.
            auto loads = m_outstandingLoads.find(request->userId);
            if (loads != m_outstandingLoads.end() && --loads->second <= 0)
            {
                m_outstandingLoads.erase(loads);
            }
        }
        auto user = m_users.find(request->userId);
        if (user != m_users.end())
        {
            if (request->kind == kLoad && request->status == kStatusLoaded)
            {
                user->second = std::move(request->data);
                user->second.changed = false;
            }
            else if (request->kind == kSave && request->status != kStatusSaved)
            {
                user->second.changed = true;
            }
            out.push_back(KeyValueResult{request->status, request->userId});
        }
    }
    m_scratch.clear();
}

void KeyValueStore::LoadFile(KeyValueRequest& request)
{
    request.status = kStatusLoadFailed;
    std::vector<uint8_t> bytes;
    const int32_t code =
        Platform::LoadSaveFile(request.platform, request.userId, request.fileName, bytes);
    // A file that was not opened is no damage: it gets its own status and returns before the step
    // that moves a bad file aside.
    if (code == Platform::kLoadNotOpened)
    {
        request.status = kStatusNoFile;
        return;
    }
    if (code == Platform::kLoadComplete)
    {
        request.status = DecodeFile(request.fileName, bytes, request.data);
    }
    else
    {
        Log(kLogAlways, kLogKVS, "%s is empty or could not be read whole",
            request.fileName.c_str());
    }
    if (request.status == kStatusLoadFailed)
    {
        Platform::MoveSaveFileAside(request.fileName);
    }
}

void KeyValueStore::SaveFile(KeyValueRequest& request)
{
    // Set first, so a failed encoding or an unknown platform code counts as a failure.
    request.status = kStatusSaveFailed;
    std::vector<uint8_t> bytes;
    if (!EncodeFile(request.fileName, request.data, bytes))
    {
        return;
    }
    const int32_t code =
        Platform::SaveSaveFile(request.platform, request.userId, request.fileName, bytes);
    if (code == Platform::kSaveComplete)
    {
        request.status = kStatusSaved;
    }
    else if (code == Platform::kSaveShort)
    {
        request.status = kStatusShortWrite;
    }
}

// Undoes EncodeFile step by step: unscramble, read the size, decompress, check the CRC, read the
// entries. `bytes` is changed in place, and `out` is touched only on success.
int32_t KeyValueStore::DecodeFile(const std::string& fileName, std::vector<uint8_t>& bytes,
                                  KeyValueData& out)
{
    if (bytes.size() < 4 || bytes.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
    {
        Log(kLogAlways, kLogKVS, "%s: a file of %llu bytes cannot be a save", fileName.c_str(),
            static_cast<unsigned long long>(bytes.size()));
        return kStatusLoadFailed;
    }
    const auto fileSize = static_cast<int32_t>(bytes.size());
    // The scrambler is built from the file name, so reading needs the same name that EncodeFile
    // was given.
    Scrambler(fileName.c_str()).Revert(bytes.data(), fileSize);

    const auto declared = static_cast<int32_t>(ReadLittleEndian32(bytes.data()));
    const int32_t compressed = fileSize - 4;
    // Tested before the body is allocated, as the size comes from the file. A value with the top
    // bit set turns negative and fails the lower limit. kMinBodySize must stay at 5 or more,
    // because the CRC field and body[4] are read without another check; a body without entries has
    // 4 + 1 + 4 + 4 = 13 bytes.
    if (!IsDeclaredSizePlausible(declared, compressed))
    {
        if (declared < kMinBodySize)
        {
            Log(kLogAlways, kLogKVS, "%s: declared body size %d is impossible", fileName.c_str(),
                declared);
        }
        else if (declared > kMaxBodySize)
        {
            Log(kLogAlways, kLogKVS, "%s: declared body size %d is above the %d a save may hold",
                fileName.c_str(), declared, kMaxBodySize);
        }
        else
        {
            Log(kLogAlways, kLogKVS,
                "%s: Reading very large uncompressed size! uncompressed: %d, compressed: %d",
                fileName.c_str(), declared, compressed);
        }
        return kStatusLoadFailed;
    }

    std::vector<uint8_t> body(static_cast<size_t>(declared), 0);
    uLongf bodyLength = static_cast<uLongf>(declared);
    const int result =
        uncompress(body.data(), &bodyLength, bytes.data() + 4, static_cast<uLong>(compressed));
    if (result == Z_MEM_ERROR || result == Z_BUF_ERROR)
    {
        Log(kLogAlways, kLogKVS, "%s: Unable to decompress", fileName.c_str());
        return kStatusLoadFailed;
    }
    // A damaged stream leaves zeros behind what it produced; the CRC over the
    // whole declared body catches it.
    const uint32_t stored = ReadLittleEndian32(body.data());
    std::memcpy(body.data(), kIntegrityConstant, 4);
    if (Crc32(0, body.data(), static_cast<uint32_t>(body.size())) != stored)
    {
        Log(kLogAlways, kLogKVS, "%s: CRC failed!", fileName.c_str());
        return kStatusLoadFailed;
    }

    // The version byte follows the CRC field. Read would refuse it too, but testing here gives a
    // newer save its own log message.
    if (body[4] > KeyValueData::kVersion)
    {
        Log(kLogAlways, kLogKVS, "%s was written by a newer version of the game (store version %d)",
            fileName.c_str(), static_cast<int>(body[4]));
        return kStatusLoadFailed;
    }
    MemoryStream stream(static_cast<const uint8_t*>(body.data()), declared);
    BinaryReader reader(stream);
    reader.Skip(4);
    KeyValueData data;
    if (!data.Read(reader))
    {
        Log(kLogAlways, kLogKVS, "%s: the stored entries are damaged", fileName.c_str());
        return kStatusLoadFailed;
    }
    out.ints.swap(data.ints);
    out.blobs.swap(data.blobs);
    return kStatusLoaded;
}

bool KeyValueStore::IsDeclaredSizePlausible(int32_t declared, int32_t compressed)
{
    // The product is taken in 64 bits, since it can pass 2^31 - 1 for a large file.
    return declared >= kMinBodySize && declared <= kMaxBodySize &&
           static_cast<int64_t>(declared) <= kMaxExpansion * static_cast<int64_t>(compressed);
}

// Builds the body with the constant in its CRC field, computes the CRC over that, puts it in
// place, compresses, and scrambles the result together with its size field. On false `out` is not
// touched.
bool KeyValueStore::EncodeFile(const std::string& fileName, const KeyValueData& data,
                               std::vector<uint8_t>& out)
{
    MemoryStream body(1000);
    BinaryWriter writer(body);
    for (uint8_t byte : kIntegrityConstant)
    {
        writer.WriteByte(byte);
    }
    data.Write(writer);
    const int32_t bodyLength = body.GetLength();
    if (bodyLength > kMaxBodySize)
    {
        // The reader would refuse it: keep the file as it was instead.
        Log(kLogAlways, kLogKVS, "ERROR: %s holds %d bytes, above the %d a save may hold",
            fileName.c_str(), bodyLength, kMaxBodySize);
        return false;
    }
    const uint32_t crc = Crc32(0, body.GetBuffer(), static_cast<uint32_t>(bodyLength));
    // Only now may the constant be overwritten: the CRC was computed with it in place, and
    // DecodeFile puts it back before checking.
    body.SetPosition(0);
    writer.WriteUInt32(crc);

    // Room for data that does not shrink: 1000 bytes get 1020 + 20 = 1040. compress then replaces
    // bound with the length it really used, which sizes `out` below.
    auto bound = static_cast<uLongf>(static_cast<double>(bodyLength) * 1.02) + 20;
    std::vector<uint8_t> compressed(bound);
    const int result =
        compress(compressed.data(), &bound, body.GetBuffer(), static_cast<uLong>(bodyLength));
    if (result == Z_MEM_ERROR)
    {
        Log(kLogAlways, kLogKVS, "ERROR: Out of Memory while compressing KVS Data");
        return false;
    }
    if (result == Z_BUF_ERROR)
    {
        Log(kLogAlways, kLogKVS, "ERROR: Buffer Overflow while compressing");
        return false;
    }
    out.assign(4 + bound, 0);
    WriteLittleEndian32(out.data(), static_cast<uint32_t>(bodyLength));
    std::memcpy(out.data() + 4, compressed.data(), bound);
    Scrambler(fileName.c_str()).Apply(out.data(), static_cast<int32_t>(out.size()));
    return true;
}
