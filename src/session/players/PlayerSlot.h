#pragma once
// One of the three players of a machine's play session: empty, a player at
// this machine, or one at another peer. It keeps who the player is, the
// confirmed class and the class shown while choosing, that class's progress
// record (loaded from the player's progress store for local players, taken
// from blob 2 for remote ones), the pools carried between destinations and
// the player's panel; it applies equipment, items, consumables and upgrades
// to stat maps and carries out purchases and rewards.
//
// Main thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "session/players/CharacterProgress.h"

class ConsumableTemplate;
class ControllerInput;
class EntityTemplate;
class EquipmentTemplate;
class FrontEnd;
class GameTemplate;
class ITemplateLoader;
class OnlineState;
class PlayerPanel;
class StatMap;

// An idle pose of the character screens: animation, seconds, play mode.
struct IdlePose
{
    uint32_t animation;
    float value;
    int32_t flag;
};
// Five per class 0..3; the class is clamped.
const IdlePose* GetIdlePoses(int32_t character);

class PlayerSlot
{
public:
    enum Kind : int32_t
    {
        kEmpty = 0,
        kLocal = 1,
        kRemote = 2,
    };
    static constexpr uint8_t kNoClient = 255;
    static constexpr float kDefaultPoolMax = 3.0f;

    PlayerSlot(OnlineState& owner, int32_t screen, int32_t slotIndex);
    ~PlayerSlot();
    PlayerSlot(const PlayerSlot&) = delete;
    PlayerSlot& operator=(const PlayerSlot&) = delete;

    // `name` is the platform's name of the player, outside text that any
    // peer may have chosen: it is kept as PlainText, shown as written.
    void Occupy(int32_t kind, uint8_t client, int32_t controller, const std::string& name);
    void Clear();
    void Reset();
    // Kept as PlainText, as Occupy keeps it.
    void SetName(const std::string& name);
    // 0..3 or 7; a peer's 4..6 are taken as 7 by the callers.
    void SetCharacter(int32_t character);
    void LoadProgress(int32_t character);
    void AfterProgress();
    void RefreshHealth();
    void SetHealthFraction(float fraction);
    void FillPool2();
    void SetRemoteState(int32_t character, const CharacterProgress& progress);
    void SetRemoteReady(bool ready);
    bool IsReady();

    int32_t GetKind() const { return m_kind; }
    bool IsOccupied() const { return m_kind != kEmpty; }
    bool IsLocal() const { return m_kind == kLocal; }
    bool HasCharacter() const { return m_kind != kEmpty && m_character != CharacterClass::None; }
    int32_t GetCharacter() const { return m_character; }
    int32_t GetDisplayedCharacter() const;
    const std::string& GetName() const { return m_name; }
    uint8_t GetClientId() const { return m_clientId; }
    int32_t GetController() const { return m_controller; }
    int32_t GetIndex() const { return m_index; }
    bool IsSpawned() const { return m_spawned; }
    bool IsCharacterScreenMode() const { return m_characterScreen; }
    void SetCharacterScreenMode(bool on) { m_characterScreen = on; }
    CharacterProgress& GetProgress() { return m_progress; }
    const CharacterProgress& GetProgress() const { return m_progress; }
    PlayerPanel& GetPanel() { return *m_panel; }
    OnlineState& GetOwner() const { return m_owner; }

    uint16_t GetEntityId() const;
    void SetEntityId(uint16_t id);
    float GetPool(int32_t pool) const;
    void SetPool(int32_t pool, float value);

    void ApplyStats(StatMap& stats, const EquipmentTemplate* override,
                    const std::map<int32_t, int32_t>* levelOverrides);
    void BuildStats(StatMap& stats, const EquipmentTemplate* override,
                    const std::map<int32_t, int32_t>* levelOverrides);

    bool BuyConsumable(const ConsumableTemplate& consumable);
    bool BuyEquipment(const EquipmentTemplate& item);
    bool BuyUpgrade(int32_t stat);
    void Equip(const EquipmentTemplate& item);
    // The coins added after the bonus.
    int32_t AwardCoins(int32_t amount);
    // The amount with the character's coin bonus, as AwardCoins pays it (a
    // remote player's from its progress as this machine has it).
    int32_t CoinsWithBonus(int32_t amount);
    void AddTreasures(int32_t count);
    bool ExchangeTreasure(int32_t coins);
    bool AddConsumable(uint32_t id, int32_t delta);
    bool CanAddConsumable(uint32_t id, int32_t delta) const;
    void UseConsumable(uint32_t id, int32_t count);
    void TopUpConsumables(bool atVoyageStart);
    void SetUpgradeLevel(int32_t stat, int32_t level);
    void UnlockDestinations(uint32_t low, uint32_t high, int32_t tier);
    void GrantItem(uint32_t id);
    void MarkItemSeen(uint32_t id);
    void ClearCoins();
    void ClearTreasures();
    void ResetTreasures();
    void CountKills(int32_t count);
    void CountFrame();
    void CountDeath();
    void Rumble(float a, float b);
    bool RequirementsOwned(const ConsumableTemplate& consumable) const;

    const EntityTemplate* GetEntityTemplate() const;
    ControllerInput& GetInput();

private:
    ITemplateLoader* Loader() const;
    int32_t ConsumableMaximum(uint32_t id) const;

    int32_t m_kind = kEmpty;
    std::string m_name;
    uint8_t m_clientId = kNoClient;
    int32_t m_controller = -1;
    int32_t m_index;
    bool m_spawned = false;
    std::unique_ptr<PlayerPanel> m_panel;
    int32_t m_character = CharacterClass::None;
    int32_t m_displayed = CharacterClass::None;
    std::map<int32_t, float> m_pools;
    OnlineState& m_owner;
    bool m_characterScreen = false;
    CharacterProgress m_progress;
    bool m_remoteReady = false;
    // The loader's consumables, gathered anew by each top-up (every step in a
    // level); kept so that the gathering allocates nothing.
    std::vector<GameTemplate*> m_consumableScratch;
};
