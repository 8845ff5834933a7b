#pragma once
// A stand-in for the simulation's side of the entity model: which peer this
// is, whether it hosts, and where the level's chunks begin. Tests set the
// fields directly. Header-only (the game libraries are not part of
// fj_test_support).
#include <cstdint>
#include <map>

#include "game/objects/SimulationContext.h"

namespace fjtest
{

class FakeEntityWorld : public EntityWorld
{
public:
    bool IsHost() const override { return host; }
    uint8_t GetLocalClientId() const override { return localClientId; }
    bool GetChunkX(int32_t chunk, float& x) const override
    {
        const auto it = chunkX.find(chunk);
        if (it == chunkX.end())
        {
            return false;
        }
        x = it->second;
        return true;
    }

    bool host = true;
    uint8_t localClientId = 0;
    std::map<int32_t, float> chunkX;
};

} // namespace fjtest
