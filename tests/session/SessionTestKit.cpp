/*
 * Builds the test machines, drives them frame by frame and takes them down again. The process-wide
 * parts (level hooks, command line, file system and, for several machines, the hub) are set up
 * before the first Machine and released after the last, since the machines use them until they
 * end. A frame gives the front end a fresh render buffer, passes it input, updates it and returns
 * the commands it sent. HubWorld runs three machines on one clock and one hub, and after each
 * frame hands their sessions to SessionAgreement, which reports a lasting disagreement as a test
 * failure once.
 */
#include "SessionTestKit.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "app/saves/PlatformSaveFiles.h"
#include "core/CommandLine.h"
#include "core/ConsoleFileSystem.h"
#include "core/FileSourceRegistry.h"
#include "core/Thread.h"
#include "net/GameMessages.h"
#include "net/P2PConnectionManagerSteam.h"
#include "platform/online/Hub.h"
#include "platform/online/User.h"
#include "session/dialogs/ControlsDialog.h"
#include "session/dialogs/OptionsV2Dialog.h"
#include "session/dialogs/PressKeyForActionDialog.h"
#include "session/dialogs/ProgressResetDialog.h"
#include "session/states/InitialState.h"
#include "session/states/MainMenuState.h"
#include "session/states/ShutdownStates.h"
#include "support/AgreementFacts.h"
#include "ui/frontend/Dialog.h"
#include "ui/frontend/StateManager.h"

