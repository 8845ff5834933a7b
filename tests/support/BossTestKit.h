#pragma once
// Bosses for the tests and benchmarks: the simulation kit with the real
// boss extension templates and attack patterns registered, a boss entity
// file of each kind, the level-flow trigger entities, the crab's blocker,
// and scripted hits. A boss entity carries only its boss extension: it
// keeps its own health.
//
// Registration is process-wide; a BossKit registers on construction and
// takes it back on destruction. Header-only; links fj_game_enemies and
// fj_game_levels through the test that includes it.
#include <cstdint>
#include <string>
#include <vector>

#include "core/BitStream.h"
#include "core/MemoryStream.h"
#include "formats/AttackPatternWriter.h"
#include "formats/EnemyWriters.h"
#include "formats/EntityFileWriter.h"
#include "game/enemies/CrabBossExtension.h"
#include "game/enemies/EnemyRegistration.h"
#include "game/enemies/LittleKingBossExtension.h"
#include "game/enemies/SentinelBossExtension.h"
#include "game/enemies/YetiBossExtension.h"
#include "game/objects/EntityEvent.h"
#include "support/PatternTestKit.h"
#include "support/SimulationTestKit.h"

namespace fjtest
{

class BossKit
{
public:
    static constexpr const char* kTrigger = "DATA:ENTITIES\\LEVELFLOW\\BOSSTRIGGER.ENTITY";
    static constexpr const char* kSkipTrigger = "DATA:ENTITIES\\LEVELFLOW\\BOSSTRIGGERSKIP.ENTITY";
    static constexpr const char* kBlocker = "DATA:Entities\\Containers\\BLOCKER_CRAB_BOSS.ENTITY";
    static constexpr const char* kMinionMedium =
        "DATA:ENTITIES\\ENEMIES\\DRAUGR\\DRAUGR_MEDIUM.ENTITY";
    static constexpr const char* kMinionLobber =
        "DATA:ENTITIES\\ENEMIES\\DRAUGR\\DRAUGR_LOBBER.ENTITY";
    static constexpr const char* kCrystal =
        "DATA:ENTITIES\\ITEMS\\PROJECTILES\\CRYSTAL_DROP_PROJECTILE.ENTITY";

    BossKit()
        : m_crab(CrabBossExtensionTemplate::kType, GetCrabBossExtensionTemplateCreator()),
          m_king(LittleKingBossExtensionTemplate::kType,
                 GetLittleKingBossExtensionTemplateCreator()),
          m_sentinel(SentinelBossExtensionTemplate::kType,
                     GetSentinelBossExtensionTemplateCreator()),
          m_yeti(YetiBossExtensionTemplate::kType, GetYetiBossExtensionTemplateCreator())
    {
    }

    // Adds "Entities/<name>.entity", a host-owned enemy with only the boss
    // extension of `type`, and returns its "DATA:" path.
    std::string AddBoss(const std::string& name, int32_t type, const std::vector<uint8_t>& body)
    {
        formats::EntityRecord record;
        record.kind = EntityKind::Enemy;
        record.replicationMode = ReplicationMode::HostOwned;
        record.extensions.push_back({static_cast<uint8_t>(type), body});
        kit.Add("Entities/" + name + ".entity", formats::BuildEntityFile(record));
        return "DATA:Entities\\" + name + ".entity";
    }
    // Adds "Patterns/<name>.attackpattern" and returns its "DATA:" path.
    std::string AddPattern(const std::string& name, const formats::AttackPatternRecord& file)
    {
        kit.Add("Patterns/" + name + ".attackpattern", formats::BuildAttackPatternFile(file));
        return "DATA:Patterns\\" + name + ".attackpattern";
    }
    // The trigger entities and the crab's blocker (bodies without health),
    // then the kit's own fixtures and the loader.
    void Load()
    {
        formats::PhysicsBodyRecord still;
        still.collisionGroup = 5;
        still.motionFactor = 0.0f;
        const formats::EntityRecord marker =
            BodyRecord(EntityKind::Object, ReplicationMode::HostOwned, still, 0.0f, false);
        kit.Add("Entities/LevelFlow/BossTrigger.entity", formats::BuildEntityFile(marker));
        kit.Add("Entities/LevelFlow/BossTriggerSkip.entity", formats::BuildEntityFile(marker));
        kit.Add("Entities/Containers/Blocker_Crab_Boss.entity", formats::BuildEntityFile(marker));
        formats::PhysicsBodyRecord body;
        body.collisionGroup = 5;
        const formats::EntityRecord minion =
            BodyRecord(EntityKind::Enemy, ReplicationMode::HostOwned, body, 10.0f, false);
        kit.Add("Entities/Enemies/Draugr/Draugr_Medium.entity", formats::BuildEntityFile(minion));
        kit.Add("Entities/Enemies/Draugr/Draugr_Lobber.entity", formats::BuildEntityFile(minion));
        formats::PhysicsBodyRecord falling;
        falling.collisionGroup = 7;
        kit.Add("Entities/Items/Projectiles/Crystal_Drop_Projectile.entity",
                formats::BuildEntityFile(BodyRecord(EntityKind::Object, ReplicationMode::HostOwned,
                                                    falling, 0.0f, false)));
        kit.Load();
    }

