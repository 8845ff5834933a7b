/*
 * Turns a destination record into weighted lists and plain fields, then draws levels and follow-up
 * destinations from them. Load must run first, on a fresh object, because it appends to the lists
 * and the picks expect weights already normalised. BuildDescription then maps a seed to a row of
 * sections, so equal seeds over equal data give equal levels. PickNextDestination draws from the
 * caller's generator instead, and so advances state that the caller shares with other code.
 */
#include "game/levels/DestinationTemplate.h"

#include "core/BinaryReader.h"
#include "core/ConsoleFileSystem.h"
#include "core/Hash.h"
#include "core/Log.h"
#include "core/NameHash.h"
#include "core/Rng.h"
#include "game/levels/BackgroundTemplate.h"
#include "game/levels/ChunkTemplate.h"
#include "game/levels/VoyageDescription.h"
#include "game/levels/WeightedPick.h"

namespace
{

// The least a group record and a weighted entry can take: a group refused at
// its version byte; an empty path and a weight.
constexpr int64_t kDestinationTemplateMinGroupBytes = 1;
constexpr int64_t kMinWeightedBytes = 1 + 4;

// Zero and negative counts pass, because the loops that follow then run no times. A positive count
// is checked before anything is stored, so a corrupt count cannot drive a huge loop.
bool DestinationTemplateCountFitsOrFail(BinaryReader& reader, int32_t count, int64_t minBytes)
{
    if (count > 0 && !reader.CountFits(count, minBytes))
    {
        reader.MarkFailed();
        return false;
    }
    return true;
}

void ReadChunkGroup(BinaryReader& reader, ITemplateLoader& loader,
                    std::vector<WeightedChunkTemplate>& group)
{
    // A refused version does not fail the reader, so Load takes the next byte as the start of the
    // following group.
    if (reader.ReadByte() > DestinationTemplate::kMaxGroupVersion)
    {
        return;
    }
    const int32_t count = reader.ReadInt32();
    if (!DestinationTemplateCountFitsOrFail(reader, count, kMinWeightedBytes))
    {
        return;
    }
    for (int32_t i = 0; i < count && !reader.Failed(); ++i)
    {
        WeightedChunkTemplate entry;
        // An entry whose template is missing or of another type stays in the list with its weight.
        // If it is drawn later, BuildDescription adds no section for that group, and the chances
        // of the other entries are unchanged.
        entry.Read(reader, loader);
        // Only chunk templates count; anything else is no template.
        if (dynamic_cast<const ChunkTemplate*>(entry.chunkTemplate) == nullptr)
        {
            entry.chunkTemplate = nullptr;
        }
        group.push_back(entry);
    }
}

void NormaliseList(std::vector<WeightedChunkTemplate>& list)
{
    // An empty list has nothing to divide.
    NormaliseWeights(list, DestinationTemplate::kWeightFloor);
}

} // namespace

DestinationTemplate::DestinationTemplate() = default;
DestinationTemplate::~DestinationTemplate() = default;

void DestinationTemplate::CollectPreloads(ObjectId batch, RenderBuffer& buffer,
                                          ITemplateLoader* loader) const
{
    if (background != nullptr)
    {
        background->CollectPreloads(batch, buffer, loader);
    }
    // One set serves all groups, so a chunk template listed in two groups is recognised the second
    // time. It is local, so a later call starts afresh.
    std::set<const ChunkTemplate*> visited;
    for (const auto& group : chunkGroups)
    {
        for (const WeightedChunkTemplate& entry : group)
        {
            if (const auto* chunk = dynamic_cast<const ChunkTemplate*>(entry.chunkTemplate))
            {
                chunk->CollectPreloads(batch, buffer, loader, visited);
            }
        }
    }
}

