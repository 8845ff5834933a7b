// The overworld map on the host of a local session: which marker the stick
// picks, the repeat of a held stick, the markers and the selector it draws,
// the selection it broadcasts every 11 updates, and the confirm that leads
// into the chosen destination (never in the first second);
// and on three machines, what the clients take of the updates they receive.
#include "session/players/OverworldMapState.h"

#include <algorithm>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SentCommands.h"
#include "SessionTestKit.h"
#include "WrittenDestination.h"
#include "core/ConsoleFileSystem.h"
#include "core/Hash.h"
#include "core/NameHash.h"
#include "formats/LocFileWriter.h"
#include "net/DummyConnectionManager.h"
#include "net/GameMessages.h"
#include "render/commands/PooledRenderBuffer.h"
#include "render/commands/PuppetCommands.h"
#include "render/commands/SoundCueCommands.h"
#include "session/panes/PlayerUIPane.h"
#include "session/players/PlayerPanel.h"
#include "session/players/PlayerSlot.h"
#include "ui/elements/UIElement.h"
#include "ui/widgets/Label.h"

namespace
{

using sessiontest::LocalSessionTest;
using uitest::SentCommands;

uint32_t OverworldMapStateIdOf(const char* path)
{
    uint32_t id = 0;
    return GetFilenameId(id, path);
}

uint64_t MaskOf(std::initializer_list<int32_t> indices)
{
    uint64_t mask = 0;
    for (int32_t index : indices)
    {
        mask |= OverworldMapState::Destinations()[static_cast<size_t>(index)].mask;
    }
    return mask;
}

Vector2 Unit(float x, float y)
{
    const float length = Length2(Vector2{x, y});
    return Vector2{x / length, y / length};
}

// The examples of the map's layout: the nearest available destination on
// each side is the only candidate, it must lie within 89 degrees of the
// stick, and of two the closer match wins.
TEST(OverworldNeighbourTest, PicksTheNearestCandidateOnEachSideWithinEightyNineDegrees)
{
    struct Case
    {
        const char* what;
        int32_t selection;
        std::initializer_list<int32_t> available;
        Vector2 direction;
        int32_t expected;
    };
    const Case cases[] = {
        {"the previous destination lies to the left", 4, {0, 4}, {-1.0f, 0.0f}, 0},
        {"the only other one lies more than 89 degrees away", 0, {0, 1}, {-1.0f, 0.0f}, 0},
        {"the next one lies to the right", 0, {0, 1}, {1.0f, 0.0f}, 1},
        {"unavailable destinations between are skipped", 7, {1, 7}, {-1.0f, 0.0f}, 1},
        // 0 would lie within 89 degrees of the stick, but 3 is the nearest.
        {"only the nearest on a side is tried", 4, {0, 3, 4}, {0.0f, -1.0f}, 4},
        {"the nearest within reach", 4, {0, 4}, {0.0f, -1.0f}, 0},
        {"both qualify, the next matches better", 1, {0, 1, 2}, {0.0f, -1.0f}, 2},
        {"both qualify, the previous matches better", 1, {0, 1, 2}, Unit(-0.1f, -1.0f), 0},
        {"the last one looks back only", 18, {17, 18}, {-1.0f, 0.0f}, 17},
        {"the last one away from the previous", 18, {17, 18}, {1.0f, 0.0f}, 18},
        {"nothing available", 5, {}, {1.0f, 0.0f}, 5},
        {"a selection past the table", 19, {0, 18}, {-1.0f, 0.0f}, 19},
        {"a negative selection", -1, {0, 1}, {1.0f, 0.0f}, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(OverworldMapState::PickNeighbour(c.selection, MaskOf(c.available), c.direction),
                  c.expected);
    }
}

// The connection manager of local play that also notes every map update it
// is asked to broadcast.
class NotingLocalManager : public DummyConnectionManager
{
public:
    struct Broadcast
    {
        int32_t selection;
        uint64_t mask;
        int32_t channel;
    };
    explicit NotingLocalManager(std::vector<Broadcast>& out) : DummyConnectionManager(3), m_out(out)
    {
    }
    void BroadcastMessage(std::shared_ptr<NetMessage> message, int32_t channel) override
    {
        if (const auto* update = dynamic_cast<const HostOverworldUpdate*>(message.get()))
        {
            m_out.push_back({update->GetMapNodeIndex(), update->GetProgressFlags(), channel});
        }
        DummyConnectionManager::BroadcastMessage(std::move(message), channel);
    }

private:
    std::vector<Broadcast>& m_out;
};

class OverworldMapTest : public LocalSessionTest
{
protected:
    OverworldMapTest()
    {
        m->online->SetSessionFactory(
            [this](const ConnectionSettings& settings, ClientListener* listener, const std::string&)
            {
                return std::make_unique<NetworkSession>(
                    settings, listener, std::make_unique<NotingLocalManager>(broadcasts));
            });
        // Titles of their own, so that the label shows which one it is.
        formats::LocFileWriter titles;
        for (const auto& destination : OverworldMapState::Destinations())
        {
            titles.Add(destination.title, "Title " + std::to_string(destination.title));
        }
        titles.Add(OverworldMapState::kTextOpensNext, "%s opens next");
        const std::vector<uint8_t> file = titles.Build();
        m->app->strings.LoadBinary(file.data() + 4, static_cast<int32_t>(file.size() - 4),
                                   StringPool::kFirstStringId, StringPool::kEndStringId);
    }

    // A local session whose keyboard player chose a character and unlocked
    // the destinations of `mask`, then the map: the commands of the step
    // that entered it.
    SentCommands EnterMap(uint64_t mask)
    {
        EnterLocalSession();
        m->Steps(2);
        m->Step({Press(ControllerButton::FaceDown, kKeyboardInputId)});
        m->Step({Release(ControllerButton::FaceDown, kKeyboardInputId)});
        m->Steps(2);
        EXPECT_TRUE(m->slots().HasCharacter(0));
        Unlock(mask);
        m->InStep([&] { m->online->ChangeSubState(SessionSubState::OverworldMap); });
        SentCommands entered = m->Step();
        EXPECT_EQ(m->online->GetCurrentSubStateId(), SessionSubState::OverworldMap);
        return entered;
    }
    void Unlock(uint64_t mask)
    {
        m->slots().UnlockDestinations(0, static_cast<uint32_t>(mask),
                                      static_cast<uint32_t>(mask >> 32), 1);
    }
    OverworldMapState& Map()
    {
        auto* map = dynamic_cast<OverworldMapState*>(m->online->GetCurrentSubState());
        EXPECT_NE(map, nullptr);
        return *map;
    }
    void WaitOutConfirmDelay()
    {
        for (int i = 0; i < 120 && Map().GetTimeInState() < OverworldMapState::kConfirmDelay; ++i)
        {
            m->Step();
        }
    }
    UIElement* Element(const char* name)
    {
        return m->frontEnd->FindScreenElement(m->frontEnd->GetScreenIndex("OverworldMap"), name);
    }

    std::vector<NotingLocalManager::Broadcast> broadcasts;
};

TEST_F(OverworldMapTest, MarkersSelectorAndTitleFollowTheAvailableDestinations)
{
    const SentCommands entered = EnterMap(MaskOf({0, 1, 4}));
    OverworldMapState& map = Map();
    EXPECT_EQ(map.GetSelection(), 4);
    // The selector waits unplaced; the ambience starts once.
    bool selector = false;
    for (const auto& spawn : entered.All<SpawnPuppetMessage>())
    {
        if (std::get<2>(spawn) == OverworldMapStateIdOf(OverworldMapState::kSelectorPuppet))
        {
            selector = true;
            EXPECT_EQ(std::get<1>(spawn), map.GetSelector());
            EXPECT_EQ(TranslationOf(std::get<3>(spawn)), Vector3(-100.0f, -100.0f, 0.01f));
        }
    }
    EXPECT_TRUE(selector);
    int ambience = 0;
    for (const auto& cue : entered.All<Spawn2DCueMessage>())
    {
        ambience += std::get<1>(cue) == HashNameNoCase(OverworldMapState::kAmbience) ? 1 : 0;
    }
    EXPECT_EQ(ambience, 1);
    EXPECT_FALSE(Element("StaticArtNewGamePlus")->IsVisible());

    // The first update spawns a marker on each available destination, and
    // the cursor jumps to the selected one.
    const SentCommands first = m->Step();
    std::vector<Vector3> markers;
    for (const auto& spawn : first.All<SpawnPuppetMessage>())
    {
        if (std::get<2>(spawn) == OverworldMapStateIdOf(OverworldMapState::kMarkerPuppet))
        {
            markers.push_back(TranslationOf(std::get<3>(spawn)));
        }
    }
    const auto& table = OverworldMapState::Destinations();
    EXPECT_EQ(markers, (std::vector<Vector3>{Vector3(table[0].x, table[0].y, 0.01f),
                                             Vector3(table[1].x, table[1].y, 0.01f),
                                             Vector3(table[4].x, table[4].y, 0.01f)}));
    EXPECT_EQ(map.GetCursor().x, table[4].x);
    EXPECT_EQ(map.GetCursor().y, table[4].y);
    EXPECT_EQ(dynamic_cast<Label*>(Element("LabelZoneTitle"))->GetText(), "Title 4005");
    // The players' bars give way to their levels while the map shows.
    UIElement* bars = m->slots().GetSlot(0)->GetPanel().GetPane(PaneId::HealthBar)->GetRoot();
    ASSERT_NE(bars, nullptr);
    EXPECT_TRUE(bars->FindChild("PanelProgress")->IsVisible());
    EXPECT_FALSE(bars->FindChild("PanelHealthStamCoins")->IsVisible());

    // The next one tells each marker its look, once.
    const SentCommands second = m->Step();
    std::map<uint32_t, uint32_t> looks;
    for (const auto& animation : second.All<SetPuppetAnimationMessage>())
    {
        looks[std::get<1>(animation).GetValue()] = std::get<2>(animation);
    }
    EXPECT_EQ(looks, (std::map<uint32_t, uint32_t>{
                         {map.GetMarkers()[0].puppet.GetValue(), HashName("NotSelected")},
                         {map.GetMarkers()[1].puppet.GetValue(), HashName("NotSelected")},
                         {map.GetMarkers()[4].puppet.GetValue(), HashName("Selected")}}));
    EXPECT_EQ(m->Step().Count("SetPuppetAnimationMessage"), 0);

    // More unlocked while on the map: the selection jumps to the highest, and
    // the cursor glides there at ten times the distance per second.
    Unlock(MaskOf({8}));
    m->Step();
    EXPECT_EQ(map.GetSelection(), 8);
    EXPECT_TRUE(map.GetMarkers()[8].puppet.IsValid());
    EXPECT_NEAR(map.GetCursor().x, table[4].x + (table[8].x - table[4].x) / 6.0f, 1e-4f);
    EXPECT_EQ(dynamic_cast<Label*>(Element("LabelZoneTitle"))->GetText(), "Title 4009");

    // New Game Plus shows from tier 2 on, where 1, 4 and 8 are not unlocked:
    // their markers go. Back at tier 1 they come again, and each new puppet
    // is told its look again.
    m->online->SetTier(2);
    const SentCommands emptied = m->Step();
    EXPECT_TRUE(Element("StaticArtNewGamePlus")->IsVisible());
    EXPECT_EQ(map.GetAvailability() & MaskOf({1, 4, 8}), 0u);
    EXPECT_EQ(emptied.Count("RemovePuppetMessage"), 3);
    m->online->SetTier(1);
    m->Step();
    EXPECT_FALSE(Element("StaticArtNewGamePlus")->IsVisible());
    looks.clear();
    for (const auto& animation : m->Step().All<SetPuppetAnimationMessage>())
    {
        looks[std::get<1>(animation).GetValue()] = std::get<2>(animation);
    }
    EXPECT_EQ(looks, (std::map<uint32_t, uint32_t>{
                         {map.GetMarkers()[1].puppet.GetValue(), HashName("NotSelected")},
                         {map.GetMarkers()[4].puppet.GetValue(), HashName("NotSelected")},
                         {map.GetMarkers()[8].puppet.GetValue(), HashName("Selected")}}));

    // Leaving removes every marker, the selector and the ambience.
    std::vector<uint32_t> owned = {map.GetSelector().GetValue()};
    for (const auto& marker : map.GetMarkers())
    {
        if (marker.puppet.IsValid())
        {
            owned.push_back(marker.puppet.GetValue());
        }
    }
    EXPECT_EQ(owned.size(), 5u);
    const ObjectId cue = map.GetAmbientCue();
    m->InStep([&] { m->online->ChangeSubState(SessionSubState::VoyageStart); });
    const SentCommands left = m->Step();
    std::set<uint32_t> removed;
    for (const auto& remove : left.All<RemovePuppetMessage>())
    {
        removed.insert(std::get<1>(remove).GetValue());
    }
    for (uint32_t id : owned)
    {
        EXPECT_EQ(removed.count(id), 1u) << id;
    }
    bool cueRemoved = false;
    for (const auto& remove : left.All<Remove2DCueMessage>())
    {
        cueRemoved = cueRemoved || std::get<0>(remove) == cue;
    }
    EXPECT_TRUE(cueRemoved);
    EXPECT_TRUE(map.GetMarkers().empty());
}

// The islands of the destinations the data holds are on the map whether or
// not the crew may sail there: each one it may not carries a padlock, and
// the map says which opens next and why, until every one is open.
TEST_F(OverworldMapTest, LockedIslandsCarryAPadlockAndTheMapSaysWhichOpensNext)
{
    const auto& table = OverworldMapState::Destinations();
    std::vector<int32_t> known;
    for (int32_t i = 0; i < OverworldMapState::kDestinationCount; ++i)
    {
        if (GetFileSystem()->Exists(OverworldMapStateIdOf(table[static_cast<size_t>(i)].file)))
        {
            known.push_back(i);
        }
    }
    // The shore, the fjord and the ruin, in the order the crew sails them.
    ASSERT_EQ(known, (std::vector<int32_t>{0, 1, 2}));
    EnterMap(MaskOf({0}));
    const SentCommands first = m->Step();
    std::vector<Vector3> locks;
    for (const auto& spawn : first.All<SpawnPuppetMessage>())
    {
        if (std::get<2>(spawn) == OverworldMapStateIdOf(OverworldMapState::kLockPuppet))
        {
            locks.push_back(TranslationOf(std::get<3>(spawn)));
        }
    }
    EXPECT_EQ(locks, (std::vector<Vector3>{Vector3(table[1].x, table[1].y, 0.01f),
                                           Vector3(table[2].x, table[2].y, 0.01f)}));
    auto* hint = dynamic_cast<Label*>(Element("LabelLocked"));
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->IsVisible());
    EXPECT_EQ(hint->GetText(), "Title 4002 opens next");
    EXPECT_EQ(Map().GetNextLocked(), 1);

    // The fjord opens: its padlock goes, and the ruin is the next to open.
    const ObjectId fjordLock = Map().GetMarkers()[1].lock;
    Unlock(MaskOf({1}));
    const SentCommands opened = m->Step();
    bool removed = false;
    for (const auto& remove : opened.All<RemovePuppetMessage>())
    {
        removed = removed || std::get<1>(remove) == fjordLock;
    }
    EXPECT_TRUE(removed);
    EXPECT_FALSE(Map().GetMarkers()[1].lock.IsValid());
    EXPECT_TRUE(Map().GetMarkers()[2].lock.IsValid());
    EXPECT_EQ(hint->GetText(), "Title 4003 opens next");

    // All open: no padlock, no hint.
    Unlock(MaskOf({2}));
    m->Step();
    EXPECT_EQ(Map().GetNextLocked(), -1);
    EXPECT_FALSE(hint->IsVisible());
    for (const auto& marker : Map().GetMarkers())
    {
        EXPECT_FALSE(marker.lock.IsValid());
    }
}

TEST_F(OverworldMapTest, AHeldStickMovesAtOnceThenAfterThreeTenthsThenEveryTenth)
{
    EnterMap(MaskOf({0, 1, 2, 3, 4, 5, 6, 7}));
    ASSERT_EQ(Map().GetSelection(), 7);
    // Held during the first second: nothing moves.
    m->Step({Press(ControllerButton::DPadLeft, kKeyboardInputId)});
    for (int i = 0; i < 30; ++i)
    {
        m->Step();
    }
    EXPECT_EQ(Map().GetSelection(), 7);
    WaitOutConfirmDelay();
    // Still held: the moves come at once, then 18 updates later, then every 6.
    std::vector<int> moves;
    int rolls = 0;
    for (int update = 0; update < 80 && Map().GetSelection() > 0; ++update)
    {
        const int32_t before = Map().GetSelection();
        const SentCommands sent = m->Step();
        for (const auto& cue : sent.All<SpawnOneOff2DCueMessage>())
        {
            rolls += std::get<1>(cue) == HashNameNoCase(OverworldMapState::kMoveCue) ? 1 : 0;
        }
        if (Map().GetSelection() != before)
        {
            EXPECT_EQ(Map().GetSelection(), before - 1);
            moves.push_back(update);
        }
    }
    ASSERT_EQ(moves.size(), 7u);
    EXPECT_EQ(rolls, 7);
    EXPECT_EQ(moves[0], 0);
    EXPECT_NEAR(moves[1] - moves[0], 18, 1);
    for (size_t i = 2; i < moves.size(); ++i)
    {
        EXPECT_NEAR(moves[i] - moves[i - 1], 6, 1) << i;
    }
    // Released, the delay starts over: pushing right moves at once. (The
    // d-pad reaches the stick vector at the end of the step it comes in.)
    m->Step({Release(ControllerButton::DPadLeft, kKeyboardInputId)});
    m->Step();
    EXPECT_EQ(Map().GetStickTimer(), 0.0f);
    m->Step({Press(ControllerButton::DPadRight, kKeyboardInputId)});
    m->Step();
    EXPECT_EQ(Map().GetSelection(), 1);
    EXPECT_NEAR(Map().GetStickTimer(), OverworldMapState::kFirstRepeatSeconds, 1e-6f);
}

TEST_F(OverworldMapTest, ConfirmWaitsOutTheFirstSecondAndLeadsWhereTheDestinationSays)
{
    // The level code's own reading of the written destinations.
    SetSessionLevelHooks(nullptr);
    const auto& table = OverworldMapState::Destinations();
    m->loader->Add(sessiontest::WrittenDestination(table[0].file, -1, *m->loader));
    m->loader->Add(sessiontest::WrittenDestination(table[4].file, 4005, *m->loader));
    struct Case
    {
        int32_t index;
        int32_t expected;
    };
    const Case cases[] = {
        {0, SessionSubState::InGame},
        {4, SessionSubState::DestinationAnnounce},
        // Its file is not loaded: the map stays.
        {8, SessionSubState::OverworldMap},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.index);
        EnterMap(MaskOf({c.index}));
        m->Step({Press(ControllerButton::FaceDown, kKeyboardInputId)});
        m->Step({Release(ControllerButton::FaceDown, kKeyboardInputId)});
        EXPECT_EQ(m->online->GetCurrentSubStateId(), SessionSubState::OverworldMap);
        WaitOutConfirmDelay();
        const uint16_t simulation = m->online->GetVoyage().GetSimulationId();
        const uint32_t destination = m->online->GetVoyage().GetDestinationId();
        const SentCommands pressed = m->Step({Press(ControllerButton::FaceDown, kKeyboardInputId)});
        EXPECT_EQ(m->online->GetCurrentSubStateId(), c.expected);
        int selects = 0;
        for (const auto& cue : pressed.All<SpawnOneOff2DCueMessage>())
        {
            selects += std::get<1>(cue) == HashNameNoCase(OverworldMapState::kConfirmCue) ? 1 : 0;
        }
        const bool left = c.expected != SessionSubState::OverworldMap;
        EXPECT_EQ(selects, left ? 1 : 0);
        EXPECT_EQ(m->online->GetVoyage().GetDestinationId(),
                  left ? OverworldMapStateIdOf(table[static_cast<size_t>(c.index)].file)
                       : destination);
        EXPECT_EQ(m->online->GetVoyage().GetSimulationId(), left ? simulation + 1 : simulation);
        m->InStep([&] { m->frontEnd->ChangeState(2, false); });
        m->Steps(2);
    }
}

