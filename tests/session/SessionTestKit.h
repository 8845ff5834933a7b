#pragma once
// What the session tests share: machines that run the game's front end with
// its states and dialogs registered as the game registers them, over the
// sample data's screens; a template loader the test fills; level hooks that
// read a test destination's fields; an achievement manager that records
// what is reported; and a hub of the online stand-in on the test clock for
// sessions between machines.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "FrontEndTestKit.h"
#include "app/achievements/AchievementManager.h"
#include "game/objects/GameTemplate.h"
#include "net/ConnectionSettings.h"
#include "net/NetworkSession.h"
#include "session/dialogs/GeneralDialog.h"
#include "session/dialogs/HostOptionsDialog.h"
#include "session/dialogs/InGameMenuDialog.h"
#include "session/players/PlayerSlots.h"
#include "session/states/OnlineState.h"
#include "session/states/VoyageRecord.h"
#include "support/AgreementCheck.h"
#include "support/TempDir.h"
#include "support/TestClock.h"

namespace online
{
class User;
}

namespace sessiontest
{

using uitest::SentCommands;

// The sample data's archive beside the test executable.
std::string SampleArchive();

// A destination template as the level code would load it.
class TestDestination : public GameTemplate
{
public:
    explicit TestDestination(uint32_t id, DestinationFacts facts = {}) : facts(facts)
    {
        SetFilenameId(id);
    }
    int32_t GetType() const override { return TemplateType::Destination; }
    DestinationFacts facts;
};

// A plain template of any kind, only for its id.
class TestTemplate : public GameTemplate
{
public:
    TestTemplate(int32_t type, uint32_t id) : m_type(type) { SetFilenameId(id); }
    int32_t GetType() const override { return m_type; }

private:
    int32_t m_type;
};

// Hooks that read TestDestination's fields and give every destination one
// section: the chunk template of id seed-independent 777 when loaded.
class TestLevelHooks : public SessionLevelHooks
{
public:
    bool GetDestinationFacts(const GameTemplate& destination, DestinationFacts& out) const override;
    void BuildSections(const GameTemplate& destination, uint32_t seed,
                       VoyageRecord& record) const override;
};

// Templates by kind and id; GetTemplate counts as loading, GetAll lists
// everything the test added.
class TestLoader : public ITemplateLoader
{
public:
    GameTemplate* GetTemplate(int32_t type, uint32_t filenameId) override;
    void GetAll(int32_t type, std::vector<GameTemplate*>& list) override;
    GameTemplate* Add(std::unique_ptr<GameTemplate> entry);

private:
    std::map<std::pair<int32_t, uint32_t>, std::unique_ptr<GameTemplate>> m_templates;
};

// Records what reaches the platform.
class RecordingAchievements : public AchievementManager
{
public:
    RecordingAchievements();
    void ReportProgress(int32_t inputId, int32_t achievementId, const char*, const char*,
                        int32_t value, int32_t) override
    {
        reports.push_back({inputId, achievementId, value});
    }
    struct Report
    {
        int32_t inputId;
        int32_t id;
        int32_t value;
        bool operator==(const Report&) const = default;
    };
    std::vector<Report> reports;
};

// The application of one machine: its players' progress is stored by the
// session's player slots while the session state is current.
class SessionApplication : public fetest::FakeApplication
{
public:
    void StorePlayerProgress() override;
    void SetRumble(int32_t inputId, float strengthA, float strengthB) override
    {
        rumble[inputId] = {strengthA, strengthB};
    }
    FrontEnd* frontEnd = nullptr;
    // The strengths each device was last given.
    std::map<int32_t, std::pair<float, float>> rumble;
};

// The process-wide parts every machine shares: the preference folder, the
// mounted sample archive and the command line.
class SharedWorld
{
public:
    explicit SharedWorld(const std::string& switches = std::string());
    ~SharedWorld();

private:
    fjtest::TempDir m_prefs;
};

// One machine: the front end with states 1-4 and dialogs 0-6.
class Machine
{
public:
    // Devices 8, 0 and 1 are connected players of its platform services.
    // Without `templates` the machine's loader is a TestLoader (`loader`);
    // with them, `loader` stays null.
    explicit Machine(OnlineState::SessionFactory factory = {},
                     std::unique_ptr<ITemplateLoader> templates = nullptr);
    ~Machine();

