/*
 * Turns the binary record inside a combo node into a settings object of the matching kind.
 * ReadComboStateSettings checks the outer version and the kind, has CreateComboStateSettings build
 * an object holding its defaults, and then lets that object's Load read the rest. A Load reads its
 * own version byte and then its fields one after another; the stream carries no field tags, so the
 * order of the reads is the format and must not follow the order of the members. Strings and paths
 * shrink to hashes, ids or template pointers on the way.
 */
#include "game/characters/ComboStateSettings.h"

#include "core/BinaryReader.h"
#include "core/Census.h"
#include "core/ConsoleFileSystem.h"
#include "core/Hash.h"
#include "game/objects/EntityTemplate.h"
#include "game/objects/GameTemplate.h"

namespace
{
// Version of the wrapper around a record, separate from the version each kind checks in its own
// Load.
constexpr int32_t kMaxSettingsVersion = 1;

uint32_t ReadHashedName(BinaryReader& reader)
{
    return HashName(reader.ReadString().c_str());
}

// The id starts at 0, the value ReadAttackPattern takes as no reference.
uint32_t ReadFileId(BinaryReader& reader)
{
    uint32_t id = 0;
    ReadFilenameId(id, reader);
    return id;
}

// The path is consumed even when it names nothing, so the stream stays in step; id 0 then gives
// null without asking the loader.
const GameTemplate* ReadAttackPattern(BinaryReader& reader, ITemplateLoader& loader)
{
    const uint32_t id = ReadFileId(reader);
    return id == 0 ? nullptr : loader.GetTemplate(TemplateType::AttackPattern, id);
}
} // namespace

// Any int32 may be passed: a value without a case, such as 5 or 9, falls out of the switch to the
// null at the end. Leaving out a default label lets compilers warn when a new kind has no case
// here.
std::unique_ptr<ComboStateSettings> CreateComboStateSettings(int32_t kind)
{
    switch (static_cast<ComboStateKind>(kind))
    {
    case ComboStateKind::Attack:
        return std::make_unique<AttackSettings>();
    case ComboStateKind::Block:
        return std::make_unique<BlockSettings>();
    case ComboStateKind::Slam:
        return std::make_unique<SlamSettings>();
    case ComboStateKind::Column:
        return std::make_unique<ColumnSettings>();
    case ComboStateKind::AreaAttack:
        return std::make_unique<AreaAttackSettings>();
    case ComboStateKind::DrinkFlask:
        return std::make_unique<DrinkFlaskSettings>();
    case ComboStateKind::Jump:
        return std::make_unique<JumpSettings>();
    case ComboStateKind::Taunt:
        return std::make_unique<TauntSettings>();
    case ComboStateKind::AttackPattern:
        return std::make_unique<AttackPatternSettings>();
    }
    return nullptr;
}

// On null the stream has moved by one byte (version refused) or five (byte and int32 kind), not to
// the end of the record, so a caller cannot simply read on behind it.
std::unique_ptr<ComboStateSettings> ReadComboStateSettings(BinaryReader& reader,
                                                           ITemplateLoader& loader)
{
    if (reader.ReadByte() > kMaxSettingsVersion)
    {
        return nullptr;
    }
    std::unique_ptr<ComboStateSettings> settings = CreateComboStateSettings(reader.ReadInt32());
    if (settings)
    {
        // Counted before Load, so a record whose inner version is then refused is counted too.
        CensusCount(CensusCategory::ComboState, static_cast<int32_t>(settings->GetType()));
        settings->Load(reader, loader);
    }
    // Non-null even when Load refused the inner version; the object then holds its defaults.
    return settings;
}

// Versions 21 to 23 share everything up to queueTime, and later fields are appended. A version 22
// record sets liftSpeed and leaves strongPattern null.
void AttackSettings::Load(BinaryReader& reader, ITemplateLoader& loader)
{
    const int32_t version = reader.ReadByte();
    if (version < kMinVersion || version > kMaxVersion)
    {
        return;
    }
    lungeSpeed = reader.ReadSingle();
    animation = ReadHashedName(reader);
    // Id 0 is not filtered here as it is for strongPattern; it goes to GetEntityTemplate as it is.
    projectile = GetEntityTemplate(loader, ReadFileId(reader));
    windupAnimTime = reader.ReadSingle();
    swingAnimTime = reader.ReadSingle();
    recoveryAnimTime = reader.ReadSingle();
    windupTime = reader.ReadSingle();
    hitTime = reader.ReadSingle();
    endTime = reader.ReadSingle();
    blocking = reader.ReadBoolean();
    travelDistance = reader.ReadSingle();
    // The description reads its own bytes in the middle of this record, so a change to its Read
    // shifts every field after it.
    hit.Read(reader);
    projectileHeight = reader.ReadSingle();
    stopOnHit = reader.ReadBoolean();
    chargeTime = reader.ReadSingle();
    holdAtFullCharge = reader.ReadBoolean();
    normalWindowStart = reader.ReadSingle();
    normalWindowEnd = reader.ReadSingle();
    strongWindowStart = reader.ReadSingle();
    strongWindowEnd = reader.ReadSingle();
    strongHit.Read(reader);
    chainTime = reader.ReadSingle();
    hitForward = reader.ReadSingle();
    projectileForward = reader.ReadSingle();
    queueTime = reader.ReadSingle();
    if (version >= 22)
    {
        liftSpeed = reader.ReadSingle();
    }
    if (version >= 23)
    {
        strongPattern = ReadAttackPattern(reader, loader);
    }
}

