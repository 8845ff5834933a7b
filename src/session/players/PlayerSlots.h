#pragma once
// The three player slots of one machine's play session, index 0-2 the same
// on every machine (the connection manager's roster hands the index out).
// It routes device input to the slots, occupies and clears slots on the
// connection manager's player events, keeps the character reservations
// (decided by the host, sent in session blob 1), publishes this machine's
// slots in blob 2 and reads every peer's, and stores the local players'
// progress when the application saves.
//
// Blob 2, per slot 0..2: present (1 bit; the slot is local to the writer
// and occupied), then class (3), the progress record's network form and
// ready (1). A peer's entry is applied only to a slot of that index that is
// remote and belongs to that peer; a blob that ends early is dropped whole.
// The entity id a peer gives for its player counts only for an entity of
// its own id range that is a player character of the slot's class, which
// the peer owns or which another machine holds for it for now (a foe's
// knock-down hands it over); any other id is taken as no entity
// (GetEntityId, FindSlotByEntityId).
//
// Per-slot operations ignore an index above 2 and answer a fallback.
//
// Main thread only.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/PlayerSlotsInterface.h"

class BitStreamReader;
class BitStreamWriter;
class ConsumableTemplate;
class ControllerInput;
class EntityExtensionTemplate;
class EntityTemplate;
class EquipmentTemplate;
class OnlineState;
class PlayerSlot;
class PooledRenderBuffer;
class StatMap;
class StoreOffer;
class UIElement;
struct HealthBarValues;
struct NetEvent;
struct UIEvent;

class PlayerSlots : public PlayerSlotsInterface
{
public:
    static constexpr int32_t kSlotCount = 3;
    static constexpr float kHostOnScreen = 50.0f;
    static constexpr float kHostOffScreen = -1500.0f;
    static constexpr int32_t kColourEvery = 10;

    PlayerSlots(OnlineState& owner, int32_t screen);
    ~PlayerSlots() override;
    PlayerSlots(const PlayerSlots&) = delete;
    PlayerSlots& operator=(const PlayerSlots&) = delete;

    void Update(PooledRenderBuffer& buffer);
    bool HandleInputEvent(const UIEvent& event);
    bool HandleNetEvent(const NetEvent& event);
    void UpdateInputs();
    void ResetInputs(bool clearButtons);
    void SetPanelsHidden(bool hidden);
    void PublishBlob();
    // This machine's blob 2 as published.
    void WriteBlob(BitStreamWriter& writer);
    void ReadBlob(uint8_t client);
    // Parses one peer's blob 2; false, with nothing changed, when it ends
    // early.
    bool ApplyBlob(uint8_t client, const uint8_t* data, int32_t length);
    void ReadAllBlobs();
    void ApplyReservations();
    void WriteReservations(BitStreamWriter& writer) const;
    // Reads three classes; a class from a peer outside 0..3 counts as 7.
    static bool ReadReservations(BitStreamReader& reader, std::array<int32_t, 3>& out);
    void SetReservations(const std::array<int32_t, 3>& reservations)
    {
        m_reservations = reservations;
    }
    const std::array<int32_t, 3>& GetReservations() const { return m_reservations; }
    void ResetAll();
    void ClearAll();
    void SetInGame(bool inGame);
    void PushInputBlock() { ++m_inputBlock; }
    void PopInputBlock() { --m_inputBlock; }
    bool IsInputBlocked() const { return m_inputBlock > 0; }
    int32_t GetInputBlock() const { return m_inputBlock; }
    void SaveProgress() override;

    // Whole set.
    int32_t CountLocal() const;
    int32_t CountAlive() const;
    bool AnyCharacterChosen() const;
    int32_t FirstLocalSlot() const;
    int32_t FirstLocalSlotWithCharacter() const;
    int32_t FirstSlotWithCharacter() const;
    int32_t FindByController(int32_t inputId) const;
    int32_t FindSlotByEntityId(uint16_t id) const;
    int32_t FirstFreeCharacter() const;
    bool IsCharacterFree(int32_t character) const;
    bool IsAnyLocalHeld(int32_t button);
    bool IsAnyLocalReady();
    bool IsAnyReady();

