/*
 * Implements four extensions around treasure: one that collects a treasure once it lies on a
 * marked floor, a machine that exchanges treasure for coins, a boat that displays the collected
 * treasures, and a wall that shows zone progress and switches the difficulty tier. They don't call
 * one another. What they have in common is the simulation's listener, which takes the collected
 * treasures, performs the exchange, supplies the list for the boat and holds the progress and
 * tier. The machine and the wall are driven by Activate events and use a cooldown, counted down in
 * Update, to space them out.
 */
#include "game/enemies/TreasureDisplays.h"

#include "core/BinaryReader.h"
#include "core/ConsoleFileSystem.h"
#include "core/MathsIO.h"
#include "game/characters/CharacterSupport.h"
#include "game/characters/ContextActionExtension.h"
#include "game/characters/PhysicsExtension.h"
#include "game/characters/VisualTransform.h"
#include "game/characters/VisualsExtension.h"
#include "game/enemies/ObjectSupport.h"
#include "game/enemies/PickupExtension.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityEvent.h"
#include "game/objects/EntityTemplate.h"
#include "game/objects/HashedNames.h"
#include "game/simulation/FloatingText.h"
#include "game/simulation/GameCamera.h"
#include "game/simulation/LaneFloor.h"
#include "game/simulation/Simulation.h"
#include "game/simulation/SimulationListener.h"
#include "render/commands/RenderBuffer.h"

// The info record takes precedence: a template with an info value of 50 and a pickup value of 20
// is worth 50. The result is -1 when the template has neither, which keeps that case apart from a
// treasure worth 0.
int32_t TreasureValueOf(const EntityTemplate& treasure)
{
    if (const auto* info = dynamic_cast<const TreasureInfoExtensionTemplate*>(
            treasure.GetExtensionTemplate(TreasureInfoExtensionTemplate::kType)))
    {
        return info->value;
    }
    if (const auto* pickup = dynamic_cast<const PickupExtensionTemplate*>(
            treasure.GetExtensionTemplate(PickupExtensionTemplate::kType)))
    {
        return pickup->treasureValue;
    }
    return -1;
}

namespace
{
// A point takes three floats.
constexpr int64_t kPointBytes = 12;
// A quarter turn in radians. PlaceTreasure's exchange of y and z belongs with this tilt, so change
// the two together.
constexpr float kDisplayTilt = 1.5707964f;
// Floor pieces whose lane flags carry this bit collect treasures.
constexpr int32_t kTreasureFloorFlag = 1;
const Color kTreasureDisplaysGold(1.0f, 0.843137f, 0.0f, 1.0f);
const Color kWhite(1.0f, 1.0f, 1.0f, 1.0f);
const Color kNoColour(0.0f, 0.0f, 0.0f, 0.0f);

// The zones' progress bits, in the order their skins are named.
constexpr uint32_t kZoneBits[5] = {24, 25, 26, 27, 29};
constexpr uint32_t kZoneSelectors[5] = {kSkinSelectorZone1, kSkinSelectorZone2, kSkinSelectorZone3,
                                        kSkinSelectorZone4, kSkinSelectorZone5};

// Tests one progress bit by passing a 64-bit mask as two words. The five zone bits all lie below
// 32, so the low word carries them and the high word is zero; bit 24 gives 0x01000000 and 0.
bool ZoneSet(SimulationListener& listener, uint32_t bit, bool ownDifficulty)
{
    const uint64_t flag = 1ull << bit;
    return listener.TestProgressMask(objects::LowWord(flag), objects::HighWord(flag),
                                     ownDifficulty);
}
} // namespace

// ---- Treasure info ----

void TreasureInfoExtensionTemplate::CreateExtension(
    Entity& entity, std::vector<std::unique_ptr<EntityExtension>>& list) const
{
    list.push_back(std::make_unique<TreasureInfoExtension>(&entity, this));
}

void TreasureInfoExtensionTemplate::Load(BinaryReader& reader, ITemplateLoader&)
{
    // Accepts exactly one version; any other leaves the fields at their defaults. The reads below
    // must keep the record's order, with the two file ids on either side of the text and value
    // fields.
    if (reader.ReadByte() != kVersion)
    {
        return;
    }
    ReadFilenameId(firstFileId, reader);
    name = reader.ReadInt32();
    description = reader.ReadInt32();
    value = reader.ReadInt32();
    ReadFilenameId(secondFileId, reader);
    showInfo = reader.ReadBoolean();
}

