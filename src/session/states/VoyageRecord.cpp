/*
 * Builds, sends and receives the description of the level being played. On the building side,
 * BuildDescription passes the destination and seed to the level hooks, which store the chosen
 * sections back into the record. On the receiving side, Read takes the section ids from the stream
 * instead of building them, and keeps those whose templates are loaded here. Write and Read must
 * agree on the order and width of each field.
 */
#include "session/states/VoyageRecord.h"

#include <algorithm>

#include "core/BitStream.h"
#include "game/levels/ChunkTemplate.h"
#include "game/levels/DestinationTemplate.h"
#include "game/levels/VoyageDescription.h"
#include "game/objects/GameTemplate.h"

namespace
{

// The level code's destination templates, read as the session needs them.
class LevelHooks : public SessionLevelHooks
{
public:
    bool GetDestinationFacts(const GameTemplate& destination, DestinationFacts& out) const override
    {
        const auto* level = dynamic_cast<const DestinationTemplate*>(&destination);
        if (level == nullptr)
        {
            return false;
        }
        out.clearCoins = level->clearsProgressFlagA;
        out.clearTreasures = level->clearsProgressFlagB;
        out.movingStart = level->startsOnLongboat;
        out.minimumHealth = level->minimumHealthFraction;
        out.completionMask = level->progressBits;
        out.announceText = level->nameText;
        return true;
    }
    void BuildSections(const GameTemplate& destination, uint32_t seed,
                       VoyageRecord& record) const override
    {
        const auto* level = dynamic_cast<const DestinationTemplate*>(&destination);
        if (level == nullptr)
        {
            return;
        }
        VoyageDescription description;
        level->BuildDescription(description, seed, 0);
        std::vector<uint32_t> sections;
        for (const ChunkTemplate* section : description.GetSections())
        {
            // Null sections are left out, so the stored list can be shorter than the
            // description's.
            if (section != nullptr)
            {
                sections.push_back(section->GetFilenameId());
            }
        }
        record.SetSections(std::move(sections));
    }
};

const LevelHooks g_levelHooks;
// Starts at the level code's hooks, and SetSessionLevelHooks puts them back when given null, so
// this pointer is not null in use.
const SessionLevelHooks* g_hooks = &g_levelHooks;

int32_t ClampTier(int32_t value)
{
    return std::clamp(value, VoyageRecord::kMinTier, VoyageRecord::kMaxTier);
}

} // namespace

void SetSessionLevelHooks(const SessionLevelHooks* hooks)
{
    g_hooks = hooks != nullptr ? hooks : &g_levelHooks;
}

const SessionLevelHooks* GetSessionLevelHooks()
{
    return g_hooks;
}

DestinationFacts GetDestinationFacts(const GameTemplate* destination)
{
    DestinationFacts facts;
    // Hooks may have filled in some fields before answering false, so the facts go back to their
    // defaults rather than staying half written.
    if (destination != nullptr && g_hooks != nullptr &&
        !g_hooks->GetDestinationFacts(*destination, facts))
    {
        facts = DestinationFacts();
    }
    return facts;
}

// Walks all loaded templates of the type on each call, so its cost grows with their number. Read
// calls it once for the destination and once for each section.
GameTemplate* FindLoadedTemplate(ITemplateLoader* loader, int32_t type, uint32_t filenameId)
{
    if (loader == nullptr || filenameId == 0)
    {
        return nullptr;
    }
    std::vector<GameTemplate*> loaded;
    loader->GetAll(type, loaded);
    for (GameTemplate* candidate : loaded)
    {
        if (candidate != nullptr && candidate->GetFilenameId() == filenameId)
        {
            return candidate;
        }
    }
    return nullptr;
}

void VoyageRecord::Reset()
{
    m_seed = 0;
    m_destinationId = 0;
    m_destination = nullptr;
    m_sections.clear();
    m_movingStart = false;
    m_tier = 1;
    m_progress = 1;
    m_simulationId = 0;
    m_mask0 = 0;
    m_mask1 = 0;
}

