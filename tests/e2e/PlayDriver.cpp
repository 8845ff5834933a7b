/*
 * Turns a line-based script into a list of steps and plays them against the real program, started
 * in this process, filling a report as it goes. Load parses and checks the whole text first;
 * PlayDriver::Run then prepares the environment, builds one Run object and hands it to RunProgram
 * as the context of Setup, which installs Hook. From there control comes back once a frame: Hook
 * lets Run::Frame advance the test clock, note states, screens and players, and work on the
 * current step. Input goes out as pushed SDL key events or through virtual pads, and a failure
 * ends the program by a quit event. The run changes process-wide settings such as environment
 * variables and the archive path, which PlayDriver::Run resets once the program has returned.
 */
#include "PlayDriver.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include <SDL2/SDL.h>
#include <strings.h>

#include "CaptureLookahead.h"
#include "ShellTestKit.h"
#include "TourMoves.h"
#include "TourSteer.h"
#include "app/PlatformServices.h"
#include "app/shell/Fjellbrand.h"
#include "app/shell/FrameCapture.h"
#include "app/shell/Game.h"
#include "app/shell/Program.h"
#include "core/CommandLine.h"
#include "core/ConsoleFileSystem.h"
#include "core/Hash.h"
#include "core/Log.h"
#include "game/characters/CharacterState.h"
#include "game/characters/PhysicsExtension.h"
#include "game/levels/DestinationTemplate.h"
#include "game/objects/Entity.h"
#include "game/objects/GameTemplate.h"
#include "game/objects/ResourcePools.h"
#include "game/objects/Stats.h"
#include "game/simulation/Simulation.h"
#include "net/NetworkSession.h"
#include "platform/window/CrashHandler.h"
#include "render/RenderInterface.h"
#include "render/commands/SystemModules.h"
#include "session/ingame/InGameState.h"
#include "session/players/CharacterProgress.h"
#include "session/players/PlayerPanel.h"
#include "session/players/PlayerSlot.h"
#include "session/players/PlayerSlots.h"
#include "session/states/InitialState.h"
#include "session/states/OnlineState.h"
#include "support/LoaderWaits.h"
#include "support/TempDir.h"
#include "ui/elements/UIElement.h"
#include "ui/elements/UIScreen.h"
#include "ui/frontend/FrontEnd.h"
#include "ui/frontend/LoadingState.h"
#include "ui/frontend/ScreenManager.h"

