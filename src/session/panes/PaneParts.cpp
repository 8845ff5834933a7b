/*
 * Gives the panes null-tolerant access to UI elements, shared grid and shop-cell handling, and the
 * hashed names of their sounds and animations. A shop grid is sized by SizeShopGrid, filled by
 * passing the result of NewShopCell to PutShopCell, and read back through SelectedEntry, which
 * undoes the numbering PutShopCell applied. The grid owns the elements, while a ShopCell only
 * points into them. Sounds leave through the render buffer, and entity animations go to the
 * current online sub-state.
 */
#include "session/panes/PaneParts.h"

#include <algorithm>
#include <cmath>

#include "core/ConsoleFileSystem.h"
#include "core/Hash.h"
#include "core/NameHash.h"
#include "core/Vector.h"
#include "game/objects/ControllerInput.h"
#include "render/commands/PooledRenderBuffer.h"
#include "session/panes/PlayerUIPane.h"
#include "session/players/PlayerSlot.h"
#include "session/states/OnlineState.h"
#include "session/states/StateManagerNet.h"
#include "ui/elements/Puppet.h"
#include "ui/elements/StaticArt.h"
#include "ui/elements/UIElement.h"
#include "ui/frontend/FrontEnd.h"
#include "ui/widgets/Label.h"
#include "ui/widgets/ScrollBar.h"
#include "ui/widgets/TouchItemList.h"

