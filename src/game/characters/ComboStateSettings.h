#pragma once
// The parameters of one combo move, read from the combo node that runs it:
// one settings class per kind of move, all behind one base so that a node
// owns its settings without knowing their kind. The move that runs a node
// reads the node's settings as its own kind (a node's settings always match
// its state kind, or the node has none and is never started).
//
// Records are little-endian, strings 7-bit-length prefixed and kept as their
// name hash, references to other templates "DATA:" paths kept as filename
// ids or resolved through the loader. A record of another version keeps the
// defaults below. Read-only once loaded; shared by every entity of the
// template.
#include <cstdint>
#include <memory>

#include "game/objects/HashedNames.h"
#include "game/simulation/AreaAttackDescription.h"

class BinaryReader;
class EntityTemplate;
class GameTemplate;
class ITemplateLoader;

// The kinds of combo move, as combo nodes store them. 5, 9 and every other
// value name no move.
enum class ComboStateKind : int32_t
{
    Attack = 0,
    Block = 1,
    Slam = 2,
    Column = 3,
    AreaAttack = 4,
    DrinkFlask = 6,
    Jump = 7,
    Taunt = 8,
    AttackPattern = 10,
};

class ComboStateSettings
{
public:
    virtual ~ComboStateSettings() = default;
    virtual ComboStateKind GetType() const = 0;
    // Reads the record of its own kind, from its version byte on.
    virtual void Load(BinaryReader& reader, ITemplateLoader& loader) = 0;
};

// A new settings object with its defaults; null for a kind without settings.
std::unique_ptr<ComboStateSettings> CreateComboStateSettings(int32_t kind);

// The record inside a combo node: version byte (at most 1), int32 kind, then
// the kind's own record. Null when the version is above 1 or the kind has no
// settings; in both cases nothing after that field is read.
std::unique_ptr<ComboStateSettings> ReadComboStateSettings(BinaryReader& reader,
                                                           ITemplateLoader& loader);

class AttackSettings : public ComboStateSettings
{
public:
    static constexpr ComboStateKind kKind = ComboStateKind::Attack;
    static constexpr int32_t kMinVersion = 21;
    static constexpr int32_t kMaxVersion = 23;

    ComboStateKind GetType() const override { return kKind; }
    void Load(BinaryReader& reader, ITemplateLoader& loader) override;

    uint32_t animation = kAnimAction01;
    // Thrown instead of a hit; null for none.
    const EntityTemplate* projectile = nullptr;
    float windupAnimTime = 0.2f;
    float swingAnimTime = 0.4f;
    float recoveryAnimTime = 0.6f;
    float windupTime = 0.2f;
    float hitTime = 0.4f;
    float endTime = 0.6f;
    float lungeSpeed = 5.0f;
    float liftSpeed = 0.0f;
    float travelDistance = 0.0f;
    bool stopOnHit = true;
    float projectileHeight = 0.75f;
    float projectileForward = 1.0f;
    AreaAttackDescription hit;
    AreaAttackDescription strongHit;
    // An attack-pattern template; null for none.
    const GameTemplate* strongPattern = nullptr;
    bool blocking = false;
    float chargeTime = 0.0f;
    bool holdAtFullCharge = false;
    float normalWindowStart = 0.1f;
    float normalWindowEnd = 1.0f;
    float strongWindowStart = 0.8f;
    float strongWindowEnd = 0.9f;
    float chainTime = 0.4f;
    float hitForward = 0.5f;
    float queueTime = 0.0f;
};

class BlockSettings : public ComboStateSettings
{
public:
    static constexpr ComboStateKind kKind = ComboStateKind::Block;
    static constexpr int32_t kMinVersion = 5;
    static constexpr int32_t kMaxVersion = 6;

    ComboStateKind GetType() const override { return kKind; }
    void Load(BinaryReader& reader, ITemplateLoader& loader) override;

    uint32_t animation = kAnimAction01;
    bool blocks = false;
    // Above 0: the block is a charging dash.
    float dashSpeed = 0.0f;
    // Carried with the record; nothing uses it.
    float reservedBlockValue = 10.0f;
    int32_t animationMode = 0;
    // The body's share in overlap pushes while it stands in the block.
    float blockWeight = 100.0f;
    float dashDistance = 2.5f;
    float minDashTime = 0.2f;
    float endTime = 0.18f;
};