namespace e2e
{

// Nothing ties this text to the parser: a verb, a range or a name changed in ReadStep, ReadUntil
// or Load has to be changed here by hand, and the other way round.
const char* const kScriptLanguage =
    "A script plays the game as a player would, one step a line. Blank lines and\n"
    "lines that begin with # are skipped. Time is the game's: 60 frames a second,\n"
    "whatever the machine's speed.\n"
    "\n"
    "  wait 1.5                       let 1.5 s of game time pass\n"
    "  wait state MainMenu            until the front end's state (Initial, MainMenu,\n"
    "                                 Online, Shutdown) or the session's sub-state\n"
    "                                 (CharacterSelect, OverworldMap, VoyageStart,\n"
    "                                 InGame, VoyageEnd, ...) is the one named\n"
    "  wait screen OptionsV2Screen    until the screen of that name is shown\n"
    "  wait focus ButtonYes           until a shown screen's focused element has\n"
    "                                 that name (ButtonExitToDesktop, ...)\n"
    "  press Return                   a key down, up 1/6 s later, then 1/6 s of rest\n"
    "  press Down 3                   the same, three times\n"
    "  press Return until screen MainMenuOptions\n"
    "                                 again and again until it holds (also: until\n"
    "                                 state Name, until focus Name), as a player\n"
    "                                 does on a page that is not listening yet or\n"
    "                                 walking a menu to a button\n"
    "  hold Right 2                   a key down for 2 s, then up\n"
    "  down D                         a key goes down and stays down while the next\n"
    "  up D                           steps run, until its \"up\": how players move\n"
    "                                 and strike at once\n"
    "  pad 1 press A                  the keys' press, hold, down and up, on a\n"
    "  pad 2 hold A 0.5               virtual pad's button\n"
    "  pad 1 press Start until state CharacterSelect\n"
    "  pad 2 hold LeftX 1.0 2         a stick or trigger axis held at a share of its\n"
    "                                 reach (-1..1) for 2 s, then centred\n"
    "  pad 1 down LeftX -1.0          an axis held until its \"up\"\n"
    "  pad 1 up LeftX\n"
    "  capture title                  saves the window as title.png (on OpenGL only:\n"
    "                                 run the game with -gpu gl)\n"
    "  sample start                   notes each player's fighter, health and coins\n"
    "                                 under that name\n"
    "  repeat until state InGame      runs the steps up to the matching \"end\" again\n"
    "  end                            and again until the state (or screen Name,\n"
    "                                 focus Name, sync Name) holds, looked at each\n"
    "                                 time round; blocks nest\n"
    "  sync leave                     waits until the test lets it pass (fjplay:\n"
    "                                 a line \"go leave\" on standard input)\n"
    "  steer foe 30                   for 30 s every player with a fighter goes for\n"
    "  steer smith until sync at      the target (or until the state, screen, focus\n"
    "                                 or sync holds, looked at each frame): walks to\n"
    "                                 its lane and up to it, faces it and strikes\n"
    "                                 while it stands within reach; a player whom a\n"
    "                                 message holds lets go and confirms it. What a\n"
    "                                 target is, the test (or fjplay) decides\n"
    "  start DATA:Destinations\\Gallery.destination\n"
    "                                 the host, at the character select with a\n"
    "                                 fighter chosen, sets sail for that destination\n"
    "                                 instead of home\n"
    "  close                          closes the window, as a player may to leave\n"
    "\n"
    "Keys are SDL's key names (Return, Escape, Up, Down, Left, Right, Space, A, ...)\n"
    "and Enter. Pads are SDL virtual game controllers numbered 1 to 4; every pad\n"
    "the script names is plugged in when the first frame runs. Their buttons and\n"
    "axes are SDL's game-controller names in any case (A, B, X, Y, Back, Start,\n"
    "LeftShoulder, DpUp, ...; LeftX, LeftY, RightX, RightY, LeftTrigger,\n"
    "RightTrigger). Screen names match in any case.\n"
    "\n"
    "A wait gives up after the time-out (90 s of game time; fjplay --timeout) and\n"
    "the run fails, naming the line. So does a program that has not ended by\n"
    "itself a time-out after the last step: a script leaves as a player does.\n"
    "While the program waits on its loaders (the title's resources, a loading\n"
    "screen) the script waits with it and no time-out runs.\n";

namespace
{

// Game time that passes with each hooked frame. The steps turn seconds into frames with a factor
// of 60.0 written out in Run::Frame, so the two have to change together.
constexpr double kFrameSeconds = 1.0 / 60.0;
// A press is two beats of this length: down at frame 0, up at frame 10, finished at frame 19, so
// 20 frames or a third of a second each. Hook passes it on to FramesBeforeCapture, which has to
// count presses the same way.
constexpr int32_t kPressFrames = 10;
// The window of a tour on the recording backend.
constexpr int32_t kPlainWidth = 640;
constexpr int32_t kPlainHeight = 360;
// How long the program may wait on its loaders, in real time, before the
// run gives up on it.
constexpr double kLoaderLimitSeconds = 300.0;

// Ids outside the four cases fall to "(loading)", among them the kNoStateId that Run::Observe
// starts from when no front-end state is current.
const char* StateName(int32_t id)
{
    switch (id)
    {
    case Fjellbrand::StateId::Initial:
        return "Initial";
    case Fjellbrand::StateId::MainMenu:
        return "MainMenu";
    case Fjellbrand::StateId::Online:
        return "Online";
    case Fjellbrand::StateId::Shutdown:
        return "Shutdown";
    default:
        return "(loading)";
    }
}

const char* SubStateName(int32_t id)
{
    // Indexed by the sub-state's id, so the order is that of the ids. The bound of 10 below and
    // the last id 9 in IsStateName and StateNames follow the length of this table.
    static const char* const names[] = {
        "None",   "Connect",   "CharacterSelect", "OverworldMap",        "VoyageStart",
        "InGame", "VoyageEnd", "OnlineShutdown",  "DestinationAnnounce", "Credits"};
    return id >= 0 && id < 10 ? names[id] : "(unknown)";
}

// A file that cannot be opened reads as an empty string, so a run that wrote no log ends with an
// empty report.log and not with an error.
std::string ReadText(const std::string& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Only the type and the scancode are filled in; the key symbol, modifiers and window id stay zero.
// The event goes straight into SDL's queue, so SDL's own keyboard state does not learn of the key.
void PushKey(int32_t code, bool down)
{
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.keysym.scancode = static_cast<SDL_Scancode>(code);
    SDL_PushEvent(&event);
}

void PushQuit()
{
    SDL_Event event{};
    event.type = SDL_QUIT;
    SDL_PushEvent(&event);
}

// The state of one run, reached from the frame hook through a void pointer. It owns none of the
// driver, steps and report it points to; PlayDriver::Run keeps them alive until RunProgram has
// returned, and the steps must not change meanwhile.
struct Run
{
    const PlayDriver* driver = nullptr;
    const std::vector<PlayStep>* steps = nullptr;
    PlayReport* report = nullptr;
    fjtest::TestClock clock;
    // Ends with a slash, like captureFolder when that is set: file names are appended to both
    // without a separator.
    std::string preferences;
    std::string captureFolder;
    double timeoutSeconds = 0.0;
    // Index of the step being played; equal to the number of steps once the script is done.
    size_t step = 0;
    // Frames left in the current step, and presses left of it.
    int32_t framesInStep = 0;
    int32_t pressesLeft = 0;
    bool keyDown = false;
    // Set by Fail. From then on Frame still observes the program on its way out but plays no
    // further step.
    bool quitSent = false;
    // The state as last observed, such as "MainMenu" or "Online/InGame". Waits and failure
    // messages read this and do not ask the front end again.
    std::string current;
    // Names of the screens shown at the last observation, kept to tell which have come and gone
    // since.
    std::vector<std::string> shown;
    // The destination last seen, compared by pointer to notice a change.
    const GameTemplate* destination = nullptr;
    // Null until the first call of Frame, which is why the methods that reach the front end
    // through it test it first.
    App* game = nullptr;
    // Counts towards the time-out that runs after the last step, while the program should be
    // ending.
    int32_t framesAfterScript = 0;
    // The virtual pads, by number - 1, once plugged in.
    std::vector<SDL_Joystick*> pads;
    bool padsPlugged = false;
    // The script frame each repeat block began at, by its step.
    std::vector<int32_t> repeatStarts;
    // Each slot as last seen with a fighter.
    std::array<PlayerSample, PlayerSlots::kSlotCount> lastSeen{};
    // Tours on the recording backend draw frames that nobody looks at, and
    // the device keeps every target it draws them into in memory: the
    // window shrinks to a small one and the active player's settings ask
    // for it windowed (the game's first start asks for the desktop's
    // 1920 x 1080), without multisampling. The front end reads them again,
    // which spares every frame the resolves and the size of full-screen
    // targets. Looked at every frame, since the active player and their
    // store may change.
    bool plainFrames = false;
    // Makes the resize a single request, so a later change of the window's size is not fought
    // frame by frame.
    bool windowShrunk = false;

    struct PlainSetting
    {
        int32_t key;
        int32_t value;
    };
    static constexpr std::array<PlainSetting, 4> kPlainSettings = {{
        {FrontEnd::SettingKey::AntiAlias, 0},
        {FrontEnd::SettingKey::FullScreen, 0},
        {FrontEnd::SettingKey::Width, kPlainWidth},
        {FrontEnd::SettingKey::Height, kPlainHeight},
    }};

    // Runs from Hook ahead of Frame. It needs a front end and an active user to write settings
    // for; until both exist it only shrinks the window, and tries again at the next frame.
    void UsePlainFrames(Platform& platform, App& game)
    {
        if (!plainFrames)
        {
            return;
        }
        if (!windowShrunk && platform.GetWindow() != nullptr)
        {
            windowShrunk = true;
            SDL_SetWindowSize(platform.GetWindow(), kPlainWidth, kPlainHeight);
        }
        PlatformServices* services = game.GetPlatformServices();
        FrontEnd* frontEnd = game.GetFrontEnd();
        const int32_t user = services != nullptr ? services->GetActiveUser() : -1;
        if (frontEnd == nullptr || user < 0)
        {
            return;
        }
        bool changed = false;
        for (const PlainSetting& setting : kPlainSettings)
        {
            // The fallback of -1 equals none of the wanted values (0, 0, 640, 360), so a setting
            // the store does not have yet counts as different and gets written.
            if (services->GetIntOr(user, setting.key, -1) != setting.value)
            {
                services->SetInt(user, setting.key, setting.value);
                // Read back to see whether the store took the value. If it did not, the difference
                // stays, but the options are not loaded anew at each frame because of it.
                changed = changed || services->GetIntOr(user, setting.key, -1) == setting.value;
            }
        }
        if (changed)
        {
            frontEnd->LoadUserOptions();
            frontEnd->LoadRenderSettings();
        }
    }

    // Plugs in as many pads as the highest number in the script, so that number - 1 is the index
    // into pads: a script that names only pad 2 gets two pads. Keyboard steps carry pad 0 and ask
    // for none.
    void PlugPads()
    {
        // Set before the work, so a pad that could not be attached is reported once and not
        // attempted again at the next frame.
        padsPlugged = true;
        int32_t count = 0;
        for (const PlayStep& s : *steps)
        {
            count = std::max(count, s.pad);
        }
        for (int32_t i = 0; i < count; ++i)
        {
            // With as many axes and buttons as SDL's game controller has, the codes PadControl
            // stores are directly the indices of the virtual device. There are no hats: the
            // directional pad is four of the buttons.
            const int index =
                SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                          SDL_CONTROLLER_BUTTON_MAX, 0);
            // Attaching yields a device index, negative on failure, while setting an axis or
            // button needs an open joystick, so the handle is kept for the whole run.
            SDL_Joystick* pad = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
            if (pad == nullptr)
            {
                Fail("virtual pad " + std::to_string(i + 1) +
                     " could not be plugged in: " + SDL_GetError());
                return;
            }
            pads.push_back(pad);
        }
    }

    // Sends one change of a step's control: to the keyboard when the pad is 0, else to the pad's
    // axis or button. The value is used for axes only, and going up centres the axis whatever the
    // value was.
    void Push(const PlayStep& s, bool down)
    {
        if (s.pad == 0)
        {
            PushKey(s.code, down);
            return;
        }
        SDL_Joystick* pad = pads.at(static_cast<size_t>(s.pad - 1));
        if (s.axis)
        {
            // Clamped first so that the cast fits 16 bits: a share of -0.5 gives -16383.5, cut to
            // -16383, and 1.0 gives 32767.
            const double reach = std::clamp(s.value, -1.0, 1.0) * 32767.0;
            SDL_JoystickSetVirtualAxis(pad, s.code, down ? static_cast<Sint16>(reach) : 0);
        }
        else
        {
            SDL_JoystickSetVirtualButton(pad, s.code, down ? 1 : 0);
        }
    }

    // Null when the state is missing or of another type. A result does not mean that the session
    // is current, so callers also ask IsCurrentState.
    static OnlineState* Online(FrontEnd& frontEnd)
    {
        return dynamic_cast<OnlineState*>(frontEnd.GetState(Fjellbrand::StateId::Online));
    }

    // The slot's player as the game has it; slot -1 when nobody plays it.
    static PlayerSample Player(OnlineState& online, uint32_t slot)
    {
        PlayerSample player;
        PlayerSlots& slots = online.GetPlayerSlots();
        // Both are needed: a slot somebody has taken without a character yet gives the untouched
        // sample, whose slot below 0 tells callers to skip it.
        if (!slots.IsOccupied(slot) || !slots.HasCharacter(slot))
        {
            return player;
        }
        player.slot = static_cast<int32_t>(slot);
        player.controller = slots.GetController(slot);
        player.character = slots.GetCharacter(slot);
        player.coins = slots.GetCoins(slot);
        player.treasures = slots.GetTreasures(slot);
        player.ownedItems = slots.GetOwnedItemCount(slot);
        if (PlayerSlot* held = slots.GetSlot(slot))
        {
            player.pane = held->GetPanel().GetCurrentPane();
            player.heldByMessage = held->GetPanel().GetNotification().IsBlocking();
        }
        // Starts at 1, so entry 0 of the sample keeps its default and the indices stay equal to
        // the statistic's number.
        for (int32_t i = 1; i < static_cast<int32_t>(player.statistics.size()); ++i)
        {
            player.statistics[static_cast<size_t>(i)] =
                slots.GetStat(slot, i, CharacterProgress::kLifetimeRow);
        }
        auto* inGame =
            dynamic_cast<InGameState*>(online.GetSubStates().GetState(SessionSubState::InGame));
        // The simulation is asked for only while InGame is the current sub-state. Elsewhere the
        // sample still has coins, items and statistics, but health, position and lane keep their
        // defaults.
        Simulation* simulation =
            inGame != nullptr && online.GetCurrentSubStateId() == SessionSubState::InGame
                ? inGame->GetSimulation()
                : nullptr;
        // An id of 0 stands for no entity, so it is not looked up.
        const uint16_t id = slots.GetEntityId(slot);
        if (Entity* entity = simulation != nullptr && id != 0 ? simulation->GetEntity(id) : nullptr)
        {
            player.health = entity->GetPools().Get(PoolId::Health, 3.0f);
            player.maxHealth = entity->GetStats().Get(StatId::MaxHealth, 3.0f);
            player.x = entity->GetPosition().x;
            player.y = entity->GetPosition().y;
            player.z = entity->GetPosition().z;
            player.lane = entity->GetLane();
            if (const auto* body = dynamic_cast<const PhysicsExtension*>(
                    entity->GetExtension(ExtensionType::Physics)))
            {
                // Turned into a sign: -1 at the camera's left edge, 1 at its right, 0 for anything
                // else.
                const int32_t edge = body->GetCameraEdge();
                player.edge = edge == PhysicsBodyStep::kEdgeLeft    ? -1
                              : edge == PhysicsBodyStep::kEdgeRight ? 1
                                                                    : 0;
            }
            player.attacking = entity->IsInState(CharacterStateId::Combo);
        }
        return player;
    }

    // What each slot's player currently holds, as far as it was sent. Comparing against it lets
    // the methods below send changes alone.
    std::array<Steering, PlayerSlots::kSlotCount> steering{};

    // Keys and pad controls a player steers with: the keyboard's (controller
    // 8) as the scripts bind them, or the pad the game opened as that
    // controller.
    void PushKeyChange(int32_t key, bool was, bool now)
    {
        if (was != now)
        {
            PushKey(key, now);
        }
    }

    // Brings the controls from what st records to what is wanted, sending just the differences,
    // then records the new state. along is negative for left, across positive for up. With the
    // default controls it lets go of the extra pad controls too. For a controller that is neither
    // the keyboard nor a plugged pad nothing is sent.
    void SetSteering(Steering& st, int32_t along, int32_t across, bool strike,
                     const MoveControls& controls = {})
    {
        if (st.controller == kKeyboardController)
        {
            // Each direction is its own key. Turning from left (-1) to right (1) releases A and
            // presses D within the same frame, and a direction that stays the same pushes nothing.
            PushKeyChange(SDL_SCANCODE_A, st.along < 0, along < 0);
            PushKeyChange(SDL_SCANCODE_D, st.along > 0, along > 0);
            PushKeyChange(SDL_SCANCODE_W, st.across > 0, across > 0);
            PushKeyChange(SDL_SCANCODE_S, st.across < 0, across < 0);
            PushKeyChange(SDL_SCANCODE_J, st.strike, strike);
        }
        else if (st.controller >= 0 && static_cast<size_t>(st.controller) < pads.size())
        {
            SDL_Joystick* pad = pads[static_cast<size_t>(st.controller)];
            if (st.along != along)
            {
                SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX,
                                           static_cast<Sint16>(along * 32767));
            }
            // The stick's y grows downwards.
            if (st.across != across)
            {
                SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTY,
                                           static_cast<Sint16>(-across * 32767));
            }
            // Striking and the attack control share one button. Comparing the combined value keeps
            // it down when one takes over from the other, where comparing them singly would send
            // changes the button does not need.
            const bool x = strike || controls.attack;
            if ((st.strike || st.held.attack) != x)
            {
                SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_X, x ? 1 : 0);
            }
            if (st.held.special != controls.special)
            {
                SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_Y,
                                             controls.special ? 1 : 0);
            }
            if (st.held.grab != controls.grab)
            {
                SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT,
                                           controls.grab ? 32767 : 0);
            }
            if (st.held.guard != controls.guard)
            {
                SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT,
                                           controls.guard ? 32767 : 0);
            }
            st.held = controls;
        }
        st.along = along;
        st.across = across;
        st.strike = strike;
    }

    // Space on the keyboard, A on a pad. Asking for the state it already has does nothing, so it
    // may be called at each frame.
    void SetConfirm(Steering& st, bool down)
    {
        if (st.confirmDown == down)
        {
            return;
        }
        if (st.controller == kKeyboardController)
        {
            PushKey(SDL_SCANCODE_SPACE, down);
        }
        else if (st.controller >= 0 && static_cast<size_t>(st.controller) < pads.size())
        {
            SDL_JoystickSetVirtualButton(pads[static_cast<size_t>(st.controller)],
                                         SDL_CONTROLLER_BUTTON_A, down ? 1 : 0);
        }
        st.confirmDown = down;
    }

    // Lets go of everything the player holds.
    void Release(Steering& st)
    {
        SetSteering(st, 0, 0, false);
        SetConfirm(st, false);
        // Back to 0 so that the next message gets its pause before the first press again.
        st.confirming = 0;
    }

    // Ends a steer step for all slots. The release has to come before the reset: a fresh Steering
    // no longer knows what is held, and the keys would stay down for the steps that follow. Only
    // the controller is kept.
    void StopSteering()
    {
        for (Steering& st : steering)
        {
            Release(st);
            st = Steering{st.controller};
        }
    }

    // One frame of a player whom a message holds until they confirm it:
    // they let go of the stick and the blows and press confirm, a third of
    // a second apart, until it goes. The first press waits a moment, as the
    // message takes confirms only once it has shown a while.
    void ConfirmMessage(Steering& st)
    {
        SetSteering(st, 0, 0, false);
        // Counts frames since the message took hold: 0 to 9 up, 10 to 19 down, 20 to 29 up again.
        // The first press thus comes on the eleventh frame and lasts ten.
        SetConfirm(st, st.confirming++ % 20 >= 10);
    }

    // One frame of one player going for their aim (TourSteer.h).
    void SteerPlayer(Steering& st, const PlayerSample& player, const SteerAim& aim)
    {
        // The decision is made in SteerPlayerFrame, which also gets st to keep what it remembers
        // between frames; this method counts the move if one begins and sends the controls.
        const SteerFrame frame = SteerPlayerFrame(st, player, aim);
        if (frame.moveBegun)
        {
            ++report->moves[static_cast<size_t>(aim.move)];
        }
        SetSteering(st, frame.along, frame.across, frame.strike, frame.controls);
    }

    // The host's session sets sail for the destination file, as the
    // character select's confirm does for home: a new voyage, entered at
    // the session's next step. Empty, or why it cannot.
    static std::string StartAt(FrontEnd& frontEnd, const std::string& file)
    {
        // Every condition is tested once and a refusal ends the run, so a script should wait for
        // the character select and choose a fighter before its start step.
        OnlineState* online = Online(frontEnd);
        if (online == nullptr || !frontEnd.IsCurrentState(Fjellbrand::StateId::Online) ||
            online->GetCurrentSubStateId() != SessionSubState::CharacterSelect)
        {
            return "start needs the character select";
        }
        NetworkSession* session = online->GetNetworkSession();
        if (session == nullptr || !session->IsHost() ||
            !online->GetPlayerSlots().AnyCharacterChosen())
        {
            return "start needs the host with a fighter chosen";
        }
        uint32_t id = 0;
        // Templates are looked up by an id made from the file's name, so the name has to be
        // written as the game writes it, prefix included.
        GetFilenameId(id, file.c_str());
        ITemplateLoader* loader = frontEnd.GetTemplateLoader();
        const GameTemplate* destination =
            loader != nullptr ? loader->GetTemplate(TemplateType::Destination, id) : nullptr;
        if (destination == nullptr)
        {
            return "no destination " + file;
        }
        // The checks above come first, so a refused start leaves the session's voyage as it was.
        online->ResetVoyage();
        online->SetNextDestination(destination);
        // A destination with a name is announced first, as when sailing
        // there from the map.
        const auto* level = dynamic_cast<const DestinationTemplate*>(destination);
        // A nameText of -1 means there is no name to announce. Such a destination, and a template
        // that is no DestinationTemplate, goes straight into the game.
        online->ChangeSubState(level != nullptr && level->nameText != -1
                                   ? SessionSubState::DestinationAnnounce
                                   : SessionSubState::InGame);
        return "";
    }

    // Every player with a living fighter goes for their aim this frame.
    void Steer(const PlayStep& s)
    {
        FrontEnd* frontEnd = game != nullptr ? game->GetFrontEnd() : nullptr;
        OnlineState* online = frontEnd != nullptr ? Online(*frontEnd) : nullptr;
        const bool inGame = online != nullptr &&
                            frontEnd->IsCurrentState(Fjellbrand::StateId::Online) &&
                            online->GetCurrentSubStateId() == SessionSubState::InGame;
        for (uint32_t slot = 0; slot < PlayerSlots::kSlotCount; ++slot)
        {
            Steering& st = steering[slot];
            // Outside the game the sample stays empty, so each slot falls into the release below.
            // A steer step can therefore last across a voyage's end without keys held in the
            // menus.
            const PlayerSample player = inGame ? Player(*online, slot) : PlayerSample{};
            SteerAim aim;
            if (player.slot < 0 || player.health <= 0.0f)
            {
                Release(st);
                continue;
            }
            // The slot has changed controllers, or is steered for the first time. What was held is
            // let go on the old controller first, since Release sends to the one st names; then
            // the slot starts afresh.
            if (st.controller != player.controller)
            {
                Release(st);
                st = Steering{player.controller};
            }
            // Held, a player goes nowhere: the test's steer is not asked.
            if (player.heldByMessage)
            {
                ConfirmMessage(st);
                continue;
            }
            // Asks the test where this player should go. The answer is written to aim; false means
            // there is no target at the moment, and the player stands still with nothing held.
            if (!driver->steer(*game, s.target, player, aim))
            {
                Release(st);
                continue;
            }
            // The message has gone, perhaps with confirm still down. The button is lifted before
            // steering resumes, and the count returns to 0 for the next message.
            if (st.confirming > 0)
            {
                SetConfirm(st, false);
                st.confirming = 0;
            }
            SteerPlayer(st, player, aim);
        }
    }

    // Adds one entry per slot that has a character, under the given name. Outside the session it
    // adds nothing, and the step still counts as done.
    void Sample(const std::string& point)
    {
        FrontEnd* frontEnd = game != nullptr ? game->GetFrontEnd() : nullptr;
        OnlineState* online = frontEnd != nullptr ? Online(*frontEnd) : nullptr;
        if (online == nullptr || !frontEnd->IsCurrentState(Fjellbrand::StateId::Online))
        {
            return;
        }
        for (uint32_t slot = 0; slot < PlayerSlots::kSlotCount; ++slot)
        {
            PlayerSample player = Player(*online, slot);
            if (player.slot >= 0)
            {
                player.point = point;
                report->players.push_back(player);
            }
        }
    }

    // Keeps the latest sample of each slot, refreshed at each frame, because the session may be
    // gone by the time the program ends. A slot whose player left keeps the last one taken.
    // PlayDriver::Run appends them to the report under "end".
    void NoteLastSeen(FrontEnd& frontEnd)
    {
        OnlineState* online = Online(frontEnd);
        if (online == nullptr || !frontEnd.IsCurrentState(Fjellbrand::StateId::Online))
        {
            return;
        }
        for (uint32_t slot = 0; slot < PlayerSlots::kSlotCount; ++slot)
        {
            PlayerSample player = Player(*online, slot);
            if (player.slot >= 0)
            {
                player.point = "end";
                lastSeen[slot] = player;
            }
        }
    }

    // Records changes, not frames, in the report, and refreshes current and shown. Frame calls it
    // ahead of the steps, so the waits decide on what holds in the same frame.
    void Observe(FrontEnd& frontEnd)
    {
        int32_t stateId = FrontEnd::kNoStateId;
        // The ids of the front-end states, the same range of 1 to 4 that IsStateName and
        // StateNames use.
        for (int32_t id : {1, 2, 3, 4})
        {
            if (frontEnd.IsCurrentState(id))
            {
                stateId = id;
            }
        }
        std::string name = StateName(stateId);
        auto* online = dynamic_cast<OnlineState*>(frontEnd.GetState(Fjellbrand::StateId::Online));
        if (stateId == Fjellbrand::StateId::Online && online != nullptr)
        {
            name += std::string("/") + SubStateName(online->GetCurrentSubStateId());
        }
        // Written on a change alone, so the list is the path through the states; one entered twice
        // with another between them is listed twice.
        if (name != current)
        {
            current = name;
            report->states.push_back(name);
        }
        // Losing the destination is remembered but not listed. Sailing to the same place again
        // after that counts as a change and is listed once more.
        if (online != nullptr && online->GetCurrentDestination() != destination)
        {
            destination = online->GetCurrentDestination();
            if (destination != nullptr)
            {
                report->destinations.push_back(destination->GetFileName());
            }
        }
        if (driver->census)
        {
            // What loads for a destination before the session names it counts
            // where the run was then (the map, the voyage's start).
            Census::SetPlace(destination != nullptr ? destination->GetFileName() : current);
        }
        ScreenManager& screens = frontEnd.GetScreenManager();
        for (int32_t i = 0; i < screens.GetScreenCount(); ++i)
        {
            UIScreen* screen = screens.GetScreen(i);
            if (screen == nullptr)
            {
                continue;
            }
            const std::string& screenName = screen->GetName();
            const bool isShown = frontEnd.IsScreenShown(i);
            // Screens are told apart by name. One that appears is noted as "+NAME" and one that
            // goes as "-NAME", which is what SawScreen searches for.
            const auto at = std::find(shown.begin(), shown.end(), screenName);
            if (isShown && at == shown.end())
            {
                shown.push_back(screenName);
                report->screens.push_back("+" + screenName);
            }
            else if (!isShown && at != shown.end())
            {
                shown.erase(at);
                report->screens.push_back("-" + screenName);
            }
        }
    }

    // Tests a wait against this frame: a sync asks the test, a focus asks the shown screens, and a
    // screen or state is compared with what Observe stored.
    bool Matches(const PlayStep& s)
    {
        if (s.kind == PlayStep::Kind::Sync)
        {
            // With no sync function set a sync holds at once, so a script with sync points also
            // runs unattended.
            return !driver->sync || driver->sync(s.name);
        }
        if (s.kind == PlayStep::Kind::WaitFocus)
        {
            return FocusIs(s.name);
        }
        if (s.kind == PlayStep::Kind::WaitScreen)
        {
            // Screens keep their names in capitals.
            std::string name = s.name;
            // So "OptionsV2Screen" in a script finds "OPTIONSV2SCREEN". The unsigned char
            // parameter keeps bytes above 127 from reaching toupper as negative numbers.
            std::transform(name.begin(), name.end(), name.begin(),
                           [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
            return std::find(shown.begin(), shown.end(), name) != shown.end();
        }
        if (current == s.name)
        {
            return true;
        }
        // A sub-state may be named alone: with "Online/InGame" current, both "Online/InGame" and
        // "InGame" match.
        const auto slash = current.find('/');
        return slash != std::string::npos && current.substr(slash + 1) == s.name;
    }

    // The wait a step's "until" names.
    static PlayStep Until(const PlayStep& s)
    {
        // Matches looks at the kind and the name, and a step with an until keeps the awaited name
        // in its own name field, so a copy with the kind exchanged is enough.
        PlayStep wait = s;
        wait.kind = s.until;
        return wait;
    }

    // True if the focused element of at least one shown screen has the name. Several screens may
    // be shown at once, so a first one without a match does not end the search.
    bool FocusIs(const std::string& name)
    {
        FrontEnd* frontEnd = game != nullptr ? game->GetFrontEnd() : nullptr;
        if (frontEnd == nullptr)
        {
            return false;
        }
        const uint32_t hash = HashName(name.c_str());
        ScreenManager& screens = frontEnd->GetScreenManager();
        for (int32_t i = 0; i < screens.GetScreenCount(); ++i)
        {
            UIScreen* screen = screens.GetScreen(i);
            UIElement* focused =
                screen != nullptr && frontEnd->IsScreenShown(i) ? screen->GetFocused() : nullptr;
            if (focused != nullptr && focused->GetNameHash() == hash)
            {
                return true;
            }
        }
        return false;
    }

    // Each word ends in a space, ready for the name that follows it in a message.
    static const char* KindWord(PlayStep::Kind kind)
    {
        switch (kind)
        {
        case PlayStep::Kind::WaitScreen:
            return "screen ";
        case PlayStep::Kind::WaitFocus:
            return "focus ";
        case PlayStep::Kind::Sync:
            return "sync ";
        default:
            return "state ";
        }
    }

    // Notes the reason and asks the program to quit as a closed window would, so its normal
    // shutdown runs. It does not leave the calling method; callers return or break themselves. As
    // no step runs after it, a later step cannot replace the reason.
    void Fail(const std::string& why)
    {
        report->failure = why;
        quitSent = true;
        PushQuit();
    }

    // The program waits on its loader threads: the title's resources, or
    // what the next front-end state needs. They work in real time while
    // the program's frames run as fast as the machine allows, so how many
    // frames a load takes says nothing of the game; the script waits, as a
    // player waits out a loading screen, and its time-outs stand still.
    std::chrono::steady_clock::time_point loadingSince;
    // Marks that the frame before was spent loading too, so that loadingSince is set only at the
    // first frame of a load.
    bool wasLoading = false;
    // The frames the script has run in (those not spent loading).
    int32_t scriptFrames = 0;

    void Next() { GoTo(step + 1); }

    // Moves the script to a step and clears the counters, so that step starts at frame 0 when the
    // next script frame comes.
    void GoTo(size_t next)
    {
        step = next;
        framesInStep = 0;
        pressesLeft = 0;
        // A repeat jumps backwards, so the highest step reached is kept: going from step 5 back to
        // step 3 leaves the count at 5.
        report->stepsDone = std::max(report->stepsDone, static_cast<int32_t>(step));
    }

    // Plays one frame: the clock first, then observation, then the tests that can hold the script,
    // then one step. A step that finishes only moves the index, so the next one begins a frame
    // later and two down lines in a row go down one frame apart.
    void Frame(App& app)
    {
        clock.AdvanceSeconds(kFrameSeconds);
        game = &app;
        FrontEnd* frontEnd = app.GetFrontEnd();
        if (frontEnd == nullptr)
        {
            return;
        }
        // Waits for the front end to exist, and comes before the first step, which may already
        // speak to a pad.
        if (!padsPlugged)
        {
            PlugPads();
        }
        Observe(*frontEnd);
        NoteLastSeen(*frontEnd);
        // Behind the observation, so states and players are still recorded while the program shuts
        // down.
        if (quitSent)
        {
            return;
        }
        const bool loading = fjtest::WaitsOnLoaders(*frontEnd);
        if (loading)
        {
            const auto now = std::chrono::steady_clock::now();
            // The first loading frame sets the start and the following ones keep it. This is
            // measured in real time because the test clock says nothing about how long the loader
            // threads have worked.
            loadingSince = wasLoading ? loadingSince : now;
            wasLoading = true;
            ++report->loadingFrames;
            if (std::chrono::duration<double>(now - loadingSince).count() > kLoaderLimitSeconds)
            {
                Fail("the program was still loading after " +
                     std::to_string(static_cast<int>(kLoaderLimitSeconds)) + " s; the state was " +
                     current);
            }
            // Leaves without touching framesInStep or scriptFrames, which is what stops waits,
            // holds and time-outs. A key that was down stays down through the load.
            return;
        }
        wasLoading = false;
        ++scriptFrames;
        if (step >= steps->size())
        {
            // The script is done: the program should be on its way out.
            if (++framesAfterScript > static_cast<int32_t>(timeoutSeconds * 60.0))
            {
                Fail("the program did not end after the last step; the state was " + current);
            }
            return;
        }
        const PlayStep& s = (*steps)[step];
        // Counts up from 0, so frame is 0 on the step's first script frame, which is when presses
        // and holds send their key.
        const int32_t frame = framesInStep++;
        switch (s.kind)
        {
        case PlayStep::Kind::Pause:
            // The 0.5 rounds to the nearest frame: 1.5 s gives 90, reached at frame 89, the
            // ninetieth. A time that rounds to 0 still takes one frame.
            if (frame + 1 >= static_cast<int32_t>(s.seconds * 60.0 + 0.5))
            {
                Next();
            }
            break;
        case PlayStep::Kind::WaitState:
        case PlayStep::Kind::WaitScreen:
        case PlayStep::Kind::WaitFocus:
            // Tested before the time-out, so something that arrives on the very last frame still
            // counts. With 90 s the wait fails at frame 5400.
            if (Matches(s))
            {
                Next();
            }
            else if (frame >= static_cast<int32_t>(timeoutSeconds * 60.0))
            {
                Fail("line " + std::to_string(s.line) + ": " + KindWord(s.kind) + s.name +
                     " never came; the state was " + current);
            }
            break;
        case PlayStep::Kind::Press:
        {
            if (frame == 0)
            {
                pressesLeft = s.count;
            }
            // Position within the current press of 20 frames, down in the first half and resting
            // in the second.
            const int32_t beat = frame % (2 * kPressFrames);
            if (s.until != PlayStep::Kind::Pause)
            {
                // Looked at only where a new press would begin, so a press under way is completed
                // and its key comes up. If the condition holds from the start, no key is pressed.
                if (beat == 0 && Matches(Until(s)))
                {
                    Next();
                    break;
                }
                if (frame >= static_cast<int32_t>(timeoutSeconds * 60.0))
                {
                    Fail("line " + std::to_string(s.line) + ": " + KindWord(s.until) + s.name +
                         " never came; the state was " + current);
                    break;
                }
                // Set anew at each frame, so the countdown below goes from 2 to 1 and does not
                // reach 0: only the condition or the time-out ends such a press.
                pressesLeft = 2;
            }
            if (beat == 0)
            {
                Push(s, true);
            }
            else if (beat == kPressFrames)
            {
                Push(s, false);
            }
            else if (beat == 2 * kPressFrames - 1 && --pressesLeft == 0)
            {
                Next();
            }
            break;
        }
        case PlayStep::Kind::Hold:
            if (frame == 0)
            {
                Push(s, true);
            }
            // The release falls on the hold's last frame: 0.5 s goes down at frame 0 and up at
            // frame 29. A hold of a single frame sends both at once.
            if (frame + 1 >= static_cast<int32_t>(s.seconds * 60.0 + 0.5))
            {
                Push(s, false);
                Next();
            }
            break;
        case PlayStep::Kind::Sample:
            Sample(s.name);
            Next();
            break;
        case PlayStep::Kind::Repeat:
            // Noted on arrival at the repeat itself. The end jumps to the step after it, so the
            // rounds share one time-out, while an inner repeat gets a fresh one in each round of
            // the outer.
            repeatStarts[step] = scriptFrames;
            if (Matches(Until(s)))
            {
                // Load stored the index of the matching end in count. Going one past it skips the
                // block, so its steps may not run at all.
                GoTo(static_cast<size_t>(s.count) + 1);
            }
            else
            {
                Next();
            }
            break;
        case PlayStep::Kind::End:
        {
            // For an end, count is the index of its repeat. The condition is read from that step,
            // since the end has no name of its own.
            const size_t top = static_cast<size_t>(s.count);
            const PlayStep& repeat = (*steps)[top];
            if (Matches(Until(repeat)))
            {
                Next();
            }
            else if (scriptFrames - repeatStarts[top] >=
                     static_cast<int32_t>(timeoutSeconds * 60.0))
            {
                Fail("line " + std::to_string(repeat.line) + ": " + KindWord(repeat.until) +
                     repeat.name + " never came; the state was " + current);
            }
            else
            {
                GoTo(top + 1);
            }
            break;
        }
        case PlayStep::Kind::Close:
            // The script is done with it: the program should now end.
            PushQuit();
            // quitSent stays false, so steps after the close still run and the time-out after the
            // last step watches that the program does end.
            Next();
            break;
        case PlayStep::Kind::Down:
        case PlayStep::Kind::Up:
            Push(s, s.kind == PlayStep::Kind::Down);
            Next();
            break;
        case PlayStep::Kind::Capture:
        {
            auto* render = app.GetSystemModules()->GetEngineModules().renderInterface;
            // Without a folder from the test, pictures go next to the program's log. Both folders
            // end with a slash.
            const std::string folder = captureFolder.empty() ? preferences : captureFolder;
            if (render == nullptr || !CaptureWindow(*render, folder + s.name + ".png"))
            {
                Fail("line " + std::to_string(s.line) + ": the frame could not be saved as " +
                     folder + s.name + ".png (the log says why)");
            }
            Next();
            break;
        }
        case PlayStep::Kind::Steer:
        {
            // Pause in until means that the step names no condition and its seconds count.
            const bool timed = s.until == PlayStep::Kind::Pause;
            if (!driver->steer)
            {
                Fail("line " + std::to_string(s.line) + ": steer has no steer to ask");
            }
            else if (timed ? frame >= static_cast<int32_t>(s.seconds * 60.0 + 0.5)
                           : Matches(Until(s)))
            {
                // Whatever the players hold has to be released before the step is left, or it
                // would stay pressed through the rest of the script.
                StopSteering();
                Next();
            }
            else if (!timed && frame >= static_cast<int32_t>(timeoutSeconds * 60.0))
            {
                StopSteering();
                Fail("line " + std::to_string(s.line) + ": " + KindWord(s.until) + s.name +
                     " never came; the state was " + current);
            }
            else
            {
                Steer(s);
            }
            break;
        }
        case PlayStep::Kind::Sync:
            // Has no time-out: the script stays here for as long as the test says no.
            if (!driver->sync || driver->sync(s.name))
            {
                Next();
            }
            break;
        case PlayStep::Kind::Start:
            if (std::string why = StartAt(*frontEnd, s.name); !why.empty())
            {
                Fail("line " + std::to_string(s.line) + ": " + why);
                break;
            }
            Next();
            break;
        }
    }
};

// Called by the platform once a frame with the Run as context. The settings come before the
// script's step, and the switch of drawing and the test's own callback after it, so both see the
// step's effect.
void Hook(Platform& platform, int32_t frame, void* context)
{
    Run& run = *static_cast<Run*>(context);
    // frame counts from 0, so the number of frames run is one more.
    run.report->frames = frame + 1;
    if (auto* game = dynamic_cast<App*>(platform.GetGame()))
    {
        run.UsePlainFrames(platform, *game);
        run.Frame(*game);
        // A negative number leaves drawing as the program has it. Otherwise frames are drawn only
        // close to a capture, as far ahead as the test asks, so that what the picture depends on
        // has been drawn by then.
        if (run.driver->drawnBeforeCapture >= 0 && game->GetSystemModules() != nullptr)
        {
            if (RenderInterface* render =
                    game->GetSystemModules()->GetEngineModules().renderInterface)
            {
                // Worked out after Frame has moved on, so the distance is the one from the
                // script's new position. It is set at each frame, which turns drawing off again
                // once a capture is behind.
                render->SetDrawing(
                    FramesBeforeCapture(*run.steps, run.step, run.framesInStep, kPressFrames) <=
                    run.driver->drawnBeforeCapture);
            }
        }
        if (run.driver->onFrame)
        {
            run.driver->onFrame(*game, *run.report);
        }
    }
    else
    {
        // While the platform has no App yet, Frame does not run, so time is moved on here. One
        // frame advances the clock by one of the two paths, not by both.
        run.clock.AdvanceSeconds(kFrameSeconds);
    }
}

// RunProgram calls this with the platform before the frames start. The window size is set only if
// the driver names both a width and a height.
void Setup(Platform& platform, void* context)
{
    platform.SetFrameHook(Hook, context);
    const PlayDriver& driver = *static_cast<Run*>(context)->driver;
    if (driver.windowWidth > 0 && driver.windowHeight > 0)
    {
        platform.SetInitialWindowSize(driver.windowWidth, driver.windowHeight);
    }
}

// A word that is none of the others becomes WaitFocus, so callers check the word before they ask.
PlayStep::Kind WaitKind(const std::string& word)
{
    if (word == "state")
    {
        return PlayStep::Kind::WaitState;
    }
    if (word == "sync")
    {
        return PlayStep::Kind::Sync;
    }
    return word == "screen" ? PlayStep::Kind::WaitScreen : PlayStep::Kind::WaitFocus;
}

constexpr int32_t kMaxPads = 4;

// What a script may name after "state": a front-end state, a session
// sub-state, or the two as the driver tells them ("Online/InGame").
bool IsStateName(const std::string& name)
{
    // Tries the ids from one bound to the other, both included, so the names accepted are those
    // that StateName and SubStateName give.
    const auto known =
        [](const std::string& word, const char* (*nameOf)(int32_t), int32_t from, int32_t to)
    {
        for (int32_t id = from; id <= to; ++id)
        {
            if (word == nameOf(id))
            {
                return true;
            }
        }
        return false;
    };
    const size_t slash = name.find('/');
    if (slash != std::string::npos)
    {
        // The part before the first slash has to be "Online", the one state Observe writes a
        // sub-state for: "Online/InGame" passes, "MainMenu/InGame" does not.
        return name.substr(0, slash) == "Online" &&
               known(name.substr(slash + 1), &SubStateName, 0, 9);
    }
    return known(name, &StateName, 1, 4) || known(name, &SubStateName, 0, 9);
}

// The list for error messages. Sub-states start at 1, which leaves out "None", though IsStateName
// accepts it.
std::string StateNames()
{
    std::string names;
    for (int32_t id = 1; id <= 4; ++id)
    {
        names += std::string(names.empty() ? "" : ", ") + StateName(id);
    }
    for (int32_t id = 1; id <= 9; ++id)
    {
        names += std::string(", ") + SubStateName(id);
    }
    return names;
}

// A whole positive count.
bool ReadCount(const std::string& word, int32_t& count)
{
    char* end = nullptr;
    const long value = std::strtol(word.c_str(), &end, 10);
    // The word has to be used up, so "3x" is refused, and a number too big for long comes back as
    // its largest value and falls to the upper bound. count is left alone on a refusal.
    if (word.empty() || *end != '\0' || value <= 0 || value > 1000000)
    {
        return false;
    }
    count = static_cast<int32_t>(value);
    return true;
}

// Seconds above 0, an hour at most.
bool ReadSeconds(const std::string& word, double& seconds)
{
    char* end = nullptr;
    seconds = std::strtod(word.c_str(), &end);
    // The comparisons are false for a NaN and the upper bound keeps out infinity, so such words,
    // which strtod accepts, are refused. seconds is written even then; Load drops the step.
    return !word.empty() && *end == '\0' && seconds > 0.0 && seconds <= 3600.0;
}

// A share of an axis's reach, -1 to 1.
bool ReadShare(const std::string& word, double& share)
{
    char* end = nullptr;
    share = std::strtod(word.c_str(), &end);
    // As for seconds, a NaN fails both comparisons.
    return !word.empty() && *end == '\0' && share >= -1.0 && share <= 1.0;
}

// A pad's button or axis by its game-controller name.
bool PadControl(std::string name, PlayStep& step)
{
    // SDL's names for these controls are lower case ("leftshoulder", "dpup"), so the script may
    // write them in any case.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const SDL_GameControllerButton button = SDL_GameControllerGetButtonFromString(name.c_str());
    if (button != SDL_CONTROLLER_BUTTON_INVALID)
    {
        step.code = button;
        return true;
    }
    const SDL_GameControllerAxis axis = SDL_GameControllerGetAxisFromString(name.c_str());
    step.code = axis;
    // This flag decides in Push between moving an axis and pressing a button, as the code alone
    // could mean either.
    step.axis = true;
    return axis != SDL_CONTROLLER_AXIS_INVALID;
}

// SDL calls the key "Return", so "Enter" is translated. An unknown name gives
// SDL_SCANCODE_UNKNOWN, which ReadStep refuses. Words end at a space, so a key whose SDL name has
// two words, such as "Left Shift", cannot be written.
int32_t KeyCode(std::string name)
{
    if (name == "Enter")
    {
        name = "Return";
    }
    return static_cast<int32_t>(SDL_GetScancodeFromName(name.c_str()));
}

// Tells the bounds that ReadSeconds enforces, and has to follow them.
constexpr const char* kSecondsAre = "seconds above 0 and at most 3600";
constexpr const char* kKeyNames =
    "keys are SDL's key names: Return or Enter, Escape, Space, Backspace, Tab, Up, Down, Left, "
    "Right, A to Z, 0 to 9, F1 to F12, `, ...";
constexpr const char* kPadNames =
    "a pad's buttons are A, B, X, Y, Back, Start, LeftShoulder, RightShoulder, LeftStick, "
    "RightStick, DpUp, DpDown, DpLeft, DpRight, Guide; its axes LeftX, LeftY, RightX, RightY, "
    "LeftTrigger, RightTrigger";

// The wait named after "until" (or "repeat until", "wait"): its kind word
// and its name, checked; empty, or what is wrong with them.
std::string ReadUntil(std::istringstream& words, bool syncToo, const char* example,
                      PlayStep::Kind& kind, std::string& name)
{
    // Takes two words off the line and leaves the rest for ReadStep to judge. syncToo is false for
    // a press, which cannot wait for a sync.
    std::string word;
    const char* kinds = syncToo ? "state, screen, focus or sync" : "state, screen or focus";
    if (!(words >> word) ||
        !(word == "state" || word == "screen" || word == "focus" || (syncToo && word == "sync")))
    {
        return std::string("until takes ") + kinds + " and a name (" + example + ")";
    }
    if (!(words >> name))
    {
        return "until " + word + " needs a name (" + example + ")";
    }
    kind = WaitKind(word);
    // States come from a fixed list, so a misspelt one is refused before the program starts.
    // Screen and focus names are not checked and would show up only as a time-out.
    if (kind == PlayStep::Kind::WaitState && !IsStateName(name))
    {
        return "no state is named \"" + name + "\" (" + StateNames() + ")";
    }
    return std::string();
}

// One step from its verb and the words after it: empty, or what is wrong
// with the line and how to write it.
std::string ReadStep(const std::string& verb, std::istringstream& words, PlayStep& step)
{
    std::string word;
    std::string why;
    // Load has set the pad before, and 0 means the line had no "pad" in front.
    const bool keyboard = step.pad == 0;
    if (verb == "wait" && keyboard)
    {
        if (!(words >> word))
        {
            return std::string("wait needs ") + kSecondsAre +
                   ", or state, screen or focus and a name (wait 1.5, wait state MainMenu)";
        }
        if (word == "state" || word == "screen" || word == "focus")
        {
            step.kind = WaitKind(word);
            if (!(words >> step.name))
            {
                return "wait " + word + " needs a name (wait " + word + " " +
                       (word == "state"    ? "MainMenu"
                        : word == "screen" ? "OptionsV2Screen"
                                           : "ButtonYes") +
                       ")";
            }
            if (step.kind == PlayStep::Kind::WaitState && !IsStateName(step.name))
            {
                return "no state is named \"" + step.name + "\" (" + StateNames() + ")";
            }
        }
        else
        {
            step.kind = PlayStep::Kind::Pause;
            if (!ReadSeconds(word, step.seconds))
            {
                return std::string("a wait takes ") + kSecondsAre +
                       ", or state, screen or focus and a name, not \"" + word + "\"";
            }
        }
    }
    else if (verb == "press" || verb == "hold" || verb == "down" || verb == "up")
    {
        if (!(words >> word))
        {
            return verb + (keyboard ? " needs a key (" + verb + " Return)"
                                    : " needs a button or an axis (pad 1 " + verb + " A)");
        }
        // A key becomes a scancode and a pad's control an SDL button or axis number, both in
        // step.code; Push tells them apart by the pad and the axis flag.
        if (keyboard)
        {
            step.code = KeyCode(word);
            if (step.code == SDL_SCANCODE_UNKNOWN)
            {
                return "no key is named \"" + word + "\": " + kKeyNames;
            }
        }
        else if (!PadControl(word, step))
        {
            return "a pad has no button or axis named \"" + word + "\": " + kPadNames;
        }
        if (verb == "press")
        {
            step.kind = PlayStep::Kind::Press;
            if (step.axis)
            {
                return "an axis is held at a share of its reach, not pressed (pad " +
                       std::to_string(step.pad) + " hold " + word + " 1.0 2)";
            }
            std::string next;
            // The second word is optional. If there is none the failed read leaves the stream
            // failed, and the test for extra words at the end finds nothing.
            if (words >> next)
            {
                if (next == "until")
                {
                    why = ReadUntil(words, false, "press Return until screen MainMenuOptions",
                                    step.until, step.name);
                }
                else if (!ReadCount(next, step.count))
                {
                    why = "a press is made a whole number of times from 1 (press Down 3), not \"" +
                          next + "\"";
                }
            }
        }
        else
        {
            step.kind = verb == "hold"   ? PlayStep::Kind::Hold
                        : verb == "down" ? PlayStep::Kind::Down
                                         : PlayStep::Kind::Up;
            std::string value;
            // An axis reads its share before the seconds: in "pad 1 hold LeftX 1.0 2" the share is
            // 1.0 and the time 2. An up takes neither, as it centres the axis.
            if (step.axis && verb != "up" && (!(words >> value) || !ReadShare(value, step.value)))
            {
                return "an axis is held at a share of its reach from -1 to 1 (pad " +
                       std::to_string(step.pad) + " " + verb + " " + word + " 1.0" +
                       (verb == "hold" ? " 2" : "") + ")" +
                       (value.empty() ? std::string() : ", not \"" + value + "\"");
            }
            std::string seconds;
            if (verb == "hold" && (!(words >> seconds) || !ReadSeconds(seconds, step.seconds)))
            {
                return std::string("hold needs how long, in ") + kSecondsAre + " (" +
                       (keyboard ? "hold Right 2" : "pad 1 hold A 0.5") + ")" +
                       (seconds.empty() ? std::string() : ", not \"" + seconds + "\"");
            }
        }
    }
    else if (!keyboard)
    {
        return "a pad's step presses, holds, downs or ups one of its controls (pad 1 press A), "
               "not \"" +
               verb + "\"";
    }
    else if (verb == "capture")
    {
        step.kind = PlayStep::Kind::Capture;
        // Checked with the ending, as that is the file name Frame appends to the folder.
        if (!(words >> step.name) || !IsSafeCaptureName(step.name + ".png"))
        {
            return "a capture needs a picture's name of letters, digits, '.', '-' and '_' "
                   "(capture title)";
        }
    }
    else if (verb == "repeat")
    {
        step.kind = PlayStep::Kind::Repeat;
        if (!(words >> word) || word != "until")
        {
            return "repeat runs until something holds (repeat until state InGame)";
        }
        // Fills the condition only; the index of the matching end is put into count by Load, once
        // that end is read.
        why = ReadUntil(words, true, "repeat until state InGame", step.until, step.name);
    }
    else if (verb == "end")
    {
        step.kind = PlayStep::Kind::End;
    }
    else if (verb == "close")
    {
        step.kind = PlayStep::Kind::Close;
    }
    else if (verb == "sample")
    {
        step.kind = PlayStep::Kind::Sample;
        if (!(words >> step.name))
        {
            return "sample needs a name to note the players under (sample start)";
        }
    }
    else if (verb == "steer")
    {
        step.kind = PlayStep::Kind::Steer;
        // The target has a field of its own because name is needed for what the until waits for:
        // "steer smith until sync at" has target smith and name at.
        if (!(words >> step.target >> word))
        {
            return "steer needs a target and how long: seconds, or until something holds "
                   "(steer foe 30, steer smith until sync at)";
        }
        if (word == "until")
        {
            why = ReadUntil(words, true, "steer smith until sync at", step.until, step.name);
        }
        else if (!ReadSeconds(word, step.seconds))
        {
            return std::string("steer takes ") + kSecondsAre +
                   " or until something holds (steer foe 30), not \"" + word + "\"";
        }
    }
    else if (verb == "sync" || verb == "start")
    {
        step.kind = verb == "sync" ? PlayStep::Kind::Sync : PlayStep::Kind::Start;
        if (!(words >> step.name))
        {
            return verb == "sync" ? "sync needs a name (sync leave)"
                                  : "start needs a destination's file "
                                    "(start DATA:Destinations\\Gallery.destination)";
        }
    }
    else
    {
        return "no step begins with \"" + verb +
               "\": wait, press, hold, down, up, pad, capture, sample, repeat, end, sync, steer, "
               "start or close (fjplay --help tells each)";
    }
    // Comes before the test for extra words, so a line with a bad condition or count is told of
    // that first.
    if (!why.empty())
    {
        return why;
    }
    // Nothing may follow what a step reads.
    if (words >> word)
    {
        return "\"" + word + "\" follows a whole step: one step a line";
    }
    return std::string();
}

} // namespace

