/*
 * Keeps one fixed table that ties each player action to its button and caption, and looks rows up
 * by action or by button. The public functions hand out views and pointers into static data, so
 * callers own and free nothing. The controls card's rows are a second fixed list that names
 * actions and not buttons; FindPlayerControl leads from such an action to its button.
 */
#include "game/characters/PlayerControls.h"

#include <array>

#include "app/input/InputEvent.h"
#include "game/characters/ComboExtension.h"
#include "game/characters/GameplayHelpers.h"

namespace
{

// The names of the actions (the options' captions).
constexpr int32_t kTextMoveLeft = 4800;
constexpr int32_t kTextMoveRight = 4801;
constexpr int32_t kTextMoveUp = 4802;
constexpr int32_t kTextMoveDown = 4803;
constexpr int32_t kTextJump = 4804;
constexpr int32_t kTextLightAttack = 4805;
constexpr int32_t kTextHeavyAttack = 4806;
constexpr int32_t kTextSpecial = 4807;
constexpr int32_t kTextGrab = 4808;
constexpr int32_t kTextBlock = 4809;
constexpr int32_t kTextDrinkFlask = 4810;
constexpr int32_t kTextSuper = 4811;
constexpr int32_t kTextTaunt = 4812;
// Breaks the run of ids: WarStomp is action 13, but 4800 + 13 would be 4813, so a caption must be
// looked up and not computed from the action's number.
constexpr int32_t kTextWarStomp = 4815;
// The card's caption of the four ways to walk.
constexpr int32_t kTextMove = 9225;

using Kind = ComboInputKind;

const std::array<PlayerControl, 14>& Table()
{
    // Built on the first call and kept until the program ends, so pointers into it stay valid. The
    // size must match the rows: a missing row would leave a zeroed entry that reads as MoveLeft
    // with button 0.
    static const std::array<PlayerControl, 14> table = {{
        {PlayerAction::MoveLeft, ControllerButton::LeftStickLeft, kTextMoveLeft},
        {PlayerAction::MoveRight, ControllerButton::LeftStickRight, kTextMoveRight},
        {PlayerAction::MoveUp, ControllerButton::LeftStickUp, kTextMoveUp},
        {PlayerAction::MoveDown, ControllerButton::LeftStickDown, kTextMoveDown},
        {PlayerAction::Jump, ButtonOfComboInput(Kind::A), kTextJump},
        {PlayerAction::LightAttack, ButtonOfComboInput(Kind::X), kTextLightAttack},
        {PlayerAction::HeavyAttack, ButtonOfComboInput(Kind::Y), kTextHeavyAttack},
        {PlayerAction::Special, ButtonOfComboInput(Kind::B), kTextSpecial},
        {PlayerAction::Grab, kGrabButton, kTextGrab},
        {PlayerAction::Block, ButtonOfComboInput(Kind::LeftTrigger), kTextBlock},
        {PlayerAction::DrinkFlask, ButtonOfComboInput(Kind::LeftShoulder), kTextDrinkFlask},
        {PlayerAction::Super, ButtonOfComboInput(Kind::RightShoulder), kTextSuper},
        {PlayerAction::Taunt, ButtonOfComboInput(Kind::RightStickUp), kTextTaunt},
        {PlayerAction::WarStomp, ButtonOfComboInput(Kind::RightStickDown), kTextWarStomp},
    }};
    return table;
}

} // namespace

std::span<const PlayerControl> PlayerControls()
{
    return Table();
}

const PlayerControl* FindPlayerControl(PlayerAction action)
{
    for (const PlayerControl& control : Table())
    {
        if (control.action == action)
        {
            return &control;
        }
    }
    return nullptr;
}

const PlayerControl* FindPlayerControlOfButton(int32_t button)
{
    // The first row with the button wins, so a second action on the same button would not be found
    // from here.
    for (const PlayerControl& control : Table())
    {
        if (control.button == button)
        {
            return &control;
        }
    }
    return nullptr;
}

const std::vector<PlayerControlGroup>& PlayerControlGroups()
{
    using A = PlayerAction;
    // Walking puts four actions in one row and each other action has its own, which covers all 14
    // of the table. An action added to the table appears on the card only once it is listed here
    // too.
    static const std::vector<PlayerControlGroup> groups = {
        {"LabelMoveKeys", kTextMove, {A::MoveUp, A::MoveLeft, A::MoveDown, A::MoveRight}},
        {"LabelJumpKeys", kTextJump, {A::Jump}},
        {"LabelLightAttackKeys", kTextLightAttack, {A::LightAttack}},
        {"LabelHeavyAttackKeys", kTextHeavyAttack, {A::HeavyAttack}},
        {"LabelSpecialKeys", kTextSpecial, {A::Special}},
        {"LabelGrabKeys", kTextGrab, {A::Grab}},
        {"LabelBlockKeys", kTextBlock, {A::Block}},
        {"LabelFlaskKeys", kTextDrinkFlask, {A::DrinkFlask}},
        {"LabelSuperKeys", kTextSuper, {A::Super}},
        {"LabelTauntKeys", kTextTaunt, {A::Taunt}},
        {"LabelWarStompKeys", kTextWarStomp, {A::WarStomp}},
    };
    return groups;
}
