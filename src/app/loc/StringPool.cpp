/*
 * Fills the pool from one language file and answers lookups from it. Load reads the bytes, checks
 * the magic, hands the rest to LoadBinary and then looks up the strings that name the fonts, so
 * the records must be in the map before the font ids are worked out. After that the getters just
 * read what was stored.
 */
#include "app/loc/StringPool.h"

#include <cstring>
#include <memory>
#include <string>

#include "core/BinaryReader.h"
#include "core/BinaryWriter.h"
#include "core/ConsoleFileSystem.h"
#include "core/Log.h"
#include "core/MemoryStream.h"

namespace
{
constexpr uint8_t kMagic[4] = {'L', 'O', 'C', 'A'};
}

bool StringPool::Load(uint32_t fileId, const char* fontPrefix)
{
    ConsoleFileSystem* fileSystem = GetFileSystem();
    FileData file;
    if (!fileSystem || !fileSystem->ReadFile(fileId, file))
    {
        return false;
    }
    // The archive hands over its copy of the bytes: freed on the way out.
    const std::unique_ptr<uint8_t[]> ownedBytes(file.owned ? file.data : nullptr);

    bool magic = true;
    for (int i = 0; i < 4; ++i)
    {
        // A byte past the end counts as 0, which matches no magic byte, so a file shorter than
        // four bytes fails the test and file.size - 4 below cannot be negative.
        const uint8_t byte = i < file.size ? file.data[i] : 0;
        magic = magic && byte == kMagic[i];
    }
    if (magic)
    {
        LoadBinary(file.data + 4, file.size - 4, kFirstStringId, kEndStringId);
    }
    else
    {
        Log(kLogAlways, kLogLoc, "Localisation file %s does not start with LOCA; no strings loaded",
            ConsoleFileSystem::GetFilenameById(fileId) ? ConsoleFileSystem::GetFilenameById(fileId)
                                                       : "(unnamed)");
    }

    const std::string prefix = fontPrefix ? fontPrefix : "";
    for (int32_t id = 2; id <= 4; ++id)
    {
        const std::string path = prefix + GetString(id) + ".font";
        uint32_t fontId = 0;
        GetFilenameIdOfString(fontId, path);
        m_fonts[id - 1] = fontId;
    }

    return true;
}

bool StringPool::LoadBinary(const uint8_t* data, int32_t size, int32_t firstId, int32_t endId)
{
    if (!data || size <= 0)
    {
        return true;
    }
    MemoryStream stream(data, size);
    BinaryReader reader(stream);
    while (!reader.AtEnd())
    {
        const int32_t id = reader.ReadInt32();
        std::string text = reader.ReadString();
        // Tested before the text is stored, so half a record never reaches the map.
        if (reader.Failed())
        {
            // A record cut short by the end of the file is not a record.
            Log(kLogAlways, kLogLoc, "Localisation data ends inside a record; the rest is ignored");
            break;
        }
        if (id >= firstId && id < endId)
        {
            m_strings.emplace(id, std::move(text)); // a present id keeps its first text
        }
    }
    return true;
}

// The pointer leads into the map's own string. Map entries do not move when others are added, so a
// later LoadBinary leaves earlier results valid.
const char* StringPool::GetString(int32_t id) const
{
    auto it = m_strings.find(id);
    return it == m_strings.end() ? kMissingString : it->second.c_str();
}

bool StringPool::HasString(int32_t id) const
{
    return m_strings.count(id) != 0;
}

uint32_t StringPool::GetFont(int slot) const
{
    if (slot < 0 || slot >= kFontSlots)
    {
        return 0;
    }
    return m_fonts[static_cast<size_t>(slot)];
}

int32_t ReadStringId(BinaryReader& reader)
{
    return reader.ReadInt32();
}

void WriteStringId(BinaryWriter& writer, int32_t id)
{
    writer.WriteInt32(id);
}