// Compares the whole recorded name: "Online/InGame" has to be given in full, where a script's wait
// also takes "InGame".
bool PlayReport::SawState(const std::string& state) const
{
    return std::find(states.begin(), states.end(), state) != states.end();
}

// In the order noted, by slot within one sample. A sample step run again inside a repeat adds its
// players again under the same name; "end" gives each slot as last seen.
std::vector<PlayerSample> PlayReport::PlayersAt(const std::string& point) const
{
    std::vector<PlayerSample> at;
    std::copy_if(players.begin(), players.end(), std::back_inserter(at),
                 [&](const PlayerSample& player) { return player.point == point; });
    return at;
}

// True if the screen came up at some time, even if it has gone since. The name has to be in
// capitals as the game keeps it, since it is not converted here.
bool PlayReport::SawScreen(const std::string& screen) const
{
    return std::find(screens.begin(), screens.end(), "+" + screen) != screens.end();
}

std::vector<std::string> PlayReport::FaultLines() const
{
    // Searched as parts of the lower-cased line. The space in "not " keeps words like "note" and
    // "nothing" from counting.
    static const char* const kFaultWords[] = {
        "fatal", "error",   "refused", "failed",  "cannot",     "can't",   "could not",
        "not ",  "missing", "unknown", "invalid", "ends early", "dropped", "overflow",
    };
    std::vector<std::string> lines;
    std::istringstream text(log);
    std::string line;
    while (std::getline(text, line))
    {
        // SDL's own word on the host (a udev symbol it looks for, say).
        if (line.find("-SDL: ") != std::string::npos)
        {
            continue;
        }
        std::string lower = line;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        for (const char* word : kFaultWords)
        {
            if (lower.find(word) != std::string::npos)
            {
                lines.push_back(line);
                // One hit is enough, so a line with several of the words is listed once, in its
                // own spelling.
                break;
            }
        }
    }
    return lines;
}

