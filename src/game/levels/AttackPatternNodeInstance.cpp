/*
 * Creates the node instances by kind and carries out what each does in a step of its pattern. The
 * pattern settles properties and placement first, then calls Update with the node's world matrix
 * and facing. Area attacks and entity spawns are one-shot: they fire in the first enabled step and
 * can fire again only after a disabled one. Colour grading, vignettes and puppets hold a render
 * object while enabled, spawning it once, updating it afterwards and removing it in Stop. The
 * validity of m_object is what separates spawning from updating.
 */
#include "game/levels/AttackPatternNodeInstance.h"

#include "core/Census.h"
#include "core/Color.h"
#include "core/Rng.h"
#include "core/Timer.h"
#include "game/characters/VisualTransform.h"
#include "game/characters/VisualsExtension.h"
#include "game/levels/AttackPatternTemplate.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityTemplate.h"
#include "game/objects/GlobalSettingsTemplate.h"
#include "game/objects/SimulationContext.h"
#include "game/simulation/AreaAttack.h"
#include "game/simulation/Simulation.h"
#include "render/commands/RenderBuffer.h"

namespace
{
// Keeps the clock's seconds small enough for the 32-bit seed.
constexpr int64_t kSkinSeedModulus = 100000000;
// Stands in for the settings' camera pitch when the context or its settings are null.
constexpr float kAttackPatternNodeInstanceDefaultViewAngle = 1.0471976f;

Vector3 PositionOf(const Matrix& world)
{
    // The matrices keep their translation in elements 12 to 14.
    return Vector3(world.m[12], world.m[13], world.m[14]);
}

Simulation* SimulationOf(const AttackPatternUpdateContext& context)
{
    // The context may be null, so callers have to test the result before acting on the simulation.
    return context.context != nullptr ? context.context->simulation : nullptr;
}
} // namespace

// ---- Creation, by kind ----

std::unique_ptr<AttackPatternNodeInstance>
AttackPatternNode::CreateInstance(AttackPatternNodeInstance* /*parent*/) const
{
    // Default for kinds that do not override it: the pattern's constructor skips a node without an
    // instance, and its children are linked as if they had no parent there.
    return nullptr;
}

std::unique_ptr<AttackPatternNodeInstance>
AttackPatternNodeRoot::CreateInstance(AttackPatternNodeInstance* parent) const
{
    return std::make_unique<AttackPatternNodeInstance>(this, parent);
}

std::unique_ptr<AttackPatternNodeInstance>
AttackPatternNodeStaticTransform::CreateInstance(AttackPatternNodeInstance* parent) const
{
    return std::make_unique<AttackPatternNodeInstance>(this, parent);
}

std::unique_ptr<AttackPatternNodeInstance>
AttackPatternNodePuppet::CreateInstance(AttackPatternNodeInstance* parent) const
{
    return std::make_unique<AttackPatternNodePuppetInstance>(this, parent);
}

std::unique_ptr<AttackPatternNodeInstance>
AttackPatternNodeColorGrading::CreateInstance(AttackPatternNodeInstance* parent) const
{
    return std::make_unique<AttackPatternNodeColorGradingInstance>(this, parent);
}

std::unique_ptr<AttackPatternNodeInstance>
AttackPatternNodeAreaAttack::CreateInstance(AttackPatternNodeInstance* parent) const
{
    return std::make_unique<AttackPatternNodeAreaAttackInstance>(this, parent);
}

std::unique_ptr<AttackPatternNodeInstance>
AttackPatternNodeSpawnEntity::CreateInstance(AttackPatternNodeInstance* parent) const
{
    return std::make_unique<AttackPatternNodeSpawnEntityInstance>(this, parent);
}

std::unique_ptr<AttackPatternNodeInstance>
AttackPatternNodeVignette::CreateInstance(AttackPatternNodeInstance* parent) const
{
    return std::make_unique<AttackPatternNodeVignetteInstance>(this, parent);
}

// ---- Base ----

AttackPatternNodeInstance::AttackPatternNodeInstance(const AttackPatternNode* node,
                                                     AttackPatternNodeInstance* parent)
    : properties(node->properties), m_node(node), m_parent(parent)
{
}

