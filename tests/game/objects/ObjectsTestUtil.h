#pragma once
// Small helpers shared by the game-object tests of this folder.
#include <cstdint>
#include <vector>

#include "core/BinaryReader.h"
#include "core/MemoryStream.h"
#include "game/objects/EventContainer.h"

namespace objtest
{

struct ContainerRead
{
    bool inStep = false;
    bool failed = false;
    int32_t position = 0;
};

// Reads one container record from the bytes.
inline ContainerRead ReadContainer(const std::vector<uint8_t>& bytes, EventContainer& container)
{
    MemoryStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
    BinaryReader reader(stream);
    ContainerRead result;
    result.inStep = container.Read(reader);
    result.failed = reader.Failed();
    result.position = stream.GetPosition();
    return result;
}

inline const EventAction& ActionOf(const EventContainer& container, int32_t eventId,
                                   size_t index = 0)
{
    return *container.FindEvent(eventId)->actions.at(index);
}

} // namespace objtest
