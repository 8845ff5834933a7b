/*
 * Reads a running App from the outside and turns what it finds into steering targets for a test's
 * player. The aiming functions go from the App through the online session and its in-game substate
 * to the Simulation, then scan the entities there and fill the caller's SteerAim. They keep no
 * state of their own, so results follow the level only as often as they are called. Fields a
 * function doesn't write keep the caller's values, which lets one aim be refined by a second call.
 */
#include "LevelLooks.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <string>

#include "app/shell/App.h"
#include "app/shell/Fjellbrand.h"
#include "game/characters/InventoryExtension.h"
#include "game/enemies/RangedAIExtension.h"
#include "game/levels/Chunk.h"
#include "game/levels/ChunkTemplate.h"
#include "game/levels/Destination.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityTemplate.h"
#include "game/simulation/EntityManager.h"
#include "game/simulation/Simulation.h"
#include "session/ingame/InGameState.h"
#include "session/states/OnlineState.h"
#include "ui/frontend/FrontEnd.h"

namespace e2e
{

OnlineState* SessionOf(App& game)
{
    FrontEnd* frontEnd = game.GetFrontEnd();
    return frontEnd != nullptr
               ? dynamic_cast<OnlineState*>(frontEnd->GetState(Fjellbrand::StateId::Online))
               : nullptr;
}

Simulation* LevelOf(App& game)
{
    OnlineState* online = SessionOf(game);
    // A session in a substate other than InGameState fails the cast and gives null, just as a
    // missing session does.
    auto* inGame =
        online != nullptr ? dynamic_cast<InGameState*>(online->GetCurrentSubState()) : nullptr;
    return inGame != nullptr ? inGame->GetSimulation() : nullptr;
}

bool IsArcher(const Entity& entity)
{
    const EntityTemplate* entityTemplate = entity.GetTemplate();
    // The extension counts whether it sits on the entity itself or only on its template.
    return entity.GetExtension(RangedAIExtension::kType) != nullptr ||
           (entityTemplate != nullptr &&
            entityTemplate->GetExtensionTemplate(RangedAIExtension::kType) != nullptr);
}

bool IsFoe(const Entity& entity)
{
    return IsEnemyFighter(entity) || IsArcher(entity);
}

bool AimAtTheNearestFoe(App& game, const PlayerSample& player, SteerAim& aim)
{
    Simulation* level = LevelOf(game);
    if (level == nullptr)
    {
        return false;
    }
    // The largest float doubles as the mark for nobody found, tested again after the loop.
    float nearest = std::numeric_limits<float>::max();
    for (const Entity* entity : level->GetEntityManager().GetEntities())
    {
        const EntityTemplate* entityTemplate = entity->GetTemplate();
        const bool crab =
            entityTemplate != nullptr &&
            std::string(entityTemplate->GetFileName()).find("CRABBOSS.ENTITY") != std::string::npos;
        if (entity->IsDead() || (!crab && !IsFoe(*entity)))
        {
            continue;
        }
        // The crab's distance is measured to the shifted point, not its centre: with the crab at
        // 20 and the player at 15, the aim is 19 and the distance 4.
        const float x = crab ? entity->GetPosition().x - 1.0f : entity->GetPosition().x;
        const float distance = std::fabs(x - player.x);
        // Strictly nearer, so of two foes equally far the first in the list is kept.
        if (distance < nearest)
        {
            nearest = distance;
            aim.x = x;
            aim.lane = crab ? -1 : entity->GetLane();
            aim.reach = crab ? 2.5f : 1.5f;
            aim.makeRoom = IsArcher(*entity);
        }
    }
    // The point is set from the player's current position, so it stays 10 ahead as long as this is
    // called again while they walk. The result is still true; only a missing level gives false.
    if (nearest == std::numeric_limits<float>::max())
    {
        aim.x = player.x + 10.0f;
        aim.lane = -1;
    }
    return true;
}

bool AimAtTheNamed(App& game, const std::string& name, const PlayerSample& player, SteerAim& aim)
{
    Simulation* level = LevelOf(game);
    // An empty name has to be refused, because find would match it in each file name and the
    // nearest living entity with a template would be chosen.
    if (level == nullptr || name.empty())
    {
        return false;
    }
    std::string wanted = name;
    std::transform(wanted.begin(), wanted.end(), wanted.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    float nearest = std::numeric_limits<float>::max();
    for (const Entity* entity : level->GetEntityManager().GetEntities())
    {
        const EntityTemplate* entityTemplate = entity->GetTemplate();
        if (entity->IsDead() || entityTemplate == nullptr)
        {
            continue;
        }
        std::string file = entityTemplate->GetFileName();
        std::transform(file.begin(), file.end(), file.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        if (file.find(wanted) == std::string::npos)
        {
            continue;
        }
        const float distance = std::fabs(entity->GetPosition().x - player.x);
        if (distance < nearest)
        {
            nearest = distance;
            aim.x = entity->GetPosition().x;
            aim.lane = entity->GetLane();
            aim.reach = 1.2f;
            aim.strike = false;
        }
    }
    return nearest != std::numeric_limits<float>::max();
}

bool AimForTheErrand(const std::string& name, const PlayerSample& player, SteerAim& aim)
{
    // "items/key": the key itself, not the key's door.
    const std::string full = Upper(name);
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole name is kept;
    // "ITEMS/KEY" gives "KEY".
    const std::string wanted = full.substr(full.rfind('/') + 1);
    const float reach = wanted == "SHRINE"                       ? 0.3f
                        : wanted == "RAM" || wanted == "KEYDOOR" ? 1.2f
                        : wanted == "CHEST"                      ? 1.0f
                        : wanted == "KEY"                        ? 0.3f
                                                                 : 0.6f;
    // This moves the aim relative to its present value, so aim.x must be set afresh before each
    // call, or the shrine's offset adds up.
    aim.x -= wanted == "SHRINE" ? 0.4f : 0.0f;
    // The steering gets 0.2 less than the arrival test below, so a player brought within it passes
    // that test. For a shrine at 12 the aim is 11.6, the steering reach 0.1, and arrival holds
    // between 11.3 and 11.9.
    aim.reach = reach - 0.2f;
    aim.strike = false;
    return std::fabs(aim.x - player.x) < reach && aim.lane == player.lane;
}

void KeepBeside(float x, int32_t lane, SteerAim& aim)
{
    aim.x = x;
    aim.lane = lane;
    aim.reach = 2.5f;
    aim.strike = false;
}

std::string Upper(std::string text)
{
    // toupper is undefined for negative values other than EOF, so each char goes through unsigned
    // char first.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

std::string FileOf(const Entity& entity)
{
    const EntityTemplate* entityTemplate = entity.GetTemplate();
    return entityTemplate != nullptr ? Upper(entityTemplate->GetFileName()) : std::string();
}

void FollowTheRaft(Simulation& level, const std::string& place, Floater& raft)
{
    auto* destination = dynamic_cast<Destination*>(&level.GetDestination());
    if (destination == nullptr)
    {
        return;
    }
    for (int32_t i = 0; i < destination->GetChunkCount(); ++i)
    {
        const Chunk* chunk = destination->GetChunk(i);
        if (chunk == nullptr)
        {
            continue;
        }
        const std::string file = Upper(chunk->GetTemplate().GetFileName());
        float x = 0.0f;
        Vector3 velocity;
        // The checks run left to right, so position and velocity are asked for only once the file
        // name matches; if either can't be had, the raft keeps its earlier values.
        if (file.find(place) == std::string::npos || file.find("RAFT.CHUNK") == std::string::npos ||
            !destination->GetChunkX(i, x) || !destination->GetChunkVelocity(i, velocity))
        {
            continue;
        }
        // Start and width are taken only at the first sighting, so the caller must pass the same
        // Floater on each call; x minus start then tells how far the raft has moved.
        if (!raft.found)
        {
            raft.found = true;
            raft.start = x;
            raft.width = Destination::kColumnWidth * static_cast<float>(chunk->GetTemplate().width);
        }
        raft.x = x;
        raft.speed = velocity.x;
        raft.finished = destination->IsChunkMovementFinished(i);
    }
}

} // namespace e2e
