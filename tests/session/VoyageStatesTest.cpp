// The short states between destinations on a local session: the announce of
// the next destination (three seconds, the players' characters dressed as
// they play) and the credits (intro, music, the scrolling lines, the ending,
// the host's skip).
#include <gtest/gtest.h>

#include "InGameTestKit.h"
#include "formats/LevelWriters.h"
#include "formats/SkinSelectionWriter.h"
#include "game/characters/VisualsExtension.h"
#include "game/levels/DestinationTemplate.h"
#include "game/objects/HashedNames.h"
#include "render/commands/PooledRenderBuffer.h"
#include "session/ingame/CreditsState.h"
#include "session/ingame/DestinationAnnounceState.h"
#include "session/players/CharacterProgress.h"
#include "ui/elements/Puppet.h"
#include "ui/widgets/Label.h"

namespace
{

using sessiontest::LoadRecord;
using sessiontest::PathId;

class VoyageStatesTest : public sessiontest::LocalSessionTest
{
protected:
    void SetUp() override
    {
        EnterLocalSession();
        m->Steps(2);
        m->Step({Press(ControllerButton::FaceDown, kKeyboardInputId)});
        m->Step({Release(ControllerButton::FaceDown, kKeyboardInputId)});
        m->Steps(2);
        ASSERT_TRUE(m->slots().HasCharacter(0));
    }

    // Steps and keeps every sound cue event spawned, one-off or looping.
    void Run(int steps)
    {
        for (int i = 0; i < steps; ++i)
        {
            Record(m->Step());
        }
    }
    void Record(const sessiontest::SentCommands& sent)
    {
        for (const auto& cue : sent.All<Spawn3DCueMessage>())
        {
            music.push_back(std::get<1>(cue));
        }
    }
    template <class T> T* Element(const char* screen, const char* name)
    {
        return dynamic_cast<T*>(
            m->frontEnd->FindScreenElement(m->frontEnd->GetScreenIndex(screen), name));
    }
    void Enter(int32_t subState)
    {
        m->InStep([&] { m->online->ChangeSubState(subState); });
        Run(1);
        ASSERT_EQ(m->online->GetCurrentSubStateId(), subState);
    }

