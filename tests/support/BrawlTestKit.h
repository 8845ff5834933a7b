#pragma once
// A brawl on the host of a session: 4 player fighters, one on each lane,
// and 30 enemy fighters around them, all built from fixture templates with
// the real combo, health, revive and playable-character extensions. Enemies
// queue up to the player of their lane, players hold their post, and every
// fighter in reach presses its attack button on a rhythm of its own, so
// attacks wind up, strike, pause on the hit and recover, and the struck
// flinch, are knocked back or knocked down and get up, on every step.
// Nobody dies: the level fills every fighter's health again before each
// step. Fighters have a puppet and a shadow, so their visuals send what
// they would in a level into the engine's render buffer, which is cleared
// after each step as the render step would. The host writes and publishes
// its blocks every step, and the scene is seeded: it steps the same way on
// every run.
//
// Shared by the combat benchmark and the test that holds the host's blocks
// to recorded bytes. Header-only, like the combo kit it stands on.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "formats/HealthRecordWriter.h"
#include "formats/VisualsTemplateWriter.h"
#include "game/characters/CharacterState.h"
#include "game/characters/HealthExtension.h"
#include "game/characters/PlayableCharacterExtension.h"
#include "game/characters/ReviveExtension.h"
#include "game/characters/VisualsExtension.h"
#include "game/objects/ControllerInput.h"
#include "game/objects/Entity.h"
#include "game/simulation/EntityManager.h"
#include "game/simulation/LaneFloor.h"
#include "game/simulation/Simulation.h"
#include "net/NetworkSession.h"
#include "render/commands/PooledRenderBuffer.h"
#include "support/ComboTestKit.h"
#include "support/FakeConnectionManager.h"

namespace fjtest::brawl
{

using namespace formats;

inline const ObjectId kScene(1);
inline constexpr uint32_t kSeed = 20;
inline constexpr const char* kHero = "DATA:Entities\\BrawlHero.entity";
inline constexpr const char* kRaider = "DATA:Entities\\BrawlRaider.entity";
inline constexpr int32_t kButtonA = 3;
inline constexpr int32_t kPlayers = 4;
inline constexpr int32_t kEnemies = 30;
inline constexpr float kHealth = 500.0f;
// Closer than this a fighter stops walking; closer than the strike reach
// it strikes.
inline constexpr float kReach = 1.1f;
inline constexpr float kStrikeReach = 1.8f;
// Enemies queue this far behind one another.
inline constexpr float kQueueGap = 0.9f;
// Players keep within the slack of their post.
inline constexpr float kPost = 20.0f;
inline constexpr float kPostSlack = 0.5f;

// A quick strike whose hit reaches a step and a half ahead.
inline AttackSettingsRecord Strike(float knockback, bool knocksDown)
{
    AttackSettingsRecord attack;
    attack.lungeSpeed = 1.0f;
    attack.windupTime = 0.1f;
    attack.hitTime = 0.15f;
    attack.endTime = 0.35f;
    attack.chainTime = 0.3f;
    attack.hit.length = 1.5f;
    attack.hit.duration = 0.05f;
    attack.hitForward = 0.5f;
    attack.hit.damage.entries.push_back({0, 0, 1.0f, 0.0f, 0});
    attack.hit.damage.knockbackSpeed = knockback;
    attack.hit.damage.knocksDown = knocksDown;
    attack.hit.damage.launchSpeed = knocksDown ? 3.0f : 0.0f;
    return attack;
}

// Players chain a knock-back strike into a knock-down; enemies have one
// strike that only makes players flinch.
inline ComboTreeRecord HeroTree()
{
    ComboNodeRecord first = ComboMoveNode(1, 0, BuildAttackSettings(Strike(2.0f, false)));
    first.children = {ComboMoveNode(1, 0, BuildAttackSettings(Strike(3.0f, true)))};
    return ComboRoots({first});
}

inline ComboTreeRecord RaiderTree()
{
    return ComboRoots({ComboMoveNode(1, 0, BuildAttackSettings(Strike(0.0f, false)))});
}

inline EntityRecord BrawlerRecord(int32_t kind, const ComboTreeRecord& tree)
{
    EntityRecord record = FighterRecord(kind, ReplicationMode::HostOwned, FighterBody(kind), 0.0f);
    HealthRecord health;
    health.baseHealth = kHealth;
    // Enemies flinch at every hit.
    health.baseStamina = kind == EntityKind::Player ? 2.0f : 0.0f;
    for (ExtensionRecord& extension : record.extensions)
    {
        if (extension.type == ExtensionType::PlayableCharacter)
        {
            extension.body = BuildPlayableCharacterRecord({});
        }
        else if (extension.type == ExtensionType::Visuals)
        {
            // A puppet and a shadow, drawn as in a level.
            extension.body = BuildVisualsTemplate({});
        }
    }
    record.extensions.push_back({ExtensionType::Health, BuildHealthRecord(health)});
    if (kind == EntityKind::Player)
    {
        record.extensions.push_back({ExtensionType::Revive, BuildReviveRecord({})});
    }
    record.extensions.push_back({ExtensionType::Combo, BuildComboTree(tree)});
    return record;
}

// The combo kit with the real health, revive and playable-character
// extensions and the two brawlers, loaded.
struct BrawlKit
{
    BrawlKit()
        : health(ExtensionType::Health, GetHealthExtensionTemplateCreator()),
          revive(ExtensionType::Revive, GetReviveExtensionTemplateCreator()),
          playable(ExtensionType::PlayableCharacter, GetPlayableCharacterExtensionTemplateCreator())
    {
        combo.AddFighter("BrawlHero", BrawlerRecord(EntityKind::Player, HeroTree()));
        combo.AddFighter("BrawlRaider", BrawlerRecord(EntityKind::Enemy, RaiderTree()));
        combo.characters.Load();
    }

