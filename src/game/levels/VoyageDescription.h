#pragma once
// The small record that says which level the players are in: the destination
// template, the seed, the section chunk templates drawn from its chunk groups,
// whether the level starts on the longboat, the voyage's difficulty and
// progress (1 to 15) and the players' two combined progress masks. The
// session owns one; the host fills it (DestinationTemplate::BuildDescription)
// and sends it, and every peer builds the same Destination from it.
//
// Bit layout (most significant bit first, no version): simulation id 16,
// destination template filename id 32 (0 for none), seed 32, section count 6,
// each section's filename id 32, starts on longboat 1, difficulty 4,
// progress 4, progress mask 0 64, progress mask 1 64.
//
// The reader resolves the ids through the template loader, as destination
// (kind 3) and chunk (kind 1) templates only: every peer must build the
// level, so a template a peer has not read yet is read then. Difficulty and
// progress that arrive as 0 are raised to 1. Main thread only.
#include <cstdint>
#include <vector>

#include "core/Vector.h"
#include "game/simulation/LevelInterfaces.h"

class ChunkTemplate;
class DestinationTemplate;

class VoyageDescription : public IVoyageDescription
{
public:
    // The section count travels in 6 bits.
    static constexpr int32_t kMaxSections = 63;
    static constexpr uint32_t kMinLevel = 1;
    static constexpr uint32_t kMaxLevel = 15;

    VoyageDescription() = default;

    // IVoyageDescription.
    uint16_t GetId() const override { return m_simulationId; }
    bool StartsOnLongboat() const override { return m_startsOnLongboat; }
    int32_t GetDifficulty() const override { return static_cast<int32_t>(m_difficulty); }
    // Mask 0 for 0, mask 1 otherwise.
    uint64_t GetProgressMask(int32_t which) const override;

    void SetProgressMasks(uint64_t mask0, uint64_t mask1);
    // The sections' widths in columns x 2.0 x 0.5: the level's half width.
    float TotalWidth() const;
    // Seed 0, no template, no sections, not on the longboat, difficulty and
    // progress 1, simulation id 0, both masks 0.
    void Reset();
    // The music position of the first section that has one, made world
    // relative; (0, 0, 0) without one.
    Vector3 FirstFlaggedPosition() const;

    // At most kMaxSections sections are written.
    void Write(BitStreamWriter& writer) const;
    // Reads a whole record; false, with this record unchanged, when the
    // stream runs short. Section ids that resolve to no template are
    // skipped.
    bool Read(BitStreamReader& reader, ITemplateLoader& loader);

    uint32_t GetSeed() const { return m_seed; }
    void SetSeed(uint32_t seed) { m_seed = seed; }
    const DestinationTemplate* GetTemplate() const { return m_template; }
    void SetTemplate(const DestinationTemplate* destination) { m_template = destination; }
    const std::vector<const ChunkTemplate*>& GetSections() const { return m_sections; }
    void ClearSections() { m_sections.clear(); }
    // False, with nothing added, once kMaxSections are held.
    bool AddSection(const ChunkTemplate* section);
    void SetStartsOnLongboat(bool value) { m_startsOnLongboat = value; }
    // Difficulty and progress are kept within 1 to 15.
    void SetDifficulty(uint32_t difficulty);
    uint32_t GetProgress() const { return m_progress; }
    void SetProgress(uint32_t progress);
    uint16_t GetSimulationId() const { return m_simulationId; }
    void SetSimulationId(uint16_t id) { m_simulationId = id; }

private:
    uint32_t m_seed = 0;
    const DestinationTemplate* m_template = nullptr;
    std::vector<const ChunkTemplate*> m_sections;
    bool m_startsOnLongboat = false;
    uint32_t m_difficulty = kMinLevel;
    uint32_t m_progress = kMinLevel;
    uint16_t m_simulationId = 0;
    uint64_t m_progressMask0 = 0;
    uint64_t m_progressMask1 = 0;
};