void DestinationTemplate::Load(BinaryReader& reader, ITemplateLoader& loader)
{
    // The base fields come first in the stream, so this must run before the version byte is read.
    GameTemplate::Load(reader, loader);
    const int32_t version = reader.ReadByte();
    if (version < kMinVersion || version > kMaxVersion)
    {
        return;
    }
    const int32_t groupCount = reader.ReadInt32();
    if (!DestinationTemplateCountFitsOrFail(reader, groupCount, kDestinationTemplateMinGroupBytes))
    {
        return;
    }
    for (int32_t i = 0; i < groupCount && !reader.Failed(); ++i)
    {
        chunkGroups.emplace_back();
        ReadChunkGroup(reader, loader, chunkGroups.back());
        NormaliseList(chunkGroups.back());
    }
    uint32_t backgroundId = 0;
    ReadFilenameId(backgroundId, reader);
    // The cast gives null for a missing template or one of another type, which is why
    // CollectPreloads tests the pointer.
    background = dynamic_cast<const BackgroundTemplate*>(
        loader.GetTemplate(TemplateType::Background, backgroundId));
    startsOnLongboat = reader.ReadByte() != 0;
    musicEvent = HashNameNoCase(reader.ReadString().c_str());
    ambienceEvent = HashNameNoCase(reader.ReadString().c_str());
    musicKind = reader.ReadInt32();
    reservedValue = reader.ReadInt32();
    clearsProgressFlagA = reader.ReadByte() != 0;
    clearsProgressFlagB = reader.ReadByte() != 0;
    respawnAllowed = reader.ReadByte() != 0;
    endAction = reader.ReadInt32();
    // The width depends on the version, and a wrong choice would shift every later field by four
    // bytes.
    progressBits = version >= 29 ? reader.ReadUInt64() : reader.ReadUInt32();
    const int32_t nextCount = reader.ReadInt32();
    if (!DestinationTemplateCountFitsOrFail(reader, nextCount, kMinWeightedBytes))
    {
        return;
    }
    for (int32_t i = 0; i < nextCount && !reader.Failed(); ++i)
    {
        WeightedDestinationId entry;
        entry.Read(reader);
        // Empty paths go before the weights are normalised, so the rest share the whole range.
        // With weights 1, 1 and 2, where the last path is empty, the two kept entries end at 0.5
        // each.
        if (entry.destinationId != 0)
        {
            nextDestinations.push_back(entry);
        }
    }
    NormaliseWeights(nextDestinations, kWeightFloor);
    nameText = reader.ReadInt32();
    if (version >= 30)
    {
        arrivalText = reader.ReadInt32();
    }
    minimumHealthFraction = reader.ReadSingle();
    ReadFilenameId(announcePuppet, reader);
    announceAnimation = HashName(reader.ReadString().c_str());
    // Version 27 has no such field, so the member keeps its initial 0.1.
    if (version >= 28)
    {
        fallDamage = reader.ReadSingle();
    }
}

void DestinationTemplate::BuildDescription(VoyageDescription& description, uint32_t seed,
                                           uint16_t simulationId) const
{
    description.SetSimulationId(simulationId);
    description.SetTemplate(this);
    description.SetSeed(seed);
    Rng rng(seed);
    description.SetStartsOnLongboat(startsOnLongboat);
    // A description may be reused, so sections from an earlier build are dropped before new ones
    // are added.
    description.ClearSections();
    for (const auto& group : chunkGroups)
    {
        // The draw comes before the test for an empty group, so a group's draw depends on its
        // position alone. With three groups and the middle one empty, the third still uses the
        // third number.
        const float draw = rng.NextFloat();
        const int32_t index = PickIndexAbove(group, draw);
        if (index < 0)
        {
            continue;
        }
        const auto* section =
            dynamic_cast<const ChunkTemplate*>(group[static_cast<size_t>(index)].chunkTemplate);
        // A null section is skipped before AddSection is called, so it takes up none of the
        // limited places.
        if (section != nullptr && !description.AddSection(section))
        {
            // The section count travels in 6 bits: every peer must lay out
            // the same sections, so the host keeps no more than it can send.
            Log(kLogAlways, kLogGame, "%s: more than %d sections; the rest are left out",
                GetFileName(), VoyageDescription::kMaxSections);
            break;
        }
    }
}

const DestinationTemplate* DestinationTemplate::PickNextDestination(Rng& rng,
                                                                    ITemplateLoader& loader) const
{
    // An id of 0 stands for an empty list here, which works because Load stores no entry with that
    // id.
    const uint32_t id = PickDestinationId(nextDestinations, rng);
    return id != 0 ? dynamic_cast<const DestinationTemplate*>(
                         loader.GetTemplate(TemplateType::Destination, id))
                   : nullptr;
}

uint32_t DestinationTemplate::PickDestinationId(const std::vector<WeightedDestinationId>& list,
                                                Rng& rng)
{
    // Returning before NextFloat leaves the caller's generator untouched, unlike the empty groups
    // in BuildDescription. Past this point the index is used directly, which relies on
    // PickIndexAbove finding an entry in a list that is not empty.
    if (list.empty())
    {
        return 0;
    }
    const int32_t index = PickIndexAbove(list, rng.NextFloat());
    return list[static_cast<size_t>(index)].destinationId;
}

std::unique_ptr<GameTemplate> CreateDestinationTemplate()
{
    return std::make_unique<DestinationTemplate>();
}