    ComboKit combo;
    ScopedExtensionTemplate health;
    ScopedExtensionTemplate revive;
    ScopedExtensionTemplate playable;
};

inline bool IsReaction(int32_t state)
{
    return state == CharacterStateId::Hit || state == CharacterStateId::KnockDown ||
           state == CharacterStateId::KnockDownGetUp || state == CharacterStateId::Stagger;
}

// What one step of the brawl saw.
struct StepTally
{
    int32_t attacking = 0;
    int32_t reacting = 0;
    bool IsCombat() const { return attacking > 0 && reacting > 0; }
};

// The 34 fighters on the kit's four lanes, on the host of a session, with
// the host's blocks written and published each step.
class Brawl
{
public:
    Brawl(BrawlKit& kit, bool fighting) : m_fighting(fighting)
    {
        SetSharedEntityIdCounterForTesting(1);
        auto fake = std::make_unique<FakeConnectionManager>();
        manager = fake.get();
        ConnectionSettings settings;
        settings.connectionMode = ConnectionSettings::kPublic;
        m_session = std::make_unique<NetworkSession>(settings, nullptr, std::move(fake));
        SimulationKit& level = kit.combo.characters.kit;
        simulation = std::make_unique<Simulation>(m_session.get(), &m_listener, *level.loader,
                                                  m_voyage, level.Settings());
        // The same knock-backs, picks and critical rolls on every run.
        simulation->GetContext().rng.Seed(kSeed);
        SeedCriticalRoll(kSeed);
        simulation->Begin(kScene, m_buffer, kAspect);
        for (int32_t i = 0; i < kPlayers; ++i)
        {
            Spawn(level.Template(kHero), kPost, i);
        }
        for (int32_t i = 0; i < kEnemies; ++i)
        {
            // Alternately left and right of the lane's player, a step apart.
            const int32_t rank = i / (2 * kPlayers);
            const float side = (i / kPlayers) % 2 == 0 ? -1.0f : 1.0f;
            Spawn(level.Template(kRaider), kPost + side * (1.2f + 0.9f * static_cast<float>(rank)),
                  i % kPlayers);
        }
    }
    ~Brawl() { simulation->End(kScene, m_buffer); }
    Brawl(const Brawl&) = delete;
    Brawl& operator=(const Brawl&) = delete;

    bool AllSpawned() const { return m_ids.size() == kPlayers + kEnemies; }

    // The fighters' own input for this step, as a player's panel or an AI
    // would set it, then the step, then the input edges.
    StepTally Step()
    {
        StepTally tally = m_fighting ? Drive() : StepTally{};
        simulation->Update(kScene, m_buffer, kAspect);
        // The render step would run the commands, then drop them.
        m_buffer.Clear();
        for (Entity* fighter : Fighters())
        {
            fighter->GetInput().Update();
        }
        ++m_frame;
        return tally;
    }

    // Fighters still in the simulation, not dead.
    int32_t Standing() const
    {
        int32_t count = 0;
        for (Entity* fighter : Fighters())
        {
            count += !fighter->IsDead();
        }
        return count;
    }

    // Hits that made a fighter of that kind flinch so far.
    int32_t HitsTaken(int32_t kind) const
    {
        int32_t hits = 0;
        for (Entity* fighter : Fighters())
        {
            const auto* health =
                static_cast<const HealthExtension*>(fighter->GetExtension(ExtensionType::Health));
            if (fighter->GetTemplate()->GetKind() == kind && health != nullptr)
            {
                hits += health->GetHitAnimationCounter();
            }
        }
        return hits;
    }

    std::unique_ptr<Simulation> simulation;
    // The session's connection manager: what the host published.
    FakeConnectionManager* manager = nullptr;

private:
    static constexpr float kAspect = 16.0f / 9.0f;

    void Spawn(const EntityTemplate* entityTemplate, float x, int32_t lane)
    {
        uint16_t id = 0;
        Entity* fighter = nullptr;
        simulation->SpawnEntityGet(
            id, entityTemplate,
            Vector3(x, LaneFloor::kLaneSpacing * static_cast<float>(lane), 0.0f), fighter);
        if (fighter != nullptr)
        {
            m_ids.push_back(id);
        }
    }