class SlamSettings : public ComboStateSettings
{
public:
    static constexpr ComboStateKind kKind = ComboStateKind::Slam;
    static constexpr int32_t kMaxVersion = 3;

    ComboStateKind GetType() const override { return kKind; }
    void Load(BinaryReader& reader, ITemplateLoader& loader) override;

    uint32_t animation = kAnimAction01;
    float hangTime = 0.2f;
    AreaAttackDescription hit;
    float fallSpeed = -11.0f;
    float hitHeight = 0.0f;
    float recoveryTime = 0.2f;
    // Filename id of an attack-pattern template, resolved on landing; 0 none.
    uint32_t landingPattern = 0;
    bool hitsOnTheWay = false;
};

class ColumnSettings : public ComboStateSettings
{
public:
    static constexpr ComboStateKind kKind = ComboStateKind::Column;
    static constexpr int32_t kVersion = 16;

    ComboStateKind GetType() const override { return kKind; }
    void Load(BinaryReader& reader, ITemplateLoader& loader) override;

    uint32_t animation = kAnimAction01;
    float firstDelay = 0.0f;
    float endTime = 0.0f;
    float forward = 0.0f;
    int32_t animationMode = 0;
    bool hover = false;
    AreaAttackDescription hit;
    int32_t count = 0;
    float interval = 0.0f;
    float queueTime = 0.0f;
};

class AreaAttackSettings : public ComboStateSettings
{
public:
    static constexpr ComboStateKind kKind = ComboStateKind::AreaAttack;
    static constexpr int32_t kMinVersion = 6;
    static constexpr int32_t kMaxVersion = 7;

    ComboStateKind GetType() const override { return kKind; }
    void Load(BinaryReader& reader, ITemplateLoader& loader) override;

    uint32_t startAnimation = kAnimAction01;
    uint32_t attackAnimation = kAnimAction01;
    float windupTime = 1.0f;
    // The entity event shown from the attacker to the target point.
    int32_t event = 0;
    // Filename id of an attack-pattern template, resolved when it fires; 0
    // none.
    uint32_t pattern = 0;
};

class DrinkFlaskSettings : public ComboStateSettings
{
public:
    static constexpr ComboStateKind kKind = ComboStateKind::DrinkFlask;
    static constexpr int32_t kVersion = 3;

    ComboStateKind GetType() const override { return kKind; }
    void Load(BinaryReader& reader, ITemplateLoader& loader) override;

    uint32_t drinkAnimation = kAnimAction01;
    float duration = 0.5f;
    uint32_t emptyAnimation = kAnimAction01;
    // The drink takes effect when this much of the duration is left.
    float effectTime = 0.25f;
};

class JumpSettings : public ComboStateSettings
{
public:
    static constexpr ComboStateKind kKind = ComboStateKind::Jump;
    static constexpr int32_t kVersion = 3;

    ComboStateKind GetType() const override { return kKind; }
    void Load(BinaryReader& reader, ITemplateLoader& loader) override;

    float jumpSpeed = 7.0f;
    float riseGravity = 0.7f;
    float fallGravity = 1.0f;
    // Carried with the record; nothing uses it.
    float reservedJumpValue = 5.0f;
    float airAcceleration = 12.0f;
};

class TauntSettings : public ComboStateSettings
{
public:
    static constexpr ComboStateKind kKind = ComboStateKind::Taunt;
    static constexpr int32_t kMaxVersion = 1;

    ComboStateKind GetType() const override { return kKind; }
    void Load(BinaryReader& reader, ITemplateLoader& loader) override;

    uint32_t animation = kAnimAction01;
    bool invulnerable = false;
    float duration = 1.0f;
};

class AttackPatternSettings : public ComboStateSettings
{
public:
    static constexpr ComboStateKind kKind = ComboStateKind::AttackPattern;
    static constexpr int32_t kVersion = 3;

    ComboStateKind GetType() const override { return kKind; }
    void Load(BinaryReader& reader, ITemplateLoader& loader) override;

    uint32_t animation = kAnimAction01;
    float startTime = 1.0f;
    float endTime = 5.0f;
    // An attack-pattern template; null for none.
    const GameTemplate* pattern = nullptr;
    uint32_t patternName = kAnimIdle;
    int32_t animationMode = 1;
};
