/*
 * Connects the level code's creation functions to the game's factories. RegisterLevelCode hands
 * over one creation function per template kind, then installs the factory that GetLevelFactory
 * builds on first use.
 */
#include "game/levels/LevelRegistration.h"

#include "game/levels/AttackPatternManager.h"
#include "game/levels/AttackPatternTemplate.h"
#include "game/levels/BackgroundTemplate.h"
#include "game/levels/ChunkTemplate.h"
#include "game/levels/Destination.h"
#include "game/levels/DestinationTemplate.h"
#include "game/objects/GameTemplate.h"
#include "game/simulation/LevelInterfaces.h"

const SimulationLevelFactory& GetLevelFactory()
{
    // Built once, on the first call, and kept until the program ends, so the pointer that
    // RegisterLevelCode passes on stays valid.
    static const SimulationLevelFactory factory = []
    {
        SimulationLevelFactory made;
        made.createDestination = &CreateDestination;
        made.createAttackPatternManager = &CreateAttackPatternManager;
        return made;
    }();
    return factory;
}

void RegisterLevelCode()
{
    RegisterGameTemplateKind(TemplateType::Chunk, &CreateChunkTemplate);
    RegisterGameTemplateKind(TemplateType::Destination, &CreateDestinationTemplate);
    RegisterBackgroundTemplateKind();
    RegisterGameTemplateKind(TemplateType::AttackPattern, &CreateAttackPatternTemplate);
    SetSimulationLevelFactory(&GetLevelFactory());
}
