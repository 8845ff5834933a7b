#pragma once
// A count of the kinds of things a run makes, for tools and tests that want to
// know which parts of the engine a played game reached. Each factory reports
// the kind it has just made (an extension of a template type, a scene element,
// a UI widget, a render command, ...) through CensusCount. Nothing is counted
// until a listener is installed, which only tools and tests do: without one a
// report costs one relaxed atomic load and a branch.
//
// The listener may be called from any thread (resources load on their own
// threads, render commands are built on the game's); it must lock what it
// keeps. Install and remove it while no other thread runs game code.
#include <atomic>
#include <cstdint>

enum class CensusCategory : uint8_t
{
    EntityExtension,    // an entity's extension made, by extension type
    ExtensionTemplate,  // an extension template read from a template file, by type
    EntityState,        // an entity state entered, by the state's class
    DestinationEvent,   // a destination event made for a placed chunk, by event kind
    TriggerResultNode,  // a trigger's result node template read, by node kind
    MovingChunk,        // a placed chunk's moving behaviour, by moving kind
    AttackPatternNode,  // an attack-pattern node read, by node kind
    ProceduralElement,  // a procedural element read, by element type
    SceneElement,       // a scene element read, by element type
    VisualEffectObject, // a visual-effect object template read, by object kind
    EmitterShape,       // an emitter's shape read, by shape kind
    PuppetNode,         // a puppet node read, by node type
    SpriteNode,         // a sprite node read, by node type
    PhysicsElement,     // a puppet physics element read (body, joint, link, Verlet), by type
    UIElement,          // a UI element built from a screen file, by element type
    FrontEndState,      // a front-end state entered, by state id
    MainMenuPage,       // a page of the main menu entered, by page id
    SessionSubState,    // a play session's sub-state entered, by sub-state id
    InGameSubState,     // a destination's in-game sub-state entered, by sub-state id
    Dialog,             // a front-end dialog shown, by dialog id
    Pane,               // a player panel's pane entered, by pane id
    RenderCommand,      // a render command queued for the render thread, by command type
    Count
};

// Made: one thing of the kind was made (or entered, or shown). Registered: the
// game can make the kind (a state added to a machine, a dialog to its
// manager), for kinds that no table lists ahead of a run.
enum class CensusEvent : uint8_t
{
    Made,
    Registered
};

// `kind` is the kind's number where it has one; `name` is null then. Kinds
// known only by their class (entity states) pass -1 and the class's
// type-info name, a string that lives as long as the program.
using CensusListener = void (*)(CensusEvent event, CensusCategory category, int32_t kind,
                                const char* name);

// Installs the listener (null removes it). Returns the one it replaced.
CensusListener SetCensusListener(CensusListener listener);

// The category's name as reports print it ("EntityExtension"); "?" out of range.
const char* CensusCategoryName(CensusCategory category);

namespace census_detail
{
extern std::atomic<CensusListener> g_listener;
}

// Whether a listener is installed, for reports whose arguments cost something
// to work out.
inline bool CensusActive()
{
    return census_detail::g_listener.load(std::memory_order_relaxed) != nullptr;
}

inline void CensusCount(CensusCategory category, int32_t kind, const char* name = nullptr)
{
    if (const CensusListener listener = census_detail::g_listener.load(std::memory_order_relaxed))
    {
        listener(CensusEvent::Made, category, kind, name);
    }
}

inline void CensusRegister(CensusCategory category, int32_t kind, const char* name = nullptr)
{
    if (const CensusListener listener = census_detail::g_listener.load(std::memory_order_relaxed))
    {
        listener(CensusEvent::Registered, category, kind, name);
    }
}