void AttackPatternNodeInstance::Update(const AttackPatternUpdateContext&, ObjectId, RenderBuffer&,
                                       const Camera*, const Matrix&, bool)
{
    // A root's or a static transform's work is the place it gives its
    // children, which the pattern works out while it is enabled.
    if (IsEnabled())
    {
        CountWork();
    }
}

void AttackPatternNodeInstance::CountWork() const
{
    if (!CensusActive())
    {
        return;
    }
    CensusRun(CensusCategory::AttackPatternNode, m_node->GetKind());
    // Folders have no instance to count themselves, so the node counts the ones directly above it.
    // The walk ends at the first other kind, which does its own counting.
    for (const AttackPatternNode* up = m_node->GetParent();
         up != nullptr && up->GetKind() == AttackPatternNodeKind::Folder; up = up->GetParent())
    {
        CensusRun(CensusCategory::AttackPatternNode, up->GetKind());
    }
}

// Nodes that only place their children show nothing, so there is nothing to remove.
void AttackPatternNodeInstance::Stop(const AttackPatternUpdateContext&, ObjectId, RenderBuffer&) {}

// ---- Area attack ----

AttackPatternNodeAreaAttackInstance::AttackPatternNodeAreaAttackInstance(
    const AttackPatternNodeAreaAttack* node, AttackPatternNodeInstance* parent)
    : AttackPatternNodeInstance(node, parent), m_attack(node)
{
}

void AttackPatternNodeAreaAttackInstance::Update(const AttackPatternUpdateContext& context,
                                                 ObjectId, RenderBuffer&, const Camera*,
                                                 const Matrix& world, bool facing)
{
    if (!IsEnabled())
    {
        // Re-arms the node: a track that switches it off and on again within one run gets a second
        // attack.
        m_fired = false;
        return;
    }
    if (m_fired)
    {
        return;
    }
    if (Simulation* simulation = SimulationOf(context))
    {
        // Every peer runs the pattern itself, so the attack stays local.
        CountWork();
        // With sameFacing the attack looks the pattern's way, otherwise the opposite one: a
        // pattern facing left (false) then gives an attack facing right (true).
        simulation->GetAreaAttacks().SpawnAreaAttack(
            m_attack->attack, PositionOf(world), m_attack->sameFacing ? facing : !facing,
            context.ownerId, context.ownerId, context.ownerKind, true);
    }
    // Set even without a simulation, so the attack is not tried again until the node has been
    // disabled.
    m_fired = true;
}

// ---- Spawn entity ----

AttackPatternNodeSpawnEntityInstance::AttackPatternNodeSpawnEntityInstance(
    const AttackPatternNodeSpawnEntity* node, AttackPatternNodeInstance* parent)
    : AttackPatternNodeInstance(node, parent), m_spawn(node)
{
}

void AttackPatternNodeSpawnEntityInstance::Update(const AttackPatternUpdateContext& context,
                                                  ObjectId, RenderBuffer&, const Camera*,
                                                  const Matrix& world, bool facing)
{
    if (!IsEnabled())
    {
        m_fired = false;
        return;
    }
    if (m_fired)
    {
        return;
    }
    // Set before the checks below, so a spawn that fails or is not this peer's to make is not
    // repeated in the next step.
    m_fired = true;
    Simulation* simulation = SimulationOf(context);
    if (simulation == nullptr || m_spawn->entities.empty())
    {
        return;
    }
    // Drawn before the host test further down, so a peer that ends up spawning nothing uses up a
    // number as well.
    const float draw = context.context->rng.NextFloat();
    // The last entry is the fallback for weights that add up to less than the draw: with 0.2 and
    // 0.3, a draw of 0.9 takes the second entry.
    const EntityTemplate* picked = m_spawn->entities.back().entityTemplate;
    float sum = 0.0f;
    for (const WeightedEntityTemplate& entry : m_spawn->entities)
    {
        sum += entry.weight;
        // The first entry whose running sum passes the draw wins. With weights 0.2, 0.3 and 0.5
        // and a draw of 0.4, the sums are 0.2 and 0.5, so the second is picked.
        if (sum > draw)
        {
            picked = entry.entityTemplate;
            break;
        }
    }
    // The pattern runs on every peer. Templates with local replication are spawned by each of
    // them, while the rest are left to the host so that the peers do not each add one.
    if (picked == nullptr ||
        !(simulation->IsHost() || picked->GetReplicationMode() == ReplicationMode::Local))
    {
        return;
    }
    uint16_t id = 0;
    Entity* entity = nullptr;
    simulation->SpawnEntityGet(id, picked, PositionOf(world), entity);
    if (entity == nullptr)
    {
        return;
    }
    // Counted only once the entity exists, unlike the area attack, which counts before its spawn
    // call.
    CountWork();
    if (auto* visuals =
            dynamic_cast<VisualsExtension*>(entity->GetExtension(ExtensionType::Visuals)))
    {
        // The setter asks for left while the pattern's flag means right, hence the outer negation:
        // facing true with sameFacing true gives false. An entity without visuals is kept and
        // simply not turned.
        visuals->SetFacingLeft(!(m_spawn->sameFacing ? facing : !facing));
    }
}

