// A keyboard player and a pad player in one level: every text meant for one
// of them (a prompt over what that player stands at, the warning about that
// player's health, the menus and dialogs that player opens) names that
// player's own controls; the shared map stays for texts meant for everybody.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "InGameLevelKit.h"
#include "app/input/KeyboardDevice.h"
#include "app/loc/Localization.h"
#include "formats/CreatureWriters.h"
#include "formats/InteractionWriters.h"
#include "game/characters/CharacterSupport.h"
#include "game/characters/ContextActionExtension.h"
#include "game/characters/GameplayHelpers.h"
#include "game/characters/HealthExtension.h"
#include "game/enemies/GrabObjectExtension.h"
#include "game/objects/ResourcePools.h"
#include "game/simulation/SimulationListener.h"
#include "session/dialogs/GeneralDialog.h"
#include "session/dialogs/InGameMenuDialog.h"
#include "session/dialogs/OptionsV2Dialog.h"
#include "ui/frontend/Dialog.h"
#include "ui/widgets/Button.h"
#include "ui/widgets/Label.h"

namespace
{

using namespace ingametest;
using uitest::SentCommands;

// The texts of the 3D texts a step spawned or rewrote (world prompts and
// floating texts).
std::vector<std::string> WorldTexts(const SentCommands& sent)
{
    std::vector<std::string> out;
    for (const auto& spawn : sent.All<SpawnText3DMessage>())
    {
        out.push_back(std::get<3>(spawn).str());
    }
    for (const auto& update : sent.All<UpdateText3DTextMessage>())
    {
        out.push_back(std::get<2>(update).str());
    }
    return out;
}

bool Holds(const std::vector<std::string>& texts, const std::string& text)
{
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

class PlayerGlyphsTest : public OneMachineTest
{
protected:
    // The level's own texts (its prompts and warnings) in the sample's
    // English, as the game reads them.
    PlayerGlyphsTest() { EXPECT_TRUE(Localization::Create(0)); }
    ~PlayerGlyphsTest() override { Localization::Destroy(); }
    // The keyboard's player starts a local voyage at the tutorial and a
    // pad's player drops in beside them: slot 0 plays on the keyboard, slot
    // 1 on pad 0.
    void EnterMixedLevel()
    {
        EnterLevelOnTheKeyboard();
        if (HasFatalFailure())
        {
            return;
        }
        m->Step({Press(ControllerButton::FaceDown, 0)});
        m->Step({Release(ControllerButton::FaceDown, 0)});
        m->Steps(3);
        p->ChooseCharacter(0);
        ASSERT_TRUE(m->slots().HasCharacter(1));
        ASSERT_EQ(m->slots().GetController(0), kKeyboardInputId);
        ASSERT_EQ(m->slots().GetController(1), 0);
        ASSERT_NE(p->PlayerEntity(0), nullptr);
        ASSERT_NE(p->PlayerEntity(1), nullptr);
    }
    // The pad's player stands well away from the keyboard's, in the same
    // lane, so that each can stand at something alone.
    void Separate()
    {
        Entity* keys = p->PlayerEntity(0);
        Entity* pad = p->PlayerEntity(1);
        pad->SetPosition(keys->GetPosition() + Vector3(6.0f, 0.0f, 0.0f));
        m->Steps(2);
        ASSERT_EQ(keys->GetLane(), pad->GetLane());
        ASSERT_GT(std::fabs(pad->GetPosition().x - keys->GetPosition().x), 4.0f);
    }
    // The world texts of `steps` steps.
    std::vector<std::string> StepsWorldTexts(int steps)
    {
        std::vector<std::string> all;
        for (int i = 0; i < steps; ++i)
        {
            const std::vector<std::string> texts = WorldTexts(m->Step());
            all.insert(all.end(), texts.begin(), texts.end());
        }
        return all;
    }
};

// A barrel's grab prompt is for the player at it: over the keyboard's player
// it names the keyboard key, carried over to the pad's player it names the
// pad's button, rewritten in place.
TEST_F(PlayerGlyphsTest, TheGrabPromptNamesTheControlsOfThePlayerAtIt)
{
    formats::GrabObjectRecord grab;
    grab.promptMode = 1;
    const EntityTemplate* barrel = p->loader->AddEntity(
        "DATA:Entities\\Fixture\\PromptBarrel.entity",
        ObjectRecord({{ExtensionType::GrabObject, formats::BuildGrabObjectRecord(grab)}}));
    EnterMixedLevel();
    Separate();
    const std::string keysPrompt = "\\be Grab";
    const std::string padPrompt = "\\bT Grab";
    ASSERT_EQ(LocalizedString(GrabObjectExtension::kPromptString), padPrompt);

    uint16_t id = 0;
    ASSERT_TRUE(p->Sim().SpawnEntity(id, barrel, p->PlayerEntity(0)->GetPosition()));
    Entity* object = p->Sim().GetEntity(id);
    ASSERT_NE(object, nullptr);
    std::vector<std::string> texts = StepsWorldTexts(3);
    EXPECT_TRUE(Holds(texts, keysPrompt)) << ::testing::PrintToString(texts);
    EXPECT_FALSE(Holds(texts, padPrompt));

    object->SetPosition(p->PlayerEntity(1)->GetPosition());
    texts = StepsWorldTexts(3);
    EXPECT_TRUE(Holds(texts, padPrompt)) << ::testing::PrintToString(texts);
    EXPECT_FALSE(Holds(texts, keysPrompt));
}

// A chest or a store is used with the action button: its prompt names the
// button of the player standing at it.
TEST_F(PlayerGlyphsTest, TheUsePromptNamesTheControlsOfThePlayerAtTheTarget)
{
    const EntityTemplate* chest = p->loader->AddEntity(
        "DATA:Entities\\Fixture\\PromptChest.entity",
        ObjectRecord({{ExtensionType::ContextTarget,
                       formats::BuildContextTargetBody(formats::ContextTargetRecord{})}}));
    EnterMixedLevel();
    Separate();
    const std::string padPrompt = "\\bA Use";
    ASSERT_EQ(LocalizedString(ContextTargetExtension::kPromptString), padPrompt);
    for (const auto& [slot, expected] :
         {std::pair<uint32_t, std::string>{0, "\\ba Use"}, {1, padPrompt}})
    {
        SCOPED_TRACE(slot);
        uint16_t id = 0;
        ASSERT_TRUE(p->Sim().SpawnEntity(id, chest, p->PlayerEntity(slot)->GetPosition()));
        const std::vector<std::string> texts = StepsWorldTexts(3);
        EXPECT_TRUE(Holds(texts, expected)) << ::testing::PrintToString(texts);
        EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                                [](const std::string& text)
                                { return text.find(" Use") != std::string::npos; }),
                  std::count(texts.begin(), texts.end(), expected));
        p->Sim().RemoveEntity(id);
        m->Steps(2);
    }
}

