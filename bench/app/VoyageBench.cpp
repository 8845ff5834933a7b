// The running game in a voyage, the whole program in process (front end,
// session, simulation, render step and present) on the sample data, on a
// test clock at one fixed step a frame.
//
// VoyagePeakFrame/<backend>: one frame of the busiest moment of a voyage:
// three local players (the keyboard and two pads) in the sample shore, the
// raiders' and the brutes' line-ups and the crab boss spawned beside them,
// everyone striking in bursts, the shore's own lighting and post effects
// (the game's layered blur, grading and bloom). Health is topped up before
// every step so that the fight stays at its most, but for one foot soldier
// a second and a half, who is struck down (falling as a ragdoll) and
// replaced by a fresh one of his kind. Counters: the entities, the enemies
// standing, the ragdolls, the live particles and, on the recording backend,
// the draw calls a frame. With effects 0 the game runs without its visual
// effects (their reader unregistered, so every effect file is refused): the
// difference to the same backend with effects is what the effects cost. The frame (one step with
// the simulation and the render commands it builds, the render step, the present) is measured on
// the recording backend and on OpenGL (Mesa's software renderer, windowed at 1280 x 720, SDL's
// offscreen driver). Its floor is the same frame without a step: render step and present alone.
// Work and floor take turns going first; `per_floor` is their quotient. The benchmark's own acts
// (health, falls, strikes) run once in each work step and only there; their time,
// `harness_ms_per_frame`, is taken out of the work's. Of the rest, `step_ms_per_frame` is the
// game's step and `render_per_floor` the render step and present over the floor. The floor checks
// its scene: its frames step nothing and, on the recording backend, make the work's draw calls
// within a hundredth, or the run stops.
//
// VoyageMemory: the process's resident memory before the game starts, after
// the title (main menu), after a whole voyage (character select, the
// tutorial, the voyage's start and its results, home, the map, the shore with
// its fight, the voyage end, home) and after a second voyage in the same
// session (home, the map, the shore, the voyage end, home), on the recording
// backend the game makes without a window. The voyage is played by the whole
// program with input sent to its front end as the players' devices send it;
// the ends of the tutorial, of home and of the shore are reached by completing
// the level directly, as the session's voyage test does (fighting through the
// shore's chunks takes far longer than a benchmark). At each moment it prints
// where the memory goes (MemoryReport.h) to standard error; its counters are
// the resident figures, the first voyage's peak, the floor (the process
// before the game, the window's back buffer and depth, and the decoded size
// of everything loaded) and the peak over the floor. Run it alone
// (--benchmark_filter=VoyageMemory): what earlier benchmarks of the process
// left (OpenGL's libraries and their heap above all) is in its figures
// otherwise, in mb_before_game too.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include "BenchWindow.h"
#include "MainMenu.h"
#include "MemoryReport.h"
#include "app/PlatformServices.h"
#include "app/input/InputEvent.h"
#include "app/shell/Fjellbrand.h"
#include "core/CommandLine.h"
#include "core/ConsoleFileSystem.h"
#include "core/Log.h"
#include "core/Rng.h"
#include "core/Thread.h"
#include "game/characters/VisualsExtension.h"
#include "game/levels/Destination.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityEvent.h"
#include "game/objects/EntityTemplate.h"
#include "game/objects/GameTemplate.h"
#include "game/objects/GroupTemplate.h"
#include "game/objects/ResourcePools.h"
#include "game/procedural/ProceduralTemplate.h"
#include "game/simulation/EntityManager.h"
#include "game/simulation/LightingSetup.h"
#include "game/simulation/Simulation.h"
#include "platform/gpu/RecordingBackend.h"
#include "render/RenderInterface.h"
#include "render/RenderPlatform.h"
#include "resources/VisualEffectResource.h"
#include "session/ingame/InGameState.h"
#include "session/ingame/VoyageEndState.h"
#include "session/players/OverworldMapState.h"
#include "session/players/PlayerSlots.h"
#include "session/states/OnlineState.h"
#include "support/TestClock.h"
#include "tools/data/SampleTemplates.h"
#include "ui/frontend/FrontEnd.h"
#include "visfx/ParticlePool.h"
#include "visfx/VisualEffectTemplates.h"