TreasureInfoExtension::TreasureInfoExtension(Entity* entity,
                                             const TreasureInfoExtensionTemplate* infoTemplate)
    : EntityExtension(kType, entity, infoTemplate), m_template(infoTemplate)
{
}

void TreasureInfoExtension::OnActivate()
{
    m_physics = objects::FindPhysicsOf(GetEntity());
}

// Polls until the treasure has come to the ground on a collecting floor, then collects it. A
// treasure that is dead, already collected, airborne or without physics is passed over.
void TreasureInfoExtension::Update(ObjectId, RenderBuffer&, const GameCamera*)
{
    Entity* entity = GetEntity();
    Simulation* simulation = entity->GetSimulation();
    if (entity->IsDead() || m_collected || m_physics == nullptr || !m_physics->IsOnGround() ||
        simulation == nullptr)
    {
        return;
    }
    // Starts at zero so that a lookup that reports no flags doesn't count as a collecting floor.
    // Only the lowest bit matters: flags of 5 collect, flags of 4 don't.
    int32_t flags = 0;
    if (simulation->GetLanes().IsOnFloor(entity->GetLane(), entity->GetPosition().x, flags) &&
        (flags & kTreasureFloorFlag) != 0)
    {
        Collect();
    }
}

// Pays out a treasure once: effect, floating text, report to the listener, then an end to
// grabbing. The effect needs no simulation, while the text and the report are skipped without one.
void TreasureInfoExtension::Collect()
{
    if (m_collected)
    {
        return;
    }
    // Set before anything is fired, so a call that comes back here through the event or the
    // listener returns at once.
    m_collected = true;
    Entity* entity = GetEntity();
    // One unit above the treasure's position; the effect and the floating text share this
    // transform.
    const Matrix transform = VisualsTransformAt(*entity, objects::FindVisualsOf(entity),
                                                entity->GetPosition() + Vector3(0.0f, 0.0f, 1.0f));
    entity->GetEventPlayer().FireEvent(kCollectEvent, transform, Vector3(), 1.0f, 0);
    if (Simulation* simulation = entity->GetSimulation())
    {
        simulation->GetFloatingTexts().AddDrift(LocalizedInt(kValueString, m_template->value),
                                                transform, kTextScale, kTreasureDisplaysGold);
        if (SimulationListener* listener = simulation->GetListener())
        {
            listener->CollectTreasure(entity->GetTemplate());
        }
    }
    // Entities without the grab extension skip this. For the others, a collected treasure can't be
    // grabbed again.
    if (auto* grab = FindHooks<GrabObjectHooks>(entity, ExtensionType::GrabObject))
    {
        grab->SetGrabbable(false);
    }
}

// ---- Treasure-o-matic ----

void TreasureOMaticExtensionTemplate::CreateExtension(
    Entity& entity, std::vector<std::unique_ptr<EntityExtension>>& list) const
{
    list.push_back(std::make_unique<TreasureOMaticExtension>(&entity, this));
}

void TreasureOMaticExtensionTemplate::Load(BinaryReader& reader, ITemplateLoader&)
{
    // Every version up to the maximum shares this layout; a newer one leaves the defaults.
    if (reader.ReadByte() > kMaxVersion)
    {
        return;
    }
    coins = reader.ReadInt32();
    cooldown = reader.ReadSingle();
}

TreasureOMaticExtension::TreasureOMaticExtension(
    Entity* entity, const TreasureOMaticExtensionTemplate* machineTemplate)
    : EntityExtension(kType, entity, machineTemplate), m_template(machineTemplate)
{
}

void TreasureOMaticExtension::OnActivate()
{
    m_contextTarget = objects::FindContextTargetOf(GetEntity());
    if (m_contextTarget != nullptr)
    {
        m_contextTarget->enabled = true;
    }
    // Starts at zero, so the machine can be used as soon as it is active.
    m_cooldown = 0.0f;
    m_visuals = objects::FindVisualsOf(GetEntity());
}

