#pragma once
// Small helpers the in-level panes share: element look-ups that tolerate a
// missing element, the character portraits, the panes' cues and the shop
// entity animations.
//
// Main thread only.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "core/Color.h"

class ControllerInput;
class Label;
class PlayerUIPane;
class PooledRenderBuffer;
class Puppet;
class StaticArt;
class TouchItemList;
class UIElement;

namespace paneparts
{

inline constexpr Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr Color kRed{1.0f, 0.0f, 0.0f, 1.0f};
// The background of a shop cell whose item the player cannot take yet.
inline constexpr Color kShopGrey{0.6f, 0.6f, 0.6f, 1.0f};

UIElement* Below(UIElement* parent, const char* name);
template <class T> T* BelowAs(UIElement* parent, const char* name)
{
    return dynamic_cast<T*>(Below(parent, name));
}
void SetVisible(UIElement* element, bool visible);
void SetColour(UIElement* element, const Color& colour);
void SetMask(StaticArt* art, float mask);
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
// Whether the player asked to leave the pane (B or Back).
bool WantsToLeave(const ControllerInput& input);
// Advances a selection pulse's phase by one step and returns the colour the
// selected cell's background takes.
Color NextPulse(float& phase, float rate);

// The elements of one shop grid cell that every shop shows, below the
// cell's clone (which the grid owns).
struct ShopCell
{
    UIElement* root = nullptr;
    UIElement* notDiscovered = nullptr;
    Label* cost = nullptr;
    Label* buy = nullptr;
    Label* isNew = nullptr;
    Puppet* puppet = nullptr;
    UIElement* background = nullptr;
    UIElement* backgroundSelected = nullptr;
    bool undiscovered = false;
};
// Hands the shop's scroll bar "ScrollBar1" below `root` to its grid.
void AttachScrollBar(TouchItemList* grid, UIElement* root);
// Sizes a shop grid of `columns` for `count` cells (one row at the least).
void SizeShopGrid(TouchItemList& grid, int32_t columns, int32_t count);
// A visible clone of the shop's cell template for `cell`, whose elements it
// finds: the puppet shows `icon` unless the item is undiscovered, the
// undiscovered mark shows exactly then, and the price, buy and new labels
// start hidden.
std::unique_ptr<UIElement> NewShopCell(const UIElement& cellTemplate, ShopCell& cell,
                                       uint32_t icon);
// Places the k-th cell row by row; the grid answers k + 1 for it.
void PutShopCell(TouchItemList& grid, int32_t columns, int32_t k, std::unique_ptr<UIElement> root);
// The index of the selected cell among `count` entries; -1 for none.
int32_t SelectedEntry(const TouchItemList* grid, size_t count);
// Shows a cell whose item is undiscovered: the mark alone, on grey.
void ShowUndiscovered(const ShopCell& cell);
// A refused sale: the invalid cue and the shopkeeper's refusal.
void RefuseSale(PlayerUIPane& pane, PooledRenderBuffer& buffer, uint16_t entity);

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
