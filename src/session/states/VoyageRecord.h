#pragma once
// The record of the level being played, as the session keeps it and the
// host sends it inside session blob 1: the destination template, the seed,
// the section chunk templates, the longboat start, the tier and voyage
// progress (1..15 each), the simulation id and the two progress masks.
//
// The session holds the templates by filename id and resolves them through
// the template loader among the templates already loaded, so a peer can
// never make this machine load a file. The level code builds the sections
// and knows a destination's fields; it reaches the session through
// SessionLevelHooks (registered process-wide). Without hooks a destination
// builds with no sections and reads as having no flags, no completion mask
// and no health floor.
//
// Main thread only.
#include <cstdint>
#include <vector>

class BitStreamReader;
class BitStreamWriter;
class GameTemplate;
class ITemplateLoader;

// What the session reads of a destination template.
struct DestinationFacts
{
    bool clearCoins = false;
    bool clearTreasures = false;
    bool movingStart = false;
    float minimumHealth = 0.0f;
    uint64_t completionMask = 0;
    // The name the destination announce shows before the level; -1 goes
    // into the level without it.
    int32_t announceText = -1;
};

class VoyageRecord;

// Filled in by the level code.
class SessionLevelHooks
{
public:
    virtual ~SessionLevelHooks() = default;
    // False when the template is not a destination the level code knows.
    virtual bool GetDestinationFacts(const GameTemplate& destination,
                                     DestinationFacts& out) const = 0;
    // Chooses the destination's sections with the seed and stores their
    // chunk template ids in the record (SetSections).
    virtual void BuildSections(const GameTemplate& destination, uint32_t seed,
                               VoyageRecord& record) const = 0;
};

// Process-wide; null restores the level code's. The hooks must outlive every
// use.
void SetSessionLevelHooks(const SessionLevelHooks* hooks);
const SessionLevelHooks* GetSessionLevelHooks();

// The facts of a destination; defaults for null or without hooks.
DestinationFacts GetDestinationFacts(const GameTemplate* destination);

// The loaded template of that kind and id, never loading one; null for id 0
// or an id nothing has loaded.
GameTemplate* FindLoadedTemplate(ITemplateLoader* loader, int32_t type, uint32_t filenameId);

class VoyageRecord
{
public:
    static constexpr int32_t kMinTier = 1;
    static constexpr int32_t kMaxTier = 15;
    // The section count travels in 6 bits.
    static constexpr int32_t kMaxSentSections = 63;

    VoyageRecord() { Reset(); }

    // Seed 0, no destination, no sections, no longboat start, tier and
    // progress 1, simulation id 0, both masks 0.
    void Reset();

    // Makes the destination (a loaded destination template, may be null) the
    // current one with that seed and simulation id, copying its moving-start
    // flag and letting the level hooks choose its sections.
    void BuildDescription(const GameTemplate* destination, uint32_t seed, uint16_t sequence);

    const GameTemplate* GetDestination() const { return m_destination; }
    uint32_t GetDestinationId() const { return m_destinationId; }
    uint32_t GetSeed() const { return m_seed; }
    uint16_t GetSimulationId() const { return m_simulationId; }
    bool StartsOnLongboat() const { return m_movingStart; }
    const std::vector<uint32_t>& GetSections() const { return m_sections; }
    void SetSections(std::vector<uint32_t> sections) { m_sections = std::move(sections); }

    int32_t GetTier() const { return m_tier; }
    int32_t GetProgress() const { return m_progress; }
    // Clamped to 1..15.
    void SetTier(int32_t tier);
    void SetProgress(int32_t progress);

    // false: the tier-1 mask; true: the current-tier mask.
    uint64_t GetProgressMask(bool currentTier) const { return currentTier ? m_mask1 : m_mask0; }
    void SetProgressMasks(uint64_t tierOneMask, uint64_t currentTierMask);

    // Simulation id 16, destination id 32, seed 32, section count 6, the
    // sections 32 each, longboat 1, tier 4, progress 4, the masks 64 each.
    // At most 63 sections are written.
    void Write(BitStreamWriter& writer) const;
    // Reads into a copy and takes it only when the whole record read; the
    // destination (kind 3) and the sections (kind 1) are looked up among the
    // loaded templates, an unknown section is dropped. A tier or progress of
    // 0 reads as 1. False, with the record unchanged, when the stream ended.
    bool Read(BitStreamReader& reader, ITemplateLoader* loader);

    bool operator==(const VoyageRecord&) const = default;

private:
    uint32_t m_seed = 0;
    uint32_t m_destinationId = 0;
    const GameTemplate* m_destination = nullptr;
    std::vector<uint32_t> m_sections;
    bool m_movingStart = false;
    int32_t m_tier = 1;
    int32_t m_progress = 1;
    uint16_t m_simulationId = 0;
    uint64_t m_mask0 = 0;
    uint64_t m_mask1 = 0;
};