void TreasureOMaticExtension::Update(ObjectId, RenderBuffer&, const GameCamera*)
{
    // The last step may take the value slightly below zero, which is why readiness is tested as
    // not greater than zero.
    if (m_cooldown > 0.0f)
    {
        m_cooldown -= objects::kStep;
    }
}

// Exchanges treasure for the entity named in the event. The context target stays enabled during
// the cooldown, so it is the test here that turns early activations away.
void TreasureOMaticExtension::HandleEvent(const EntityEvent& event)
{
    SimulationListener* listener = objects::ListenerOf(*GetEntity());
    if (event.GetKind() != EntityEventKind::Activate || m_cooldown > 0.0f ||
        m_contextTarget == nullptr || listener == nullptr)
    {
        return;
    }
    const bool ok = listener->ExchangeTreasure(event.GetEntityId(), m_template->coins);
    // Only the owner plays the animation, while the exchange above and the cooldown below run
    // without an ownership test.
    if (GetEntity()->IsLocallyOwned() && m_visuals != nullptr)
    {
        m_visuals->PlayAnimation(ok ? kAnimUse : kAnimFail, 1, 0.0f);
    }
    // Started after a failed exchange as well, so repeated failures are spaced out like successes.
    m_cooldown = m_template->cooldown;
}

// ---- Boat treasure display ----

void BoatTreasureDisplayExtensionTemplate::CreateExtension(
    Entity& entity, std::vector<std::unique_ptr<EntityExtension>>& list) const
{
    list.push_back(std::make_unique<BoatTreasureDisplayExtension>(&entity, this));
}

void BoatTreasureDisplayExtensionTemplate::Load(BinaryReader& reader, ITemplateLoader&)
{
    if (reader.ReadByte() > kMaxVersion)
    {
        return;
    }
    const int32_t count = reader.ReadInt32();
    // The count comes from the record, so it is checked at 12 bytes a point before the loop; 10
    // points stand for 120 bytes. A refused count leaves the display without points.
    if (!objects::CheckCount(reader, count, kPointBytes, "Boat display points"))
    {
        return;
    }
    for (int32_t i = 0; i < count && !reader.Failed(); ++i)
    {
        points.push_back(ReadVector3(reader));
    }
}

BoatTreasureDisplayExtension::BoatTreasureDisplayExtension(
    Entity* entity, const BoatTreasureDisplayExtensionTemplate* displayTemplate)
    : EntityExtension(kType, entity, displayTemplate), m_template(displayTemplate)
{
}

void BoatTreasureDisplayExtension::OnActivate()
{
    m_physics = objects::FindPhysicsOf(GetEntity());
}

// Builds the frame that all displayed treasures share. It follows the slope of the floor while the
// entity is on the ground and stands upright when it is airborne or has no physics. A null view is
// allowed and is passed on as a null camera record.
Matrix BoatTreasureDisplayExtension::BaseTransform(const GameCamera* view) const
{
    const Vector3 up = m_physics != nullptr && m_physics->IsOnGround() ? m_physics->GetFloorNormal()
                                                                       : Vector3(0.0f, 0.0f, 1.0f);
    Matrix out;
    ComputeVisualTransform(out, view != nullptr ? &view->GetRecord() : nullptr,
                           GetEntity()->GetPosition(), up, 1.0f, false, kDisplayTilt, 0.0f, 0.0f);
    return out;
}

// Gives the k-th treasure its place. Points are used in turn and, once they run out, again from
// the first, each round 0.01 further along the local z axis so that treasures sharing a point
// don't coincide. With 4 points, k = 9 takes point 1 on layer 2, an offset of 0.02.
Matrix BoatTreasureDisplayExtension::PlaceTreasure(int32_t k, const Matrix& base) const
{
    const int32_t n = static_cast<int32_t>(m_template->points.size());
    Vector3 p;
    int32_t layer = 0;
    // With no points this avoids dividing by zero, and the treasures all sit at the base.
    if (n > 0)
    {
        p = m_template->points[static_cast<size_t>(k % n)];
        layer = k / n;
    }
    // The point's z becomes the local y, negated, and its y is subtracted from the layer offset.
    // Point (0.5, 0.2, 0.3) on layer 2 gives (0.5, -0.3, -0.18).
    const Matrix local = MatrixTranslation(p.x, -p.z, 0.01f * static_cast<float>(layer) - p.y);
    return Matrix44Multiply(local, base);
}

