#pragma once
// The loader the level fuzz targets read against: chunk references answer
// with the target's own chunk template (so placements and sections lead back
// to it), lane references with one floor lane, destination references with
// one empty destination; everything else with nothing.
#include <cstdint>
#include <memory>
#include <vector>

#include "game/levels/ChunkTemplate.h"
#include "game/levels/DestinationTemplate.h"
#include "game/objects/GameTemplate.h"
#include "game/simulation/LaneGeometry.h"

namespace fjfuzz
{

class LevelFuzzLoader : public ITemplateLoader
{
public:
    GameTemplate* GetTemplate(int32_t type, uint32_t id) override
    {
        if (id == 0)
        {
            return nullptr;
        }
        switch (type)
        {
        case TemplateType::Chunk:
            return chunk;
        case TemplateType::Lane:
            return &m_lane;
        case TemplateType::Destination:
            return &m_destination;
        default:
            return nullptr;
        }
    }
    void GetAll(int32_t, std::vector<GameTemplate*>&) override {}

    // What chunk references resolve to; may be null.
    ChunkTemplate* chunk = nullptr;

private:
    LaneTemplate m_lane;
    DestinationTemplate m_destination;
};

} // namespace fjfuzz