TEST_F(OverworldMapTest, TheHostBroadcastsEveryElevenUpdatesAndIgnoresMapUpdates)
{
    EnterMap(MaskOf({0, 4}));
    EXPECT_TRUE(broadcasts.empty());
    std::vector<int> at;
    for (int update = 1; update <= 34; ++update)
    {
        const size_t before = broadcasts.size();
        m->Step();
        if (broadcasts.size() != before)
        {
            at.push_back(update);
        }
        if (update == 15)
        {
            Unlock(MaskOf({8}));
        }
    }
    EXPECT_EQ(at, (std::vector<int>{1, 12, 23, 34}));
    ASSERT_EQ(broadcasts.size(), 4u);
    EXPECT_EQ(broadcasts[0].selection, 4);
    EXPECT_EQ(broadcasts[0].mask, MaskOf({0, 4}));
    EXPECT_EQ(broadcasts[0].channel, 2);
    EXPECT_EQ(broadcasts[3].selection, 8);
    EXPECT_EQ(broadcasts[3].mask, MaskOf({0, 4, 8}));
    // The host's own broadcasts come back to it; the host follows nobody.
    m->session()->BroadcastMessage(std::make_shared<HostOverworldUpdate>(MaskOf({1}), 1), 2);
    m->Steps(3);
    EXPECT_EQ(Map().GetSelection(), 8);
    EXPECT_EQ(Map().GetAvailability(), MaskOf({0, 4, 8}));
}