// Takes the listener's list once and makes a puppet for each treasure that can be shown. Treasures
// added to the list later appear only after the display spawns again, because Update just moves
// the existing puppets.
void BoatTreasureDisplayExtension::OnSpawn(ObjectId scene, RenderBuffer& buffer,
                                           const GameCamera* view)
{
    SimulationListener* listener = objects::ListenerOf(*GetEntity());
    if (listener == nullptr)
    {
        return;
    }
    const Matrix base = BaseTransform(view);
    for (const EntityTemplate* treasure : listener->GetCollectedTreasures())
    {
        if (treasure == nullptr)
        {
            continue;
        }
        const auto* visuals = dynamic_cast<const VisualsExtensionTemplate*>(
            treasure->GetExtensionTemplate(ExtensionType::Visuals));
        const auto* pickup = dynamic_cast<const PickupExtensionTemplate*>(
            treasure->GetExtensionTemplate(ExtensionType::Pickup));
        // A treasure needs visuals to supply its puppet. A pickup record can opt out through
        // boatDisplay; a treasure without that record is shown.
        if (visuals == nullptr || (pickup != nullptr && !pickup->boatDisplay))
        {
            continue;
        }
        // The place comes from the puppets made so far, not from the position in the list, so
        // skipped treasures leave no gap. If the third of four is skipped, the fourth takes place
        // 2.
        const int32_t k = static_cast<int32_t>(m_puppets.size());
        const ObjectId id = buffer.PushSpawnPuppetMessage(
            scene, visuals->puppet, PlaceTreasure(k, base), kWhite, kNoColour, 0.0f, 6);
        buffer.PushSetPuppetAnimationMessage(scene, id, kAnimIdle, 0, 0.0f, 0);
        m_puppets.push_back(id);
    }
}

void BoatTreasureDisplayExtension::Update(ObjectId scene, RenderBuffer& buffer,
                                          const GameCamera* view)
{
    if (m_puppets.empty())
    {
        return;
    }
    const Matrix base = BaseTransform(view);
    // The index in m_puppets is the treasure's place, as in OnSpawn, so reordering the list would
    // make treasures swap points.
    for (size_t k = 0; k < m_puppets.size(); ++k)
    {
        buffer.PushUpdatePuppetMessage(scene, m_puppets[k],
                                       PlaceTreasure(static_cast<int32_t>(k), base), kWhite,
                                       kNoColour, 0.0f);
    }
}

void BoatTreasureDisplayExtension::OnDespawn(ObjectId scene, RenderBuffer& buffer)
{
    for (const ObjectId id : m_puppets)
    {
        buffer.PushRemovePuppetMessage(scene, id);
    }
    // Emptying the list lets the next OnSpawn count places from zero and stops Update from moving
    // removed puppets.
    m_puppets.clear();
}

// ---- Trophy wall ----

void TrophyWallExtensionTemplate::CreateExtension(
    Entity& entity, std::vector<std::unique_ptr<EntityExtension>>& list) const
{
    list.push_back(std::make_unique<TrophyWallExtension>(&entity, this));
}

void TrophyWallExtensionTemplate::Load(BinaryReader& reader, ITemplateLoader&)
{
    // The record holds nothing but this byte, which is read to move past it and isn't checked.
    reader.ReadByte();
}

TrophyWallExtension::TrophyWallExtension(Entity* entity,
                                         const TrophyWallExtensionTemplate* wallTemplate)
    : EntityExtension(kType, entity, wallTemplate), m_template(wallTemplate)
{
}

void TrophyWallExtension::OnActivate()
{
    m_contextTarget = objects::FindContextTargetOf(GetEntity());
    m_visuals = objects::FindVisualsOf(GetEntity());
}

void TrophyWallExtension::OnSpawn(ObjectId, RenderBuffer&, const GameCamera*)
{
    // Clears a cooldown left from an earlier spawn, so the wall can be used at once.
    m_cooldown = 0.0f;
}

