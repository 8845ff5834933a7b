// Stand-in for the combo start query until the combo tree's unit defines it
// (it then deletes this file): an entity without a combo starts nothing.
#include "game/characters/GameplayHelpers.h"

bool TryStartComboOrContextAction(Entity& /*entity*/, bool /*chainOnly*/)
{
    return false;
}

bool IsComboButtonDown(const Entity& /*entity*/)
{
    return false;
}