namespace
{

namespace sample = tools::sample;
using VoyageClock = std::chrono::steady_clock;

constexpr double kStep = 1.0 / 60.0;
constexpr int kSecond = 60;
constexpr int32_t kStrike = ControllerButton::FaceLeft;

double VoyageSeconds(VoyageClock::time_point from, VoyageClock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

uint32_t IdOf(const char* path)
{
    uint32_t id = 0;
    return GetFilenameId(id, path);
}

enum class Surface
{
    // What the game makes without a platform: the recording backend at
    // 1280 x 720.
    GameDefault,
    // The recording backend at 1280 x 720, kept here to count its draws.
    CountedRecording,
    // OpenGL on a hidden SDL window of 1280 x 720.
    OpenGL,
};

class FixedPlatform : public RenderPlatform
{
public:
    void GetWindowSize(int32_t& width, int32_t& height) override
    {
        width = 1280;
        height = 720;
    }
    void SetFullscreenMode(int32_t) override {}
};

class FixedArea : public gpu::Window
{
public:
    gpu::Rect GetClientArea() override { return gpu::Rect{0, 0, 1280, 720}; }
};

// The game, with a way to act inside its next step (the front end's render
// buffer set, before its update), as input and the platform do.
class VoyageGame : public Fjellbrand
{
public:
    explicit VoyageGame(Surface surface) : Fjellbrand(PlatformHandle{}), m_surface(surface) {}

    void InNextStep(std::function<void()> action) { m_actions.push_back(std::move(action)); }
    void PreStep() override
    {
        m_stepStart = VoyageClock::now();
        Fjellbrand::PreStep();
        std::vector<std::function<void()>> actions;
        actions.swap(m_actions);
        const auto actionsStart = VoyageClock::now();
        for (auto& action : actions)
        {
            action();
        }
        m_actionSeconds += VoyageSeconds(actionsStart, VoyageClock::now());
    }
    void PostStep() override
    {
        Fjellbrand::PostStep();
        m_stepSeconds += VoyageSeconds(m_stepStart, VoyageClock::now());
    }
    // Seconds in steps since the last call, the actions acted in them
    // included, and in those actions alone.
    void TakeStepSeconds(double& step, double& actions)
    {
        step = m_stepSeconds;
        actions = m_actionSeconds;
        m_stepSeconds = 0.0;
        m_actionSeconds = 0.0;
    }
    // The counted recording backend; null on the others.
    gpu::RecordingBackend* Backend() const { return m_backend.get(); }
    // Draw calls so far on the counted recording backend; -1 on the others.
    int64_t DrawCalls() const
    {
        if (!m_backend)
        {
            return -1;
        }
        return m_backend->Count(gpu::Op::Draw) + m_backend->Count(gpu::Op::DrawIndexed);
    }

protected:
    std::unique_ptr<RenderInterface> CreateRenderInterface() override
    {
        if (m_surface == Surface::GameDefault)
        {
            return Fjellbrand::CreateRenderInterface();
        }
        if (m_surface == Surface::CountedRecording)
        {
            m_backend = std::make_unique<gpu::RecordingBackend>();
            // Nothing reads the log; the counts go on without it.
            m_backend->SetCallLogEnabled(false);
            m_window.platform = std::make_unique<FixedPlatform>();
            m_window.gpuWindow = std::make_unique<FixedArea>();
            return std::make_unique<RenderInterface>(m_window.platform.get(),
                                                     m_window.gpuWindow.get(), *m_backend);
        }
        return m_window.Open();
    }

private:
    Surface m_surface;
    // DoShutdown destroys the render interface before these go.
    std::unique_ptr<gpu::RecordingBackend> m_backend;
    appbench::BenchWindow m_window;
    std::vector<std::function<void()>> m_actions;
    VoyageClock::time_point m_stepStart;
    double m_stepSeconds = 0.0;
    double m_actionSeconds = 0.0;
};

// Plays the game: frames, the players' input, and the way through a voyage.
// Every step returns "" when it got where it was going, else what went
// wrong.
class Voyage
{
public:
    Voyage(VoyageGame& game, fjtest::TestClock& clock) : m_game(game), m_clock(clock) {}

    // A frame reads what the frame before it lasted: before each frame the
    // clock moves by what the next one is to read.
    void Frame(double next = kStep)
    {
        m_clock.AdvanceSeconds(next);
        m_game.Frame();
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            Frame();
        }
    }
    bool FramesUntil(const std::function<bool()>& done, int limit)
    {
        for (int i = 0; i < limit && !done(); ++i)
        {
            Frame();
        }
        return done();
    }
    void Send(std::vector<InputEvent> events)
    {
        m_game.InNextStep(
            [this, events]
            {
                for (const InputEvent& event : events)
                {
                    FrontEndOf().OnInputEvent(event);
                }
            });
    }
    void Press(int32_t button, int32_t device)
    {
        Send({InputEvent(InputEventType::ButtonPressed, device, button)});
        Frame();
        Send({InputEvent(InputEventType::ButtonReleased, device, button)});
        Frame();
    }

    FrontEnd& FrontEndOf() const { return *m_game.GetFrontEnd(); }
    OnlineState* Online() const
    {
        return dynamic_cast<OnlineState*>(FrontEndOf().GetState(Fjellbrand::StateId::Online));
    }
    int32_t SubState() const
    {
        OnlineState* online = Online();
        return online != nullptr && FrontEndOf().IsCurrentState(Fjellbrand::StateId::Online)
                   ? online->GetCurrentSubStateId()
                   : SessionSubState::None;
    }
    InGameState* InGame() const
    {
        OnlineState* online = Online();
        return online ? dynamic_cast<InGameState*>(
                            online->GetSubStates().GetState(SessionSubState::InGame))
                      : nullptr;
    }
    Simulation* Sim() const
    {
        InGameState* inGame = InGame();
        return inGame ? inGame->GetSimulation() : nullptr;
    }
    bool InDestination(const char* path) const
    {
        const GameTemplate* destination =
            SubState() == SessionSubState::InGame ? Online()->GetCurrentDestination() : nullptr;
        return destination != nullptr && destination->GetFilenameId() == IdOf(path) &&
               Sim() != nullptr;
    }
    Entity* PlayerEntity(uint32_t slot) const
    {
        const uint16_t id = Online()->GetPlayerSlots().GetEntityId(slot);
        return id != 0 && Sim() != nullptr ? Sim()->GetEntity(id) : nullptr;
    }

    // False while the map is shown with a destination other than the shore
    // selected.
    bool MapOnTheShore() const
    {
        if (SubState() != SessionSubState::OverworldMap)
        {
            return true;
        }
        const auto* map = dynamic_cast<const OverworldMapState*>(Online()->GetCurrentSubState());
        const int32_t selection = map ? map->GetSelection() : -1;
        return selection < 0 || selection >= OverworldMapState::kDestinationCount ||
               IdOf(OverworldMapState::Destinations()[static_cast<size_t>(selection)].file) ==
                   IdOf(sample::kShoreDestination);
    }

    // Where the game is, for a fault's message.
    std::string Where() const
    {
        std::string where = " (sub-state " + std::to_string(SubState());
        if (OnlineState* online = Online())
        {
            PlayerSlots& slots = online->GetPlayerSlots();
            where += ", fighters";
            for (uint32_t slot = 0; slot < 3; ++slot)
            {
                where += slots.HasCharacter(slot) ? " yes" : " no";
            }
            const GameTemplate* destination = online->GetCurrentDestination();
            char id[16];
            std::snprintf(id, sizeof(id), "%08x", destination ? destination->GetFilenameId() : 0u);
            where += std::string(", destination ") + id;
        }
        return where + ")";
    }

    std::string ReachMainMenu() { return appbench::ReachMainMenu(m_game, m_clock); }

    // From the main menu: a local session for the keyboard, two pads join,
    // each takes a fighter, and the voyage starts at the tutorial.
    std::string StartWithThreePlayers()
    {
        PlatformServices* services = m_game.GetServices();
        m_game.InNextStep(
            [this, services]
            {
                for (int32_t device : {kKeyboardInputId, 0, 1})
                {
                    services->AddPlayer(device);
                    services->FilterInputEvent(InputEvent(InputEventType::DeviceAdded, device,
                                                          ControllerButton::ButtonNone));
                }
                Online()->RequestLocalSession(kKeyboardInputId);
                FrontEndOf().ChangeState(Fjellbrand::StateId::Online, false);
            });
        Frame();
        for (int i = 0; i < 5000 && services->HasPendingRequests(); ++i)
        {
            Thread::Sleep(1);
        }
        if (!FramesUntil([&] { return SubState() == SessionSubState::CharacterSelect; },
                         10 * kSecond))
        {
            return "the character screen never came" + Where();
        }
        for (int32_t device : {kKeyboardInputId, 0, 1})
        {
            if (device != kKeyboardInputId)
            {
                Press(ControllerButton::FaceDown, device);
            }
            Frames(2);
            Press(ControllerButton::FaceDown, device);
            Frames(2);
        }
        if (!Online()->GetPlayerSlots().HasCharacter(2))
        {
            return "the third player has no fighter" + Where();
        }
        Press(ControllerButton::FaceDown, kKeyboardInputId);
        if (!FramesUntil([&] { return InDestination(sample::kTutorialDestination); }, 10 * kSecond))
        {
            return "the tutorial never came" + Where();
        }
        return "";
    }

    // Ends the level in play the way its end node ends it.
    std::string CompleteLevel()
    {
        auto* level = Sim() ? dynamic_cast<Destination*>(Sim()->FindDestination()) : nullptr;
        if (level == nullptr)
        {
            return "no level to complete";
        }
        level->SetCompleted();
        return "";
    }

    // At the voyage end: its results hurried until they wait for the
    // players, then every player's confirm, until the crew is home.
    std::string ConfirmTheResults()
    {
        auto* end = dynamic_cast<VoyageEndState*>(
            Online()->GetSubStates().GetState(SessionSubState::VoyageEnd));
        if (end == nullptr)
        {
            return "no voyage end";
        }
        if (!FramesUntil([&] { return end->GetPhase() == 12; }, 40 * kSecond))
        {
            return "the results never waited for the players";
        }
        Frames(kSecond);
        for (int32_t device : {kKeyboardInputId, 0, 1})
        {
            Press(ControllerButton::FaceDown, device);
        }
        if (!FramesUntil([&] { return InDestination(sample::kHomeDestination); }, 15 * kSecond))
        {
            return "home never came after the voyage end" + Where();
        }
        Frames(kSecond);
        return "";
    }

    // From a level whose end leads to the map (home), or to the voyage's
    // start (the tutorial; its cut scene is skipped by holding confirm, its
    // results confirmed, and home's end leads on): the map, its highlighted
    // shore taken, the announce, the shore.
    std::string SailToShore()
    {
        Frame();
        if (std::string fault = CompleteLevel(); !fault.empty())
        {
            return fault;
        }
        if (!FramesUntil(
                [&]
                {
                    return SubState() == SessionSubState::OverworldMap ||
                           SubState() == SessionSubState::VoyageStart;
                },
                10 * kSecond))
        {
            return "neither the map nor the voyage's start came" + Where();
        }
        if (SubState() == SessionSubState::VoyageStart)
        {
            Send({InputEvent(InputEventType::ButtonPressed, kKeyboardInputId,
                             ControllerButton::FaceDown)});
            const bool skipped =
                FramesUntil([&] { return SubState() == SessionSubState::VoyageEnd; }, 5 * kSecond);
            Send({InputEvent(InputEventType::ButtonReleased, kKeyboardInputId,
                             ControllerButton::FaceDown)});
            Frame();
            if (!skipped)
            {
                return "the voyage's start was not skipped" + Where();
            }
            if (std::string fault = ConfirmTheResults(); !fault.empty())
            {
                return fault;
            }
            if (std::string fault = CompleteLevel(); !fault.empty())
            {
                return fault;
            }
        }
        if (!FramesUntil([&] { return SubState() == SessionSubState::OverworldMap; }, 10 * kSecond))
        {
            return "the map never came" + Where();
        }
        // The map takes no confirm in its first second; the confirm is
        // pressed again every half second until the shore is under way, as
        // a player would (the map and the announce each take one). Once the
        // shore is behind the crew the map offers the next destination
        // first, so a second voyage steers left to the shore (the map's
        // leftmost) before it confirms.
        Frames(kSecond + 5);
        const bool sailed = FramesUntil(
            [&]
            {
                if (!MapOnTheShore())
                {
                    Press(ControllerButton::DPadLeft, kKeyboardInputId);
                    Frames(kSecond / 2);
                    return false;
                }
                if (SubState() == SessionSubState::OverworldMap ||
                    SubState() == SessionSubState::DestinationAnnounce)
                {
                    Press(ControllerButton::FaceDown, kKeyboardInputId);
                    Frames(kSecond / 2);
                }
                return InDestination(sample::kShoreDestination);
            },
            20 * kSecond);
        if (!sailed)
        {
            return "the shore never came" + Where();
        }
        Frames(kSecond);
        return PlayerEntity(0) && PlayerEntity(1) && PlayerEntity(2) ? ""
                                                                     : "the shore lacks a player";
    }

    // The raiders' and the brutes' line-ups and the crab boss, beside the
    // players.
    std::string SpawnTheFight()
    {
        Entity* first = PlayerEntity(0);
        ITemplateLoader* loader = FrontEndOf().GetTemplateLoader();
        if (first == nullptr || loader == nullptr)
        {
            return "no player to fight beside";
        }
        std::vector<const EntityTemplate*> lineUp;
        Rng rng(41);
        for (const char* path : {sample::RaidersGroupPath(), sample::BrutesGroupPath()})
        {
            const auto* group = dynamic_cast<const GroupTemplate*>(
                loader->GetTemplate(TemplateType::Group, IdOf(path)));
            if (group == nullptr)
            {
                return std::string("no line-up ") + path;
            }
            group->CollectSpawns(1, 0, 3, rng, lineUp);
        }
        const auto* boss = dynamic_cast<const EntityTemplate*>(
            loader->GetTemplate(TemplateType::Entity, IdOf(sample::CrabBossPath())));
        if (boss == nullptr || lineUp.empty())
        {
            return "no boss or no line-up in the sample data";
        }
        Simulation& sim = *Sim();
        // Ahead of the players (they land at the shore's left edge, where
        // a blow would knock a foe behind them into the water), each on the
        // lane of one of them, the boss behind the line-ups.
        float front = first->GetPosition().x;
        for (uint32_t slot = 0; slot < 3; ++slot)
        {
            front =
                PlayerEntity(slot) ? std::max(front, PlayerEntity(slot)->GetPosition().x) : front;
        }
        const Vector3 at = first->GetPosition();
        for (size_t i = 0; i < lineUp.size(); ++i)
        {
            const Entity* lane = PlayerEntity(static_cast<uint32_t>(i % 3));
            const Vector3 spot(front + 1.5f + 0.8f * static_cast<float>(i),
                               lane ? lane->GetPosition().y : at.y, at.z + 0.5f);
            uint16_t id = 0;
            Entity* enemy = nullptr;
            if (!sim.SpawnEntityGet(id, lineUp[i], spot, enemy))
            {
                return "an enemy of the line-up did not spawn";
            }
        }
        uint16_t id = 0;
        Entity* crab = nullptr;
        const float behind = front + 2.5f + 0.8f * static_cast<float>(lineUp.size());
        if (!sim.SpawnEntityGet(id, boss, Vector3(behind, at.y, at.z), crab))
        {
            return "the boss did not spawn";
        }
        m_enemies = static_cast<int32_t>(lineUp.size()) + 1;
        return "";
    }

    // One frame of the fight: nobody falls (every creature back to its
    // full health before the step), and the players strike in bursts. The
    // fight's acts run inside the frame's step: only a frame that steps
    // (the clock moved by a step before it) may be given them, or they wait
    // for the next step and run there twice over.
    void FightFrame(double next = kStep)
    {
        m_game.InNextStep(
            [this]
            {
                Simulation* sim = Sim();
                if (sim == nullptr)
                {
                    return;
                }
                // One foot soldier falls now and then, and another takes his
                // place.
                const bool fell = ++m_sinceFall >= kFallFrames;
                Entity* felled = nullptr;
                for (Entity* entity : sim->GetEntityManager().GetEntities())
                {
                    if (fell && felled == nullptr && entity != nullptr && !entity->IsDead() &&
                        entity->GetTemplate()->GetKind() == EntityKind::Enemy &&
                        entity->GetExtension(ExtensionType::Combo) != nullptr)
                    {
                        felled = entity;
                        continue;
                    }
                    if (entity != nullptr && !entity->IsDead())
                    {
                        const auto& pools = entity->GetPools().GetPools();
                        auto health = pools.find(PoolId::Health);
                        if (health != pools.end())
                        {
                            entity->GetPools().Set(PoolId::Health, health->second.max);
                        }
                    }
                }
                if (felled != nullptr)
                {
                    m_sinceFall = 0;
                    Fell(*sim, *felled);
                }
                const bool strike = (m_fightFrame / 10) % 2 == 0;
                const bool edge = m_fightFrame % 10 == 0;
                ++m_fightFrame;
                if (edge)
                {
                    for (int32_t device : {kKeyboardInputId, 0, 1})
                    {
                        FrontEndOf().OnInputEvent(InputEvent(
                            strike ? InputEventType::ButtonPressed : InputEventType::ButtonReleased,
                            device, kStrike));
                    }
                }
            });
        Frame(next);
    }

    // The dead lying as ragdolls.
    int32_t Ragdolls() const
    {
        int32_t count = 0;
        if (Simulation* sim = Sim())
        {
            for (const Entity* entity : sim->GetEntityManager().GetEntities())
            {
                const auto* visuals = entity != nullptr
                                          ? dynamic_cast<const VisualsExtension*>(
                                                entity->GetExtension(ExtensionType::Visuals))
                                          : nullptr;
                count += visuals != nullptr && visuals->GetRagdoll() != nullptr ? 1 : 0;
            }
        }
        return count;
    }

    // The enemies standing.
    int32_t Standing() const
    {
        int32_t count = 0;
        if (Simulation* sim = Sim())
        {
            for (const Entity* entity : sim->GetEntityManager().GetEntities())
            {
                count += entity != nullptr && !entity->IsDead() &&
                                 entity->GetTemplate()->GetKind() == EntityKind::Enemy
                             ? 1
                             : 0;
            }
        }
        return count;
    }

    // From the shore: its end, the voyage end's results hurried and
    // confirmed by every player, home.
    std::string EndVoyage()
    {
        if (std::string fault = CompleteLevel(); !fault.empty())
        {
            return fault;
        }
        if (!FramesUntil([&] { return SubState() == SessionSubState::VoyageEnd; }, 10 * kSecond))
        {
            return "the voyage end never came" + Where();
        }
        return ConfirmTheResults();
    }

    // A voyage from the level in play (the tutorial or home): the shore
    // with its fight for `fightSeconds`, the voyage end, home.
    std::string PlayVoyage(int fightSeconds)
    {
        if (std::string fault = SailToShore(); !fault.empty())
        {
            return fault;
        }
        if (std::string fault = SpawnTheFight(); !fault.empty())
        {
            return fault;
        }
        for (int i = 0; i < fightSeconds * kSecond; ++i)
        {
            FightFrame();
        }
        return EndVoyage();
    }

    int32_t Enemies() const { return m_enemies; }

private:
    static constexpr int32_t kFallFrames = 90;

    // Strikes the soldier down with a blow he cannot survive and spawns one
    // of his kind a little ahead in his lane.
    static void Fell(Simulation& sim, Entity& soldier)
    {
        DamageList damage;
        DamageEntry blow;
        blow.type = 10;
        blow.mode = 0;
        blow.amount = 1000.0f;
        damage.entries.push_back(blow);
        soldier.QueueEvent(MakeEntityEvent<EntityEventHit>(uint16_t(0), uint8_t(0), damage, 0));
        const Vector3 at = soldier.GetPosition();
        uint16_t id = 0;
        Entity* fresh = nullptr;
        sim.SpawnEntityGet(id, soldier.GetTemplate(), Vector3(at.x + 1.0f, at.y, at.z + 0.5f),
                           fresh);
    }

    VoyageGame& m_game;
    fjtest::TestClock& m_clock;
    int32_t m_sinceFall = 0;
    int32_t m_fightFrame = 0;
    int32_t m_enemies = 0;
};

void VoyagePrepare()
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    App::SetArchivePathForTesting(appbench::SampleArchive());
    CommandLine::Clear();
}

