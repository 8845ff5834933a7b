// The controls as the pages name them against the game as it plays: every
// button of the players' controls table (which the pause menu's controls
// card and the options' key list read), pressed on every fighter of the
// sample data, starts the move its caption names, and the caption the
// archive's English gives it says so; the prompts the game shows in a level
// name the button that does what they ask.
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "app/input/InputEvent.h"
#include "app/loc/StringPool.h"
#include "core/ConsoleFileSystem.h"
#include "game/characters/CharacterState.h"
#include "game/characters/ComboExtension.h"
#include "game/characters/ComboState.h"
#include "game/characters/ContextActionExtension.h"
#include "game/characters/HealthExtension.h"
#include "game/characters/PlayerControls.h"
#include "game/enemies/GrabObjectExtension.h"
#include "game/objects/Entity.h"
#include "game/objects/ResourcePools.h"
#include "render/commands/ButtonAssignmentMap.h"
#include "sample/SampleWorld.h"
#include "tools/data/SampleTemplates.h"

namespace
{

namespace sample = tools::sample;
using namespace sampletest;

constexpr float kControlsStartX = 20.0f;

using SampleControlsTest = SampleDataTest;

// What a player sees the fighter do, in the words of the action it is.
const char* ActionName(PlayerAction action)
{
    switch (action)
    {
    case PlayerAction::MoveLeft:
        return "Move Left";
    case PlayerAction::MoveRight:
        return "Move Right";
    case PlayerAction::MoveUp:
        return "Move Up";
    case PlayerAction::MoveDown:
        return "Move Down";
    case PlayerAction::Jump:
        return "Jump";
    case PlayerAction::LightAttack:
        return "Light Attack";
    case PlayerAction::HeavyAttack:
        return "Heavy Attack";
    case PlayerAction::Special:
        return "Special";
    case PlayerAction::Grab:
        return "Grab";
    case PlayerAction::Block:
        return "Block";
    case PlayerAction::DrinkFlask:
        return "Drink a Flask";
    case PlayerAction::Super:
        return "Super Move";
    case PlayerAction::Taunt:
        return "Taunt";
    case PlayerAction::WarStomp:
        return "War Stomp";
    }
    return "?";
}

// The action a combo move is, judged by what the move does rather than by
// the button that started it; empty for a move no page names.
std::string ActionOfMove(const ComboNode& node)
{
    const auto kind = static_cast<ComboStateKind>(node.stateKind);
    const auto* attack = GetNodeSettings<AttackSettings>(&node);
    if (kind == ComboStateKind::Jump)
    {
        return ActionName(PlayerAction::Jump);
    }
    if (kind == ComboStateKind::DrinkFlask)
    {
        return ActionName(PlayerAction::DrinkFlask);
    }
    if (kind == ComboStateKind::Taunt)
    {
        return ActionName(PlayerAction::Taunt);
    }
    if (node.superConsumableCost > 0)
    {
        return ActionName(PlayerAction::Super);
    }
    // The stomp's shock runs out along the ground from the warrior.
    if (kind == ComboStateKind::AttackPattern)
    {
        return ActionName(PlayerAction::WarStomp);
    }
    // A guard that lasts while its button is held.
    if (kind == ComboStateKind::Block && node.holdInput)
    {
        return ActionName(PlayerAction::Block);
    }
    if (attack != nullptr && attack->chargeTime > 0.0f)
    {
        return ActionName(PlayerAction::HeavyAttack);
    }
    // The first of a chain of quick blows, free of stamina.
    if (attack != nullptr && !node.children.empty() && node.staminaCost == 0)
    {
        return ActionName(PlayerAction::LightAttack);
    }
    // The class's own move, paid with stamina, needing no direction.
    if (node.staminaCost > 0 && node.directionKind == 0)
    {
        return ActionName(PlayerAction::Special);
    }
    return "a move no page names (state kind " + std::to_string(node.stateKind) + ")";
}

// The stick's direction of a stick button, as the devices turn one into
// the other.
Vector2 StickOfButton(int32_t button)
{
    switch (button)
    {
    case ControllerButton::LeftStickLeft:
        return {-1.0f, 0.0f};
    case ControllerButton::LeftStickRight:
        return {1.0f, 0.0f};
    case ControllerButton::LeftStickUp:
        return {0.0f, 1.0f};
    case ControllerButton::LeftStickDown:
        return {0.0f, -1.0f};
    default:
        return {0.0f, 0.0f};
    }
}

// Presses the control's button on a fighter that stands ready for it (hurt
// for the flask, beside a felled grunt for the grab) and says what the
// fighter did, in the words of the action.
std::string WhatTheButtonDoes(const std::string& fighter, const PlayerControl& control)
{
    SampleWorld world;
    // Lane 1 of 0-3: room to walk a lane up or down.
    Entity* warrior = world.SpawnPlayer(fighter, Vector3(kControlsStartX, 2.0f, 0.5f));
    if (warrior == nullptr || !world.Settle(*warrior))
    {
        return "the fighter never stood";
    }
    const uint16_t id = warrior->GetId();
    if (control.action == PlayerAction::DrinkFlask)
    {
        warrior->GetPools().Set(PoolId::Health, HealthOf(*warrior) * 0.5f);
    }
    if (control.action == PlayerAction::Grab)
    {
        // A grunt on the ground beside the fighter, knocked down before its
        // wits come to it, and still down when the button is pressed.
        Entity* grunt =
            world.Spawn(sample::GruntPath(), Vector3(kControlsStartX + 0.9f, 2.0f, 0.0f));
        if (grunt == nullptr)
        {
            return "no grunt";
        }
        grunt->RequestState(CharacterStateId::KnockDown, 0.0f);
        world.Step(10);
    }
    else
    {
        world.Step(3);
    }
    warrior = world->GetEntity(id);
    const Vector3 start = warrior->GetPosition();
    const int32_t lane = warrior->GetLane();

    const Vector2 stick = StickOfButton(control.button);
    Hold(*warrior, control.button);
    warrior->GetInput().SetStick(stick);
    const auto* combo =
        static_cast<const ComboExtension*>(warrior->GetExtension(ExtensionType::Combo));
    std::string seen;
    // A charged blow is held for a while; a walk or a lane change needs a
    // moment to show.
    for (int32_t step = 0; step < 40 && seen.empty(); ++step)
    {
        world.Step();
        warrior = world->GetEntity(id);
        if (warrior == nullptr)
        {
            return "the fighter went";
        }
        if (warrior->IsInState(Combo::kId) && combo->GetCurrentNode() != nullptr)
        {
            seen = ActionOfMove(*combo->GetCurrentNode());
        }
        else if (warrior->IsInState(CharacterStateId::Grab) ||
                 warrior->IsInState(CharacterStateId::Grapple))
        {
            seen = ActionName(PlayerAction::Grab);
        }
    }
    Release(*warrior, control.button);
    warrior->GetInput().SetStick(Vector2(0.0f, 0.0f));
    if (!seen.empty())
    {
        return seen;
    }
    const Vector3 end = warrior->GetPosition();
    if (warrior->GetLane() > lane)
    {
        return ActionName(PlayerAction::MoveUp);
    }
    if (warrior->GetLane() < lane)
    {
        return ActionName(PlayerAction::MoveDown);
    }
    if (end.x < start.x - 0.5f)
    {
        return ActionName(PlayerAction::MoveLeft);
    }
    if (end.x > start.x + 0.5f)
    {
        return ActionName(PlayerAction::MoveRight);
    }
    return "nothing";
}

TEST_F(SampleControlsTest, EveryButtonThePagesNameStartsTheMoveItsCaptionNamesOnEveryFighter)
{
    StringPool strings;
    uint32_t english = 0;
    ASSERT_TRUE(
        strings.Load(GetFilenameId(english, "DATA:Loc/English/localize.dat"), "DATA:Fonts/"));
    ASSERT_EQ(PlayerControls().size(), 14u);
    for (const PlayerControl& control : PlayerControls())
    {
        SCOPED_TRACE(std::string(ActionName(control.action)) + " on button " +
                     std::to_string(control.button));
        // The caption the pages show names the action.
        EXPECT_EQ(std::string(strings.GetString(control.caption)), ActionName(control.action));
        for (const sample::FighterEntry& fighter : sample::Fighters())
        {
            SCOPED_TRACE(fighter.entity.path);
            EXPECT_EQ(WhatTheButtonDoes(fighter.entity.path, control), ActionName(control.action));
        }
    }
    // The card's rows of one action carry that action's caption.
    for (const PlayerControlGroup& group : PlayerControlGroups())
    {
        SCOPED_TRACE(group.keysLabel);
        ASSERT_FALSE(group.actions.empty());
        if (group.actions.size() == 1)
        {
            EXPECT_EQ(group.caption, FindPlayerControl(group.actions[0])->caption);
        }
    }
}

// The first button escape of a text: the button it shows; -1 for none.
int32_t FirstEscapedButton(const std::string& text)
{
    const size_t at = text.find("\\b");
    return at != std::string::npos && at + 2 < text.size() ? ButtonOfIconCharacter(text[at + 2])
                                                           : -1;
}

TEST_F(SampleControlsTest, ThePromptsInALevelShowTheButtonThatDoesWhatTheyAsk)
{
    StringPool strings;
    uint32_t english = 0;
    ASSERT_TRUE(
        strings.Load(GetFilenameId(english, "DATA:Loc/English/localize.dat"), "DATA:Fonts/"));
    const std::map<int32_t, int32_t> prompts = {
        {HealthExtension::kStringLowHealthFlask,
         FindPlayerControl(PlayerAction::DrinkFlask)->button},
        {GrabObjectExtension::kPromptString, FindPlayerControl(PlayerAction::Grab)->button},
        {ContextTargetExtension::kPromptString, ComboContextButton()},
    };
    for (const auto& [text, button] : prompts)
    {
        SCOPED_TRACE(strings.GetString(text));
        EXPECT_EQ(FirstEscapedButton(strings.GetString(text)), button);
    }
}

} // namespace