void TrophyWallExtension::HandleEvent(const EntityEvent& event)
{
    SimulationListener* listener = objects::ListenerOf(*GetEntity());
    if (event.GetKind() != EntityEventKind::Activate || m_cooldown > 0.0f ||
        m_contextTarget == nullptr || listener == nullptr)
    {
        return;
    }
    // Only the tier changes here. The animation follows in the next Refresh, which notices that
    // the tier differs from the last one shown.
    listener->ToggleTier();
    m_cooldown = kCooldown;
}

void TrophyWallExtension::Update(ObjectId, RenderBuffer&, const GameCamera*)
{
    // Runs before the countdown, so the context target comes back on the update after the one in
    // which the cooldown runs out.
    Refresh();
    if (m_cooldown > 0.0f)
    {
        m_cooldown -= objects::kStep;
    }
}

// Brings the wall in line with the listener's progress and tier on every update, so changes made
// elsewhere show up without an event.
void TrophyWallExtension::Refresh()
{
    SimulationListener* listener = objects::ListenerOf(*GetEntity());
    if (listener == nullptr)
    {
        return;
    }
    bool zones[5];
    for (int32_t i = 0; i < 5; ++i)
    {
        // The skins ask with ownDifficulty true and the toggle below asks with false, so the two
        // can disagree: all five zone skins may be locked while the toggle is unlocked.
        zones[i] = ZoneSet(*listener, kZoneBits[i], true);
    }
    bool toggleUnlocked = true;
    // The toggle needs all five zones. With bits 24 to 27 set and 29 clear it stays locked, and
    // the loop stops at the first missing bit.
    for (const uint32_t bit : kZoneBits)
    {
        if (!ZoneSet(*listener, bit, false))
        {
            toggleUnlocked = false;
            break;
        }
    }
    if (m_visuals != nullptr)
    {
        for (int32_t i = 0; i < 5; ++i)
        {
            m_visuals->SetSkin(kZoneSelectors[i], zones[i] ? kSkinUnlocked : kSkinLocked);
        }
        m_visuals->SetSkin(kSkinSelectorToggle, toggleUnlocked ? kSkinUnlocked : kSkinLocked);
    }
    if (m_contextTarget != nullptr)
    {
        // This is what enforces the unlock for players: the wall offers itself only when the
        // toggle is unlocked and no cooldown is running.
        m_contextTarget->enabled = toggleUnlocked && m_cooldown <= 0.0f;
    }
    const int32_t difficulty = listener->GetTier();
    // A tier above 1 isn't kept while the toggle is locked. The local difficulty still holds the
    // value read before this call, so the animation catches up on the next update.
    if (!toggleUnlocked && difficulty > 1)
    {
        listener->ToggleTier();
        m_cooldown = kCooldown;
    }
    // Plays an animation only when the tier changes; restarting it on every update would hold it
    // at its beginning.
    if (difficulty != m_lastDifficulty)
    {
        m_lastDifficulty = difficulty;
        if (m_visuals != nullptr)
        {
            m_visuals->PlayAnimation(difficulty == 2 ? kAnimDifficulty2 : kAnimIdle, 1, 0.1f);
            // The first time, the animation jumps ahead to 0.5 instead of playing from its start.
            // Later tier changes play it from the beginning.
            if (m_firstRefresh)
            {
                m_visuals->SetAnimationTime(0.5f);
            }
        }
        m_firstRefresh = false;
    }
}

namespace
{
// One instance per template type gives each getter below a plain function whose address it can
// return.
template <class T> std::unique_ptr<EntityExtensionTemplate> TreasureDisplaysCreateTemplate()
{
    return std::make_unique<T>();
}
} // namespace

ExtensionTemplateCreator GetTreasureInfoExtensionTemplateCreator()
{
    return &TreasureDisplaysCreateTemplate<TreasureInfoExtensionTemplate>;
}

ExtensionTemplateCreator GetTreasureOMaticExtensionTemplateCreator()
{
    return &TreasureDisplaysCreateTemplate<TreasureOMaticExtensionTemplate>;
}

ExtensionTemplateCreator GetBoatTreasureDisplayExtensionTemplateCreator()
{
    return &TreasureDisplaysCreateTemplate<BoatTreasureDisplayExtensionTemplate>;
}

ExtensionTemplateCreator GetTrophyWallExtensionTemplateCreator()
{
    return &TreasureDisplaysCreateTemplate<TrophyWallExtensionTemplate>;
}
