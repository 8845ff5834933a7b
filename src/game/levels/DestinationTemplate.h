#pragma once
// A ".destination" file (template type 3): the definition of one destination
// of a voyage: the chunk groups a level is drawn from (one section per
// group), the background, the music and ambience, what the session does
// when the destination is finished, the weighted list of the destinations
// that may follow, the announce screen's texts and puppet, and a few
// gameplay values.
//
// File: the base int32, a version byte (27 to 30; another leaves every
// member at its default), then the fields of Load in order: the chunk group
// records (byte version 0 or 1, where a later one leaves the group empty and
// reading goes on; int32 count; per entry a chunk path and a float weight),
// the background path, the longboat flag, the music and ambience event
// paths, music kind, a reserved int32, the three flags, the end action, the
// progress bits (64 bits from version 29, 32 before), the next destinations
// (a path and a float weight each; empty paths dropped), the name text, the
// arrival text (version 30), the minimum health fraction, the announce
// puppet's path and animation name, and the fall damage (version 28 on).
// Weights are divided by their sum right after reading, the sum held at
// kWeightFloor. Counts that cannot fit in the bytes left fail the reader.
// Loaded once and never changed. Main thread only.
#include <cstdint>
#include <set>
#include <vector>

#include "game/objects/GameTemplate.h"
#include "game/objects/WeightedTemplates.h"

class BackgroundTemplate;
class ChunkTemplate;
class Rng;
class VoyageDescription;

// What the session does once the destination is finished.
struct DestinationEndAction
{
    enum : int32_t
    {
        Continue = 0,
        EndVoyage = 1,
        StartDestination = 2,
        SwitchOrMap = 3,
        Credits = 4,
    };
};

class DestinationTemplate : public GameTemplate
{
public:
    static constexpr int32_t kMinVersion = 27;
    static constexpr int32_t kMaxVersion = 30;
    static constexpr int32_t kMaxGroupVersion = 1;
    static constexpr float kWeightFloor = 0.001f;

    DestinationTemplate();
    ~DestinationTemplate() override;

    int32_t GetType() const override { return TemplateType::Destination; }
    // The background's, then every chunk template's of every group, each
    // chunk template once.
    void CollectPreloads(ObjectId batch, RenderBuffer& buffer,
                         ITemplateLoader* loader) const override;
    void Load(BinaryReader& reader, ITemplateLoader& loader) override;

    // Sets the description's simulation id, template and seed, copies the
    // longboat flag and draws one section per chunk group from a generator
    // seeded with `seed` (one draw per group, empty groups included; at most
    // VoyageDescription::kMaxSections are kept). Difficulty, progress and
    // masks are left as they are.
    void BuildDescription(VoyageDescription& description, uint32_t seed,
                          uint16_t simulationId) const;
    // A weighted pick from the next destinations, loaded as kind 3; null for
    // an empty list (nothing is drawn then) or one that cannot be loaded.
    const DestinationTemplate* PickNextDestination(Rng& rng, ITemplateLoader& loader) const;
    // The same pick over plain {id, weight} lists: the id, or 0 for an empty
    // list.
    static uint32_t PickDestinationId(const std::vector<WeightedDestinationId>& list, Rng& rng);

    // One list per group; an entry whose chunk cannot be loaded keeps a null
    // template.
    std::vector<std::vector<WeightedChunkTemplate>> chunkGroups;
    int32_t musicKind = 0;
    int32_t reservedValue = 0;
    const BackgroundTemplate* background = nullptr;
    bool startsOnLongboat = true;
    bool clearsProgressFlagA = false;
    bool clearsProgressFlagB = false;
    bool respawnAllowed = false;
    float fallDamage = 0.1f;
    uint32_t musicEvent = 0;
    uint32_t ambienceEvent = 0;
    int32_t endAction = DestinationEndAction::Continue;
    uint64_t progressBits = 0;
    std::vector<WeightedDestinationId> nextDestinations;
    int32_t nameText = -1;
    int32_t arrivalText = -1;
    float minimumHealthFraction = 0.0f;
    uint32_t announcePuppet = 0;
    uint32_t announceAnimation = 0;
};

std::unique_ptr<GameTemplate> CreateDestinationTemplate();
