#pragma once
// A count of the kinds of things a run makes and runs, for tools and tests
// that want to know which parts of the engine a played game reached. Each
// kind is counted twice:
// - made: the factory or reader that builds it has just built one (an
//   extension of a template type, a scene element read from a file, a
//   render command queued, ...), or the machine that holds it entered it;
// - run: one did its work in a played level or screen (a state updated, an
//   extension updated on a spawned entity, a scene element spawned into a
//   level, a render command executed, ...).
// What each category counts as made and run is noted beside it below. A kind
// that is made and never run was loaded for nothing.
//
// Nothing is counted until a listener is installed, which only tools and
// tests do: without one a report costs one relaxed atomic load and a branch.
//
// The listener may be called from any thread (resources load on their own
// threads, render commands are built on the game's); it must lock what it
// keeps. Install and remove it while no other thread runs game code.
#include <atomic>
#include <cstdint>

enum class CensusCategory : uint8_t
{
    EntityExtension,    // made: built for an entity; run: did its work (updated on a
                        // spawned entity, a combo chosen)
    ExtensionTemplate,  // made: read from a template file; run: its extension did its work,
                        // or (for templates that build none) the code that reads it acted
    EntityState,        // made: entered; run: updated (by the state's class)
    DestinationEvent,   // made: made for a placed chunk; run: fired and updated
    TriggerResultNode,  // made: node template read; run: a node started in a trigger
    MovingChunk,        // made: a placed chunk's behaviour; run: stepped on the host
    AttackPatternNode,  // made: node read; run: did its work in a playing pattern (an
                        // attack loosed, an entity spawned, an override or a puppet shown)
    ProceduralElement,  // made: read; run: executed for a placed chunk or background
    SceneElement,       // made: read; run: put what it names into a level (a puppet, image,
                        // model, effect, sound, light, path or entity placed)
    VisualEffectObject, // made: object template read; run: updated in a spawned effect
    EmitterShape,       // made: read; run: a particle emitted from it
    PuppetNode,         // made: read; run: posed in a puppet instance
    SpriteNode,         // made: read; run: updated in a sprite instance
    PhysicsElement,     // made: read; run: at work in a stepped physics puppet (a body or
                        // particle moved, a joint held its bodies, a push pushed, a link,
                        // bone or shown puppet placed)
    UIElement,          // made: built from a screen file; run: drawn while visible
    FrontEndState,      // made: entered; run: updated (by state id)
    MainMenuPage,       // made: entered; run: updated (by page id)
    SessionSubState,    // made: entered; run: updated (by sub-state id)
    InGameSubState,     // made: entered; run: updated (by sub-state id)
    Dialog,             // made: shown; run: updated while shown (by dialog id)
    Pane,               // made: entered; run: updated as its panel's pane (by pane id)
    RenderCommand,      // made: queued; run: executed by the render step (by class)
    ComboState,         // made: settings read for a combo node; run: updated as the move
    AIState,            // made: entered; run: updated (by AI state id)
    EventAction,        // made: read from an event container; run: fired or started
    TemplateKind,       // made: a template of the kind loaded; run: one put to use in play
                        // (a group: when it gave a wave its line-up)
    EntityTemplate,     // made: an entity built from it; run: spawned, or paid out as a pickup
    NetMessage,         // made: sent to a peer; run: a handler acted on one a peer sent
                        // (after its checks of sender, slot and owner), by type id
    SoundEvent,         // made: a cue of it asked for; run: an instance of it started
    ConsoleCommand,     // made: named by a console line; run: printed, set or executed
                        // (by name hash; registered with the console)
    CommandLineSwitch,  // made: given on the command line; run: the game acted on it (by
                        // the row of the game's switch table)
    DataFile,           // made: read from the archive; run: named by data or code the run
                        // read or ran (by filename id; registered: the archive's entries)
    Count
};

// Made and Run as above. Registered: the game can make the kind (a state
// added to a machine, a dialog to its manager, a template loaded, an event
// found in a bank), for kinds that no table lists ahead of a run.
enum class CensusEvent : uint8_t
{
    Made,
    Registered,
    Run
};

// `kind` is the kind's number where it has one (a type id, a tag, a file or
// event id); `name` then says what it is, may be null, and need only live for
// the call. Kinds known only by their class (entity states, render commands,
// event actions) pass -1 and the class's type-info name, a string that lives
// as long as the program.
using CensusListener = void (*)(CensusEvent event, CensusCategory category, int64_t kind,
                                const char* name);

// Installs the listener (null removes it). Returns the one it replaced.
CensusListener SetCensusListener(CensusListener listener);

// The category's name as reports print it ("EntityExtension"); "?" out of range.
const char* CensusCategoryName(CensusCategory category);

namespace census_detail
{
extern std::atomic<CensusListener> g_listener;

inline void Report(CensusEvent event, CensusCategory category, int64_t kind, const char* name)
{
    if (const CensusListener listener = g_listener.load(std::memory_order_relaxed))
    {
        listener(event, category, kind, name);
    }
}
} // namespace census_detail

// Whether a listener is installed, for reports whose arguments cost something
// to work out.
inline bool CensusActive()
{
    return census_detail::g_listener.load(std::memory_order_relaxed) != nullptr;
}

inline void CensusCount(CensusCategory category, int64_t kind, const char* name = nullptr)
{
    census_detail::Report(CensusEvent::Made, category, kind, name);
}

inline void CensusRun(CensusCategory category, int64_t kind, const char* name = nullptr)
{
    census_detail::Report(CensusEvent::Run, category, kind, name);
}

inline void CensusRegister(CensusCategory category, int64_t kind, const char* name = nullptr)
{
    census_detail::Report(CensusEvent::Registered, category, kind, name);
}
