// An enemy's or an interactive object's ".entity" file with the AI, boss and
// object extension templates (and the character ones they stand on)
// registered: the input is one entity file, read through the template
// loader over an archive in memory; every
// template that loads is built into a locally owned entity and a remote
// copy with no simulation around them, spawned and stepped (every
// extension's update, the owner's net state read by the copy, then the last
// input bytes read as a net state), and taken down.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "FuzzTarget.h"
#include "core/BitStream.h"
#include "core/MemoryStream.h"
#include "game/characters/CarryStates.h"
#include "game/characters/CharacterState.h"
#include "game/characters/ComboExtension.h"
#include "game/characters/ContextActionExtension.h"
#include "game/enemies/CrabBossExtension.h"
#include "game/enemies/GodExtension.h"
#include "game/enemies/LevelSupportObjects.h"
#include "game/enemies/LittleKingBossExtension.h"
#include "game/enemies/MeleeAIExtension.h"
#include "game/enemies/PickupExtension.h"
#include "game/enemies/RangedAIExtension.h"
#include "game/enemies/ReactivePropExtension.h"
#include "game/enemies/SentinelBossExtension.h"
#include "game/enemies/StoreExtension.h"
#include "game/enemies/SwitchDestinationExtension.h"
#include "game/enemies/TreasureChestExtension.h"
#include "game/enemies/TreasureDisplays.h"
#include "game/enemies/YetiBossExtension.h"
// Creatures and carried objects.
#include "game/characters/CarryStates.h"
#include "game/characters/CreatureStates.h"
#include "game/characters/InventoryExtension.h"
#include "game/enemies/BatAIExtension.h"
#include "game/enemies/GoatAIExtension.h"
#include "game/enemies/GrabObjectExtension.h"
#include "game/enemies/ItemSpearExtension.h"
#include "game/enemies/LootGoblinAIExtension.h"
#include "game/enemies/MountableObjectExtension.h"
#include "game/enemies/SleepyAIExtension.h"
#include "game/enemies/TeleportAIExtension.h"
#include "game/enemies/TurretAIExtension.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityTemplate.h"
#include "support/EntityFileFuzz.h"
#include "support/GameTestKit.h"
#include "support/RecordingRenderBuffer.h"

