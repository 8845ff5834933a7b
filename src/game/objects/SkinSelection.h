#pragma once
// The two small records in templates that choose a puppet's skins: one picks
// a skin for a skin selector at random, the other ties a skin to how much
// health is left. Their users (the visuals, procedural puppets) apply them.
// Names are held as their name hashes.
#include <cstdint>
#include <vector>

class BinaryReader;

struct RandomSkinSelection
{
    static constexpr int32_t kMaxVersion = 1;

    // Version byte 0 or 1, chance, selector, skin count and skins. Another
    // version reads nothing more and keeps the defaults. A count that is
    // negative or larger than the bytes left fails the reader and keeps the
    // list empty. Returns the version byte.
    int32_t Read(BinaryReader& reader);

    uint32_t selector = 0;
    std::vector<uint32_t> skins;
    // At 1 or above the selection always applies.
    float chance = 1.0f;
};

struct HealthSkinThreshold
{
    static constexpr int32_t kMaxVersion = 1;

    // Version byte 0 or 1, selector, skin, fraction (clamped to [0, 1]).
    // Another version reads nothing more. Returns the version byte.
    int32_t Read(BinaryReader& reader);

    uint32_t selector = 0;
    uint32_t skin = 0;
    float healthFraction = 0.0f;
};
