#include "game/enemies/EnemyRegistration.h"

#include "game/enemies/CrabBossExtension.h"
#include "game/enemies/LittleKingBossExtension.h"
#include "game/enemies/MeleeAIExtension.h"
#include "game/enemies/RangedAIExtension.h"
#include "game/enemies/SentinelBossExtension.h"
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
}