// The counts and the failure go on the first line, then one line each for states, screens and
// destinations, present even when empty.
std::string PlayReport::Summary() const
{
    std::string text = "exit " + std::to_string(exitStatus) + " after " + std::to_string(frames) +
                       " frames (" + std::to_string(loadingFrames) + " of them loading), " +
                       std::to_string(stepsDone) + " steps done";
    if (!failure.empty())
    {
        text += "; " + failure;
    }
    auto list = [&](const char* title, const std::vector<std::string>& items)
    {
        text += std::string("\n") + title + ":";
        for (const std::string& item : items)
        {
            text += " " + item;
        }
    };
    list("states", states);
    list("screens", screens);
    list("destinations", destinations);
    return text;
}

bool PlayDriver::Load(const std::string& script, std::string& error)
{
    m_steps.clear();
    std::istringstream lines(script);
    std::string text;
    int32_t number = 0;
    // The repeats not yet ended, by step.
    std::vector<size_t> open;
    while (std::getline(lines, text))
    {
        // Blank lines and remarks count too, so the numbers in messages are those an editor shows.
        ++number;
        // Told without the line itself: its text would end at the byte
        // wherever it is written.
        const size_t nul = text.find('\0');
        if (nul != std::string::npos)
        {
            error = "line " + std::to_string(number) + ": a NUL byte at character " +
                    std::to_string(nul + 1) + ": a script is plain text";
            return false;
        }
        std::istringstream words(text);
        std::string verb;
        // The first word decides, so a # may stand behind spaces at the start of a line.
        if (!(words >> verb) || verb[0] == '#')
        {
            continue;
        }
        PlayStep step;
        step.line = number;
        std::string why;
        if (verb == "pad")
        {
            std::string pad;
            // Reads over verb, so what follows sees the pad's action as the verb and need not know
            // of the prefix.
            if (!(words >> pad >> verb))
            {
                why = "a pad's step names the pad, 1 to 4, and what it does (pad 1 press A)";
            }
            else if (!ReadCount(pad, step.pad) || step.pad > kMaxPads)
            {
                why =
                    "pads are numbered 1 to " + std::to_string(kMaxPads) + ", not \"" + pad + "\"";
            }
        }
        if (why.empty())
        {
            why = ReadStep(verb, words, step);
        }
        // Blocks pair up: an end closes the latest open repeat.
        if (why.empty() && step.kind == PlayStep::Kind::Repeat)
        {
            // The step is not in the list yet, so the present size is the index it will get.
            open.push_back(m_steps.size());
        }
        else if (why.empty() && step.kind == PlayStep::Kind::End)
        {
            if (open.empty())
            {
                why = "an end with no repeat open before it";
            }
            else
            {
                // Links the pair both ways: with a repeat at index 2 and its end at 5, the end's
                // count becomes 2 and the repeat's 5. Frame uses these as jump targets.
                step.count = static_cast<int32_t>(open.back());
                m_steps[open.back()].count = static_cast<int32_t>(m_steps.size());
                open.pop_back();
            }
        }
        if (!why.empty())
        {
            // The line is quoted without the blanks around it and without the carriage return of a
            // Windows line end.
            const size_t first = text.find_first_not_of(" \t");
            const size_t last = text.find_last_not_of(" \t\r");
            error = "line " + std::to_string(number) + ": \"" +
                    text.substr(first, last - first + 1) + "\": " + why;
            m_steps.clear();
            return false;
        }
        m_steps.push_back(step);
    }
    if (!open.empty())
    {
        // Names the innermost repeat still open, the one the next end would have closed.
        error = "line " + std::to_string(m_steps[open.back()].line) +
                ": the repeat has no end: a line \"end\" closes it";
        m_steps.clear();
        return false;
    }
    return true;
}