namespace sessiontest
{

// Starts from the executable's own path, so the tests find the archive whatever the working
// directory is. This relies on Linux's /proc, and read_symlink throws if the link cannot be read.
std::string SampleArchive()
{
    const auto folder = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    return (folder / "data.torve").string();
}

// Only a TestDestination carries facts. For another template it returns false and leaves `out` as
// it was.
bool TestLevelHooks::GetDestinationFacts(const GameTemplate& destination,
                                         DestinationFacts& out) const
{
    const auto* test = dynamic_cast<const TestDestination*>(&destination);
    if (test == nullptr)
    {
        return false;
    }
    out = test->facts;
    return true;
}

// Ignores both destination and seed, so machines that build the same voyage get the same list. The
// id is the one SessionBlobTest registers as its chunk template.
void TestLevelHooks::BuildSections(const GameTemplate&, uint32_t, VoyageRecord& record) const
{
    record.SetSections({777});
}

GameTemplate* TestLoader::GetTemplate(int32_t type, uint32_t filenameId)
{
    auto found = m_templates.find({type, filenameId});
    return found != m_templates.end() ? found->second.get() : nullptr;
}

// Appends to the caller's list without clearing it. The map is sorted by type and then id, so the
// order is by id and not by when a template was added.
void TestLoader::GetAll(int32_t type, std::vector<GameTemplate*>& list)
{
    for (auto& [key, entry] : m_templates)
    {
        if (key.first == type)
        {
            list.push_back(entry.get());
        }
    }
}

GameTemplate* TestLoader::Add(std::unique_ptr<GameTemplate> entry)
{
    GameTemplate* raw = entry.get();
    // The key is read from the entry before the assignment moves it. Adding a second template with
    // the same type and id destroys the first, and pointers handed out for that one dangle.
    m_templates[{entry->GetType(), entry->GetFilenameId()}] = std::move(entry);
    return raw;
}

RecordingAchievements::RecordingAchievements()
{
    // Registers ids 0 to 13, which include the checks 5 and 12 that the tests look for.
    for (int32_t id = 0; id < 14; ++id)
    {
        Register(id, "ACH", nullptr, 1000000, 0, 0, 0, 0, 0);
    }
}

// The counter goes up on each call, even when nothing is saved. Saving needs state 3 to be
// current, because the player slots belong to the online state.
void SessionApplication::StorePlayerProgress()
{
    ++progressStores;
    if (frontEnd != nullptr && frontEnd->IsCurrentState(3))
    {
        if (auto* online = dynamic_cast<OnlineState*>(frontEnd->GetState(3)))
        {
            online->GetPlayerSlots().SaveProgress();
        }
    }
}

SharedWorld::SharedWorld(const std::string& switches)
{
    // The command line is shared by the whole process, so switches left by an earlier test are
    // dropped before the new ones are parsed.
    CommandLine::Clear();
    CommandLine::Parse(switches.c_str());
    // The registry has to exist before the archive is opened; the destructor closes the file
    // system first and the registry after it.
    CreateFileSourceRegistry();
    Platform::MountSaveGame(m_prefs.Path());
    EXPECT_TRUE(std::filesystem::exists(SampleArchive())) << SampleArchive();
    EXPECT_TRUE(InitFileSystemAt(SampleArchive().c_str()));
}

SharedWorld::~SharedWorld()
{
    ShutdownFileSystem();
    DestroyFileSourceRegistry();
    CommandLine::Clear();
}

Machine::Machine(OnlineState::SessionFactory factory, std::unique_ptr<ITemplateLoader> templates)
{
    m_app = std::make_unique<SessionApplication>();
    app = m_app.get();
    auto recorder = std::make_unique<RecordingAchievements>();
    // Ownership moves on in the next line, so the plain pointer is taken now. The same is done
    // below for the loader and the online state.
    achievements = recorder.get();
    app->services = std::make_unique<PlatformServices>(PlatformHandle{}, std::move(recorder));
    for (int32_t device : {kKeyboardInputId, 0, 1})
    {
        app->services->AddPlayer(device);
        app->services->FilterInputEvent(
            InputEvent(InputEventType::DeviceAdded, device, ControllerButton::ButtonNone));
    }
    // Adding players can leave requests that finish in the background. This waits for them in
    // sleeps of one millisecond, at most 5000 of them, and then goes on without failing.
    for (int attempt = 0; attempt < 5000 && app->services->HasPendingRequests(); ++attempt)
    {
        Thread::Sleep(1);
    }
    if (!templates)
    {
        auto testLoader = std::make_unique<TestLoader>();
        loader = testLoader.get();
        templates = std::move(testLoader);
    }
    frontEnd = std::make_unique<FrontEnd>(app, std::make_unique<fetest::CountingSkin>(&m_preloads),
                                          std::move(templates));
    app->frontEnd = frontEnd.get();
    FrontEnd* fe = frontEnd.get();
    fe->AddState(1, std::make_unique<InitialState>(fe));
    fe->AddState(2, std::make_unique<MainMenuState>(fe));
    auto state = std::make_unique<OnlineState>(fe);
    online = state.get();
    // The factory is set while the state is still at hand, before the front end takes ownership
    // and before a session can be requested.
    online->SetSessionFactory(std::move(factory));
    fe->AddState(3, std::move(state));
    fe->AddState(4, std::make_unique<ShutdownState>(fe));
    DialogManager& dialogs = fe->GetDialogs();
    dialogs.AddDialog(DialogId::General, std::make_unique<GeneralDialog>(fe));
    dialogs.AddDialog(DialogId::Options, std::make_unique<OptionsV2Dialog>(fe));
    dialogs.AddDialog(DialogId::InGameMenu, std::make_unique<InGameMenuDialog>(fe));
    dialogs.AddDialog(DialogId::PressKey, std::make_unique<PressKeyForActionDialog>(fe));
    dialogs.AddDialog(DialogId::ProgressReset, std::make_unique<ProgressResetDialog>(fe));
    dialogs.AddDialog(DialogId::HostOptions, std::make_unique<HostOptionsDialog>(fe));
    dialogs.AddDialog(DialogId::Controls, std::make_unique<ControlsDialog>(fe));
    // These pointers are borrowed from the dialog manager and are valid only while `frontEnd`
    // lives.
    general = dialogs.Get<GeneralDialog>(DialogId::General);
    menu = dialogs.Get<InGameMenuDialog>(DialogId::InGameMenu);
    hostOptions = dialogs.Get<HostOptionsDialog>(DialogId::HostOptions);
}

// The front end goes first: it was built with a pointer to the application, and its shutdown still
// writes to a render buffer. Buffers and application follow once nothing uses them.
Machine::~Machine()
{
    if (frontEnd)
    {
        PooledRenderBuffer& buffer = Fresh();
        frontEnd->Shutdown(buffer);
        frontEnd.reset();
    }
    m_buffers.clear();
    m_app.reset();
}

PooledRenderBuffer& Machine::Fresh()
{
    // Keep only the last few buffers: long runs would hold every command.
    if (m_buffers.size() > 8)
    {
        m_buffers.erase(m_buffers.begin());
    }
    m_buffers.push_back(std::make_unique<PooledRenderBuffer>());
    return *m_buffers.back();
}

SentCommands Machine::Start(int32_t initialState)
{
    PooledRenderBuffer& buffer = Fresh();
    frontEnd->Start(buffer, initialState);
    return SentCommands(buffer);
}

SentCommands Machine::Step(const std::vector<InputEvent>& inputs,
                           const RenderThreadEventList& events)
{
    PooledRenderBuffer& buffer = Fresh();
    // The buffer is set before the input is delivered, since handling input may already send
    // commands. Input comes before the update, so the same frame acts on it.
    frontEnd->SetRenderBuffer(&buffer);
    for (const InputEvent& input : inputs)
    {
        frontEnd->OnInputEvent(input);
    }
    frontEnd->Update(events);
    frontEnd->SetRenderBuffer(nullptr);
    return SentCommands(buffer);
}

void Machine::Steps(int count)
{
    for (int i = 0; i < count; ++i)
    {
        Step();
    }
}

void Machine::OpenLocalSession(int32_t device)
{
    Start(2);
    Step();
    InStep(
        [&]
        {
            // The request is made before the change to state 3, so the online state knows which
            // session to open when it is entered. No step follows; callers have to step the
            // machine themselves.
            online->RequestLocalSession(device);
            frontEnd->ChangeState(3, false);
        });
}

void Machine::Platform(int32_t type, uint64_t data)
{
    PlatformEvent event;
    event.type = type;
    event.data = data;
    InStep([&] { frontEnd->OnPlatformEvent(event); });
}

LocalSessionTest::LocalSessionTest()
{
    SetSessionLevelHooks(&hooks);
    shared = std::make_unique<SharedWorld>();
    m = std::make_unique<Machine>();
}

// The hooks are a member of this fixture and are known elsewhere only by pointer. The machine is
// destroyed explicitly so that the pointer is cleared after its last use and before the member
// goes.
LocalSessionTest::~LocalSessionTest()
{
    m.reset();
    shared.reset();
    SetSessionLevelHooks(nullptr);
}

InputEvent LocalSessionTest::Press(int32_t button, int32_t device)
{
    return InputEvent(InputEventType::ButtonPressed, device, button);
}

InputEvent LocalSessionTest::Release(int32_t button, int32_t device)
{
    return InputEvent(InputEventType::ButtonReleased, device, button);
}

void LocalSessionTest::EnterLocalSession(int32_t device)
{
    m->OpenLocalSession(device);
    for (int i = 0; i < 10 && m->online->GetCurrentSubStateId() != SessionSubState::CharacterSelect;
         ++i)
    {
        m->Step();
    }
    // A failed ASSERT leaves only this function, not the test that called it, so the test body
    // still runs on after the failure.
    ASSERT_EQ(m->online->GetCurrentSubStateId(), SessionSubState::CharacterSelect);
}

HubWorld::HubWorld()
{
    SetSessionLevelHooks(&hooks);
    online::Settings settings;
    settings.userId = (0x01100001ull << 32) | 501;
    settings.personaName = "Astrid";
    settings.preferenceDirectory = dir.Path();
    EXPECT_TRUE(online::Hub::Start(settings));
    online::Hub* hub = online::Hub::Get();
    online::User* a = &hub->GetLocalUser();
    online::User* b = hub->AddUser((0x01100001ull << 32) | 502, "Bjorn");
    online::User* c = hub->AddUser((0x01100001ull << 32) | 503, "Cecilie");
    shared = std::make_unique<SharedWorld>();
    // The host's user comes first, so machines[0] is the host; ConnectAll and the names given to
    // the agreement check follow this order.
    for (online::User* user : {a, b, c})
    {
        machines.push_back(std::make_unique<Machine>(Over(*user)));
    }
}

HubWorld::~HubWorld()
{
    // The machines' factories hold references to the hub's users, so the machines have to be gone
    // before the hub stops.
    machines.clear();
    shared.reset();
    online::Hub::Stop();
    SetSessionLevelHooks(nullptr);
}

OnlineState::SessionFactory HubWorld::Over(online::User& user)
{
    // The user is captured by reference and must outlive the factory and the sessions it makes.
    return [&user](const ConnectionSettings& settings, ClientListener* listener,
                   const std::string& name)
    {
        auto manager = std::make_unique<P2PConnectionManagerSteam>(
            3, 3, 3, settings, name, user, P2PConnectionManagerSteam::SocketMode::kInUpdate);
        return std::make_unique<NetworkSession>(settings, listener, std::move(manager));
    };
}

SessionAgreement::SessionAgreement(std::vector<std::string> names)
    : check(std::move(names), fjtest::AgreementCheck::kHubTolerance)
{
}

void SessionAgreement::Finish(const std::function<void()>& step)
{
    if (!failOnDisagreement)
    {
        return;
    }
    const int64_t tolerance = check.GetTolerance();
    // Steps through one full tolerance first, so that a difference already open at the end of the
    // test becomes old enough to be judged.
    for (int64_t i = 0; i < tolerance; ++i)
    {
        step();
    }
    // A difference that began during those steps gets more time, but no more than ten further
    // tolerances, so a session that never settles cannot hang the test.
    for (int64_t i = 0; i < 10 * tolerance && check.Settling(); ++i)
    {
        step();
    }
    if (!check.Finish() && !m_told)
    {
        m_told = true;
        ADD_FAILURE() << "the machines disagree at the end: " << check.Failure();
    }
    std::printf("agreement: the longest difference %lld steps (%s) of %lld allowed\n",
                static_cast<long long>(check.LongestLag()), check.LongestLagFact().c_str(),
                static_cast<long long>(tolerance));
}

void SessionAgreement::Observe(const std::vector<OnlineState*>& sessions,
                               const std::vector<bool>* stepped)
{
    // The list only grows. A machine seen for the first time starts at 0, so its first observation
    // counts as step 1.
    m_steps.resize(std::max(m_steps.size(), sessions.size()), 0);
    for (size_t m = 0; m < sessions.size(); ++m)
    {
        // A machine beyond the end of `stepped` counts as one that stood still: its step number
        // does not move and nothing is observed for it.
        if (stepped != nullptr && (m >= stepped->size() || !(*stepped)[m]))
        {
            continue;
        }
        fjtest::Facts facts;
        if (sessions[m] != nullptr)
        {
            fjtest::SessionFacts(*sessions[m], facts);
        }
        check.Observe(m, ++m_steps[m], facts);
    }
    // Evaluate comes first in the condition, so it also runs for tests that switched failing off
    // and read the check's result themselves.
    if (!check.Evaluate() && !m_told && failOnDisagreement)
    {
        m_told = true;
        ADD_FAILURE() << "the machines disagree: " << check.Failure();
    }
}

void HubWorld::StepAll(int count)
{
    for (int i = 0; i < count; ++i)
    {
        // The clock counts in microseconds: 16,667 of them are about 1/60 s. The callbacks run
        // before the machines step, so news they deliver can be handled in this frame.
        clock.Advance(16'667);
        online::Hub::RunCallbacks();
        std::vector<OnlineState*> sessions;
        for (auto& machine : machines)
        {
            machine->Step();
            sessions.push_back(machine->online);
        }
        agreement.Observe(sessions);
    }
}

bool HubWorld::RunUntil(const std::function<bool()>& done, int maxSteps)
{
    // The condition is tested before each step and once more after the last, so nothing is stepped
    // if it already holds. The default of 3000 steps is about 50 seconds on the test clock.
    for (int i = 0; i < maxSteps; ++i)
    {
        if (done())
        {
            return true;
        }
        StepAll();
    }
    return done();
}

bool HubWorld::ConnectAll()
{
    for (auto& machine : machines)
    {
        machine->Start(2);
    }
    StepAll();
    // The machines join one at a time, each waiting until slot i is its own. That ties the slot to
    // the machine's index, which ChooseClassesBySlot relies on.
    for (uint32_t i = 0; i < machines.size(); ++i)
    {
        Machine& machine = *machines[i];
        machine.InStep(
            [&]
            {
                machine.online->RequestPublicSession(kKeyboardInputId);
                machine.frontEnd->ChangeState(3, false);
            });
        if (!RunUntil([&] { return machine.slots().IsLocal(i); }))
        {
            return false;
        }
    }
    return true;
}

bool HubWorld::ChooseClassesBySlot()
{
    for (size_t i = 0; i < machines.size(); ++i)
    {
        const auto slot = static_cast<int32_t>(i);
        machines[i]->session()->SendMessageToHost(
            std::make_shared<ClientCharacterSelect>(slot, slot), 0);
    }
    return RunUntil(
        [&]
        {
            // Checks nine values, three slots on three machines, because the host may know a
            // choice some frames before the clients do.
            for (auto& m : machines)
            {
                for (uint32_t s = 0; s < 3; ++s)
                {
                    if (m->slots().GetCharacter(s) != static_cast<int32_t>(s))
                    {
                        return false;
                    }
                }
            }
            return true;
        });
}

} // namespace sessiontest
