/*
 * Loads a sprite file into a map from the hash of each animation's name to its node set, and
 * serves lookups from that map. ReadFile fetches the bytes and passes them to Read, which empties
 * the map before it fills it and empties it again when a set is refused. A pointer from
 * FindNodeSet must therefore not be kept past UnloadData or another read.
 */
#include "animation/SpriteResource.h"

#include <algorithm>

#include "core/BinaryReader.h"
#include "core/ConsoleFileSystem.h"
#include "core/Hash.h"
#include "core/Log.h"
#include "core/MemoryStream.h"

SpriteResource::SpriteResource(EngineModules* engineModules, uint32_t filenameId,
                               int32_t stackLevel)
    : ResourceObject(engineModules, filenameId, stackLevel)
{
}

SpriteResource::~SpriteResource()
{
    UnloadData();
}

bool SpriteResource::AreDependenciesReady()
{
    for (const auto& [hash, set] : m_nodeSets)
    {
        if (!set->AreNodesReady())
        {
            return false;
        }
    }
    return true;
}

void SpriteResource::UnloadData()
{
    m_nodeSets.clear();
}

ReadFileResult SpriteResource::ReadFile()
{
    ConsoleFileSystem* fileSystem = GetFileSystem();
    FileData file;
    if (fileSystem == nullptr || !fileSystem->ReadFile(GetFilenameId(), file))
    {
        return ReadFileResult::ReadFailed;
    }
    // The inner scope ends the reader and the stream before the buffer they were given is deleted.
    bool ok;
    {
        MemoryStream stream(static_cast<const uint8_t*>(file.data), file.size);
        BinaryReader reader(stream);
        ok = Read(reader);
    }
    if (file.owned)
    {
        delete[] file.data;
    }
    // The manager logs the failure with the file's name; the reader has
    // logged why.
    return ok ? ReadFileResult::ReadDone : ReadFileResult::ReadFailed;
}

bool SpriteResource::Read(BinaryReader& reader)
{
    UnloadData();
    const int32_t version = reader.ReadInt32();
    if (version > kMaxVersion)
    {
        Log(0, kLogResources, "Sprite file of version %d refused", version);
        return false;
    }
    const int32_t count = reader.ReadInt32();
    // Widening the count to 64 bits keeps a huge value from overflowing in the product. A count of
    // zero or less passes and leaves the map empty.
    if (reader.Failed() || (count > 0 && int64_t{count} * kMinSetBytes > reader.BytesLeft()))
    {
        Log(0, kLogResources, "Sprite file refused: %d node sets in %lld bytes", count,
            static_cast<long long>(reader.BytesLeft()));
        return false;
    }
    GameResourceManager* manager =
        GetEngineModules() != nullptr ? GetEngineModules()->resourceManager : nullptr;
    for (int32_t i = 0; i < count; ++i)
    {
        const uint32_t key = HashName(reader.ReadString().c_str());
        std::unique_ptr<SpriteNodeSet> set = CreateSpriteNodeSet(reader, manager);
        if (!set)
        {
            // Keep nothing of a refused file.
            UnloadData();
            return false;
        }
        // A repeated name, or another name with the same hash, replaces the earlier set.
        m_nodeSets[key] = std::move(set);
    }
    return true;
}

SpriteNodeSet* SpriteResource::FindNodeSet(uint32_t nameHash) const
{
    // Hash 0 stands for no animation, so it finds nothing even if a set is stored under that key.
    if (nameHash == 0)
    {
        return nullptr;
    }
    auto it = m_nodeSets.find(nameHash);
    return it == m_nodeSets.end() ? nullptr : it->second.get();
}

int SpriteResource::GetMaxNodeCount() const
{
    int most = 0;
    for (const auto& [hash, set] : m_nodeSets)
    {
        most = std::max(most, set->GetNodeCount());
    }
    return most;
}