// Blocks until the program has ended and returns what was seen. It works on settings of the whole
// process, so two runs must not overlap. Failures of the script are told in the report's failure,
// not thrown.
PlayReport PlayDriver::Run(const std::vector<std::string>& arguments)
{
    PlayReport report;
    bool recording = false;
    // Looks at each argument together with the one after it, so a -gpu in last place, without a
    // value, is passed over.
    for (size_t i = 0; i + 1 < arguments.size(); ++i)
    {
        recording = recording || (arguments[i] == "-gpu" &&
                                  strcasecmp(arguments[i + 1].c_str(), "recording") == 0);
    }
    // The recording backend draws nothing, so a capture would fail only when
    // the script reaches it, minutes in: say so before the program starts.
    const auto capture =
        std::find_if(m_steps.begin(), m_steps.end(),
                     [](const PlayStep& s) { return s.kind == PlayStep::Kind::Capture; });
    if (recording && capture != m_steps.end())
    {
        report.failure = "line " + std::to_string(capture->line) +
                         ": capture saves what the window shows, and the recording backend "
                         "(-gpu recording) draws nothing: run the game with -gpu gl";
        return report;
    }
    fjtest::TempDir home;
    shelltest::UseHeadlessDrivers();
    // Set before RunProgram, so the program keeps its preferences and its log inside the temporary
    // folder and not in the user's own.
    setenv("XDG_DATA_HOME", home.Path().c_str(), 1);
    // The headless window never has the focus, and SDL keeps a pad's presses
    // from a window without it; a player's pads speak to the window in front.
    setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
    App::SetArchivePathForTesting(shelltest::SampleArchive());

    // The qualifier is needed: inside this method plain Run means PlayDriver::Run.
    e2e::Run run;
    run.driver = this;
    run.steps = &m_steps;
    run.report = &report;
    run.timeoutSeconds = timeoutSeconds;
    // The run's own clock fixes the calendar until it goes, with the run.
    run.clock.SetCalendarSeconds(calendarSeconds);
    run.captureFolder = captureFolder;
    if (!run.captureFolder.empty() && run.captureFolder.back() != '/')
    {
        run.captureFolder += '/';
    }
    // One entry for each step, so a repeat finds its start by its own index; the other entries go
    // unused.
    run.repeatStarts.assign(m_steps.size(), 0);
    run.plainFrames = recording;
    // Has to be the folder the program makes for itself under XDG_DATA_HOME, since the log is read
    // from here afterwards.
    run.preferences = home.File("Torve Entertainment Inc/Fjellbrand/");
    std::vector<const char*> argv = {"fjellbrand"};
    for (const std::string& argument : arguments)
    {
        // These point into the strings of arguments, which outlive the call of RunProgram.
        argv.push_back(argument.c_str());
    }
    if (census)
    {
        Census::Begin();
    }
    // Setup gets the address of run and installs the hook, so the whole script is played within
    // this call.
    report.exitStatus = RunProgram(static_cast<int>(argv.size()), argv.data(), Setup, &run);
    if (census)
    {
        report.census = Census::End();
    }
    // A last press or hold may end the program before its key is up.
    const bool inLastStep = run.step + 1 == m_steps.size() && run.framesInStep > 0 &&
                            (m_steps.back().kind == PlayStep::Kind::Press ||
                             m_steps.back().kind == PlayStep::Kind::Hold);
    if (inLastStep)
    {
        report.stepsDone = static_cast<int32_t>(m_steps.size());
    }
    else if (report.failure.empty() && run.step < m_steps.size())
    {
        report.failure = "the program ended before line " + std::to_string(m_steps[run.step].line) +
                         "; the state was " + run.current;
    }
    // Read once the program has returned, and before onFinished, which may do as it likes with the
    // folder.
    report.log = ReadText(run.preferences + "Log.txt");
    if (onFinished)
    {
        onFinished(run.preferences);
    }
    // Added behind the samples the script took, so PlayersAt("end") finds them. Slots that had no
    // fighter during the run are left out.
    for (const PlayerSample& player : run.lastSeen)
    {
        if (player.slot >= 0)
        {
            report.players.push_back(player);
        }
    }

    // From here on the process-wide state the run set up or the program left behind is cleared, so
    // the next run in this process starts anew. The early return above comes before any of it is
    // touched and has nothing to undo.
    App::SetArchivePathForTesting(std::string());
    CommandLine::Clear();
    ResetLogForTesting();
    ResetGameRunningForTesting();
    window::UninstallCrashHandler();
    unsetenv("XDG_DATA_HOME");
    unsetenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS");
    return report;
}

} // namespace e2e
