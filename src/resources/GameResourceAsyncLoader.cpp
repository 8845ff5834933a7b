#include "resources/GameResourceAsyncLoader.h"

#include "core/Thread.h"

GameResourceAsyncLoader::GameResourceAsyncLoader(uint32_t filenameId, int64_t sizeThreshold)
    : m_filenameId(filenameId)
{
    if (GetEntrySize(filenameId) > sizeThreshold)
    {
        m_thread = std::make_unique<Thread>(&GameResourceAsyncLoader::ThreadMain, this, 0,
                                            kThreadPriority);
        if (m_thread->IsRunning())
        {
            return;
        }
        // No thread: the file is read now rather than never.
        m_thread.reset();
    }
    ReadNow();
}

GameResourceAsyncLoader::~GameResourceAsyncLoader()
{
    // The reader thread writes the buffer: it must be done before the buffer
    // goes.
    if (m_thread != nullptr)
    {
        m_thread->Join();
        m_thread.reset();
    }
    if (m_buffer.owned)
    {
        delete[] m_buffer.data;
    }
}

int64_t GameResourceAsyncLoader::GetEntrySize(uint32_t filenameId)
{
    ConsoleFileSystem* fileSystem = GetFileSystem();
    if (fileSystem == nullptr)
    {
        return -1;
    }
    const auto& entries = fileSystem->GetEntries();
    auto it = entries.find(filenameId);
    if (it == entries.end() || it->second.offset < 0)
    {
        return -1;
    }
    // The directory keeps the uncompressed size only for compressed entries.
    return it->second.compression != 0 ? it->second.uncompressedSize : it->second.storedSize;
}

void GameResourceAsyncLoader::ReadNow()
{
    ConsoleFileSystem* fileSystem = GetFileSystem();
    FileData data;
    const bool ok = fileSystem != nullptr && fileSystem->ReadFile(m_filenameId, data);
    if (ok)
    {
        m_buffer = data;
    }
    // The exchange publishes the buffer before anyone can see Read.
    m_state.exchange(ok ? AsyncReadState::Read : AsyncReadState::Failed, std::memory_order_acq_rel);
}

int GameResourceAsyncLoader::ThreadMain(void* data)
{
    static_cast<GameResourceAsyncLoader*>(data)->ReadNow();
    return 0;
}
