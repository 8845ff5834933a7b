#pragma once
// What the level asks of the interactive objects that the objects code builds
// above it: each such extension implements the matching interface, and the
// level finds it by type id and tests for it, so an entity without it is
// simply skipped. The treasures' collected flag (type 107) is the
// simulation's TreasureInfoHooks (GameplayHooks.h). Main thread only.
#include <cstdint>

// A moving chunk activator (extension type 105): a lever or a rope that a
// player uses to set its chunk moving.
class MovingChunkActivatorHooks
{
public:
    virtual ~MovingChunkActivatorHooks() = default;
    // Set once a player has used it.
    virtual bool IsActivated() const = 0;
};

// Its extension type id.
constexpr int32_t kMovingChunkActivatorType = 105;
