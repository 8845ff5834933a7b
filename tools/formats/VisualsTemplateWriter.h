#pragma once
// Builds the body of a visuals extension-template record (extension type 1,
// what follows the version and type bytes of the extension record), field by
// field, apart from the engine's reader. Versions 11 to 15: version 11 stores
// the ragdoll mode as a bool, 12 on as a byte; 13 adds the ragdoll velocity
// factors, 14 the depth offset, 15 the mirror flag. Colours are packed ARGB.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "formats/SkinSelectionWriter.h"

namespace formats
{

// A puppet physics record that holds nothing: version 0 and three zero
// counts (elements, materials, animations).
std::vector<uint8_t> EmptyRagdollRecord();

// A ragdoll of one dynamic 1 x 1 box, the "torso" (element 0) at (0, 2) in
// the ragdoll's plane, and the puppet kRagdollPuppet (element 1, depth
// offset 0.01, its "Idle" shown as "Slump") whose ROOT node follows the
// torso (element 2). With `idleLength` at 0 or above it has a physics
// animation "Idle" of that length, played once and held. Its one material
// has the given density.
inline constexpr const char* kRagdollPuppet = "Puppets/Ragdoll.pup";
std::vector<uint8_t> OneBoxRagdollRecord(float idleLength, float density = 1.0f);

struct VisualsTemplateRecord
{
    uint8_t version = 15;
    std::string puppet = "DATA:Puppets\\Hero.puppet";
    float scale = 1.0f;
    uint32_t tintA = 0xFFFFFFFFu;
    uint32_t tintB = 0xFFFFFFFFu;
    float scaleVariation = 0.0f;
    std::vector<RandomSkinSelectionRecord> randomSkins;
    // Written instead of the number of random skin selections.
    std::optional<int32_t> randomSkinCount;
    std::string shadowSprite = "DATA:Sprites\\Shadow.sprite";
    float shadowWidth = 1.0f;
    float shadowAspect = 7.848485f;
    float shadowFadeHeight = 5.0f;
    float drawValue = 0.0f;
    uint8_t ragdollMode = 0;
    std::vector<uint8_t> physics = EmptyRagdollRecord();
    bool alignToFloor = true;
    std::vector<HealthSkinThresholdRecord> healthSkins;
    std::optional<int32_t> healthSkinCount;
    float ragdollVelocityScaleX = 0.7f;
    float ragdollVelocityScaleZ = 0.7f;
    float depthOffset = 0.0f;
    bool mirrorWithFacing = true;
};
std::vector<uint8_t> BuildVisualsTemplate(const VisualsTemplateRecord& record);

} // namespace formats