// ---- Colour grading ----

AttackPatternNodeColorGradingInstance::AttackPatternNodeColorGradingInstance(
    const AttackPatternNodeColorGrading* node, AttackPatternNodeInstance* parent)
    : AttackPatternNodeInstance(node, parent), m_grading(node)
{
}

void AttackPatternNodeColorGradingInstance::Update(const AttackPatternUpdateContext& context,
                                                   ObjectId scene, RenderBuffer& buffer,
                                                   const Camera*, const Matrix&, bool)
{
    // Without a table no object is ever spawned, so leaving before the disabled branch skips no
    // removal.
    if (m_grading->table == 0)
    {
        return;
    }
    if (IsEnabled())
    {
        CountWork();
        const float weight = properties.GetFloat(AttackPatternProperty::Weight);
        // The table is handed over only at the spawn; later steps send just the weight, which the
        // timeline may change.
        if (!m_object.IsValid())
        {
            m_object = buffer.PushSpawnColorGradingOverrideMessage(scene, m_grading->table, weight);
        }
        else
        {
            buffer.PushUpdateColorGradingOverrideMessage(scene, m_object, weight);
        }
        m_active = true;
    }
    else if (m_active)
    {
        m_active = false;
        Stop(context, scene, buffer);
    }
}

void AttackPatternNodeColorGradingInstance::Stop(const AttackPatternUpdateContext&, ObjectId scene,
                                                 RenderBuffer& buffer)
{
    // Makes repeated calls harmless: the pattern's end may follow a switch-off that already
    // removed the object.
    if (m_object.IsValid())
    {
        buffer.PushRemoveColorGradingOverrideMessage(scene, m_object);
        // Clearing the handle makes the next enabled step spawn a new object instead of updating
        // the removed one.
        m_object = ObjectId();
    }
}

// ---- Vignette ----

AttackPatternNodeVignetteInstance::AttackPatternNodeVignetteInstance(
    const AttackPatternNodeVignette* node, AttackPatternNodeInstance* parent)
    : AttackPatternNodeInstance(node, parent), m_vignette(node)
{
}

void AttackPatternNodeVignetteInstance::Update(const AttackPatternUpdateContext& context,
                                               ObjectId scene, RenderBuffer& buffer, const Camera*,
                                               const Matrix&, bool)
{
    if (IsEnabled())
    {
        CountWork();
        const float weight = properties.GetFloat(AttackPatternProperty::Weight);
        if (!m_object.IsValid())
        {
            // Radius, softness and opacity are fixed here for the object's life; only the weight
            // follows the timeline.
            m_object = buffer.PushSpawnVignetteOverrideMessage(
                scene, m_vignette->radius, m_vignette->softness, m_vignette->opacity, weight);
        }
        else
        {
            buffer.PushUpdateVignetteOverrideMessage(scene, m_object, weight);
        }
        m_active = true;
    }
    else if (m_active)
    {
        m_active = false;
        Stop(context, scene, buffer);
    }
}

void AttackPatternNodeVignetteInstance::Stop(const AttackPatternUpdateContext&, ObjectId scene,
                                             RenderBuffer& buffer)
{
    // Guards against a second removal, as this runs both on switch-off and at the end of the
    // pattern.
    if (m_object.IsValid())
    {
        buffer.PushRemoveVignetteOverrideMessage(scene, m_object);
        m_object = ObjectId();
    }
}

