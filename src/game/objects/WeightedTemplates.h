#pragma once
// Small records that several template kinds embed: weighted references to
// other templates and a pair of name hashes. A reference is stored as a
// "DATA:" path and resolved through the loader; an empty path is no
// template.
#include <cstdint>

class BinaryReader;
class EntityTemplate;
class GameTemplate;
class ITemplateLoader;

// An entity template and a weight (attack-pattern spawns, scene entities,
// wave spawns).
struct WeightedEntityTemplate
{
    const EntityTemplate* entityTemplate = nullptr;
    float weight = 0.0f;

    WeightedEntityTemplate() = default;
    WeightedEntityTemplate(const EntityTemplate* t, float w) : entityTemplate(t), weight(w) {}
    // Path, then weight.
    void Read(BinaryReader& reader, ITemplateLoader& loader);
};

// A chunk template (template type 1) and a weight, for the chunk groups of a
// destination.
struct WeightedChunkTemplate
{
    const GameTemplate* chunkTemplate = nullptr;
    float weight = 0.0f;

    WeightedChunkTemplate() = default;
    WeightedChunkTemplate(const GameTemplate* t, float w) : chunkTemplate(t), weight(w) {}
    void Read(BinaryReader& reader, ITemplateLoader& loader);
};

// A destination by filename id and a weight; the destination is not loaded
// here.
struct WeightedDestinationId
{
    uint32_t destinationId = 0;
    float weight = 0.0f;

    WeightedDestinationId() = default;
    WeightedDestinationId(uint32_t id, float w) : destinationId(id), weight(w) {}
    void Read(BinaryReader& reader);
};

// Two case-sensitive name hashes, read as two strings.
struct NameHashPair
{
    uint32_t first = 0;
    uint32_t second = 0;

    NameHashPair() = default;
    NameHashPair(uint32_t a, uint32_t b) : first(a), second(b) {}
    void Read(BinaryReader& reader);
};