// The low-health warning is about one player: with a flask to drink, it
// names the flask's button on that player's controller.
TEST_F(PlayerGlyphsTest, TheLowHealthWarningNamesTheWoundedPlayersFlaskButton)
{
    EnterMixedLevel();
    Separate();
    const uint32_t flask = GetFlaskConsumable();
    // The flask is drunk with the left shoulder button, a key on the
    // keyboard.
    ASSERT_EQ(LocalizedString(HealthExtension::kStringLowHealthFlask),
              "Low health! \\bs drink a flask");
    for (const auto& [slot, expected] :
         {std::pair<uint32_t, std::string>{0, "Low health! \\bj drink a flask"},
          {1, "Low health! \\bs drink a flask"}})
    {
        SCOPED_TRACE(slot);
        const uint16_t player = m->slots().GetEntityId(slot);
        ASSERT_TRUE(p->State().GiveConsumable(player, flask, 1));
        Entity* wounded = p->PlayerEntity(slot);
        const float most = wounded->GetStats().Get(StatId::MaxHealth, 3.0f);
        wounded->GetPools().Set(PoolId::Health, most * 0.1f);
        const std::vector<std::string> texts = StepsWorldTexts(3);
        EXPECT_TRUE(Holds(texts, expected)) << ::testing::PrintToString(texts);
        EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                                [](const std::string& text)
                                { return text.rfind("Low health!", 0) == 0; }),
                  1);
        wounded->GetPools().Set(PoolId::Health, most);
        m->Steps(2);
    }
}