namespace paneparts
{

// Accepts a null parent so that lookups can be chained: when a panel is missing, a search below it
// gives null instead of failing.
UIElement* Below(UIElement* parent, const char* name)
{
    return parent != nullptr ? parent->FindChild(name) : nullptr;
}

void SetVisible(UIElement* element, bool visible)
{
    if (element != nullptr)
    {
        element->SetVisible(visible);
    }
}

void SetColour(UIElement* element, const Color& colour)
{
    if (element != nullptr)
    {
        element->SetColour(colour);
    }
}

void SetMask(StaticArt* art, float mask)
{
    if (art != nullptr)
    {
        art->SetMask(mask);
    }
}

// Stopping comes first so that an animation still running does not carry on into the new one. The
// set number is cast without a range check.
void Replay(UIElement* element, int32_t set)
{
    if (element != nullptr)
    {
        element->StopAnimations();
        element->PlayAnimation(static_cast<UIAnimationSet>(set), true);
    }
}

// Alpha is blended too. t is not clamped: 0 gives a, 1 gives b, and a value outside that range
// goes beyond them.
Color Lerp(const Color& a, const Color& b, float t)
{
    return Color(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
                 a.a + (b.a - a.a) * t);
}

// Cells are numbered row by row, and the last row may be partly filled. With 4 columns and 10
// entries, column 1 of row 2 is entry 9 and valid, column 2 is 10 and not. The column test is
// needed as well: column 4 of row 0 would otherwise pass as entry 4, the first cell of row 1.
bool IsValidCell(const TouchItemList* grid, int32_t column, int32_t row, int32_t count)
{
    if (grid == nullptr)
    {
        return false;
    }
    const int32_t columns = grid->GetColumns();
    return column >= 0 && column < columns && row >= 0 && row < grid->GetRows() &&
           column + row * columns < count;
}

bool AnyPressed(const ControllerInput& input, int32_t a, int32_t b)
{
    return input.WasPressed(a) || input.WasPressed(b);
}

// Returns true only when a sideways move was tried, whether or not tryMove accepted it, so the
// caller can tell it from a vertical one. tryMove may be given -1 or a cell past the end and has
// to check the bounds itself. Both callbacks must be set, since calling an empty std::function
// throws.
bool MoveInGrid(const ControllerInput& input, const TouchItemList* grid,
                const std::function<void()>& toggleStats,
                const std::function<void(int32_t column, int32_t row)>& tryMove)
{
    const int32_t column = grid != nullptr ? grid->GetSelectedColumn() : 0;
    const int32_t row = grid != nullptr ? grid->GetSelectedRow() : 0;
    // Toggling the stats takes the place of a vertical move in this step, but a sideways move can
    // still follow.
    if (input.IsPressedEdge(ControllerButton::FaceUp))
    {
        toggleStats();
    }
    else if (AnyPressed(input, ControllerButton::LeftStickDown, ControllerButton::DPadDown))
    {
        tryMove(column, row + 1);
    }
    else if (AnyPressed(input, ControllerButton::LeftStickUp, ControllerButton::DPadUp))
    {
        tryMove(column, row - 1);
    }
    // The sideways move starts from the cell the vertical one reached.
    const int32_t afterColumn = grid != nullptr ? grid->GetSelectedColumn() : 0;
    // Pressing down and right at column 1, row 1 tries (1, 2) first; if that was accepted the next
    // try is (2, 2), if it was refused (2, 1).
    const int32_t afterRow = grid != nullptr ? grid->GetSelectedRow() : 0;
    if (AnyPressed(input, ControllerButton::LeftStickLeft, ControllerButton::DPadLeft))
    {
        tryMove(afterColumn - 1, afterRow);
        return true;
    }
    if (AnyPressed(input, ControllerButton::LeftStickRight, ControllerButton::DPadRight))
    {
        tryMove(afterColumn + 1, afterRow);
        return true;
    }
    return false;
}

bool WantsToLeave(const ControllerInput& input)
{
    return input.IsPressedEdge(ControllerButton::FaceRight) ||
           input.IsPressedEdge(ControllerButton::Back);
}

Color NextPulse(float& phase, float rate)
{
    phase = std::fmod(phase + rate * FrontEnd::kStepTime, kTwoPi);
    return Color(1.0f, 1.0f, 1.0f, 0.75f + 0.25f * std::sin(phase));
}

void AttachScrollBar(TouchItemList* grid, UIElement* root)
{
    if (grid != nullptr)
    {
        if (auto* bar = BelowAs<ScrollBar>(root, "ScrollBar1"))
        {
            grid->SetVerticalBar(bar);
        }
    }
}

// Rounds up to whole rows and keeps at least one: with 4 columns, 0 to 4 entries give 1 row and 5
// give 2. columns must not be 0.
void SizeShopGrid(TouchItemList& grid, int32_t columns, int32_t count)
{
    grid.SetGridSize(columns, std::max(count - 1, 0) / columns + 1);
}

// The caller must set cell.undiscovered beforehand, as it decides which picture shows. The
// returned pointer owns the element tree and the cell's pointers lead into it, so they hold only
// while that tree lives. Handing the ownership on to the grid does not move the elements.
std::unique_ptr<UIElement> NewShopCell(const UIElement& cellTemplate, ShopCell& cell, uint32_t icon)
{
    std::unique_ptr<UIElement> root = cellTemplate.Clone();
    root->SetVisible(true);
    cell.root = root.get();
    cell.notDiscovered = Below(cell.root, "StaticArtNotDiscovered");
    cell.cost = BelowAs<Label>(cell.root, "LabelCost");
    cell.buy = BelowAs<Label>(cell.root, "LabelBuy");
    cell.isNew = BelowAs<Label>(cell.root, "LabelNew");
    cell.puppet = BelowAs<Puppet>(cell.root, "PuppetEquipment");
    cell.background = Below(cell.root, "StaticArtBG");
    cell.backgroundSelected = Below(cell.root, "StaticArtBGSelected");
    if (cell.puppet != nullptr)
    {
        cell.puppet->SetPuppet(icon);
        cell.puppet->SetVisible(!cell.undiscovered);
    }
    // Price, new mark and buy label start hidden; whoever fills in the cell turns on those that
    // apply.
    SetVisible(cell.cost, false);
    SetVisible(cell.isNew, false);
    SetVisible(cell.buy, false);
    SetVisible(cell.notDiscovered, cell.undiscovered);
    return root;
}

// Stores k + 1 as the cell's value, leaving 0 free to mean no entry. Entry 5 in 4 columns goes to
// column 1, row 1 with the value 6.
void PutShopCell(TouchItemList& grid, int32_t columns, int32_t k, std::unique_ptr<UIElement> root)
{
    grid.SetItem(k % columns, k / columns, std::move(root), k + 1);
}

// Turns the stored value back into an index: 6 becomes 5 as long as there are at least 6 entries.
// A missing grid, a value of 0 or one beyond count gives -1, which callers must test before
// indexing.
int32_t SelectedEntry(const TouchItemList* grid, size_t count)
{
    if (grid == nullptr)
    {
        return -1;
    }
    const int32_t value = grid->GetSelectedValue();
    return value >= 1 && value <= static_cast<int32_t>(count) ? value - 1 : -1;
}

void ShowUndiscovered(const ShopCell& cell)
{
    SetVisible(cell.puppet, false);
    SetVisible(cell.notDiscovered, true);
    SetVisible(cell.cost, false);
    SetVisible(cell.buy, false);
    SetVisible(cell.isNew, false);
    SetColour(cell.background, kShopGrey);
}

void RefuseSale(PlayerUIPane& pane, PooledRenderBuffer& buffer, uint16_t entity)
{
    SendCue(pane, buffer, InvalidCue());
    PlayOnEntity(pane, entity, CannotBuyAnimation());
}

namespace
{

// Ignores case, unlike the HashName used for the animation names further down, so the two kinds of
// id are not interchangeable.
uint32_t Hashed(const char* path)
{
    return HashNameNoCase(path);
}

} // namespace

// The hash is worked out on the first call and kept; the other cue and animation getters do the
// same.
uint32_t RollCue()
{
    static const uint32_t cue = Hashed("event:/ui/ui_main_roll");
    return cue;
}

uint32_t CompletedAchievementCue()
{
    static const uint32_t cue = Hashed("event:/music/mus_bard_mandostrum");
    return cue;
}

uint32_t TabCue()
{
    static const uint32_t cue = Hashed("event:/ui/shop/ui_shop_tab_roll");
    return cue;
}

uint32_t PurchaseCue()
{
    static const uint32_t cue = Hashed("event:/ui/shop/ui_shop_purchase_m");
    return cue;
}

uint32_t EquipCue()
{
    static const uint32_t cue = Hashed("event:/ui/shop/ui_shop_equip");
    return cue;
}

uint32_t InvalidCue()
{
    static const uint32_t cue = Hashed("event:/ui/shop/ui_shop_invalid");
    return cue;
}

uint32_t UpgradeCue()
{
    static const uint32_t cue = Hashed("event:/ui/upgrades/ui_upgrades_pip_assign");
    return cue;
}

// The slot's index travels with the cue as its float parameter.
void SendCue(PlayerUIPane& pane, PooledRenderBuffer& buffer, uint32_t cue)
{
    buffer.PushSpawnOneOff2DCueMessage(cue, static_cast<float>(pane.GetSlot().GetIndex()));
}

uint32_t WelcomeAnimation()
{
    static const uint32_t name = HashName("Store_Welcome");
    return name;
}

uint32_t GoodbyeAnimation()
{
    static const uint32_t name = HashName("Store_Goodbye");
    return name;
}

uint32_t BuyAnimation()
{
    static const uint32_t name = HashName("Store_Buy");
    return name;
}

uint32_t CannotBuyAnimation()
{
    static const uint32_t name = HashName("Store_Cannot_Buy");
    return name;
}

// Without a current sub-state the request is dropped, not kept for later.
void PlayOnEntity(PlayerUIPane& pane, uint16_t entity, uint32_t animation)
{
    if (OnlineSubState* state = pane.GetOnlineState().GetCurrentSubState())
    {
        state->PlayEntityAnimation(entity, animation);
    }
}

} // namespace paneparts

uint32_t GetCharacterPortrait(int32_t character)
{
    // The four ids are worked out together on the first call. Their order is the class numbering:
    // 0 shield, 1 axe, 2 hammer, 3 bow.
    static uint32_t ids[4] = {};
    static bool computed = false;
    if (!computed)
    {
        GetFilenameId(ids[0], "DATA:UI\\Textures\\Portret_Shield.Png");
        GetFilenameId(ids[1], "DATA:UI\\Textures\\Portret_Axe.Png");
        GetFilenameId(ids[2], "DATA:UI\\Textures\\Portret_Hammer.Png");
        GetFilenameId(ids[3], "DATA:UI\\Textures\\Portret_Bow.Png");
        computed = true;
    }
    // A character outside 0 to 3 gives 0, so a slot without a valid class does not read past the
    // table.
    return character >= 0 && character < 4 ? ids[character] : 0;
}