    // Per slot.
    PlayerSlot* GetSlot(uint32_t slot) const;
    bool IsOccupied(uint32_t slot) const;
    bool IsLocal(uint32_t slot) const;
    bool HasCharacter(uint32_t slot) const;
    int32_t GetCharacter(uint32_t slot) const;
    int32_t GetDisplayedCharacter(uint32_t slot) const;
    int32_t GetController(uint32_t slot) const;
    uint8_t GetClientId(uint32_t slot) const;
    std::string GetPlayerName(uint32_t slot) const;
    ControllerInput& GetInput(uint32_t slot);
    uint16_t GetEntityId(uint32_t slot) const;
    void SetEntityId(uint32_t slot, uint16_t id);
    int32_t GetCoins(uint32_t slot) const;
    int32_t GetTreasures(uint32_t slot) const;
    int32_t GetLevel(uint32_t slot) const;
    int32_t GetStat(uint32_t slot, int32_t statistic, int32_t row) const;
    uint64_t GetUnlockMask(uint32_t slot, int32_t tier) const;
    int32_t GetUpgradeLevel(uint32_t slot, int32_t stat) const;
    int32_t GetOwnedItemCount(uint32_t slot) const;
    int32_t GetConsumableCount(uint32_t slot, uint32_t id) const;
    bool IsDestinationUnlocked(uint32_t slot, uint32_t low, uint32_t high, int32_t tier) const;
    bool OwnsItem(uint32_t slot, const EquipmentTemplate* item) const;
    bool HasSeenItem(uint32_t slot, uint32_t id) const;
    bool IsEquipped(uint32_t slot, const EquipmentTemplate* item) const;
    bool RequirementsOwned(uint32_t slot, const ConsumableTemplate* consumable) const;
    // The equipped weapon (0) or helmet (1); null without one.
    const EquipmentTemplate* GetEquipped(uint32_t slot, int32_t piece) const;
    const EntityTemplate* GetEntityTemplate(uint32_t slot) const;
    float GetPool(uint32_t slot, int32_t pool) const;
    void SetPool(uint32_t slot, int32_t pool, float value);
    void SetHealthFraction(uint32_t slot, float fraction);
    void FillPool2(uint32_t slot);
    bool ExchangeTreasure(uint32_t slot, int32_t coins);
    bool AddConsumable(uint32_t slot, uint32_t id, int32_t delta);
    bool CanAddConsumable(uint32_t slot, uint32_t id, int32_t delta) const;
    void UseConsumable(uint32_t slot, uint32_t id, int32_t count);
    void TopUpConsumables(uint32_t slot);
    void SetUpgradeLevel(uint32_t slot, int32_t stat, int32_t level);
    void MarkItemSeen(uint32_t slot, uint32_t id);
    bool IsReady(uint32_t slot) const;
    bool IsConfirmHeld(uint32_t slot);
    bool IsUnspawned(uint32_t slot) const;
    void ApplyStats(uint32_t slot, StatMap& stats);
    bool BuyConsumable(uint32_t slot, const ConsumableTemplate* consumable);
    bool BuyUpgrade(uint32_t slot, int32_t stat);
    bool BuyEquipment(uint32_t slot, const EquipmentTemplate* item);
    void Equip(uint32_t slot, const EquipmentTemplate* item);
    void GrantItem(uint32_t slot, uint32_t itemId);
    void AwardCoins(uint32_t slot, int32_t amount);
    void AddKills(uint32_t slot, int32_t count);
    void AddTreasures(uint32_t slot, int32_t count);
    void UnlockDestinations(uint32_t slot, uint32_t low, uint32_t high, int32_t tier);
    void ResetTreasures(uint32_t slot);
    void Rumble(uint32_t slot, float a, float b);
    bool ShowNotification(uint32_t slot, const std::string& text, int32_t kind, float seconds);
    // A lesson in the slot's panel, shown until the player has used every
    // control of `answer` (NoticeAnswer bits); false as ShowNotification.
    bool ShowLesson(uint32_t slot, const std::string& text, uint32_t answer);
    // Takes down every panel's lesson at once: it belongs to the level it
    // was given in, and stays behind in no other screen.
    void EndLessons();
    // Local slots with a character only (false otherwise): store the
    // entity (and the store's template) in the pane and ask for it.
    bool ShowAchievement(uint32_t slot, uint16_t entity);
    bool OpenUpgrades(uint32_t slot, uint16_t entity);
    // The equipment shop (pane 6) and the consumables shop (pane 8) of the
    // store whose template the shop entity carries; false, with a log line,
    // also when `store` is not a store's template.
    bool OpenStore(uint32_t slot, uint16_t entity, const EntityExtensionTemplate* store);
    bool OpenConsumablesStore(uint32_t slot, uint16_t entity, const EntityExtensionTemplate* store);
    // The equipment the store offers the slot's class (class 7 fits every
    // class) and the kinds to show as tabs: the explicit list's items in
    // order with their distinct kinds ascending, else every loaded item of
    // the store's kinds with a copy of those kinds. Both lists are cleared
    // first; they stay empty for a bad index, a slot without a character or
    // a null store.
    void StoreItemsForSlot(uint32_t slot, const StoreOffer* store,
                           std::vector<const EquipmentTemplate*>& items,
                           std::vector<int32_t>& kinds) const;
    // The slot's health bar pane shows the values.
    void ShowHealthBar(uint32_t slot, const HealthBarValues& values);

    // Whole-set changes.
    void ClearCoins();
    void ClearTreasures();
    void CountFrame();
    void CountDeath();
    void AfterProgressAll();
    void RefreshHealthAll();
    void EnterCharacterScreen();
    void RefreshPanes();
    void ShowJoinPrompts();
    // Every slot's health bar pane shows the player's level.
    void ShowLevel();
    void RemovePlayerByController(int32_t inputId);

    UIElement* GetPanelHost() const { return m_panelHost; }
    int32_t GetFrameCounter() const { return m_frame; }

private:
    // Event flag n of the slot: the owner's pending achievement check.
    void Flag(uint32_t slot, int32_t bit);
    // The slot's player entity id; a remote slot's only when the id lies in
    // its peer's range and, in a running level, names a player character of
    // the slot's class that the peer owns (else 0).
    uint16_t ResolvedEntityId(const PlayerSlot& slot) const;
    bool LocalClientValid() const;

    OnlineState& m_owner;
    std::array<int32_t, kSlotCount> m_reservations{7, 7, 7};
    std::array<std::unique_ptr<PlayerSlot>, kSlotCount> m_slots;
    int32_t m_frame = 0;
    UIElement* m_panelHost = nullptr;
    bool m_inGame = false;
    int32_t m_inputBlock = 0;
};

// The controller colour of a class, packed 0xRRGGBBAA.
uint32_t ControllerColourOf(int32_t character);