// ---- Puppet ----

AttackPatternNodePuppetInstance::AttackPatternNodePuppetInstance(
    const AttackPatternNodePuppet* node, AttackPatternNodeInstance* parent)
    : AttackPatternNodeInstance(node, parent), m_puppet(node),
      m_skinSeed(static_cast<uint32_t>(GetCalendarSeconds() % kSkinSeedModulus))
{
}

void AttackPatternNodePuppetInstance::Update(const AttackPatternUpdateContext& context,
                                             ObjectId scene, RenderBuffer& buffer,
                                             const Camera* camera, const Matrix& world, bool)
{
    if (m_puppet->puppet == 0)
    {
        return;
    }
    if (!IsEnabled())
    {
        // Called in each disabled step; after the first one the handle is invalid and the call
        // does nothing.
        Stop(context, scene, buffer);
        return;
    }
    CountWork();
    Matrix transform = world;
    if (m_puppet->visualMode == 1)
    {
        const GlobalSettingsTemplate* settings =
            context.context != nullptr ? context.context->globalSettings : nullptr;
        const float viewAngle = settings != nullptr ? settings->cameraPitch
                                                    : kAttackPatternNodeInstanceDefaultViewAngle;
        Matrix visual;
        // The visual transform is worked out around the origin, and the multiplication below then
        // puts it at the node's place. Mirroring by the PuppetMirror property happens in here,
        // apart from any mirroring in the pattern's world matrix.
        ComputeVisualTransform(visual, camera, Vector3(), Vector3(0.0f, 0.0f, 1.0f), 1.0f,
                               properties.GetBool(AttackPatternProperty::PuppetMirror), viewAngle,
                               0.0f, 0.0f);
        transform = Matrix44Multiply(visual, world);
    }
    const Color color(properties.GetVector4(AttackPatternProperty::PuppetColor));
    const Color tint(properties.GetVector4(AttackPatternProperty::PuppetTint));
    const float value = properties.GetFloat(AttackPatternProperty::PuppetValue);
    // A puppet already on show gets only its transform, colours and value. Returning here keeps
    // the skins from being chosen again and the animation from restarting.
    if (m_object.IsValid())
    {
        buffer.PushUpdatePuppetMessage(scene, m_object, transform, color, tint, value);
        return;
    }
    m_object = buffer.PushSpawnPuppetMessage(scene, m_puppet->puppet, transform, color, tint, value,
                                             kSpawnFlags);
    // The same seed each time this instance shows its puppet: switched off
    // and on within one run, it comes back in the same skins.
    Rng rng(m_skinSeed);
    for (const AttackPatternNodePuppet::SkinChoice& choice : m_puppet->skinChoices)
    {
        // Also protects the modulo below from a division by zero.
        if (choice.skins.empty())
        {
            continue;
        }
        // A choice with probability 1 or more is applied without drawing a number. At 0.3, a draw
        // of 0.5 skips the choice and a draw of 0.2 keeps it. Changing how many numbers are drawn
        // here shifts the skins of all later choices.
        if (choice.probability < 1.0f && choice.probability < rng.NextFloat())
        {
            continue;
        }
        // The remainder keeps the index in range: a draw of 7 with three skins gives index 1.
        const uint32_t index =
            static_cast<uint32_t>(rng.Next()) % static_cast<uint32_t>(choice.skins.size());
        buffer.PushSetPuppetSkinMessage(scene, m_object, choice.selector, choice.skins[index]);
    }
    // Sent after the spawn, since it needs the new handle, and once per showing: a puppet switched
    // off and on starts its animation anew.
    buffer.PushSetPuppetAnimationMessage(scene, m_object, m_puppet->animation,
                                         static_cast<uint32_t>(m_puppet->playMode), kBlend, 0);
}

void AttackPatternNodePuppetInstance::Stop(const AttackPatternUpdateContext&, ObjectId scene,
                                           RenderBuffer& buffer)
{
    if (m_object.IsValid())
    {
        buffer.PushRemovePuppetMessage(scene, m_object);
        // Besides preventing a second removal, the cleared handle sends the next enabled step
        // through the whole spawn path, skins and animation included.
        m_object = ObjectId();
    }
}
