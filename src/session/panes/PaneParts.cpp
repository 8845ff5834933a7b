#include "session/panes/PaneParts.h"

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
#include "ui/elements/UIElement.h"
#include "ui/frontend/FrontEnd.h"
#include "ui/widgets/TouchItemList.h"

namespace paneparts
{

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

void Replay(UIElement* element, int32_t set)
{
    if (element != nullptr)
    {
        element->StopAnimations();
        element->PlayAnimation(static_cast<UIAnimationSet>(set), true);
    }
}

Color Lerp(const Color& a, const Color& b, float t)
{
    return Color(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
                 a.a + (b.a - a.a) * t);
}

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

bool MoveInGrid(const ControllerInput& input, const TouchItemList* grid,
                const std::function<void()>& toggleStats,
                const std::function<void(int32_t column, int32_t row)>& tryMove)
{
    const int32_t column = grid != nullptr ? grid->GetSelectedColumn() : 0;
    const int32_t row = grid != nullptr ? grid->GetSelectedRow() : 0;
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

Color NextPulse(float& phase, float rate)
{
    phase = std::fmod(phase + rate * FrontEnd::kStepTime, kTwoPi);
    return Color(1.0f, 1.0f, 1.0f, 0.75f + 0.25f * std::sin(phase));
}

namespace
{

uint32_t Hashed(const char* path)
{
    return HashNameNoCase(path);
}

} // namespace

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
    return character >= 0 && character < 4 ? ids[character] : 0;
}