namespace fjfuzz_game_enemies_enemy_entity
{

namespace
{

// Spawn, every update and Despawn are given this one id, so both entities are taken down under the
// id they were spawned with.
const ObjectId kScene(1);

// Does one frame by hand, because no simulation surrounds the entity. PreUpdate comes first, the
// extensions follow and PostUpdate closes the frame. The last argument is null in all three kinds
// of call, so every extension has to manage without that object.
void Step(Entity& entity, fjtest::RecordingRenderBuffer& buffer)
{
    entity.PreUpdate(kScene, buffer, nullptr);
    // Extensions run in the container's own order. The type key is not used, so no extension is
    // singled out or skipped.
    for (const auto& [type, extension] : entity.GetExtensions())
    {
        extension->Update(kScene, buffer, nullptr);
    }
    entity.PostUpdate(kScene, buffer, nullptr);
}

// Plays both ends of a network session in one process. The owner steps and writes its state, the
// copy reads it and steps, and after eight such rounds the copy is given the raw input instead.
// Nothing is compared here: the run is judged only by whether the called code gets through it.
void Live(const EntityTemplate& entityTemplate, SimulationContext& context, const uint8_t* data,
          size_t size)
{
    // Shared by both entities and declared before them, so it is destroyed after them.
    fjtest::RecordingRenderBuffer buffer;
    // Both entities get the same id (7), template and position, since they stand for one entity
    // seen by two peers. Only the owner number differs: 0 here, 1 for the copy.
    Entity owner(&context, &entityTemplate, {20.0f, 2.0f, 0.0f}, 7, 0, 0);
    Entity copy(&context, &entityTemplate, {20.0f, 2.0f, 0.0f}, 7, 1, 0);
    // Both must be active and spawned before the first round, because the copy reads a net state
    // in that round before it has ever been stepped.
    for (Entity* entity : {&owner, &copy})
    {
        entity->Activate();
        entity->Spawn(kScene, buffer, nullptr);
    }
    // The owner goes first, so the state that the copy reads in a round is the one the owner
    // reached in that same round.
    for (size_t step = 0; step < 8; ++step)
    {
        Step(owner, buffer);
        // A new stream for each round, so a short state is never followed by leftovers of a longer
        // one from the round before.
        MemoryStream stream(1024);
        {
            // The inner block ends the writer's life before the stream is rewound, so it can't
            // touch the stream while the reader is using it.
            BitStreamWriter writer(stream);
            owner.WriteNetState(writer);
            // A state need not end on a byte boundary: 13 bits, say, leave five over after the
            // first full byte. The flush puts such a remainder into the stream before it is read
            // back.
            writer.Flush();
        }
        // Writing left the position behind the last byte. Without the rewind the reader would
        // start there and miss the state.
        stream.SetPosition(0);
        BitStreamReader reader(stream);
        // The owner's position is passed beside the stream, taken after its step, so it belongs to
        // the same moment as the written state.
        copy.ReadNetState(reader, owner.GetPosition(), -1, 1);
        // Stepping after the read makes the copy act on the new state at once, before the next one
        // replaces it.
        Step(copy, buffer);
        // Drops the commands of both entities, so the recording does not grow over the eight
        // rounds.
        buffer.Clear();
    }
    // Whatever a peer might send.
    MemoryStream stream(data, static_cast<int32_t>(size));
    // Starts at the first byte of the input, so the bytes that were loaded as an entity file are
    // now taken as state bits. They may end sooner than the state expects, which covers a state
    // cut short.
    BitStreamReader reader(stream);
    // Only the stream is arbitrary here. The position is still the owner's real one, and the copy
    // has already taken in eight well-formed states.
    copy.ReadNetState(reader, owner.GetPosition(), -1, 1);
    Step(copy, buffer);
    // Undoes the setup in reverse, Despawn before Deactivate, while the buffer and the context are
    // still alive.
    for (Entity* entity : {&owner, &copy})
    {
        entity->Despawn(kScene, buffer);
        entity->Deactivate();
    }
}

} // namespace

FJ_FUZZ_TARGET(game_enemies_enemy_entity)
{
    // An input of exactly the maximum size is still accepted. A longer one leaves before anything
    // is registered.
    if (size > fjtest::kMaxEntityFileInput)
    {
        return 0;
    }
    // Unlike the statics below, this runs for every accepted input, so it has to bear being called
    // repeatedly.
    fjtest::RegisterEntityBasics();
    using fjtest::ScopedExtensionTemplate;
    // The registrations are function statics: the first accepted input makes them and they last
    // until the process exits, so later inputs load against the same set. All of them must stand
    // before the load at the end, and a new extension type needs its own entry here.
    static ScopedExtensionTemplate combo(ExtensionType::Combo, GetComboExtensionTemplateCreator());
    static ScopedExtensionTemplate melee(MeleeAIExtension::kType,
                                         GetMeleeAIExtensionTemplateCreator());
    static ScopedExtensionTemplate ranged(RangedAIExtension::kType,
                                          GetRangedAIExtensionTemplateCreator());
    static ScopedExtensionTemplate crab(CrabBossExtension::kType,
                                        GetCrabBossExtensionTemplateCreator());
    static ScopedExtensionTemplate king(LittleKingBossExtension::kType,
                                        GetLittleKingBossExtensionTemplateCreator());
    static ScopedExtensionTemplate sentinel(SentinelBossExtension::kType,
                                            GetSentinelBossExtensionTemplateCreator());
    static ScopedExtensionTemplate yeti(YetiBossExtension::kType,
                                        GetYetiBossExtensionTemplateCreator());
    // Creatures and carried objects, and the character states they register.
    static ScopedExtensionTemplate inventory(ExtensionType::Inventory,
                                             &CreateInventoryExtensionTemplate);
    static ScopedExtensionTemplate grab(GrabObjectExtension::kType,
                                        GetGrabObjectExtensionTemplateCreator());
    static ScopedExtensionTemplate mount(MountableObjectExtension::kType,
                                         GetMountableObjectExtensionTemplateCreator());
    static ScopedExtensionTemplate spear(ItemSpearExtension::kType,
                                         GetItemSpearExtensionTemplateCreator());
    static ScopedExtensionTemplate goblin(LootGoblinAIExtension::kType,
                                          GetLootGoblinAIExtensionTemplateCreator());
    static ScopedExtensionTemplate teleport(TeleportAIExtension::kType,
                                            GetTeleportAIExtensionTemplateCreator());
    static ScopedExtensionTemplate goat(GoatAIExtension::kType,
                                        GetGoatAIExtensionTemplateCreator());
    static ScopedExtensionTemplate turret(TurretAIExtension::kType,
                                          GetTurretAIExtensionTemplateCreator());
    static ScopedExtensionTemplate bat(BatAIExtension::kType, GetBatAIExtensionTemplateCreator());
    static ScopedExtensionTemplate sleepy(SleepyAIExtension::kType,
                                          GetSleepyAIExtensionTemplateCreator());
    // These functions return no object to keep, so a static flag set by a lambda makes them run
    // just once.
    static const bool creatureStates = []
    {
        RegisterCarryStateCreators();
        RegisterCreatureStateCreators();
        return true;
    }();
    (void)creatureStates;
    // The interactive objects, with the context target they stand on and
    // the pickups' PickedUp state.
    static ScopedExtensionTemplate contextTarget(ExtensionType::ContextTarget,
                                                 &CreateContextTargetExtensionTemplate);
    // From here on the type number comes from the template class, while the creatures and bosses
    // above take it from the extension class.
    static ScopedExtensionTemplate pickup(PickupExtensionTemplate::kType,
                                          GetPickupExtensionTemplateCreator());
    static ScopedExtensionTemplate chest(TreasureChestExtensionTemplate::kType,
                                         GetTreasureChestExtensionTemplateCreator());
    static ScopedExtensionTemplate god(GodExtensionTemplate::kType,
                                       GetGodExtensionTemplateCreator());
    static ScopedExtensionTemplate area(NotificationAreaExtensionTemplate::kType,
                                        GetNotificationAreaExtensionTemplateCreator());
    static ScopedExtensionTemplate activator(MovingChunkActivatorExtensionTemplate::kType,
                                             GetMovingChunkActivatorExtensionTemplateCreator());
    static ScopedExtensionTemplate prop(ReactivePropExtensionTemplate::kType,
                                        GetReactivePropExtensionTemplateCreator());
    static ScopedExtensionTemplate info(TreasureInfoExtensionTemplate::kType,
                                        GetTreasureInfoExtensionTemplateCreator());
    static ScopedExtensionTemplate display(BoatTreasureDisplayExtensionTemplate::kType,
                                           GetBoatTreasureDisplayExtensionTemplateCreator());
    static ScopedExtensionTemplate store(StoreExtensionTemplate::kType,
                                         GetStoreExtensionTemplateCreator());
    static ScopedExtensionTemplate runner(AttackPatternExtensionTemplate::kType,
                                          GetAttackPatternExtensionTemplateCreator());
    static ScopedExtensionTemplate door(SwitchDestinationExtensionTemplate::kType,
                                        GetSwitchDestinationExtensionTemplateCreator());
    static ScopedExtensionTemplate machine(TreasureOMaticExtensionTemplate::kType,
                                           GetTreasureOMaticExtensionTemplateCreator());
    static ScopedExtensionTemplate persistent(PersistentObjectExtensionTemplate::kType,
                                              GetPersistentObjectExtensionTemplateCreator());
    static ScopedExtensionTemplate wall(TrophyWallExtensionTemplate::kType,
                                        GetTrophyWallExtensionTemplateCreator());

    // The callback holds data and size by reference, so it may only be called before this function
    // returns. Live needs them because the same input serves again as a net state.
    fjtest::LiveEveryLoadedEntity(
        data, size,
        [&](const EntityTemplate& entityTemplate, SimulationContext& context)
        { Live(entityTemplate, context, data, size); });
    return 0;
}

} // namespace fjfuzz_game_enemies_enemy_entity