    SentCommands Start(int32_t initialState);
    SentCommands Step(const std::vector<InputEvent>& inputs = {},
                      const RenderThreadEventList& events = {});
    void Steps(int count);
    // Starts in the main menu and asks for a local session for the device;
    // the character screen shows a few frames later.
    void OpenLocalSession(int32_t device);
    template <class Action> SentCommands InStep(Action action)
    {
        PooledRenderBuffer& buffer = Fresh();
        frontEnd->SetRenderBuffer(&buffer);
        action();
        frontEnd->SetRenderBuffer(nullptr);
        return SentCommands(buffer);
    }
    void Platform(int32_t type, uint64_t data);
    PlayerSlots& slots() { return online->GetPlayerSlots(); }
    NetworkSession* session() { return online->GetNetworkSession(); }
    int32_t CurrentState() { return frontEnd->GetStateManager().GetCurrentId(); }

    SessionApplication* app = nullptr;
    RecordingAchievements* achievements = nullptr;
    TestLoader* loader = nullptr;
    std::unique_ptr<FrontEnd> frontEnd;
    OnlineState* online = nullptr;
    InGameMenuDialog* menu = nullptr;
    HostOptionsDialog* hostOptions = nullptr;
    GeneralDialog* general = nullptr;

private:
    PooledRenderBuffer& Fresh();
    std::unique_ptr<SessionApplication> m_app;
    std::vector<std::unique_ptr<PooledRenderBuffer>> m_buffers;
    int m_preloads = 0;
};

// A session kit on one machine (local play).
class LocalSessionTest : public ::testing::Test
{
protected:
    LocalSessionTest();
    ~LocalSessionTest() override;

    // Starts in the main menu, enters a local session for the keyboard and
    // steps until the character screen shows.
    void EnterLocalSession(int32_t device = kKeyboardInputId);
    static InputEvent Press(int32_t button, int32_t device);
    static InputEvent Release(int32_t button, int32_t device);

    fjtest::TestClock clock;
    TestLevelHooks hooks;
    std::unique_ptr<SharedWorld> shared;
    std::unique_ptr<Machine> m;
};

// The agreement check of machines in one session (AgreementCheck.h): each
// frame every machine's session facts (AgreementFacts.h) are observed, and
// the first disagreement that outlasts the in-process hub's tolerance fails
// the test, once.
class SessionAgreement
{
public:
    // `names` name the machines, the host first.
    explicit SessionAgreement(std::vector<std::string> names);
    // One frame: the facts of each machine's session (null: a machine with
    // no session yet, which holds none). With `stepped`, only the machines it
    // marks took a step: the others stand still, and are not judged on news
    // they had no step to take in.
    void Observe(const std::vector<OnlineState*>& sessions,
                 const std::vector<bool>* stepped = nullptr);
    // The end of a test: `step` steps every machine once (and observes
    // them); they step on past the tolerance and while a difference is
    // younger than it, then whatever is still open fails. Nothing for a test
    // that made the machines disagree on purpose (failOnDisagreement off).
    void Finish(const std::function<void()>& step);

    fjtest::AgreementCheck check;
    // A test that makes the machines disagree on purpose clears it and reads
    // the check's failure itself.
    bool failOnDisagreement = true;

private:
    // Each machine's steps.
    std::vector<int64_t> m_steps;
    bool m_told = false;
};

// Three machines over the online stand-in's hub: users A (host), B and C.
// StepAll checks that they agree, frame by frame.
class HubWorld
{
public:
    HubWorld();
    ~HubWorld();

    // Factory of sessions whose manager runs as `user` over the hub.
    static OnlineState::SessionFactory Over(online::User& user);
    // One frame on every machine: the clock moves 1/60 s, the hub runs its
    // callbacks, then each machine steps.
    void StepAll(int count = 1);
    bool RunUntil(const std::function<bool()>& done, int maxSteps = 3000);
    // Host first, then the clients join its public lobby; each machine adds
    // its keyboard player. False when a machine never got its slot.
    bool ConnectAll();
    // Each machine's player takes the class of its slot index; true once
    // every machine sees all three classes.
    bool ChooseClassesBySlot();

    fjtest::TestClock clock;
    fjtest::TempDir dir;
    TestLevelHooks hooks;
    std::unique_ptr<SharedWorld> shared;
    std::vector<std::unique_ptr<Machine>> machines;
    SessionAgreement agreement{{"Astrid", "Bjorn", "Cecilie"}};
};

class HubSessionTest : public ::testing::Test, public HubWorld
{
protected:
    // Every test ends with the agreement waited out and judged.
    void TearDown() override
    {
        agreement.Finish([this] { StepAll(); });
    }
};

} // namespace sessiontest
