#pragma once
// Reads one archive entry whole, on a thread of its own when the entry is
// larger than a threshold, so a big file does not stall the main thread.
// Smaller entries (and missing ones) are read at construction.
//
// The state turns from Reading to Read or Failed exactly once; the buffer is
// complete before Read can be seen. When the reader thread cannot be created
// the file is read at construction instead.
//
// Threads: construct, poll and delete on one thread (the main thread).
// Deleting waits for a read in progress.
#include <atomic>
#include <cstdint>
#include <memory>

#include "core/ConsoleFileSystem.h"

class Thread;

enum class AsyncReadState : int32_t
{
    Reading = 0,
    Read = 1,
    Failed = 2,
};

class GameResourceAsyncLoader
{
public:
    static constexpr int kThreadPriority = 2; // normal

    GameResourceAsyncLoader(uint32_t filenameId, int64_t sizeThreshold);
    ~GameResourceAsyncLoader();
    GameResourceAsyncLoader(const GameResourceAsyncLoader&) = delete;
    GameResourceAsyncLoader& operator=(const GameResourceAsyncLoader&) = delete;

    AsyncReadState GetState() const { return m_state.load(std::memory_order_acquire); }
    // Valid once the state is Read.
    const FileData& GetBuffer() const { return m_buffer; }
    // True when a reader thread was started for the file.
    bool UsedThread() const { return m_thread != nullptr; }

    // The size of the entry's bytes once read (the uncompressed size of a
    // compressed entry, the stored size of a stored one); -1 without an
    // entry or without a file system.
    static int64_t GetEntrySize(uint32_t filenameId);

private:
    static int ThreadMain(void* data);
    void ReadNow();

    uint32_t m_filenameId;
    FileData m_buffer;
    std::atomic<AsyncReadState> m_state{AsyncReadState::Reading};
    std::unique_ptr<Thread> m_thread;
};