void VoyageRecord::BuildDescription(const GameTemplate* destination, uint32_t seed,
                                    uint16_t sequence)
{
    m_destination = destination;
    m_destinationId = destination != nullptr ? destination->GetFilenameId() : 0;
    m_seed = seed;
    m_simulationId = sequence;
    // The old sections go first, because hooks that do not know the destination store nothing, and
    // the previous level's list would otherwise remain. Tier, progress and masks are not touched
    // here.
    m_sections.clear();
    m_movingStart = GetDestinationFacts(destination).movingStart;
    if (destination != nullptr && g_hooks != nullptr)
    {
        g_hooks->BuildSections(*destination, seed, *this);
    }
}

void VoyageRecord::SetTier(int32_t tier)
{
    // 0 becomes 1 and 20 becomes 15, so the value fits the 4 bits Write gives it.
    m_tier = ClampTier(tier);
}

void VoyageRecord::SetProgress(int32_t progress)
{
    m_progress = ClampTier(progress);
}

void VoyageRecord::SetProgressMasks(uint64_t tierOneMask, uint64_t currentTierMask)
{
    m_mask0 = tierOneMask;
    m_mask1 = currentTierMask;
}

void VoyageRecord::Write(BitStreamWriter& writer) const
{
    writer.WriteUInt16(m_simulationId, 16);
    writer.WriteUInt(m_destinationId, 32);
    writer.WriteUInt(m_seed, 32);
    // The count must fit its 6 bits, and 64 would need a seventh. Of 70 sections the first 63 are
    // sent, and the rest are left out without notice. The other fields take 223 bits, so a record
    // with two sections is 223 + 2 * 32 = 287 bits long.
    const int32_t count =
        std::min(static_cast<int32_t>(m_sections.size()), static_cast<int32_t>(kMaxSentSections));
    writer.WriteUInt(static_cast<uint32_t>(count), 6);
    for (int32_t i = 0; i < count; ++i)
    {
        writer.WriteUInt(m_sections[static_cast<size_t>(i)], 32);
    }
    writer.WriteBool(m_movingStart);
    writer.WriteUInt(static_cast<uint32_t>(m_tier), 4);
    writer.WriteUInt(static_cast<uint32_t>(m_progress), 4);
    writer.WriteBits(m_mask0, 64);
    writer.WriteBits(m_mask1, 64);
}

bool VoyageRecord::Read(BitStreamReader& reader, ITemplateLoader* loader)
{
    VoyageRecord read;
    read.m_simulationId = reader.ReadUInt16(16);
    read.m_destinationId = reader.ReadUInt32(32);
    read.m_seed = reader.ReadUInt32(32);
    const int32_t count = reader.ReadUInt8(6);
    std::vector<uint32_t> sectionIds;
    // Ids are only collected here; looking them up waits until the whole record has been read.
    for (int32_t i = 0; i < count && !reader.Failed(); ++i)
    {
        sectionIds.push_back(reader.ReadUInt32(32));
    }
    read.m_movingStart = reader.ReadBool();
    // Four bits can carry 0, which is below the lowest tier, so received values are clamped like
    // local ones.
    read.m_tier = ClampTier(reader.ReadUInt8(4));
    read.m_progress = ClampTier(reader.ReadUInt8(4));
    read.m_mask0 = reader.ReadBits(64);
    read.m_mask1 = reader.ReadBits(64);
    if (reader.Failed())
    {
        return false;
    }
    read.m_destination =
        FindLoadedTemplate(loader, TemplateType::Destination, read.m_destinationId);
    // A destination not loaded here does not fail the read. Its id is cleared too, so id and
    // pointer agree that there is none.
    if (read.m_destination == nullptr)
    {
        read.m_destinationId = 0;
    }
    // The kept ids stay in the order they were sent: if the second of three is not loaded, the
    // first and third remain, and the third moves to index 1.
    for (uint32_t id : sectionIds)
    {
        if (FindLoadedTemplate(loader, TemplateType::Chunk, id) != nullptr)
        {
            read.m_sections.push_back(id);
        }
    }
    *this = std::move(read);
    return true;
}
