#pragma once
// Small helpers shared by the interactive objects (chests, pickups, stores,
// gods, doors, props, treasure displays and level support objects): their
// entity state ids, the fixed step they count in, the sibling lookups every
// object makes once, and the reading of counted lists whose counts come from
// outside input. Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "core/Matrix.h"
#include "core/Vector.h"

class BinaryReader;
class ObjectId;
class RenderBuffer;
class ContextTargetExtension;
class Entity;
class EntityTemplate;
class ITemplateLoader;
class GameTemplate;
class PhysicsExtension;
class Simulation;
class SimulationListener;
class VisualsExtension;

// The entity states of the objects; the numbers travel in the snapshot.
struct ObjectStateId
{
    enum : int32_t
    {
        GodProgress = 27,
        GodActivate = 28,
        GodActive = 29,
        TreasureChestOpen = 31,
        TreasureChestWait = 32,
        TreasureChestFall = 33,
        TreasureChestLand = 34,
        ReactivePropActiveIdle = 36,
        ReactivePropActivate = 37,
        ReactivePropDeactivate = 38,
        SwitchDestinationActivate = 41,
        SwitchDestinationWait = 42,
        SwitchDestinationLocked = 43,
        SwitchDestinationUnlocking = 44,
    };
};

namespace objects
{

// Every timer of the objects counts down this much per simulation step.
inline constexpr float kStep = 1.0f / 60.0f;
// The blend time of the objects' own state requests.
inline constexpr float kBlend = 0.05f;

// A 3D text prompt over an object, in the shape the carry and ride prompts
// share: white, font slot `fontSlot`, string `stringId` written for the
// player it is for.
struct TextPromptStyle
{
    int32_t fontSlot;
    int32_t stringId;
    float size;
    float layoutA;
    float layoutB;
    int32_t alignX;
    int32_t alignY;
};
// Spawns the prompt at `transform` when `prompt` holds none, else moves it.
// Its text names the controls of the player entity `forPlayer` (0 for
// nobody in particular); `shown` keeps the text sent, and a prompt whose
// player changes to one with other controls gets the new text in place.
void ShowTextPrompt(ObjectId& prompt, std::string& shown, uint16_t forPlayer, const Entity& entity,
                    ObjectId scene, RenderBuffer& buffer, const Matrix& transform,
                    const TextPromptStyle& style);
// Removes the prompt, if any, and forgets it.
void RemoveTextPrompt(ObjectId& prompt, ObjectId scene, RenderBuffer& buffer);

VisualsExtension* FindVisualsOf(const Entity* entity);
PhysicsExtension* FindPhysicsOf(const Entity* entity);
ContextTargetExtension* FindContextTargetOf(const Entity* entity);
// The simulation's listener, or null (no simulation or no listener).
SimulationListener* ListenerOf(const Entity& entity);

// The filename id of "DATA:Puppets/UI/Keyhole.puppet", looked up once.
uint32_t KeyholePuppet();

// A count read from a record: true when it is 0 or less (nothing to read)
// or when `count` records of at least `minBytes` each still fit in the
// data. Otherwise logs one line naming the record, fails the reader (so the
// half-read template is dropped) and returns false.
bool CheckCount(BinaryReader& reader, int32_t count, int64_t minBytes, const char* record);

// Reads `count` strings, each turned into a filename id and resolved as a
// template of `kind`; ids that do not resolve are left out. The caller has
// checked the count.
void ReadTemplateList(BinaryReader& reader, ITemplateLoader& loader, int32_t kind, int32_t count,
                      std::vector<const GameTemplate*>& out);

// The first entity standing in `entity`'s lane whose x extent overlaps
// [x - 0.5, x + 0.5] and whose template is in `templates`; null when none.
Entity* FindItemInFront(const Entity& entity, const std::vector<const GameTemplate*>& templates);

// The 64-bit progress flag split into the listener's two words.
inline uint32_t LowWord(uint64_t flag)
{
    return static_cast<uint32_t>(flag);
}
inline uint32_t HighWord(uint64_t flag)
{
    return static_cast<uint32_t>(flag >> 32);
}

} // namespace objects
