#include "game/enemies/EnemyRegistration.h"

// Creatures and carried objects.
#include "game/enemies/BatAIExtension.h"
#include "game/enemies/GoatAIExtension.h"
#include "game/enemies/GrabObjectExtension.h"
#include "game/enemies/ItemSpearExtension.h"
#include "game/enemies/LootGoblinAIExtension.h"
#include "game/enemies/MountableObjectExtension.h"
#include "game/enemies/SleepyAIExtension.h"
#include "game/enemies/TeleportAIExtension.h"
#include "game/enemies/TurretAIExtension.h"
// The AIs and bosses.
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
#include "game/objects/EntityExtension.h"

void RegisterEnemyExtensions()
{
    RegisterExtensionTemplate(MeleeAIExtensionTemplate::kType,
                              GetMeleeAIExtensionTemplateCreator());
    RegisterExtensionTemplate(RangedAIExtensionTemplate::kType,
                              GetRangedAIExtensionTemplateCreator());
    RegisterExtensionTemplate(CrabBossExtensionTemplate::kType,
                              GetCrabBossExtensionTemplateCreator());
    RegisterExtensionTemplate(LittleKingBossExtensionTemplate::kType,
                              GetLittleKingBossExtensionTemplateCreator());
    RegisterExtensionTemplate(SentinelBossExtensionTemplate::kType,
                              GetSentinelBossExtensionTemplateCreator());
    RegisterExtensionTemplate(YetiBossExtensionTemplate::kType,
                              GetYetiBossExtensionTemplateCreator());

    // Creatures and carried objects.
    RegisterExtensionTemplate(GrabObjectExtensionTemplate::kType,
                              GetGrabObjectExtensionTemplateCreator());
    RegisterExtensionTemplate(MountableObjectExtensionTemplate::kType,
                              GetMountableObjectExtensionTemplateCreator());
    RegisterExtensionTemplate(ItemSpearExtensionTemplate::kType,
                              GetItemSpearExtensionTemplateCreator());
    RegisterExtensionTemplate(LootGoblinAIExtensionTemplate::kType,
                              GetLootGoblinAIExtensionTemplateCreator());
    RegisterExtensionTemplate(TeleportAIExtensionTemplate::kType,
                              GetTeleportAIExtensionTemplateCreator());
    RegisterExtensionTemplate(GoatAIExtensionTemplate::kType, GetGoatAIExtensionTemplateCreator());
    RegisterExtensionTemplate(TurretAIExtensionTemplate::kType,
                              GetTurretAIExtensionTemplateCreator());
    RegisterExtensionTemplate(BatAIExtensionTemplate::kType, GetBatAIExtensionTemplateCreator());
    RegisterExtensionTemplate(SleepyAIExtensionTemplate::kType,
                              GetSleepyAIExtensionTemplateCreator());
    // The interactive objects.
    RegisterExtensionTemplate(PickupExtensionTemplate::kType, GetPickupExtensionTemplateCreator());
    RegisterExtensionTemplate(TreasureChestExtensionTemplate::kType,
                              GetTreasureChestExtensionTemplateCreator());
    RegisterExtensionTemplate(GodExtensionTemplate::kType, GetGodExtensionTemplateCreator());
    RegisterExtensionTemplate(NotificationAreaExtensionTemplate::kType,
                              GetNotificationAreaExtensionTemplateCreator());
    RegisterExtensionTemplate(MovingChunkActivatorExtensionTemplate::kType,
                              GetMovingChunkActivatorExtensionTemplateCreator());
    RegisterExtensionTemplate(ReactivePropExtensionTemplate::kType,
                              GetReactivePropExtensionTemplateCreator());
    RegisterExtensionTemplate(TreasureInfoExtensionTemplate::kType,
                              GetTreasureInfoExtensionTemplateCreator());
    RegisterExtensionTemplate(BoatTreasureDisplayExtensionTemplate::kType,
                              GetBoatTreasureDisplayExtensionTemplateCreator());
    RegisterExtensionTemplate(StoreExtensionTemplate::kType, GetStoreExtensionTemplateCreator());
    RegisterExtensionTemplate(AttackPatternExtensionTemplate::kType,
                              GetAttackPatternExtensionTemplateCreator());
    RegisterExtensionTemplate(SwitchDestinationExtensionTemplate::kType,
                              GetSwitchDestinationExtensionTemplateCreator());
    RegisterExtensionTemplate(TreasureOMaticExtensionTemplate::kType,
                              GetTreasureOMaticExtensionTemplateCreator());
    RegisterExtensionTemplate(PersistentObjectExtensionTemplate::kType,
                              GetPersistentObjectExtensionTemplateCreator());
    RegisterExtensionTemplate(TrophyWallExtensionTemplate::kType,
                              GetTrophyWallExtensionTemplateCreator());
}
