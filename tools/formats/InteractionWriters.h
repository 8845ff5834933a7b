#pragma once
// Builds the record bodies (what follows the version and type bytes of an
// extension-template record) of the interaction extensions: the inventory,
// the context target, the wake and the wake type list, little-endian and
// apart from the engine's readers. Fields a version does not carry are not
// written.
#include <cstdint>
#include <string>
#include <vector>

#include "formats/SimulationWriters.h"

namespace formats
{

// Version 2 carries the two grapple strikes.
struct InventoryRecord
{
    uint8_t version = 2;
    AreaAttackRecord grappleHit;
    AreaAttackRecord grappleSlamHit;
};
std::vector<uint8_t> BuildInventoryBody(const InventoryRecord& record);

struct ContextTargetRecord
{
    uint8_t version = 3;
    bool sameLaneOnly = true;
    float promptHeight = 2.0f;
    float promptDepthOffset = -0.1f; // version 3
    bool startsLocked = false;
    float reach = 1.5f;         // version 2 on
    int32_t activationMode = 0; // version 2 on
};
std::vector<uint8_t> BuildContextTargetBody(const ContextTargetRecord& record);

struct WakeRecord
{
    uint8_t version = 6;
    float duration = 1.0f;
    std::string animation = "Emerge";
    uint8_t facingMode = 1;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    float offsetZ = 0.0f;
    float heightOffset = 0.0f;
    int32_t wakeType = 1;
};
std::vector<uint8_t> BuildWakeBody(const WakeRecord& record);

// A version byte, then the "DATA:" paths of the wake entities.
std::vector<uint8_t> BuildWakeTypeBody(const std::vector<std::string>& variants,
                                       uint8_t version = 1);

} // namespace formats
