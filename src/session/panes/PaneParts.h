#pragma once
// Small helpers the in-level panes share: element look-ups that tolerate a
// missing element, the character portraits, the panes' cues and the shop
// entity animations.
//
// Main thread only.
#include <cstdint>
#include <functional>

#include "core/Color.h"

class ControllerInput;
class PlayerUIPane;
class PooledRenderBuffer;
class TouchItemList;
class UIElement;

namespace paneparts
{

inline constexpr Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr Color kRed{1.0f, 0.0f, 0.0f, 1.0f};

UIElement* Below(UIElement* parent, const char* name);
template <class T> T* BelowAs(UIElement* parent, const char* name)
{
    return dynamic_cast<T*>(Below(parent, name));
}
void SetVisible(UIElement* element, bool visible);
void SetColour(UIElement* element, const Color& colour);
// Stops the element's animations, then plays `set` recursively.
void Replay(UIElement* element, int32_t set);
// a + (b - a) t, channel by channel.
Color Lerp(const Color& a, const Color& b, float t);
// Whether (column, row) lies in the grid and row-major holds one of the
// first `count` entries; false without a grid.
bool IsValidCell(const TouchItemList* grid, int32_t column, int32_t row, int32_t count);
// Whether either button went down this step.
bool AnyPressed(const ControllerInput& input, int32_t a, int32_t b);
// A shop grid's stick and pad moves: up and down first (unless the stats
// button was pressed, which toggles the stats instead through
// `toggleStats`), then left and right from the cell the first move reached.
// `tryMove` gets each wanted cell and moves there when it is valid. Returns
// whether left or right was pressed.
bool MoveInGrid(const ControllerInput& input, const TouchItemList* grid,
                const std::function<void()>& toggleStats,
                const std::function<void(int32_t column, int32_t row)>& tryMove);
// Advances a selection pulse's phase by one step and returns the colour the
// selected cell's background takes.
Color NextPulse(float& phase, float rate);

// The pane cues, as name hashes of their event paths.
uint32_t RollCue();
uint32_t CompletedAchievementCue();
uint32_t TabCue();
uint32_t PurchaseCue();
uint32_t EquipCue();
uint32_t InvalidCue();
uint32_t UpgradeCue();
// Sends `cue` with the pane's slot index as its value.
void SendCue(PlayerUIPane& pane, PooledRenderBuffer& buffer, uint32_t cue);

// The shop entity animations.
uint32_t WelcomeAnimation();
uint32_t GoodbyeAnimation();
uint32_t BuyAnimation();
uint32_t CannotBuyAnimation();
// Asks the current session sub-state to play `animation` on the entity.
void PlayOnEntity(PlayerUIPane& pane, uint16_t entity, uint32_t animation);

} // namespace paneparts

// The filename id of the portrait of characters 0-3; 0 for any other value.
uint32_t GetCharacterPortrait(int32_t character);
