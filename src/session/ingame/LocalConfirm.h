#pragma once
// The confirm press of the screens that take over the whole party (awards,
// results): each local player's own controller, whatever pane its panel
// shows, since those screens sit above the panes.
#include <cstdint>

#include "app/input/InputEvent.h"
#include "game/objects/ControllerInput.h"
#include "session/players/PlayerPanel.h"
#include "session/players/PlayerSlot.h"
#include "session/players/PlayerSlots.h"

// Whether the local player of the slot, who has a character, pressed
// confirm this step; false for a bad index.
inline bool LocalConfirmPressed(PlayerSlots& slots, uint32_t slot)
{
    return slots.IsLocal(slot) && slots.HasCharacter(slot) &&
           slots.GetSlot(slot)->GetPanel().GetOwnInput().IsPressedEdge(ControllerButton::FaceDown);
}

inline bool AnyLocalConfirmPressed(PlayerSlots& slots)
{
    for (uint32_t slot = 0; slot < PlayerSlots::kSlotCount; ++slot)
    {
        if (LocalConfirmPressed(slots, slot))
        {
            return true;
        }
    }
    return false;
}