// Each player's pause menu, and the dialogs opened from it, name that
// player's controls, whoever pressed last; a dialog nobody owns keeps the
// shared map.
TEST_F(PlayerGlyphsTest, TheMenuAndTheDialogsAPlayerOpensNameThatPlayersControls)
{
    EnterMixedLevel();
    FrontEnd& frontEnd = *m->frontEnd;
    auto* resume = frontEnd.FindRequiredElement<Button>(
        frontEnd.GetScreenIndex("InGameMenuOptions"), "ButtonResume");
    auto* notice =
        frontEnd.FindRequiredElement<Label>(frontEnd.GetScreenIndex("GeneralDialog"), "LabelText");
    ASSERT_NE(resume, nullptr);
    ASSERT_NE(notice, nullptr);
    struct Case
    {
        int32_t device;
        const char* resume;
        const char* notice;
    };
    const Case cases[] = {
        {kKeyboardInputId, "\\bb Resume", "Press \\ba to go on"},
        {0, "\\bB Resume", "Press \\bA to go on"},
        {kKeyboardInputId, "\\bb Resume", "Press \\ba to go on"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.device);
        m->Step({Press(ControllerButton::Start, c.device)});
        m->Step({Release(ControllerButton::Start, c.device)});
        ASSERT_TRUE(m->menu->IsShown());
        ASSERT_EQ(m->menu->GetOwner(), c.device);
        // A caption with a button in it, as a menu's may carry.
        m->InStep([&] { resume->SetText("\\bB Resume"); });
        EXPECT_EQ(resume->GetText(), c.resume);
        // A notice opened while the player holds the menu is theirs too.
        m->InStep([&] { m->general->OpenNotice("Press \\bA to go on"); });
        EXPECT_EQ(notice->GetText(), c.notice);
        m->InStep([&] { m->general->Close(); });
        m->InStep([&] { m->menu->Close(); });
        m->Steps(2);
        ASSERT_FALSE(m->menu->IsShown());
    }
    // With no menu open, nobody owns the dialogs: a notice is for everybody.
    m->InStep([&] { m->general->OpenNotice("Press \\bA to go on"); });
    EXPECT_EQ(notice->GetText(), "Press \\bA to go on");
}

// A player's panel writes its texts for that player's controller when the
// text is set, with no step in between (nothing rewrites them per frame).
TEST_F(PlayerGlyphsTest, APanelsTextIsWrittenForItsPlayerAsItIsSet)
{
    EnterMixedLevel();
    for (const auto& [slot, expected] :
         {std::pair<uint32_t, std::string>{0, "Press \\ba to go on"}, {1, "Press \\bA to go on"}})
    {
        SCOPED_TRACE(slot);
        auto* confirm = dynamic_cast<Label*>(
            m->slots().GetSlot(slot)->GetPanel().GetElement()->FindChild("LabelConfirm"));
        ASSERT_NE(confirm, nullptr);
        confirm->SetText("Press \\bA to go on");
        EXPECT_EQ(confirm->GetText(), expected);
    }
}

// A level's lesson names a jump by the key bound to it for the keyboard's
// player: the key the Controls pages name, which the keyboard turns into the
// jump's button, rather than Enter, which the menus name for their confirm;
// the pad's player reads the pad's button.
TEST_F(PlayerGlyphsTest, ALessonNamesTheKeyboardPlayersJumpByItsBoundKey)
{
    EnterMixedLevel();
    KeyBindingMap bindings = m->frontEnd->GetKeyBindings();
    bindings[ControllerButton::FaceDown] = 'K';
    m->frontEnd->SetKeyBindings(bindings);
    const uint32_t jump = NoticeAnswer::Button(ControllerButton::FaceDown);
    m->InStep(
        [&]
        {
            for (uint32_t slot : {0u, 1u})
            {
                p->State().ShowPlayerLesson(m->slots().GetEntityId(slot), "\\bA jumps.", jump,
                                            0.0f);
            }
        });
    const auto message = [&](uint32_t slot)
    {
        const auto* label =
            dynamic_cast<const Label*>(m->slots().GetSlot(slot)->GetPanel().GetElement()->FindChild(
                "LabelNotificationMessage"));
        return label != nullptr ? label->GetText() : std::string("(no message)");
    };
    // U+E04B, the cap of K, in UTF-8.
    EXPECT_EQ(message(0), "\xEE\x81\x8B jumps.");
    EXPECT_EQ(message(1), "\\bA jumps.");
    // The key named is the one the keyboard makes a jump of.
    KeyboardDevice keyboard;
    keyboard.SetBindings(kKeyboardInputId, m->frontEnd->GetKeyBindings());
    std::vector<InputEvent> events;
    keyboard.Update(events);
    events.clear();
    ASSERT_TRUE(keyboard.PressKey('K'));
    keyboard.Update(events);
    EXPECT_TRUE(std::any_of(events.begin(), events.end(),
                            [](const InputEvent& e)
                            { return e.button == ControllerButton::FaceDown; }));
}

} // namespace
