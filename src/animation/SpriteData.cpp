/*
 * Reads a sprite file into node sets filed by name hash and answers lookups on them. Read empties
 * the content first, checks the header, then builds the sets one by one, and a refused set empties
 * it again. The map owns the sets, so pointers from FindNodeSet end with Unload or the next Read.
 */
#include "animation/SpriteData.h"

#include <algorithm>

#include "core/BinaryReader.h"
#include "core/Hash.h"
#include "core/Log.h"

SpriteData::~SpriteData() = default;

bool SpriteData::IsReady()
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

void SpriteData::Unload()
{
    m_nodeSets.clear();
}

bool SpriteData::Read(BinaryReader& reader, EngineModules* modules)
{
    Unload();
    const int32_t version = reader.ReadInt32();
    if (version > kMaxVersion)
    {
        Log(kLogAlways, kLogResources, "Sprite file of version %d refused", version);
        return false;
    }
    const int32_t count = reader.ReadInt32();
    // Checked before the loop trusts the count: at 17 bytes for the smallest set, 3 sets need at
    // least 51 bytes.
    if (reader.Failed() || (count > 0 && !reader.CountFits(count, kMinSetBytes)))
    {
        Log(kLogAlways, kLogResources, "Sprite file refused: %d node sets in %lld bytes", count,
            static_cast<long long>(reader.BytesLeft()));
        return false;
    }
    ResourceRequester* requester = modules != nullptr ? modules->resourceManager : nullptr;
    for (int32_t i = 0; i < count; ++i)
    {
        const uint32_t key = HashName(reader.ReadString().c_str());
        std::unique_ptr<SpriteNodeSet> set = CreateSpriteNodeSet(reader, requester);
        if (!set)
        {
            // Keep nothing of a refused file.
            Unload();
            return false;
        }
        // Assigning over a repeated name deletes the earlier set.
        m_nodeSets[key] = std::move(set);
    }
    return true;
}

SpriteNodeSet* SpriteData::FindNodeSet(uint32_t nameHash) const
{
    // Hash 0 stands for no animation in SpriteInstance.
    if (nameHash == 0)
    {
        return nullptr;
    }
    auto it = m_nodeSets.find(nameHash);
    return it == m_nodeSets.end() ? nullptr : it->second.get();
}

int SpriteData::GetMaxNodeCount() const
{
    int most = 0;
    for (const auto& [hash, set] : m_nodeSets)
    {
        // SpriteInstance sizes its per-node arrays by this.
        most = std::max(most, set->GetNodeCount());
    }
    return most;
}

std::unique_ptr<SpriteContent> CreateSpriteData()
{
    return std::make_unique<SpriteData>();
}

SpriteData* GetSpriteData(const SpriteResource* resource)
{
    return resource != nullptr ? dynamic_cast<SpriteData*>(resource->GetContent()) : nullptr;
}
