/*
 * Gives the interactive objects shared helpers that keep no state of their own beyond one cached
 * filename id. The prompt pair works on a handle and a text the caller owns: showing spawns or
 * moves the prompt, removing clears the handle so that the next show spawns again. The lookups
 * turn a missing entity, extension or simulation into null, so callers test a single pointer. The
 * list readers expect a count that passed the check first, because they loop on it as given.
 */
#include "game/enemies/ObjectSupport.h"

#include <algorithm>
#include <utility>

#include "app/loc/Localization.h"
#include "core/BinaryReader.h"
#include "core/ConsoleFileSystem.h"
#include "core/Log.h"
#include "game/characters/CharacterSupport.h"
#include "game/characters/ContextActionExtension.h"
#include "game/characters/GameplayHelpers.h"
#include "game/characters/PhysicsExtension.h"
#include "game/characters/VisualsExtension.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityTemplate.h"
#include "game/objects/GameTemplate.h"
#include "game/simulation/Simulation.h"
#include "render/commands/RenderBuffer.h"

namespace objects
{

void ShowTextPrompt(ObjectId& prompt, std::string& shown, uint16_t forPlayer, const Entity& entity,
                    ObjectId scene, RenderBuffer& buffer, const Matrix& transform,
                    const TextPromptStyle& style)
{
    const Color white(1.0f, 1.0f, 1.0f, 1.0f);
    // Built again on every call, since the player the prompt is for may have changed; the
    // comparison with the shown text below decides whether it is sent.
    std::string text = TextForPlayer(entity, forPlayer, LocalizedString(style.stringId));
    if (!prompt.IsValid())
    {
        prompt = buffer.PushSpawnText3DMessage(scene, LocalizedFont(style.fontSlot), text,
                                               transform, style.size, style.layoutA, style.layoutB,
                                               style.alignX, style.alignY, 0, white, 1.0f);
        // Moved only after the spawn message has used the text; later calls compare against this
        // copy.
        shown = std::move(text);
        return;
    }
    buffer.PushUpdateText3DPositionMessage(scene, prompt, transform, style.layoutA, style.layoutB,
                                           white, 1.0f);
    if (text != shown)
    {
        buffer.PushUpdateText3DTextMessage(scene, prompt, text);
        shown = std::move(text);
    }
}

// A second call does nothing, because the handle is already invalid. The shown text may stay
// stale, as the next spawn overwrites it.
void RemoveTextPrompt(ObjectId& prompt, ObjectId scene, RenderBuffer& buffer)
{
    if (prompt.IsValid())
    {
        buffer.PushRemoveText3DMessage(scene, prompt);
        prompt = ObjectId();
    }
}

// The cast of a null extension is null too, so an entity without visuals gives the same answer as
// no entity.
VisualsExtension* FindVisualsOf(const Entity* entity)
{
    return entity != nullptr
               ? dynamic_cast<VisualsExtension*>(entity->GetExtension(ExtensionType::Visuals))
               : nullptr;
}

PhysicsExtension* FindPhysicsOf(const Entity* entity)
{
    return entity != nullptr
               ? dynamic_cast<PhysicsExtension*>(entity->GetExtension(ExtensionType::Physics))
               : nullptr;
}

ContextTargetExtension* FindContextTargetOf(const Entity* entity)
{
    return entity != nullptr ? dynamic_cast<ContextTargetExtension*>(
                                   entity->GetExtension(ExtensionType::ContextTarget))
                             : nullptr;
}

SimulationListener* ListenerOf(const Entity& entity)
{
    Simulation* simulation = entity.GetSimulation();
    return simulation != nullptr ? simulation->GetListener() : nullptr;
}

uint32_t KeyholePuppet()
{
    static const uint32_t id = FilenameIdOf("DATA:Puppets/UI/Keyhole.puppet");
    return id;
}

bool CheckCount(BinaryReader& reader, int32_t count, int64_t minBytes, const char* record)
{
    // With a count of 5 and a minimum of 4 bytes, 20 bytes must remain. The test comes before any
    // allocation or loop that the count would drive.
    if (count <= 0 || reader.CountFits(count, minBytes))
    {
        return true;
    }
    Log(kLogAlways, kLogGame, "%s: count %d does not fit in the %lld bytes left; record refused",
        record, count, static_cast<long long>(reader.BytesLeft()));
    reader.MarkFailed();
    return false;
}

void ReadTemplateList(BinaryReader& reader, ITemplateLoader& loader, int32_t kind, int32_t count,
                      std::vector<const GameTemplate*>& out)
{
    for (int32_t i = 0; i < count && !reader.Failed(); ++i)
    {
        uint32_t id = 0;
        ReadFilenameId(id, reader);
        // An id of 0 names no template. Its string has been read by now, so skipping it keeps the
        // reader aligned with the next entry.
        if (id == 0)
        {
            continue;
        }
        const GameTemplate* found = loader.GetTemplate(kind, id);
        if (found != nullptr)
        {
            out.push_back(found);
        }
    }
}

Entity* FindItemInFront(const Entity& entity, const std::vector<const GameTemplate*>& templates)
{
    Simulation* simulation = entity.GetSimulation();
    if (simulation == nullptr || templates.empty())
    {
        return nullptr;
    }
    std::vector<Entity*> found;
    const float x = entity.GetPosition().x;
    // An entity at x 10 searches from 9.5 to 10.5. The first match in the order the simulation
    // returns wins, which need not be the nearest.
    simulation->FindEntitiesInLane(entity.GetLane(), x - 0.5f, x + 0.5f, found);
    for (Entity* item : found)
    {
        // Templates are matched by pointer, not by id, and the searching entity never finds
        // itself.
        if (item != nullptr && item != &entity &&
            std::find(templates.begin(), templates.end(),
                      static_cast<const GameTemplate*>(item->GetTemplate())) != templates.end())
        {
            return item;
        }
    }
    return nullptr;
}

} // namespace objects
