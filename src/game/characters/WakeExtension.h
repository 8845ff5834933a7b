#pragma once
// Three extension kinds that only hold settings and build no extension:
// - the wake (type 13): the entity is a short-lived entrance that travels a
//   straight path while it plays one animation, then is replaced by the real
//   entity or removed; it starts the entity in the Wake state;
// - the wake type list (type 19): the wake entities an entity may enter
//   through, each with the wake type a spawn point asks for;
// - the start point (type 100): the destination builder spawns such an
//   entity at once instead of deferring it.
// Read-only once loaded; templates live for the whole run. Main thread only.
#include <cstdint>
#include <vector>

#include "core/Vector.h"
#include "game/objects/EntityExtension.h"

class EntityTemplate;
class Rng;

struct WakeFacingMode
{
    enum : int32_t
    {
        Left = 0,
        Right = 1,
        Random = 2,
    };
};

class WakeExtensionTemplate : public EntityExtensionTemplate
{
public:
    static constexpr int32_t kVersion = 6;

    WakeExtensionTemplate();
    // Adds the Wake state and requests it, so the entity starts in it.
    void RegisterStates(EntityStateMachine& machine, Entity& entity) const override;
    // Version byte (only 6 is read), duration, animation name, facing mode
    // byte, offset, height offset, wake type.
    void Load(BinaryReader& reader, ITemplateLoader& loader) override;

    float duration = 1.0f;
    // Where the wake starts, relative to its end point.
    Vector3 offset{0.0f, 0.0f, 0.0f};
    // Added to the entity's height to give the end point.
    float heightOffset = 0.0f;
    uint32_t animation = 0;
    int32_t wakeType = 1;
    int32_t facingMode = WakeFacingMode::Right;
};

class WakeTypeExtensionTemplate : public EntityExtensionTemplate
{
public:
    static constexpr int32_t kMaxVersion = 1;

    WakeTypeExtensionTemplate();
    // Version byte (at most 1), int32 count and that many entity paths; only
    // templates that load and carry a wake enter the list. A count that
    // cannot fit in the bytes left is refused with the reader marked failed.
    void Load(BinaryReader& reader, ITemplateLoader& loader) override;

    bool HasVariant(int32_t wakeType) const;
    // One of the variants of that wake type, picked by `rng` in list order;
    // null when there is none (nothing is drawn then).
    const EntityTemplate* PickVariant(int32_t wakeType, Rng& rng) const;

    // Not owned.
    std::vector<const EntityTemplate*> variants;
};

class StartpointExtensionTemplate : public EntityExtensionTemplate
{
public:
    StartpointExtensionTemplate();
    // One version byte, read and ignored.
    void Load(BinaryReader& reader, ITemplateLoader& loader) override;
};

// The wake settings of an entity template, or null.
const WakeExtensionTemplate* FindWakeTemplate(const EntityTemplate* entityTemplate);

std::unique_ptr<EntityExtensionTemplate> CreateWakeExtensionTemplate();
std::unique_ptr<EntityExtensionTemplate> CreateWakeTypeExtensionTemplate();
std::unique_ptr<EntityExtensionTemplate> CreateStartpointExtensionTemplate();
