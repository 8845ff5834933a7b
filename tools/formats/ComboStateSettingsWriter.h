/*
 * Pairs each settings struct with the function that serialises it. The default member values form
 * a complete record, so a caller changes only the fields a case is about and passes the struct on.
 * Members stand in the order they are written, but the build functions decide the bytes, so a new
 * member has no effect until its function writes it. The finished body then goes to
 * ComboSettingsRecord, which adds the kind.
 */
#pragma once
// Builds combo-state settings records in memory, field by field,
// little-endian, apart from the engine's readers: the wrapper (version byte,
// int32 kind) and each kind's own record. Strings are written as text (the
// reader keeps their name hash), template references as "DATA:" paths.
// Every record carries the fields of its own version only.
#include <cstdint>
#include <string>
#include <vector>

#include "formats/SimulationWriters.h"

namespace formats
{

using Bytes = std::vector<uint8_t>;

// Carries two area attack descriptions, hit and strongHit; both are written at each version,
// whatever the other fields say.
struct AttackSettingsRecord
{
    uint8_t version = 23;
    float lungeSpeed = 5.0f;
    std::string animation = "Action01";
    // Empty by default, which writes a zero length rather than leaving the field out.
    std::string projectile;
    float windupAnimTime = 0.2f;
    float swingAnimTime = 0.4f;
    float recoveryAnimTime = 0.6f;
    float windupTime = 0.2f;
    float hitTime = 0.4f;
    float endTime = 0.6f;
    bool blocking = false;
    float travelDistance = 0.0f;
    AreaAttackRecord hit;
    float projectileHeight = 0.75f;
    bool stopOnHit = true;
    float chargeTime = 0.0f;
    bool holdAtFullCharge = false;
    float normalWindowStart = 0.1f;
    float normalWindowEnd = 1.0f;
    // The default strong window, 0.8 to 0.9, lies inside the normal one, 0.1 to 1.0. The builder
    // does not check either range.
    float strongWindowStart = 0.8f;
    float strongWindowEnd = 0.9f;
    AreaAttackRecord strongHit;
    float chainTime = 0.4f;
    float hitForward = 0.5f;
    float projectileForward = 1.0f;
    float queueTime = 0.0f;
    // Written from version 22 on; strongPattern below needs version 23.
    float liftSpeed = 0.0f;
    std::string strongPattern;
};
Bytes BuildAttackSettings(const AttackSettingsRecord& record);

struct BlockSettingsRecord
{
    uint8_t version = 6;
    std::string animation = "Block";
    bool blocks = true;
    float dashSpeed = 0.0f;
    // Holds four bytes between dashSpeed and animationMode; leaving it out would shift the fields
    // after it.
    float reservedBlockValue = 10.0f;
    int32_t animationMode = 0;
    float blockWeight = 100.0f;
    float dashDistance = 2.5f;
    // Written, together with endTime, from version 6 on. An older version ignores values set here.
    float minDashTime = 0.2f;
    float endTime = 0.18f;
};
Bytes BuildBlockSettings(const BlockSettingsRecord& record);

struct SlamSettingsRecord
{
    uint8_t version = 3;
    std::string animation = "Slam";
    float hangTime = 0.2f;
    AreaAttackRecord hit;
    // Negative by default and written as it stands; the builder neither flips nor checks the sign.
    float fallSpeed = -11.0f;
    float hitHeight = 0.0f;
    float recoveryTime = 0.2f;
    // Written from version 2 on, as an empty string when unset.
    std::string landingPattern;
    // Written from version 3 on, as one byte of 0 or 1.
    bool hitsOnTheWay = false;
};
Bytes BuildSlamSettings(const SlamSettingsRecord& record);

struct ColumnSettingsRecord
{
    uint8_t version = 16;
    std::string animation = "Column";
    float firstDelay = 0.5f;
    float endTime = 0.3f;
    float forward = 1.0f;
    int32_t animationMode = 1;
    bool hover = false;
    AreaAttackRecord hit;
    // A plain value, not the length of a list: the file holds no data per item after it.
    int32_t count = 3;
    float interval = 0.25f;
    float queueTime = 0.0f;
};
Bytes BuildColumnSettings(const ColumnSettingsRecord& record);

struct AreaAttackSettingsRecord
{
    uint8_t version = 7;
    std::string startAnimation = "Aim";
    std::string attackAnimation = "Throw";
    float windupTime = 1.0f;
    // Written for version 6 only.
    AreaAttackRecord unused;
    int32_t event = 0;
    // Written from version 7 on, after event.
    std::string pattern;
};
Bytes BuildAreaAttackSettings(const AreaAttackSettingsRecord& record);

// Has one layout: the version is written but selects no fields, so changing it alters the first
// byte alone. The jump, taunt and attack pattern records below work the same way.
struct DrinkFlaskSettingsRecord
{
    uint8_t version = 3;
    std::string drinkAnimation = "Drink";
    float duration = 0.5f;
    std::string emptyAnimation = "DrinkPotion_Empty";
    float effectTime = 0.25f;
};
Bytes BuildDrinkFlaskSettings(const DrinkFlaskSettingsRecord& record);

struct JumpSettingsRecord
{
    uint8_t version = 3;
    float jumpSpeed = 7.0f;
    float riseGravity = 0.7f;
    float fallGravity = 1.0f;
    // Written like the other values; airAcceleration follows it and would move without it.
    float reservedJumpValue = 5.0f;
    float airAcceleration = 12.0f;
};
Bytes BuildJumpSettings(const JumpSettingsRecord& record);

struct TauntSettingsRecord
{
    uint8_t version = 1;
    std::string animation = "Taunt";
    bool invulnerable = false;
    float duration = 1.0f;
};
Bytes BuildTauntSettings(const TauntSettingsRecord& record);

struct AttackPatternSettingsRecord
{
    uint8_t version = 3;
    std::string animation = "Summon";
    float startTime = 1.0f;
    float endTime = 5.0f;
    // Goes before patternName in the file. Both are length-prefixed text, so swapping them would
    // keep the record's shape and exchange their values.
    std::string pattern;
    std::string patternName = "Idle";
    int32_t animationMode = 1;
};
Bytes BuildAttackPatternSettings(const AttackPatternSettingsRecord& record);

// The wrapper around a kind's record: version byte, then int32 kind.
Bytes ComboSettingsRecord(int32_t kind, const Bytes& body, uint8_t version = 1);

} // namespace formats