// The map on three machines over the hub (A hosts, B and C join): the
// clients show the host's selection and destinations as its updates arrive,
// and refuse an update that another client sends or that names no
// destination on the map.
class OverworldMapHubTest : public sessiontest::HubSessionTest
{
protected:
    static InputEvent Press(int32_t button, int32_t device)
    {
        return InputEvent(InputEventType::ButtonPressed, device, button);
    }
    static InputEvent Release(int32_t button, int32_t device)
    {
        return InputEvent(InputEventType::ButtonReleased, device, button);
    }
    static OverworldMapState* MapOf(sessiontest::Machine& machine)
    {
        return dynamic_cast<OverworldMapState*>(machine.online->GetCurrentSubState());
    }
    // Whether every machine shows the map with this selection and these
    // destinations.
    bool AllShow(int32_t selection, uint64_t availability)
    {
        return std::all_of(machines.begin(), machines.end(),
                           [&](const auto& machine)
                           {
                               const OverworldMapState* map = MapOf(*machine);
                               return map != nullptr && map->GetSelection() == selection &&
                                      map->GetAvailability() == availability;
                           });
    }
};

TEST_F(OverworldMapHubTest, ClientsFollowOnlyTheHostAndOnlyToADestinationOnTheMap)
{
    ASSERT_TRUE(ConnectAll());
    ASSERT_TRUE(ChooseClassesBySlot());
    sessiontest::Machine& host = *machines[0];
    const uint64_t open = MaskOf({0, 1, 4});
    host.slots().UnlockDestinations(0, static_cast<uint32_t>(open),
                                    static_cast<uint32_t>(open >> 32), 1);
    host.InStep([&] { host.online->ChangeSubState(SessionSubState::OverworldMap); });
    ASSERT_TRUE(RunUntil([&] { return AllShow(4, open); }, 600));

    // B sends an update of its own: nobody follows it, through several of
    // the host's updates.
    const uint64_t more = MaskOf({0, 1, 4, 8});
    machines[1]->session()->BroadcastMessage(std::make_shared<HostOverworldUpdate>(more, 8), 2);
    for (int step = 0; step < 30; ++step)
    {
        StepAll();
        ASSERT_TRUE(AllShow(4, open)) << "step " << step;
    }

    // On C: updates from a client, or naming no destination on the map, are
    // refused; the host's is taken.
    OverworldMapState& map = *MapOf(*machines[2]);
    struct Case
    {
        uint8_t client;
        int32_t selection;
        bool taken;
    };
    for (const Case& c : {Case{1, 1, false}, Case{2, 1, false}, Case{0, 19, false},
                          Case{0, 31, false}, Case{0, -1, false}, Case{0, 1, true}})
    {
        SCOPED_TRACE(testing::Message()
                     << "client " << int(c.client) << " selection " << c.selection);
        machines[2]->InStep(
            [&] {
                map.OnNetEvent(
                    NetEvent(c.client, std::make_shared<HostOverworldUpdate>(more, c.selection)));
            });
        EXPECT_EQ(map.GetSelection(), c.taken ? 1 : 4);
        EXPECT_EQ(map.GetAvailability(), c.taken ? more : open);
    }
    // The host's next update puts C back on the host's map.
    EXPECT_TRUE(RunUntil([&] { return AllShow(4, open); }, 12));
}

