/*
 * Keeps the process-wide table of attack descriptions, reads and writes their records, and scales
 * a damage list by its attacker. Read fills the fields in record order, derives the step distance
 * and interns a copy; the key is a CRC over what Write produces, so both must keep the same order
 * and widths. Lookups hand out references into the table. ScaleByAttacker works apart from the
 * table, sharing only the critical generator between calls.
 */
#include "game/simulation/AreaAttackDescription.h"

#include <map>
#include <optional>

#include "core/BinaryReader.h"
#include "core/BinaryWriter.h"
#include "core/Hash.h"
#include "core/Matrix.h"
#include "core/MemoryStream.h"
#include "core/Rng.h"
#include "game/objects/Entity.h"
#include "game/objects/GlobalSettingsTemplate.h"
#include "game/objects/SimulationContext.h"
#include "game/simulation/GameplayHooks.h"
#include "game/simulation/Simulation.h"
#include "game/simulation/SimulationListener.h"

namespace
{
constexpr int32_t kCrcStreamCapacity = 1024;
// Fired on the attacker when a hit turns critical.
constexpr int32_t kCriticalEvent = 54;
constexpr float kDifficultyFactors[] = {1.0f, 1.0f, 3.0f, 4.0f, 5.0f};

std::map<uint32_t, AreaAttackDescription>& Table()
{
    // Built on first call, so it exists even for a caller running during static initialisation.
    // Map nodes stay put, so references handed out survive later inserts.
    static std::map<uint32_t, AreaAttackDescription> table;
    return table;
}

std::optional<Rng>& CriticalRng()
{
    // Empty until the first roll or an explicit seed; seeding beforehand therefore keeps the clock
    // out.
    static std::optional<Rng> rng;
    return rng;
}

Rng& CriticalRoll()
{
    std::optional<Rng>& rng = CriticalRng();
    if (!rng)
    {
        rng.emplace(0);
        rng->SeedFromTime();
    }
    return *rng;
}
} // namespace

void SeedCriticalRoll(uint32_t seed)
{
    CriticalRng().emplace(seed);
}

float GetDifficultyFactor(int32_t difficulty)
{
    if (difficulty < 0)
    {
        difficulty = 0;
    }
    // Clamped at both ends: -2 gives 1, 7 gives 5. The literal 4 must follow the table's last
    // index.
    return difficulty >= 4 ? kDifficultyFactors[4] : kDifficultyFactors[difficulty];
}

void AreaAttackDescription::DeriveStepDistance()
{
    // Length 6 over 0.5 seconds gives 6 / 60 / 0.5 = 0.2 a step, 30 steps in all.
    stepDistance = duration > 0.0f ? length * kStep / duration : length;
}

bool AreaAttackDescription::Read(BinaryReader& reader)
{
    if (reader.ReadByte() != kVersion)
    {
        return false;
    }
    kind = reader.ReadInt32();
    length = reader.ReadSingle();
    duration = reader.ReadSingle();
    pulseCount = reader.ReadInt32();
    pulseInterval = reader.ReadSingle();
    bottom = reader.ReadSingle();
    top = reader.ReadSingle();
    laneReach = reader.ReadInt32();
    followFloor = reader.ReadBoolean();
    stopAtBlockers = reader.ReadBoolean();
    maxHitsPerLane = reader.ReadInt32();
    trailEvent = reader.ReadInt32();
    trailSpacing = reader.ReadSingle();
    damage.Read(reader);
    trailValue = reader.ReadSingle();
    hitsRagdolled = reader.ReadBoolean();
    loopEvent = reader.ReadInt32();
    loopValue = reader.ReadSingle();
    // Checked only after the whole record is read, so a refusal here leaves the fields
    // overwritten. A pulse count of 0 passes.
    if (reader.Failed() || pulseCount < 0 || pulseCount > kMaxPulseCount)
    {
        return false;
    }
    // Must precede Intern, which copies the object as it stands; the step distance is not in the
    // record.
    DeriveStepDistance();
    Intern();
    return true;
}

