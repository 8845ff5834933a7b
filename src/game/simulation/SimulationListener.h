#pragma once
// The in-game state's side of a simulation: the simulation, its entities'
// extensions and the level flow call back through this interface for
// everything that belongs to the players' slots, their progress, the voyage
// and the session's screens. The in-game state implements it; tests use a
// small fake.
//
// Operations that name a player take the 16-bit id of the player's entity;
// an id that belongs to no player slot makes such an operation do nothing
// and answer its default (false, 0, or -1 where the comment says so).
// Main thread only.
#include <cstdint>
#include <string>
#include <vector>

class EntityExtensionTemplate;
class EntityTemplate;
class GameTemplate;

// What answers a lesson (a notice that stays until the player has done what
// it asks): bit 0 the move stick pushed, bit b the controller button b
// (ControllerButton, 3 to 26) pressed. Stored in level data.
struct NoticeAnswer
{
    static constexpr uint32_t kWalk = 1u << 0;
    static constexpr uint32_t Button(int32_t button)
    {
        return button > 0 && button < 32 ? 1u << button : 0u;
    }
};

class SimulationListener
{
public:
    static constexpr int32_t kNoPlayerSlot = -1;

    virtual ~SimulationListener() = default;

    // Players.
    // The slot 0-2 that owns the entity; -1 (kNoPlayerSlot) when none.
    virtual int32_t GetPlayerSlotOfEntity(uint16_t entityId) = 0;
    virtual int32_t GetUpgradeLevel(uint16_t entityId, int32_t track) = 0;
    virtual int32_t GetPlayerLevel(uint16_t entityId) = 0;
    // A remote player with a store, upgrade or achievement pane open.
    virtual bool IsRemotePlayerReady(uint16_t entityId) = 0;
    // How many players take part, 0 to 3.
    virtual int32_t CountLivingPlayers() = 0;

    // Consumables (by filename id) and coins.
    virtual bool CanTakeConsumable(uint16_t entityId, uint32_t consumableId, int32_t count) = 0;
    virtual bool GiveConsumable(uint16_t entityId, uint32_t consumableId, int32_t count) = 0;
    virtual int32_t GetConsumableCount(uint16_t entityId, uint32_t consumableId) = 0;
    virtual void UseConsumable(uint16_t entityId, uint32_t consumableId, int32_t count) = 0;
    virtual void AddCoins(uint16_t entityId, int32_t amount) = 0;
    // A player's hit killed an enemy.
    virtual void AwardKill(uint16_t killerId) = 0;
    // Blows of an attacker this machine does not own, as seen here: one for
    // each that struck something other than an object, and one for each of
    // its attacks that started here (what it may strike out of this
    // machine's sight: a grapple's strike on what it holds, which no sweep
    // here can touch).
    virtual void SeeBlows(uint16_t /*attackerId*/, int32_t /*blows*/) {}
    // The host decided that the player of `pickerId` takes a pickup worth
    // `coins` coins (before its bonus), paid on each machine as its word
    // arrives there: seen at the decision, since the host may have left the
    // level before its own copy of that word comes back to it.
    virtual void SeeCoinsPaid(uint16_t /*pickerId*/, int32_t /*coins*/) {}
    // -1 for no player.
    virtual int32_t GetCoins(uint16_t entityId) = 0;
    // The unspent upgrade points (treasures); -1 for no player.
    virtual int32_t GetTreasures(uint16_t entityId) = 0;

    // Treasures of the voyage (entity templates, oldest first).
    virtual void CollectTreasure(const EntityTemplate* treasure) = 0;
    virtual const std::vector<const EntityTemplate*>& GetCollectedTreasures() = 0;

    // Bosses.
    virtual void AddBossHealth(float health, float maximum) = 0;
    // Host only, online: the boss intro overlay (a puppet filename id, a
    // name string id) on every peer for that many seconds.
    virtual void ShowBossIntro(uint32_t puppetId, int32_t nameStringId, float duration) = 0;

    // Stores: the store's extension template says what it offers.
    virtual void OpenEquipmentStore(uint16_t playerId, uint16_t storeId,
                                    const EntityExtensionTemplate* store) = 0;
    virtual void OpenUpgradeStore(uint16_t playerId, uint16_t storeId) = 0;
    virtual void OpenAchievements(uint16_t playerId, uint16_t storeId) = 0;
    virtual void OpenConsumableStore(uint16_t playerId, uint16_t storeId,
                                     const EntityExtensionTemplate* store) = 0;
    virtual bool StoreHasNewItems(uint16_t playerId, const EntityExtensionTemplate* store) = 0;
    virtual bool CanAffordUpgrade(uint16_t playerId) = 0;
    // Trades one treasure for the coins.
    virtual bool ExchangeTreasure(uint16_t playerId, int32_t coins) = 0;

    // Music: a track by its name hash until reset to the destination's own.
    virtual void SetMusic(uint32_t musicId) = 0;
    virtual void ResetMusic() = 0;

    // Progress flags, as two 32-bit words of one 64-bit mask.
    virtual void UnlockDoor(uint32_t lowMask, uint32_t highMask) = 0;
    // Against the difficulty-1 masks (which false) or those of the voyage's
    // own difficulty (which true).
    virtual bool TestProgressMask(uint32_t lowMask, uint32_t highMask, bool which) = 0;
    // Equipment templates (template type 7).
    virtual bool OwnsAnyItem(uint16_t entityId, const std::vector<const GameTemplate*>& items) = 0;
    virtual bool ShowItemAward(const GameTemplate* equipment) = 0;

    // The voyage.
    // The voyage's progress moves by the delta, kept within 1 to 15.
    virtual void ChangeVoyageProgress(int32_t delta) = 0;
    // The voyage's difficulty.
    virtual int32_t GetTier() = 0;
    // Host only: 2 from 1, else 1; answers the new tier, 0 on a client.
    virtual int32_t ToggleTier() = 0;

    // Screens.
    // A text meant for one player (a prompt over what the player stands at,
    // a warning about the player) with its button escapes naming that
    // player's own controls, so that a keyboard player among pad players
    // reads their keys. The text as it is for an entity that is no local
    // player, and from a listener that keeps one glyph map for everybody.
    virtual std::string TextForPlayer(uint16_t /*entityId*/, const std::string& text)
    {
        return text;
    }
    virtual void ShowPlayerNotification(uint16_t entityId, const std::string& text, int32_t kind,
                                        float duration) = 0;
    // A lesson: a notice that stays in the player's panel until the player
    // has used every control of `answer` (NoticeAnswer bits), however long
    // that takes. A listener that cannot watch the player's controls shows
    // it as a timed notice of `duration`.
    virtual void ShowPlayerLesson(uint16_t entityId, const std::string& text, uint32_t answer,
                                  float duration)
    {
        (void)answer;
        ShowPlayerNotification(entityId, text, 0, duration);
    }
    virtual void ShowGoAhead() = 0;
    // While an award overlay shows, the local players take no damage.
    virtual bool IsAwardShowing() = 0;
};