    std::vector<uint32_t> music;
};

TEST_F(VoyageStatesTest, TheAnnounceNamesTheDestinationDressesThePlayersAndLeavesAfterThreeSeconds)
{
    formats::DestinationFileRecord record;
    record.nameText = 4100;
    record.announcePuppet = "DATA:Puppets\\UI\\Announce.puppet";
    record.announceAnimation = "Intro";
    const auto* destination = LoadRecord<DestinationTemplate>(
        *m->loader, "DATA:Destinations\\Fjord.Destination", formats::BuildDestinationFile(record));
    // The class-0 fighter with one skin group that always picks, and a
    // weapon whose skin shows while equipped.
    formats::VisualsTemplateRecord visuals;
    visuals.puppet = "DATA:Puppets\\Fighter.puppet";
    formats::RandomSkinSelectionRecord beard;
    beard.selector = "Beard";
    beard.skins = {"BeardLong"};
    visuals.randomSkins = {beard};
    formats::EntityRecord fighter;
    fighter.extensions.push_back({ExtensionType::Visuals, formats::BuildVisualsTemplate(visuals)});
    // Read under the class's own entity file id.
    const auto* entity = LoadRecord<EntityTemplate>(*m->loader, GetPlayerEntityFile(0),
                                                    formats::BuildEntityFile(fighter));
    formats::EquipmentRecord axe;
    axe.skins = {{"Weapon", "AxeGold"}};
    const auto* weapon = LoadRecord<EquipmentTemplate>(*m->loader, "DATA:Equipment\\Axe.equipment",
                                                       formats::BuildEquipmentFile(axe));
    m->slots().GrantItem(0, weapon->GetFilenameId());
    m->InStep([&] { m->slots().Equip(0, weapon); });
    ASSERT_EQ(m->slots().GetEquipped(0, 0), weapon);
    m->InStep([&] { m->online->SetNextDestination(destination); });
    ASSERT_EQ(m->online->GetCurrentDestination(), destination);

    const int32_t block = m->slots().GetInputBlock();
    Enter(SessionSubState::DestinationAnnounce);
    EXPECT_EQ(m->slots().GetInputBlock(), block + 1);
    EXPECT_EQ(Element<Label>("DestinationAnnounce", "LabelDestinationName")->GetText(),
              m->frontEnd->GetString(4100));
    auto* shown = Element<Puppet>("DestinationAnnounce", "PuppetDestination");
    EXPECT_EQ(shown->GetPuppet(), destination->announcePuppet);
    EXPECT_EQ(shown->GetAnimation(), destination->announceAnimation);
    auto* first = Element<Puppet>("DestinationAnnounce", "Puppet1");
    EXPECT_TRUE(first->IsVisible());
    const auto* look = dynamic_cast<const VisualsExtensionTemplate*>(
        entity->GetExtensionTemplate(ExtensionType::Visuals));
    ASSERT_NE(look, nullptr);
    EXPECT_EQ(first->GetPuppet(), look->puppet);
    EXPECT_EQ(first->GetAnimation(), kAnimRun);
    ASSERT_EQ(look->randomSkins.size(), 1u);
    const RandomSkinSelection& group = look->randomSkins[0];
    EXPECT_EQ(first->GetSkins().at(group.selector), group.skins[0]);
    ASSERT_EQ(weapon->skins.size(), 1u);
    EXPECT_EQ(first->GetSkins().at(weapon->skins[0].first), weapon->skins[0].second);
    // Slots without a character leave their puppets hidden.
    EXPECT_FALSE(Element<Puppet>("DestinationAnnounce", "Puppet2")->IsVisible());
    EXPECT_FALSE(Element<Puppet>("DestinationAnnounce", "Puppet3")->IsVisible());
    // Three seconds, then the level: the step that entered the announce did
    // not count, and the state asks for the level in the step its time
    // passes three seconds.
    int steps = 0;
    while (m->online->GetCurrentSubStateId() == SessionSubState::DestinationAnnounce && steps < 400)
    {
        Run(1);
        ++steps;
    }
    EXPECT_EQ(m->online->GetCurrentSubStateId(), SessionSubState::InGame);
    EXPECT_EQ(steps, 181);
    EXPECT_EQ(m->slots().GetInputBlock(), block);
}

TEST_F(VoyageStatesTest, TheAnnounceWithoutADestinationShowsNoName)
{
    Enter(SessionSubState::DestinationAnnounce);
    EXPECT_EQ(Element<Label>("DestinationAnnounce", "LabelDestinationName")->GetText(), "");
}

TEST_F(VoyageStatesTest, TheCreditsRunIntroMusicLinesAndEndingThenTheVoyageEnd)
{
    const uint32_t home = PathId(CreditsState::kHome);
    m->loader->Add(std::make_unique<sessiontest::TestDestination>(home));
    Enter(SessionSubState::Credits);
    auto* credits = dynamic_cast<CreditsState*>(m->online->GetCurrentSubState());
    ASSERT_NE(credits, nullptr);
    std::vector<Label*> lines;
    for (int i = 0; i < CreditsState::kLines; ++i)
    {
        lines.push_back(Element<Label>("Credits", ("LabelCredits" + std::to_string(i)).c_str()));
        ASSERT_NE(lines.back(), nullptr);
    }
    // The music waits a second and a half.
    Run(80);
    EXPECT_TRUE(music.empty());
    Run(20);
    EXPECT_EQ(music, (std::vector<uint32_t>{kSoundEventMusCREDITS}));
    // Nothing scrolls during the 20 s intro (100 of its steps are gone).
    Run(1090);
    EXPECT_EQ(credits->GetScroll(), 0.0f);
    EXPECT_EQ(credits->GetFirstLine(), CreditsState::kFirstLine);
    int introSteps = 0;
    while (credits->GetFirstLine() == CreditsState::kFirstLine && introSteps < 30)
    {
        Run(1);
        ++introSteps;
    }
    EXPECT_GE(introSteps, 9);
    EXPECT_LE(introSteps, 12);
    // The first step of the scroll moves the lines on by one: the ids below
    // 8000 stay empty and the first credit enters at the bottom.
    ASSERT_EQ(credits->GetFirstLine(), CreditsState::kFirstLine + 1);
    const int32_t bottom = 8000 - credits->GetFirstLine();
    for (int i = 0; i < CreditsState::kLines; ++i)
    {
        SCOPED_TRACE(i);
        const int32_t id = credits->GetFirstLine() + i;
        EXPECT_EQ(lines[i]->GetText(), id >= 8000 && id != 8002 ? m->frontEnd->GetString(id) : "");
    }
    EXPECT_EQ(lines[bottom]->GetText(), m->frontEnd->GetString(8000));
    // Half a unit a step; line 0 fades out and line 14 fades in.
    const float scroll = credits->GetScroll();
    EXPECT_FLOAT_EQ(lines[3]->GetY(), 3 * CreditsState::kLineHeight + scroll);
    EXPECT_FLOAT_EQ(lines[0]->GetColour().a, scroll / CreditsState::kLineHeight);
    EXPECT_FLOAT_EQ(lines[14]->GetColour().a, 1.0f - scroll / CreditsState::kLineHeight);
    EXPECT_FLOAT_EQ(lines[7]->GetColour().a, 1.0f);
    Run(1);
    EXPECT_FLOAT_EQ(credits->GetScroll(), scroll - 0.5f);
    // The test's credit strings run to 8004 with a gap at 8002: the lines
    // are empty from 8005 on, which ends them; the gap alone did not.
    int steps = 0;
    while (!credits->IsEnded() && steps < 5000)
    {
        Run(1);
        ++steps;
        if (!credits->IsEnded())
        {
            ASSERT_LE(credits->GetFirstLine(), 8004);
        }
    }
    ASSERT_TRUE(credits->IsEnded());
    EXPECT_EQ(credits->GetFirstLine(), 8005);
    EXPECT_EQ(credits->GetView().GetPuppet().IsValid(), true);
    // Ten seconds of the ending, then home is chosen and the voyage ends.
    Run(590);
    EXPECT_EQ(m->online->GetCurrentSubStateId(), SessionSubState::Credits);
    Run(12);
    EXPECT_EQ(m->online->GetCurrentSubStateId(), SessionSubState::VoyageEnd);
    EXPECT_EQ(m->online->GetVoyage().GetDestinationId(), home);
}

TEST_F(VoyageStatesTest, TheHostSkipsTheCreditsByHoldingConfirmForASecond)
{
    Enter(SessionSubState::Credits);
    auto* credits = dynamic_cast<CreditsState*>(m->online->GetCurrentSubState());
    ASSERT_NE(credits, nullptr);
    auto* skip = Element<Puppet>("Credits", "PuppetSkip");
    ASSERT_NE(skip, nullptr);
    EXPECT_FALSE(skip->IsVisible());
    m->Step({Press(ControllerButton::FaceDown, kKeyboardInputId)});
    Run(30);
    EXPECT_GT(credits->GetSkipHeld(), 0.4f);
    EXPECT_TRUE(skip->IsVisible());
    // Letting go starts the hold again.
    m->Step({Release(ControllerButton::FaceDown, kKeyboardInputId)});
    Run(1);
    EXPECT_EQ(credits->GetSkipHeld(), 0.0f);
    EXPECT_FALSE(skip->IsVisible());
    m->Step({Press(ControllerButton::FaceDown, kKeyboardInputId)});
    Run(55);
    EXPECT_EQ(m->online->GetCurrentSubStateId(), SessionSubState::Credits);
    Run(10);
    EXPECT_EQ(m->online->GetCurrentSubStateId(), SessionSubState::VoyageEnd);
}

// The credits on three machines over the hub (A hosts): only the host's
// players may cut them short; a client holding confirm shows no skip
// progress and leaves nothing.
class CreditsHubTest : public sessiontest::HubSessionTest
{
protected:
    static CreditsState* CreditsOf(sessiontest::Machine& machine)
    {
        return dynamic_cast<CreditsState*>(machine.online->GetCurrentSubState());
    }
    bool AllIn(int32_t subState)
    {
        for (auto& machine : machines)
        {
            if (machine->online->GetCurrentSubStateId() != subState)
            {
                return false;
            }
        }
        return true;
    }
};

TEST_F(CreditsHubTest, OnlyTheHostSkipsTheCreditsAndTheClientsFollowIt)
{
    ASSERT_TRUE(ConnectAll());
    ASSERT_TRUE(ChooseClassesBySlot());
    for (auto& machine : machines)
    {
        machine->loader->Add(
            std::make_unique<sessiontest::TestDestination>(PathId(CreditsState::kHome)));
    }
    sessiontest::Machine& host = *machines[0];
    host.InStep([&] { host.online->ChangeSubState(SessionSubState::Credits); });
    ASSERT_TRUE(RunUntil([&] { return AllIn(SessionSubState::Credits); }, 300));
    // B holds confirm for two seconds.
    sessiontest::Machine& b = *machines[1];
    const int stores = b.app->progressStores;
    b.Step(
        {InputEvent(InputEventType::ButtonPressed, kKeyboardInputId, ControllerButton::FaceDown)});
    for (int step = 0; step < 120; ++step)
    {
        SCOPED_TRACE(step);
        StepAll();
        ASSERT_TRUE(AllIn(SessionSubState::Credits));
        ASSERT_EQ(CreditsOf(b)->GetSkipHeld(), 0.0f);
    }
    EXPECT_FALSE(dynamic_cast<Puppet*>(b.frontEnd->FindScreenElement(
                                           b.frontEnd->GetScreenIndex("Credits"), "PuppetSkip"))
                     ->IsVisible());
    EXPECT_EQ(b.app->progressStores, stores);
    b.Step(
        {InputEvent(InputEventType::ButtonReleased, kKeyboardInputId, ControllerButton::FaceDown)});
    // The host's hold ends them for everyone, home chosen and saved.
    const int hostStores = host.app->progressStores;
    host.Step(
        {InputEvent(InputEventType::ButtonPressed, kKeyboardInputId, ControllerButton::FaceDown)});
    ASSERT_TRUE(RunUntil([&] { return AllIn(SessionSubState::VoyageEnd); }, 120));
    EXPECT_GT(host.app->progressStores, hostStores);
    EXPECT_EQ(host.online->GetVoyage().GetDestinationId(), PathId(CreditsState::kHome));
}

} // namespace
