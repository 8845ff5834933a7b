#include "game/levels/LevelRegistration.h"

#include "game/levels/AttackPatternManager.h"
#include "game/levels/AttackPatternTemplate.h"
#include "game/objects/GameTemplate.h"
#include "game/simulation/LevelInterfaces.h"

const SimulationLevelFactory& GetLevelFactory()
{
    static const SimulationLevelFactory factory = []
    {
        SimulationLevelFactory made;
        made.createAttackPatternManager = &CreateAttackPatternManager;
        return made;
    }();
    return factory;
}

void RegisterLevelCode()
{
    RegisterGameTemplateKind(TemplateType::AttackPattern, &CreateAttackPatternTemplate);
    SetSimulationLevelFactory(&GetLevelFactory());
}