    SimulationKit kit;

private:
    ScopedAttackPatterns m_patterns;
    ScopedExtensionTemplate m_crab;
    ScopedExtensionTemplate m_king;
    ScopedExtensionTemplate m_sentinel;
    ScopedExtensionTemplate m_yeti;
};

// A pattern that lasts `seconds` and shows nothing.
inline formats::AttackPatternRecord QuietPattern(float seconds)
{
    formats::AttackPatternRecord file;
    file.root = PatternNode(formats::PatternKind::Root, 1);
    file.timelines.push_back(
        PatternTimeline({{1,
                          {PatternTrack(formats::PatternProperty::Weight,
                                        FloatKeys({{0.0f, 1.0f}, {seconds, 1.0f}}))}}}));
    return file;
}

// A hit on the boss's body `bodyId` (the hit tag) of `amount` damage of
// kind `kind` (10 to 14), by the player with id `attacker`.
inline void HitBoss(Entity& boss, int32_t bodyId, float amount, int32_t kind = 10,
                    uint16_t attacker = 0, bool critical = false)
{
    DamageList damage;
    DamageEntry entry;
    entry.type = kind;
    entry.mode = 0;
    entry.amount = amount;
    damage.entries.push_back(entry);
    damage.critical = critical;
    boss.QueueEvent(MakeEntityEvent<EntityEventHit>(attacker, uint8_t(0), damage, bodyId));
}

template <class Boss> Boss* BossOf(const Entity* entity)
{
    return entity != nullptr ? dynamic_cast<Boss*>(entity->GetExtension(Boss::kType)) : nullptr;
}

// A boss animation request as numbers, for the snapshots below.
inline void AppendAnimation(std::vector<double>& out, const boss::BossAnimationState& animation)
{
    out.insert(out.end(), {static_cast<double>(animation.hash), static_cast<double>(animation.mode),
                           animation.blend});
}
inline void AppendPosition(std::vector<double>& out, const Vector3& at)
{
    out.insert(out.end(), {at.x, at.y, at.z});
}

// Reads every cut of the boss's own net record (each byte count short of
// the whole) back into it, and returns the first cut after which `snapshot`
// differs from what it was before, or -1 when none does: a record that ends
// early must change nothing.
template <class Boss, class Snapshot>
int32_t FirstCutThatChangesState(Boss& boss, Snapshot snapshot)
{
    MemoryStream stream(1024);
    {
        BitStreamWriter writer(stream);
        boss.WriteNetState(writer);
    }
    const std::vector<uint8_t> bytes(stream.GetBuffer(), stream.GetBuffer() + stream.GetLength());
    const std::vector<double> before = snapshot();
    for (size_t cut = 0; cut < bytes.size(); ++cut)
    {
        MemoryStream cutStream(bytes.data(), static_cast<int32_t>(cut));
        BitStreamReader reader(cutStream);
        boss.ReadNetState(reader);
        if (!reader.Failed() || snapshot() != before)
        {
            return static_cast<int32_t>(cut);
        }
    }
    return -1;
}

} // namespace fjtest