void BlockSettings::Load(BinaryReader& reader, ITemplateLoader& /*loader*/)
{
    const int32_t version = reader.ReadByte();
    if (version < kMinVersion || version > kMaxVersion)
    {
        return;
    }
    animation = ReadHashedName(reader);
    blocks = reader.ReadBoolean();
    dashSpeed = reader.ReadSingle();
    // Must be read although nothing uses it: without this line animationMode would take its four
    // bytes.
    reservedBlockValue = reader.ReadSingle();
    animationMode = reader.ReadInt32();
    blockWeight = reader.ReadSingle();
    dashDistance = reader.ReadSingle();
    // A version 5 record ends here and keeps the defaults 0.2 and 0.18.
    if (version >= 6)
    {
        minDashTime = reader.ReadSingle();
        endTime = reader.ReadSingle();
    }
}

void SlamSettings::Load(BinaryReader& reader, ITemplateLoader& /*loader*/)
{
    const int32_t version = reader.ReadByte();
    if (version < 0 || version > kMaxVersion)
    {
        return;
    }
    animation = ReadHashedName(reader);
    hangTime = reader.ReadSingle();
    hit.Read(reader);
    fallSpeed = reader.ReadSingle();
    hitHeight = reader.ReadSingle();
    recoveryTime = reader.ReadSingle();
    // Tail fields by version: a version 1 record keeps landingPattern 0 and hitsOnTheWay false,
    // and a version 2 record sets only the first.
    if (version >= 2)
    {
        landingPattern = ReadFileId(reader);
    }
    if (version >= 3)
    {
        hitsOnTheWay = reader.ReadBoolean();
    }
}

void ColumnSettings::Load(BinaryReader& reader, ITemplateLoader& /*loader*/)
{
    if (reader.ReadByte() != kVersion)
    {
        return;
    }
    animation = ReadHashedName(reader);
    firstDelay = reader.ReadSingle();
    endTime = reader.ReadSingle();
    forward = reader.ReadSingle();
    animationMode = reader.ReadInt32();
    hover = reader.ReadBoolean();
    hit.Read(reader);
    count = reader.ReadInt32();
    interval = reader.ReadSingle();
    queueTime = reader.ReadSingle();
}

void AreaAttackSettings::Load(BinaryReader& reader, ITemplateLoader& /*loader*/)
{
    const int32_t version = reader.ReadByte();
    if (version < kMinVersion || version > kMaxVersion)
    {
        return;
    }
    startAnimation = ReadHashedName(reader);
    attackAnimation = ReadHashedName(reader);
    windupTime = reader.ReadSingle();
    // Version 6 holds the description between windupTime and event and has no pattern; version 7
    // drops the description and ends with the pattern.
    if (version == 6)
    {
        // The older record carried a description of its own that the move
        // never used; reading it only keeps the stream in step.
        AreaAttackDescription unused;
        unused.Read(reader);
    }
    event = reader.ReadInt32();
    if (version >= 7)
    {
        pattern = ReadFileId(reader);
    }
}

void DrinkFlaskSettings::Load(BinaryReader& reader, ITemplateLoader& /*loader*/)
{
    if (reader.ReadByte() != kVersion)
    {
        return;
    }
    drinkAnimation = ReadHashedName(reader);
    duration = reader.ReadSingle();
    emptyAnimation = ReadHashedName(reader);
    // Counted from the end of the drink: with the defaults, 0.5 long and 0.25 left, it takes
    // effect 0.25 after the start.
    effectTime = reader.ReadSingle();
}

void JumpSettings::Load(BinaryReader& reader, ITemplateLoader& /*loader*/)
{
    if (reader.ReadByte() != kVersion)
    {
        return;
    }
    jumpSpeed = reader.ReadSingle();
    riseGravity = reader.ReadSingle();
    fallGravity = reader.ReadSingle();
    // Holds the place in front of airAcceleration, which would otherwise read these bytes.
    reservedJumpValue = reader.ReadSingle();
    airAcceleration = reader.ReadSingle();
}

// Versions 0 and 1 are read with the same layout.
void TauntSettings::Load(BinaryReader& reader, ITemplateLoader& /*loader*/)
{
    const int32_t version = reader.ReadByte();
    if (version < 0 || version > kMaxVersion)
    {
        return;
    }
    animation = ReadHashedName(reader);
    invulnerable = reader.ReadBoolean();
    duration = reader.ReadSingle();
}

void AttackPatternSettings::Load(BinaryReader& reader, ITemplateLoader& loader)
{
    if (reader.ReadByte() != kVersion)
    {
        return;
    }
    animation = ReadHashedName(reader);
    startTime = reader.ReadSingle();
    endTime = reader.ReadSingle();
    // Resolved through the loader at once, unlike the ids that slams and area attacks keep for
    // later.
    pattern = ReadAttackPattern(reader, loader);
    patternName = ReadHashedName(reader);
    animationMode = reader.ReadInt32();
}