    // The spawned fighters still in the simulation.
    const std::vector<Entity*>& Fighters() const
    {
        m_fighters.clear();
        for (uint16_t id : m_ids)
        {
            if (Entity* fighter = simulation->GetEntity(id))
            {
                m_fighters.push_back(fighter);
            }
        }
        return m_fighters;
    }

    // Enemies walk to the nearest player on their lane; players hold their
    // post and wait for them. In reach a fighter faces its nearest foe and
    // presses its attack button every `period` steps (players more often,
    // each fighter on its own beat).
    StepTally Drive()
    {
        StepTally tally;
        for (Entity* fighter : Fighters())
        {
            const int32_t state = fighter->GetStateMachine().GetCurrentId();
            tally.attacking += state == CharacterStateId::Combo;
            tally.reacting += IsReaction(state);
            fighter->GetPools().Set(PoolId::Health, kHealth);
            const Entity* foe = NearestFoe(*fighter);
            ControllerInput& input = fighter->GetInput();
            if (foe == nullptr)
            {
                input.SetStick(Vector2(0.0f, 0.0f));
                continue;
            }
            const bool player = fighter->GetTemplate()->GetKind() == EntityKind::Player;
            const float x = fighter->GetPosition().x;
            const float dx = foe->GetPosition().x - x;
            const float goal = player ? kPost - x : dx;
            const bool walking = std::fabs(goal) > (player ? kPostSlack : kReach) &&
                                 (player || !AllyAhead(*fighter, dx));
            input.SetStick(Vector2(walking ? (goal > 0.0f ? 1.0f : -1.0f) : 0.0f, 0.0f));
            if (!walking && state == CharacterStateId::Idle)
            {
                if (VisualsExtension* visuals = VisualsOf(*fighter))
                {
                    visuals->SetFacingLeft(dx < 0.0f);
                }
            }
            const int32_t period = player ? 8 : 30;
            // A player off its post walks back before it strikes again.
            input.SetButton(kButtonA, !(player && walking) && std::fabs(dx) < kStrikeReach &&
                                          (m_frame + fighter->GetId() * 7) % period == 0);
        }
        return tally;
    }

    const Entity* NearestFoe(const Entity& fighter) const
    {
        const int32_t kind = fighter.GetTemplate()->GetKind();
        const Vector3& at = fighter.GetPosition();
        const Entity* nearest = nullptr;
        float best = std::numeric_limits<float>::max();
        for (const Entity* other : m_fighters)
        {
            const Vector3& there = other->GetPosition();
            if (other->GetTemplate()->GetKind() == kind || std::fabs(there.y - at.y) > 0.5f)
            {
                continue;
            }
            const float distance = std::fabs(there.x - at.x);
            if (distance < best)
            {
                best = distance;
                nearest = other;
            }
        }
        return nearest;
    }

    // An ally on the fighter's lane stands within a step of it, towards dx:
    // the fighter waits its turn behind it instead of pushing.
    bool AllyAhead(const Entity& fighter, float dx) const
    {
        const int32_t kind = fighter.GetTemplate()->GetKind();
        const Vector3& at = fighter.GetPosition();
        for (const Entity* other : m_fighters)
        {
            const Vector3& there = other->GetPosition();
            const float ahead = dx > 0.0f ? there.x - at.x : at.x - there.x;
            if (other != &fighter && other->GetTemplate()->GetKind() == kind &&
                std::fabs(there.y - at.y) <= 0.5f && ahead > 0.0f && ahead < kQueueGap)
            {
                return true;
            }
        }
        return false;
    }

    bool m_fighting;
    int64_t m_frame = 0;
    KitVoyage m_voyage;
    KitListener m_listener;
    PooledRenderBuffer m_buffer;
    std::unique_ptr<NetworkSession> m_session;
    std::vector<uint16_t> m_ids;
    // Fighters() fills it anew on each call.
    mutable std::vector<Entity*> m_fighters;
};

inline constexpr int32_t kWarmUpSteps = 240;

// Warms the brawl up and checks that it is one: hits land on both sides,
// and from the first half second on every step has fighters attacking and
// fighters reacting. An empty string when it is.
inline std::string CheckCombat(Brawl& brawl)
{
    if (!brawl.AllSpawned())
    {
        return "not every fighter spawned";
    }
    int32_t calmSteps = 0;
    for (int32_t i = 0; i < kWarmUpSteps; ++i)
    {
        const StepTally tally = brawl.Step();
        calmSteps += i >= 30 && !tally.IsCombat();
    }
    if (brawl.HitsTaken(EntityKind::Enemy) == 0 || brawl.HitsTaken(EntityKind::Player) == 0)
    {
        return "hits did not land on both sides: enemies took " +
               std::to_string(brawl.HitsTaken(EntityKind::Enemy)) + ", players " +
               std::to_string(brawl.HitsTaken(EntityKind::Player));
    }
    if (calmSteps > 0)
    {
        return std::to_string(calmSteps) + " warm-up steps without both attacks and reactions";
    }
    if (brawl.Standing() != kPlayers + kEnemies)
    {
        return "fighters fell during the warm-up";
    }
    return {};
}

} // namespace fjtest::brawl