TEST_F(OverworldMapHubTest, AClientsStickAndConfirmSteerNothing)
{
    ASSERT_TRUE(ConnectAll());
    ASSERT_TRUE(ChooseClassesBySlot());
    sessiontest::Machine& host = *machines[0];
    const uint64_t open = MaskOf({0, 1, 4});
    const auto& table = OverworldMapState::Destinations();
    // Every machine has the destinations loaded, so a confirm could lead
    // anywhere on any of them.
    for (auto& machine : machines)
    {
        for (int32_t index : {0, 1, 4})
        {
            machine->loader->Add(std::make_unique<sessiontest::TestDestination>(
                OverworldMapStateIdOf(table[static_cast<size_t>(index)].file)));
        }
    }
    host.slots().UnlockDestinations(0, static_cast<uint32_t>(open),
                                    static_cast<uint32_t>(open >> 32), 1);
    host.InStep([&] { host.online->ChangeSubState(SessionSubState::OverworldMap); });
    ASSERT_TRUE(RunUntil([&] { return AllShow(4, open); }, 600));
    // Past the first second everywhere.
    StepAll(70);
    for (auto& machine : machines)
    {
        ASSERT_GE(MapOf(*machine)->GetTimeInState(), OverworldMapState::kConfirmDelay);
    }
    const uint32_t destination = host.online->GetVoyage().GetDestinationId();
    // B holds the stick to the left (towards index 1) and presses confirm:
    // on no machine, B's own included, does the selection move or the map
    // close, through several of the host's updates.
    sessiontest::Machine& b = *machines[1];
    b.Step({Press(ControllerButton::DPadLeft, kKeyboardInputId)});
    for (int step = 0; step < 40; ++step)
    {
        SCOPED_TRACE(step);
        if (step % 10 == 5)
        {
            b.Step({Press(ControllerButton::FaceDown, kKeyboardInputId)});
            b.Step({Release(ControllerButton::FaceDown, kKeyboardInputId)});
        }
        StepAll();
        ASSERT_TRUE(AllShow(4, open));
    }
    EXPECT_EQ(host.online->GetVoyage().GetDestinationId(), destination);
    // The host's own stick moves everyone's selection.
    host.Step({Press(ControllerButton::DPadLeft, kKeyboardInputId)});
    EXPECT_TRUE(RunUntil([&] { return AllShow(1, open); }, 30));
}

} // namespace