void AreaAttackDescription::Write(BinaryWriter& writer) const
{
    writer.WriteByte(static_cast<uint8_t>(kVersion));
    writer.WriteInt32(kind);
    writer.WriteSingle(length);
    writer.WriteSingle(duration);
    writer.WriteInt32(pulseCount);
    writer.WriteSingle(pulseInterval);
    writer.WriteSingle(bottom);
    writer.WriteSingle(top);
    writer.WriteInt32(laneReach);
    writer.WriteBoolean(followFloor);
    writer.WriteBoolean(stopAtBlockers);
    writer.WriteInt32(maxHitsPerLane);
    writer.WriteInt32(trailEvent);
    writer.WriteSingle(trailSpacing);
    damage.Write(writer);
    writer.WriteSingle(trailValue);
    writer.WriteBoolean(hitsRagdolled);
    writer.WriteInt32(loopEvent);
    writer.WriteSingle(loopValue);
}

void AreaAttackDescription::ComputeCrc()
{
    MemoryStream stream(kCrcStreamCapacity);
    BinaryWriter writer(stream);
    Write(writer);
    crc = Crc32(0, stream.GetBuffer(), static_cast<uint32_t>(stream.GetLength()));
}

void AreaAttackDescription::Intern()
{
    ComputeCrc();
    // An equal record replaces its entry in place.
    Table().insert_or_assign(crc, *this);
}

const AreaAttackDescription& FindAreaAttackDescription(uint32_t crc)
{
    static const AreaAttackDescription defaultDescription;
    const auto& table = Table();
    const auto it = table.find(crc);
    return it != table.end() ? it->second : defaultDescription;
}

bool IsAreaAttackDescriptionInterned(uint32_t crc)
{
    return Table().count(crc) != 0;
}

int32_t GetInternedAreaAttackDescriptionCount()
{
    return static_cast<int32_t>(Table().size());
}

// Multiplies amounts in place, so a second call scales them again. The critical flag goes in as
// "may turn critical" and comes out as "did"; without an attacker nothing changes.
void DamageList::ScaleByAttacker(Entity* attacker, Entity* target)
{
    if (attacker == nullptr)
    {
        return;
    }
    int32_t roll = 0;
    // -1 against a roll of 0 keeps a list not marked critical from passing the test below.
    int32_t chance = -1;
    if (critical)
    {
        critical = false;
        // One roll serves the whole list. A chance of 25 wins on rolls 1 to 25; fractions are cut
        // off.
        roll = CriticalRoll().Next() % 100 + 1;
        chance = static_cast<int32_t>(attacker->GetStats().Get(StatId::CriticalChance, 0.0f));
    }
    Simulation* simulation = attacker->GetSimulation();
    auto* player = FindHooks<PlayableCharacterHooks>(attacker, ExtensionType::PlayableCharacter);
    for (DamageEntry& entry : entries)
    {
        if (!DamageType::IsDamageType(entry.type))
        {
            continue;
        }
        // Maps a damage type to the attack stat at the same offset, so both ranges must keep the
        // same order.
        const int32_t attackStat = entry.type + (StatId::AttackFactorFirst - DamageType::kFirst);
        float value = entry.amount * attacker->GetStats().Get(attackStat, 1.0f);
        if (player != nullptr)
        {
            if (player->IsSuperModeActive())
            {
                value *= 2.0f;
            }
            if (chance >= roll)
            {
                critical = true;
                const GlobalSettingsTemplate* settings = attacker->GetGlobalSettings();
                const bool hard = simulation != nullptr && simulation->GetListener() != nullptr &&
                                  simulation->GetListener()->TestProgressMask(0, 1, false);
                if (settings != nullptr)
                {
                    value *= hard ? settings->criticalMultiplierHard : settings->criticalMultiplier;
                }
            }
        }
        else
        {
            // Only attackers without the player hooks get this: 10 at difficulty 3 becomes 40.
            // Without a simulation, level 0 leaves the amount alone.
            value *= GetDifficultyFactor(simulation != nullptr ? simulation->GetDifficulty() : 0);
        }
        entry.amount = value;
    }
    // After the loop, so several critical entries fire one event.
    if (critical && target != nullptr)
    {
        attacker->GetEventPlayer().FireEvent(
            kCriticalEvent, MatrixTranslationVector(target->GetPosition()), Vector3::Zero, 1.0f, 0);
    }
}
