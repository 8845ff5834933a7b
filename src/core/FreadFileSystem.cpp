/*
 * Opens the data archive and hands out its entries as newly allocated buffers. Init chooses the
 * path, opens the stream and passes it to ReadArchiveDirectory; ReadEntry then checks an entry,
 * fetches its stored bytes through ReadAt and inflates them if needed. Init replaces the stream
 * outside the lock, so it must finish before other threads read.
 */
#include "core/FreadFileSystem.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include <SDL.h>
#include <zlib.h>

#include "core/BinaryReader.h"
#include "core/FileStream.h"
#include "core/Log.h"

namespace
{
// Inflates one complete zlib stream into out[0, outSize). A stream that ends
// early leaves the rest of the buffer zero; a stream that is damaged, cut off,
// holds more than outSize bytes, or ends before the stored bytes do (junk or
// a second stream after it) fails.
bool InflateWhole(const uint8_t* in, int32_t inSize, uint8_t* out, int32_t outSize)
{
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
    {
        return false;
    }
    uint8_t spare = 0; // zlib wants a real output pointer even for 0 bytes
    zs.next_in = const_cast<Bytef*>(in);
    zs.avail_in = static_cast<uInt>(inSize);
    zs.next_out = outSize > 0 ? out : &spare;
    zs.avail_out = static_cast<uInt>(outSize);
    // Z_FINISH asks for the whole stream in one call, so Z_STREAM_END comes only if everything
    // fitted. A stream of 120 bytes into a buffer of 100 fails.
    int result = inflate(&zs, Z_FINISH);
    uLong produced = zs.total_out;
    uInt unread = zs.avail_in;
    inflateEnd(&zs);
    if (result != Z_STREAM_END || unread != 0)
    {
        return false;
    }
    // avail_out caps the output at outSize, so the subtraction cannot wrap: 80 bytes produced of
    // 100 leaves 20 to clear.
    std::memset(out + produced, 0, static_cast<size_t>(outSize) - produced);
    return true;
}
} // namespace

FreadFileSystem::FreadFileSystem(std::string archivePath) : m_archivePath(std::move(archivePath)) {}

FreadFileSystem::~FreadFileSystem()
{
    Close();
}

bool FreadFileSystem::Init()
{
    // Drops the stream of an earlier Init, which would otherwise leak.
    Close();
    m_chosenPath = m_archivePath;
    if (m_chosenPath.empty())
    {
        char* basePath = SDL_GetBasePath();
        if (basePath == nullptr)
        {
            Log(kLogAlways, kLogFileSystem,
                "The program's folder is unknown (%s): there is no data archive to open",
                SDL_GetError());
            return false;
        }
        m_chosenPath = std::string(basePath) + "data.torve";
        // SDL allocated the string, so SDL_free must release it, after the copy above is made.
        SDL_free(basePath);
    }
    m_stream = new FileStream(m_chosenPath.c_str(), FileStream::kModeRead);
    if (!m_stream->IsOpen() || !m_stream->CanRead())
    {
        Log(kLogAlways, kLogFileSystem, "The data archive %s cannot be opened",
            m_chosenPath.c_str());
        return false;
    }
    m_archiveLength = m_stream->GetLength();
    ScopedLock lock(m_streamMutex);
    BinaryReader reader(*m_stream);
    return ReadArchiveDirectory(reader);
}

bool FreadFileSystem::ReadAt(int32_t offset, uint8_t* buffer, int32_t count)
{
    ScopedLock lock(m_streamMutex);
    if (!m_stream)
    {
        return false;
    }
    m_stream->SetPosition(offset);
    // SetPosition returns nothing, so reading the position back is how a failed seek or a negative
    // offset is noticed.
    if (m_stream->GetPosition() != offset)
    {
        return false;
    }
    return count == 0 || m_stream->Read(buffer, 0, count) == count;
}

bool FreadFileSystem::ReadEntry(const ArchiveEntry& entry, uint8_t*& data, int32_t& size,
                                bool& owned)
{
    // Refused before anything is allocated or read; only 0 (stored as is) and 1 (zlib) are
    // handled.
    if (entry.compression > 1 || !IsEntryWithinBounds(entry, m_archiveLength))
    {
        return false;
    }

    std::unique_ptr<uint8_t[]> stored(new (std::nothrow) uint8_t[entry.storedSize]);
    if (!stored || !ReadAt(entry.offset, stored.get(), entry.storedSize))
    {
        return false;
    }

    if (entry.compression == 0)
    {
        // The caller receives an array from new[]. The outputs are set only on success; on the
        // failure paths the unique_ptr frees the buffer.
        data = stored.release();
        size = entry.storedSize;
        owned = true;
        return true;
    }

    std::unique_ptr<uint8_t[]> inflated(new (std::nothrow) uint8_t[entry.uncompressedSize]);
    if (!inflated ||
        !InflateWhole(stored.get(), entry.storedSize, inflated.get(), entry.uncompressedSize))
    {
        return false;
    }
    data = inflated.release();
    size = entry.uncompressedSize;
    owned = true;
    return true;
}

void FreadFileSystem::Close()
{
    ScopedLock lock(m_streamMutex);
    delete m_stream;
    // Makes a later ReadAt fail instead of using a deleted stream, and lets Close run again from
    // the destructor.
    m_stream = nullptr;
}
