/*
 * Holds the one listener pointer that the inline report functions load, and the table of printable
 * category names.
 */
#include "core/Census.h"

#include <array>

namespace census_detail
{
std::atomic<CensusListener> g_listener{nullptr};
}

CensusListener SetCensusListener(CensusListener listener)
{
    // The swap is a single atomic step, so the caller gets exactly the listener it displaced and
    // can put it back later.
    return census_detail::g_listener.exchange(listener);
}

const char* CensusCategoryName(CensusCategory category)
{
    // Indexed by the enum's value, so the order must follow CensusCategory. Too many names fail to
    // compile; too few leave null entries at the end.
    static constexpr std::array<const char*, static_cast<size_t>(CensusCategory::Count)> kNames = {
        "EntityExtension",
        "ExtensionTemplate",
        "EntityState",
        "DestinationEvent",
        "TriggerResultNode",
        "MovingChunk",
        "AttackPatternNode",
        "ProceduralElement",
        "SceneElement",
        "VisualEffectObject",
        "EmitterShape",
        "PuppetNode",
        "SpriteNode",
        "PhysicsElement",
        "UIElement",
        "FrontEndState",
        "MainMenuPage",
        "SessionSubState",
        "InGameSubState",
        "Dialog",
        "Pane",
        "RenderCommand",
        "ComboState",
        "AIState",
        "EventAction",
        "TemplateKind",
        "EntityTemplate",
        "NetMessage",
        "SoundEvent",
        "ConsoleCommand",
        "CommandLineSwitch",
        "DataFile"};
    const auto index = static_cast<size_t>(category);
    return index < kNames.size() ? kNames[index] : "?";
}
