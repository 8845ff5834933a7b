#pragma once
// Builds ".entity" files in memory, field by field, little-endian, apart from
// the engine's reader.
//
// Layout: version byte; int32 extension count; per extension its record
// (version byte, type byte, then the body); the event container record;
// int32 kind, threat class and threat weight; float relevance margin;
// replication mode byte; from version 7 the replication priority byte; the
// int32 of the template base.
#include <cstdint>
#include <optional>
#include <vector>

#include "formats/EventContainerWriter.h"

namespace formats
{

struct ExtensionRecord
{
    uint8_t type = 0;
    Bytes body;
    uint8_t version = 2;
};

struct EntityRecord
{
    uint8_t version = 7;
    std::vector<ExtensionRecord> extensions;
    // Written instead of the number of extension records.
    std::optional<int32_t> extensionCount;
    Bytes events = EmptyEventContainer();
    int32_t kind = 0;
    int32_t threatClass = 1;
    int32_t threatWeight = 1;
    float relevanceMargin = 2.0f;
    uint8_t replicationMode = 1;
    uint8_t replicationPriority = 0;
    int32_t base = 0;
};

Bytes BuildEntityFile(const EntityRecord& record);

} // namespace formats
