#pragma once
// Scripted hits that wear each boss of the sample data down through its
// phases, one Drive before each step, small enough that each fight goes on
// long enough to be seen; and the minions each calls struck down a second
// after they come. A kit of its own (fj_sample_boss_kit), so that the
// session's tests fight the same bosses on the same scripts. Main thread
// only.
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>

class CrabBossExtension;
class Entity;
class LittleKingBossExtension;
class SentinelBossExtension;
class Simulation;
class YetiBossExtension;

namespace sampletest
{

// A hit on the target's body `bodyId` (the hit tag) of `amount` damage of
// kind `kind` (10 to 14), by no one in particular.
void HitBody(Entity& target, int32_t bodyId, float amount, int32_t kind);
// How many attack patterns the simulation has started.
uint32_t PatternsStarted(Simulation& simulation);

// The damage kind of the scripts' blows: one every boss takes.
inline constexpr int32_t kScriptDamageKind = 10;
inline constexpr int32_t kScriptStepsPerSecond = 60;

// The crab, while it waits to strike (its state 3), is struck every half
// second.
class CrabScript
{
public:
    void Drive(Entity& entity, const CrabBossExtension& crab);

private:
    int32_t m_sinceHit = 0;
};

// The yeti: a hand that is out is struck every half second, the open head
// every quarter; the grunts it calls are struck down a second after they
// come.
class YetiScript
{
public:
    explicit YetiScript(Simulation& simulation) : m_simulation(simulation) {}
    void Drive(Entity& entity, YetiBossExtension& yeti);

    int32_t headHits = 0;
    std::set<uint16_t> minions;

private:
    Simulation& m_simulation;
    int32_t m_steps = 0;
    std::map<uint16_t, int32_t> m_minionAges;
};

// The sentinel: a foot is struck every half second, from its second phase
// on its lowered body (its cannon) every tenth; each blow `strength` times
// as hard as a single warrior's small one.
class SentinelScript
{
public:
    explicit SentinelScript(float strength = 1.0f) : m_strength(strength) {}
    void Drive(Entity& entity, const SentinelBossExtension& sentinel);

    int32_t cannonHits = 0;

private:
    float m_strength;
    int32_t m_steps = 0;
};

// The little king: the shield is struck only once a volley has fallen since
// it rose (or after a long wait, should the warriors be down), so that the
// king flies its round; while its shield is down it is struck every quarter
// of a second. Its draugar are struck down a second after they appear.
class KingScript
{
public:
    explicit KingScript(Simulation& simulation) : m_simulation(simulation) {}
    void Drive(Entity& entity, LittleKingBossExtension& king);
    uint32_t PatternsStarted() const;

    size_t minionsStanding = 0;

private:
    Simulation& m_simulation;
    bool m_wasShieldUp = false;
    uint32_t m_patternsAtShield = 0;
    int32_t m_shieldSteps = 0;
    int32_t m_steps = 0;
    std::map<uint16_t, int32_t> m_minionAges;
};

} // namespace sampletest
