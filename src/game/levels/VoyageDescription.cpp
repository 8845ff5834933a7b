/*
 * Holds the choice of level that peers exchange and converts it to and from a bit stream. Write
 * sends templates as filename ids, and Read turns the ids back into pointers through the loader.
 * Both must handle the same fields in the same order and widths, because the stream carries no
 * tags. The width and position helpers work from the section list, laying the sections side by
 * side and centred on x 0.
 */
#include "game/levels/VoyageDescription.h"

#include <algorithm>

#include "core/BitStream.h"
#include "core/Log.h"
#include "game/levels/ChunkTemplate.h"
#include "game/levels/DestinationTemplate.h"
#include "game/objects/GameTemplate.h"

namespace
{

// Six bits hold 0 to 63, which matches kMaxSections, and the four bits below hold 0 to 15, which
// matches kMaxLevel. Raising either limit needs a wider field in both Write and Read.
constexpr int32_t kSectionCountBits = 6;
constexpr int32_t kLevelBits = 4;
constexpr float kColumnWidth = 2.0f;

uint32_t ClampLevel(uint32_t value)
{
    // 0 becomes 1 and 20 becomes 15, so the value always fits the 4 bits it is sent in.
    return std::clamp(value, VoyageDescription::kMinLevel, VoyageDescription::kMaxLevel);
}

} // namespace

uint64_t VoyageDescription::GetProgressMask(int32_t which) const
{
    return which == 0 ? m_progressMask0 : m_progressMask1;
}

void VoyageDescription::SetProgressMasks(uint64_t mask0, uint64_t mask1)
{
    m_progressMask0 = mask0;
    m_progressMask1 = mask1;
}

float VoyageDescription::TotalWidth() const
{
    int64_t columns = 0;
    for (const ChunkTemplate* section : m_sections)
    {
        columns += section != nullptr ? section->width : 0;
    }
    // Sections of 30 and 20 columns are 100 units wide together, so this gives 50 and the level
    // runs from -50 to 50.
    return static_cast<float>(columns) * kColumnWidth * 0.5f;
}

void VoyageDescription::Reset()
{
    *this = VoyageDescription();
}

Vector3 VoyageDescription::FirstFlaggedPosition() const
{
    const float half = TotalWidth();
    int64_t before = 0;
    for (const ChunkTemplate* section : m_sections)
    {
        if (section == nullptr)
        {
            continue;
        }
        if (section->musicPositionFlag)
        {
            // `before` counts the columns to the left of this section. After a 30 column section
            // in a level of half width 50, a local x of 5 becomes 5 + 60 - 50 = 15.
            return Vector3(section->musicPosition.x + kColumnWidth * static_cast<float>(before) -
                               half,
                           section->musicPosition.y, section->musicPosition.z);
        }
        before += section->width;
    }
    return Vector3();
}

bool VoyageDescription::AddSection(const ChunkTemplate* section)
{
    if (static_cast<int32_t>(m_sections.size()) >= kMaxSections)
    {
        return false;
    }
    m_sections.push_back(section);
    return true;
}

void VoyageDescription::SetDifficulty(uint32_t difficulty)
{
    m_difficulty = ClampLevel(difficulty);
}

void VoyageDescription::SetProgress(uint32_t progress)
{
    m_progress = ClampLevel(progress);
}

void VoyageDescription::Write(BitStreamWriter& writer) const
{
    writer.WriteUInt(m_simulationId, 16);
    writer.WriteUInt(m_template != nullptr ? m_template->GetFilenameId() : 0, 32);
    writer.WriteUInt(m_seed, 32);
    const int32_t count = std::min(static_cast<int32_t>(m_sections.size()), kMaxSections);
    writer.WriteUInt(static_cast<uint32_t>(count), kSectionCountBits);
    for (int32_t i = 0; i < count; ++i)
    {
        const ChunkTemplate* section = m_sections[static_cast<size_t>(i)];
        // A null section is still written, as id 0, so that the number of ids matches the count
        // already sent.
        writer.WriteUInt(section != nullptr ? section->GetFilenameId() : 0, 32);
    }
    writer.WriteBool(m_startsOnLongboat);
    writer.WriteUInt(m_difficulty, kLevelBits);
    writer.WriteUInt(m_progress, kLevelBits);
    writer.WriteBits(m_progressMask0, 64);
    writer.WriteBits(m_progressMask1, 64);
}

bool VoyageDescription::Read(BitStreamReader& reader, ITemplateLoader& loader)
{
    // Everything is read into locals first; the members change only after the failure check, which
    // is what keeps the old record whole when the stream is short.
    const uint16_t simulationId = static_cast<uint16_t>(reader.ReadUInt32(16));
    const uint32_t templateId = reader.ReadUInt32(32);
    const uint32_t seed = reader.ReadUInt32(32);
    const uint32_t count = reader.ReadUInt32(kSectionCountBits);
    std::vector<uint32_t> sectionIds;
    for (uint32_t i = 0; i < count && !reader.Failed(); ++i)
    {
        sectionIds.push_back(reader.ReadUInt32(32));
    }
    const bool startsOnLongboat = reader.ReadBool();
    const uint32_t difficulty = reader.ReadUInt32(kLevelBits);
    const uint32_t progress = reader.ReadUInt32(kLevelBits);
    const uint64_t mask0 = reader.ReadBits(64);
    const uint64_t mask1 = reader.ReadBits(64);
    if (reader.Failed())
    {
        Log(kLogInfo, kLogGame, "Voyage description cut short; the last one stays");
        return false;
    }
    m_simulationId = simulationId;
    // An id that gives no destination template leaves this null while Read still returns true, so
    // true means only that the record was complete.
    m_template = dynamic_cast<const DestinationTemplate*>(
        loader.GetTemplate(TemplateType::Destination, templateId));
    m_seed = seed;
    m_sections.clear();
    for (const uint32_t id : sectionIds)
    {
        const auto* section =
            dynamic_cast<const ChunkTemplate*>(loader.GetTemplate(TemplateType::Chunk, id));
        // A skipped section also takes its columns out of TotalWidth, which moves the positions
        // computed from it.
        if (section != nullptr)
        {
            m_sections.push_back(section);
        }
    }
    m_startsOnLongboat = startsOnLongboat;
    m_difficulty = ClampLevel(difficulty);
    m_progress = ClampLevel(progress);
    m_progressMask0 = mask0;
    m_progressMask1 = mask1;
    return true;
}