// Quiet logs while a benchmark runs, the level before it put back after.
class QuietLog
{
public:
    QuietLog() : m_level(GetLogLevel()) { SetLogLevel(0); }
    ~QuietLog() { SetLogLevel(m_level); }

private:
    int m_level;
};

void VoyagePeakFrame(benchmark::State& state)
{
    VoyagePrepare();
    const QuietLog quiet;
    const bool gl = state.range(0) != 0;
    const bool effects = state.range(1) != 0;
    // The effect reader is put back for whatever runs next.
    struct EffectsBack
    {
        ~EffectsBack() { InitializeVisualEffects(); }
    } effectsBack;
    if (gl && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    {
        state.SkipWithError("no SDL video");
        return;
    }
    fjtest::TestClock clock;
    auto game = std::make_unique<VoyageGame>(gl ? Surface::OpenGL : Surface::CountedRecording);
    std::string fault;
    if (game->Initialize() != StartupStatus::Run)
    {
        fault = "the game did not start";
    }
    if (!effects)
    {
        VisualEffectResource::SetContentFactory(nullptr);
    }
    Voyage voyage(*game, clock);
    for (auto step : {&Voyage::ReachMainMenu, &Voyage::StartWithThreePlayers, &Voyage::SailToShore,
                      &Voyage::SpawnTheFight})
    {
        if (fault.empty())
        {
            fault = (voyage.*step)();
        }
    }
    // Into the thick of it: the enemies reach the players and the hits fly.
    for (int i = 0; fault.empty() && i < 3 * kSecond; ++i)
    {
        voyage.FightFrame();
    }
    // One knocked off the landing now and then is part of the fight.
    if (fault.empty() && voyage.Standing() < (voyage.Enemies() + 1) / 2)
    {
        fault = "the fight lost its enemies before it was measured";
    }
    if (!fault.empty())
    {
        state.SkipWithError(fault.c_str());
        game->DoShutdown();
        game.reset();
        ResetGameRunningForTesting();
        return;
    }

    double work = 0.0;
    double floor = 0.0;
    double step = 0.0;
    double harness = 0.0;
    int64_t steps = 0;
    int64_t floorSteps = 0;
    int64_t draws = 0;
    int64_t floorDraws = 0;
    double entities = 0.0;
    double standing = 0.0;
    double particles = 0.0;
    double ragdolls = 0.0;
    bool nextIsWork = true;
    for (auto _ : state)
    {
        const bool workFirst = nextIsWork;
        for (int half = 0; half < 2; ++half)
        {
            const bool isWork = (half == 0) == workFirst;
            // What follows this frame: the other half, or the next
            // iteration's first (which is this iteration's second kind).
            const bool followedByWork = half == 0 ? !isWork : isWork;
            const int64_t stepsBefore = game->GetStepCount();
            const int64_t drawsBefore = game->DrawCalls();
            double stepSeconds = 0.0;
            double actionSeconds = 0.0;
            game->TakeStepSeconds(stepSeconds, actionSeconds);
            const auto start = VoyageClock::now();
            if (isWork)
            {
                voyage.FightFrame(followedByWork ? kStep : 0.0);
            }
            else
            {
                voyage.Frame(followedByWork ? kStep : 0.0);
            }
            const double seconds = VoyageSeconds(start, VoyageClock::now());
            game->TakeStepSeconds(stepSeconds, actionSeconds);
            if (isWork)
            {
                // The benchmark's own acts in the step are not the game's.
                work += seconds - actionSeconds;
                step += stepSeconds - actionSeconds;
                harness += actionSeconds;
            }
            else
            {
                floor += seconds;
            }
            (isWork ? draws : floorDraws) += game->DrawCalls() - drawsBefore;
            (isWork ? steps : floorSteps) += game->GetStepCount() - stepsBefore;
        }
        nextIsWork = !workFirst;
        state.PauseTiming();
        entities += voyage.Sim()->GetEntityManager().GetEntityCount();
        standing += voyage.Standing();
        ragdolls += voyage.Ragdolls();
        // The budget is filled when the first particle effect loads.
        particles +=
            ParticlePool::IsInitialized() ? ParticlePool::kCapacity - ParticlePool::CountFree() : 0;
        state.ResumeTiming();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ms_per_frame"] = work / n * 1e3;
    state.counters["floor_ms_per_frame"] = floor / n * 1e3;
    state.counters["per_floor"] = work / std::max(floor, 1e-12);
    // Where the work's time above the floor goes: the game's step and what
    // the frame does besides (the render step and the present), which exceeds
    // the floor's by what the step's changes and its use of the caches cost
    // the drawing.
    state.counters["step_ms_per_frame"] = step / n * 1e3;
    state.counters["harness_ms_per_frame"] = harness / n * 1e3;
    state.counters["render_per_floor"] = (work - step) / std::max(floor, 1e-12);
    state.counters["steps_per_frame"] = static_cast<double>(steps) / n;
    state.counters["entities"] = entities / n;
    state.counters["enemies_standing"] = standing / n;
    state.counters["particles"] = particles / n;
    state.counters["ragdolls"] = ragdolls / n;
    if (!gl)
    {
        state.counters["draw_calls_per_frame"] = static_cast<double>(draws) / n;
        state.counters["floor_draw_calls_per_frame"] = static_cast<double>(floorDraws) / n;
    }
    // The floor is the same picture without the game: no step of its own,
    // and (where they are counted) the work's draw calls within a hundredth.
    if (floorSteps != 0)
    {
        state.SkipWithError("the floor's frames stepped the game");
    }
    else if (steps != static_cast<int64_t>(state.iterations()))
    {
        // The fight's acts wait for the next step: a work frame without one
        // would leave them to run twice in the next.
        state.SkipWithError("the work's frames did not step once each");
    }
    else if (!gl && std::abs(static_cast<double>(draws - floorDraws)) >
                        0.01 * static_cast<double>(std::max<int64_t>(draws, 1)))
    {
        state.SkipWithError("the floor's frames do not make the work's draw calls");
    }
    game->DoShutdown();
    game.reset();
    ResetGameRunningForTesting();
    if (gl)
    {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

void VoyageMemory(benchmark::State& state)
{
    VoyagePrepare();
    const QuietLog quiet;
    constexpr int kFightSeconds = 10;
    for (auto _ : state)
    {
        fjtest::TestClock clock;
        const uint64_t before = appbench::ResidentBytes();
        auto game = std::make_unique<VoyageGame>(Surface::CountedRecording);
        std::string fault;
        if (game->Initialize() != StartupStatus::Run)
        {
            fault = "the game did not start";
        }
        Voyage voyage(*game, clock);
        std::vector<appbench::MemoryFigures> figures;
        uint64_t peak = 0;
        bool peakKnown = false;
        const auto start = VoyageClock::now();
        if (fault.empty())
        {
            fault = voyage.ReachMainMenu();
            figures.push_back(appbench::TakeMemoryFigures(*game, *game->Backend(), before));
            // The voyage's peak counts from here.
            peakKnown = appbench::ResetPeakResident();
        }
        if (fault.empty())
        {
            fault = voyage.StartWithThreePlayers();
        }
        if (fault.empty())
        {
            fault = voyage.PlayVoyage(kFightSeconds);
            peak = appbench::PeakResidentBytes();
            figures.push_back(appbench::TakeMemoryFigures(*game, *game->Backend(), before));
        }
        if (fault.empty())
        {
            fault = voyage.PlayVoyage(kFightSeconds);
            figures.push_back(appbench::TakeMemoryFigures(*game, *game->Backend(), before));
        }
        const double seconds = VoyageSeconds(start, VoyageClock::now());
        game->DoShutdown();
        game.reset();
        ResetGameRunningForTesting();
        if (!fault.empty())
        {
            state.SkipWithError(fault.c_str());
            return;
        }
        state.SetIterationTime(seconds);
        // The whole breakdown goes to standard error, beside the table of
        // results (standard output stays the results' alone, JSON included).
        appbench::PrintMemoryTable(stderr, {"after the title", "after voyage 1", "after voyage 2"},
                                   figures);
        const appbench::MemoryFigures& title = figures[0];
        const appbench::MemoryFigures& first = figures[1];
        const appbench::MemoryFigures& second = figures[2];
        using appbench::Megabytes;
        state.counters["mb_before_game"] = Megabytes(before);
        state.counters["mb_after_title"] = Megabytes(title.resident);
        state.counters["mb_after_voyage1"] = Megabytes(first.resident);
        state.counters["mb_after_voyage2"] = Megabytes(second.resident);
        state.counters["growth_voyage1_pct"] =
            (Megabytes(first.resident) - Megabytes(title.resident)) / Megabytes(title.resident) *
            100.0;
        state.counters["growth_voyage2_pct"] =
            (Megabytes(second.resident) - Megabytes(first.resident)) / Megabytes(first.resident) *
            100.0;
        state.counters["floor_mb_title"] = Megabytes(title.Floor());
        state.counters["floor_mb_voyage1"] = Megabytes(first.Floor());
        state.counters["device_mb_voyage1"] = Megabytes(first.DeviceBytes());
        state.counters["device_held_mb_voyage1"] = Megabytes(first.DeviceHeld());
        // Where the kernel keeps no resettable peak, the resident memory
        // after the voyage stands in for it.
        const uint64_t voyagePeak = peakKnown && peak != 0 ? peak : first.resident;
        state.counters["peak_mb_voyage1"] = Megabytes(voyagePeak);
        state.counters["peak_per_floor"] =
            static_cast<double>(voyagePeak) /
            static_cast<double>(std::max<uint64_t>(first.Floor(), 1));
    }
}

// A fixed count of frames: the way into the shore is long, and a count
// found by trial would play it again for every trial.
BENCHMARK(VoyagePeakFrame)
    ->ArgNames({"gl", "effects"})
    ->Args({0, 1})
    ->Args({0, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(600);
BENCHMARK(VoyagePeakFrame)
    ->ArgNames({"gl", "effects"})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(60);
BENCHMARK(VoyageMemory)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
