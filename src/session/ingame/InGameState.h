#pragma once
// Session sub-state 5: one destination of the voyage being played. On entry
// it builds the destination's Simulation from the session's voyage record,
// spawns this machine's players at the level's start points and (on the
// host) re-creates the objects the players carried over from the last
// destination. Every step it steps the simulation and keeps the players'
// characters, input, equipment, rumble and health bars in step with their
// slots, drives the level music from the fight, and runs the phases of the
// level (InGameSubStates.h) and its overlays (InGameOverlayHooks.h).
//
// The host decides what follows a level (the death screen and the voyage
// end, or a fade-out and the next destination, the map, the voyage start or
// the credits); clients follow the host's phase in session blob 1 and enter
// the state afresh when the host's destination changes.
//
// It is the simulation's SimulationListener (InGameListener.cpp): the
// simulation and its entities reach the players' slots, progress, panes and
// the voyage only through it.
//
// It also weighs what peers report against what this machine saw
// (InGameAgreement.cpp): a peer's kill credit counts only for a fall seen
// here (KillLedger.h); the host keeps what each player could have gathered
// (ResultBounds.h); and a warrior that a peer still names as its player but
// that has vanished here while alive is logged as a disagreement. Host messages count only from
// client 0, and a template named by a peer is looked up among the loaded templates only.
//
// Main thread only.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/LogThrottle.h"
#include "core/Vector.h"
#include "game/levels/VoyageDescription.h"
#include "game/simulation/SimulationListener.h"
#include "render/ObjectId.h"
#include "session/ingame/InGameOverlays.h"
#include "session/ingame/KillLedger.h"
#include "session/players/CharacterProgress.h"
#include "session/players/PlayerSlots.h"
#include "session/states/StateManagerNet.h"

class DestinationTemplate;
class Entity;
class EquipmentTemplate;
class GameTemplateLoader;
class GlobalSettingsTemplate;
class ITemplateLoader;
class InGameMainState;
class InGameOverlayHooks;
class InGameSubState;
class Scene;
class Simulation;
class UIElement;

class InGameState : public OnlineSubState, public SimulationListener, public OverlayHost
{
public:
    static constexpr float kFadeSeconds = 0.7f;
    static constexpr float kTimeInStateLimit = 2.0f;
    static constexpr float kBloomDivider = 3.0f;
    static constexpr float kSpawnHeight = 6.0f;
    static constexpr float kLaneDepth = 2.0f;
    static constexpr float kRespawnStoneRange = 4.0f;
    static constexpr int32_t kRespawnLaneRange = 3;
    static constexpr float kMountBlend = 0.05f;
    // Localised status texts: the destination's name on tier 1, and above.
    static constexpr int32_t kTextStatusTier1 = 5704;
    static constexpr int32_t kTextStatusHigher = 5705;
    // Music intensities by the strongest class of enemy in the fight.
    static constexpr float kIntensityBoss = 7.5f;
    static constexpr float kIntensityElite = 3.6f;
    static constexpr float kIntensityCrowd = 2.6f;
    static constexpr float kIntensityFew = 1.6f;
    // The "result" parameter: defeat, victory, still playing.
    static constexpr float kResultDefeat = 2.5f;
    static constexpr float kResultVictory = 1.5f;
    static constexpr float kResultPlaying = 10.0f;
    static constexpr int32_t kLastChunkMovingLevel = 6;
    static constexpr const char* kStartDestination = "DATA:DESTINATIONS\\START.DESTINATION";

    // Registered by the session state among its sub-states; `owner` outlives
    // it.
    explicit InGameState(OnlineState* owner);
    ~InGameState() override;

    // ---- OnlineSubState ----
    void OnEnter(PooledRenderBuffer& buffer) override;
    void OnExit(PooledRenderBuffer& buffer) override;
    bool IsBusy() const override;
    void OnPlatformEvent(const PlatformEvent& event) override;
    void Update(const RenderThreadEventList& events, PooledRenderBuffer& buffer) override;
    void CollectPreloads(ObjectId batch, PooledRenderBuffer& buffer) override;
    void OnNetEvent(const NetEvent& event) override;
    void OnCharacterConfirmed(int32_t slot) override;
    void OnPlayerRemoved(int32_t slot) override;
    void PlayEntityAnimation(int32_t entityId, uint32_t animation) override;
    void WriteSessionBlob(BitStreamWriter& writer) override;
    void ReadSessionBlob(BitStreamReader& reader) override;
    void ApplySessionBlob() override;
    bool AllowsInGameMenu() override;
    bool LeavingForfeitsTreasures() override;
    bool IsLevelRunning() const override { return m_simulation != nullptr; }
    void CreditKill(uint8_t sender, uint32_t slot) override;
    bool IsPlayerEntityOf(uint16_t id, uint8_t client,
                          const EntityTemplate* playerTemplate) const override;

    // ---- For the phases and the overlays ----
    void StartFadeOut();
    bool IsFadeFinished() const { return m_faderMode == 0; }
    bool IsAnyOverlayShowing() const override;
    bool IsBossIntroShowing() const override;
    // Host only: completion broadcast, carry-over stored, next sub-state.
    void FinishDestination();
    bool IsHost() const;
    PlayerSlots& GetPlayerSlots() const;
    InGameSubState* GetCurrentSubState() const;
    int32_t GetCurrentSubStateId() const { return m_subStates.GetCurrentId(); }
    StateManagerNet& GetSubStates() { return m_subStates; }
    // Replaces the overlays (the state owns them); null is ignored.
    void SetOverlays(std::unique_ptr<InGameOverlayHooks> overlays);
    InGameOverlayHooks& GetOverlays() { return *m_overlays; }

    // ---- Read by tests and the benchmark ----
    Simulation* GetSimulation() const { return m_simulation.get(); }
    int32_t GetMusicId() const { return m_musicId; }
    int32_t GetFaderMode() const { return m_faderMode; }
    float GetFaderTime() const { return m_faderTime; }
    float GetSentIntensity() const { return m_sentIntensity; }
    float GetSentResult() const { return m_sentResult; }
    float GetSentProgress() const { return m_sentProgress; }
    float GetSentBossHealth() const { return m_sentBossHealth; }
    bool IsIntensityHolding() const { return m_intensityHolding; }
    int32_t GetPendingSubState() const { return m_pendingSubState; }
    const VoyageDescription& GetDescription() const { return m_description; }
    const KillLedger& GetKillLedger() const { return m_kills; }
    const DestinationTemplate* GetDestinationTemplate() const;
    // Update is these two around the simulation's own step (and the pause):
    // the work before it (false when a client leaves this level for the
    // host's next one), and the work after it with the step's result.
    bool UpdateBeforeSimulation(const RenderThreadEventList& events, PooledRenderBuffer& buffer);
    void UpdateAroundSimulation(int32_t result, PooledRenderBuffer& buffer);
    // The host's choice after a simulation result (nothing for 0).
    void ChooseAfterResult(int32_t result);
    // Chooses and requests the session sub-state that follows the level.
    void LeaveDestination();
    // Threat summary to music parameters, as one update does.
    void UpdateMusicParameters(PooledRenderBuffer& buffer);

    // ---- SimulationListener (InGameListener.cpp) ----
    int32_t GetPlayerSlotOfEntity(uint16_t entityId) override;
    int32_t GetUpgradeLevel(uint16_t entityId, int32_t track) override;
    int32_t GetPlayerLevel(uint16_t entityId) override;
    bool IsRemotePlayerReady(uint16_t entityId) override;
    int32_t CountLivingPlayers() override;
    bool CanTakeConsumable(uint16_t entityId, uint32_t consumableId, int32_t count) override;
    bool GiveConsumable(uint16_t entityId, uint32_t consumableId, int32_t count) override;
    int32_t GetConsumableCount(uint16_t entityId, uint32_t consumableId) override;
    void UseConsumable(uint16_t entityId, uint32_t consumableId, int32_t count) override;
    void AddCoins(uint16_t entityId, int32_t amount) override;
    void AwardKill(uint16_t killerId) override;
    void SeeBlows(uint16_t attackerId, int32_t blows) override;
    void SeeCoinsPaid(uint16_t pickerId, int32_t coins) override;
    int32_t GetCoins(uint16_t entityId) override;
    int32_t GetTreasures(uint16_t entityId) override;
    void CollectTreasure(const EntityTemplate* treasure) override;
    const std::vector<const EntityTemplate*>& GetCollectedTreasures() override;
    void AddBossHealth(float health, float maximum) override;
    void ShowBossIntro(uint32_t puppetId, int32_t nameStringId, float duration) override;
    void OpenEquipmentStore(uint16_t playerId, uint16_t storeId,
                            const EntityExtensionTemplate* store) override;
    void OpenUpgradeStore(uint16_t playerId, uint16_t storeId) override;
    void OpenAchievements(uint16_t playerId, uint16_t storeId) override;
    void OpenConsumableStore(uint16_t playerId, uint16_t storeId,
                             const EntityExtensionTemplate* store) override;
    bool StoreHasNewItems(uint16_t playerId, const EntityExtensionTemplate* store) override;
    bool CanAffordUpgrade(uint16_t playerId) override;
    bool ExchangeTreasure(uint16_t playerId, int32_t coins) override;
    void SetMusic(uint32_t musicId) override;
    void ResetMusic() override;
    void UnlockDoor(uint32_t lowMask, uint32_t highMask) override;
    bool TestProgressMask(uint32_t lowMask, uint32_t highMask, bool which) override;
    bool OwnsAnyItem(uint16_t entityId, const std::vector<const GameTemplate*>& items) override;
    bool ShowItemAward(const GameTemplate* equipment) override;
    void ChangeVoyageProgress(int32_t delta) override;
    int32_t GetTier() override;
    int32_t ToggleTier() override;
    std::string TextForPlayer(uint16_t entityId, const std::string& text) override;
    void ShowPlayerNotification(uint16_t entityId, const std::string& text, int32_t kind,
                                float duration) override;
    void ShowPlayerLesson(uint16_t entityId, const std::string& text, uint32_t answer,
                          float duration) override;
    void ShowGoAhead() override;
    bool IsAwardShowing() override;

private:
    // The slot of a player entity; -1 for none.
    int32_t SlotOf(uint16_t entityId) const;
    // The slot when it is valid and has a character (and, with `local`, is
    // this machine's); -1 otherwise.
    int32_t CharacterSlotOf(uint16_t entityId, bool local) const;
    bool HandleMessage(const NetEvent& event);
    // Each local player with a character in play gains the treasure's value
    // and the treasure's award is shown; false when none gained (or the
    // template is no treasure).
    bool CreditTreasure(const EntityTemplate& treasure);
    void BuildDescription();
    Vector3 PickSpawnPoint(int32_t n);
    void SpawnPlayer(uint32_t slot, const Vector3& position);
    void ApplyEquipment(uint32_t slot, Entity& entity);
    // ApplyEquipment as every step runs it: the stats are built again only
    // when this entity's were last built from other inputs (see
    // AppliedEquipment); the items' skins are applied every time, since other
    // extensions may set the same selectors.
    void RefreshEquipment(uint32_t slot, Entity& entity);
    void ForgetAppliedEquipment();
    void RecreateCarryOver();
    void ApplyCarryLinks();
    void GrantStartDestinationRewards();
    void PublishStatus();
    void UpdateFader();
    void ApplyUserOptions();
    void UpdateMusic();
    void RespawnMissingPlayers();
    // After each step of the level (InGameAgreement.cpp): the foes seen
    // falling, the peers' credits paired with them, and on the host what
    // each player could have gathered.
    void WatchFalls();
    // A foe dead, or stunned on its way to death.
    static bool IsFelled(const Entity& foe);
    // Every step: a remote player's warrior that vanished here while alive
    // and that its peer still names is logged once it outlasts the wait.
    void WatchCrew();
    void ApplyPlayerInput();
    void UpdatePlayerHud();
    void SyncPlayerPools();
    void SendContentFilterLevel(PooledRenderBuffer& buffer);
    void SetScenePaused(bool paused);
    ObjectId SceneId() const;
    float Aspect() const;
    InGameMainState* MainState() const;
    Entity* LivingEntityOf(uint32_t slot) const;
    const GlobalSettingsTemplate* Settings() const;
    const EquipmentTemplate* FindEquipment(const char* path) const;

    int32_t m_pendingSubState = 0;
    StateManagerNet m_subStates;
    int32_t m_gameScreen = -1;
    Scene* m_scenePanel = nullptr;
    UIElement* m_fader = nullptr;
    int32_t m_faderMode = 0;
    float m_faderTime = 0.0f;
    bool m_scenePaused = false;
    bool m_musicWaitsForStart = false;
    VoyageDescription m_description;
    std::unique_ptr<Simulation> m_simulation;
    GameTemplateLoader* m_loader = nullptr;
    float m_timeInState = 0.0f;
    const GameTemplate* m_destination = nullptr;
    uint32_t m_destinationSeed = 0;
    uint16_t m_destinationSequence = 0;
    ObjectId m_ambienceCue;
    float m_sentIntensity = -1.0f;
    float m_sentResult = -1.0f;
    float m_sentProgress = -1.0f;
    float m_sentBossHealth = -1.0f;
    int32_t m_sentContentFilterLevel = 0;
    float m_intensityHoldTimer = 0.0f;
    bool m_intensityHolding = false;
    std::unique_ptr<InGameOverlayHooks> m_overlays;
    int32_t m_musicId = 0;
    int32_t m_appliedMusicId = -1;
    int32_t m_lastResult = 0;
    // The sub-state id the last session blob read, applied once it read
    // whole; -1 for none.
    int32_t m_readSubState = -1;
    int32_t m_readMusicId = 0;
    // A carried object and the players holding and riding it: joined once
    // the simulation has brought the new entities to life (a grab or mount
    // of an entity still waiting to spawn would be refused).
    struct CarryLink
    {
        uint16_t object = 0;
        uint16_t holder = 0;
        uint16_t rider = 0;
    };
    std::vector<CarryLink> m_carryLinks;
    // What each slot's entity had its stats last built from by
    // ApplyEquipment. Only ApplyEquipment changes an entity's stat
    // modifiers, so while the same entity is alive and these inputs are the
    // same, building them again changes nothing. A slot is forgotten in any
    // step its entity is missing or dead and whenever the simulation is
    // replaced, so that a new entity met at a freed one's address is never
    // taken for it.
    struct AppliedEquipment
    {
        const Entity* entity = nullptr;
        uint16_t entityId = 0;
        bool hasCharacter = false;
        const ITemplateLoader* loader = nullptr;
        // Compared through CharacterProgress::SameStatInputs.
        CharacterProgress progress;
        // The equipped weapon and helmet as resolved then, for their skins.
        std::array<const EquipmentTemplate*, CharacterProgress::kEquipSlots> items{};
    };
    std::array<AppliedEquipment, PlayerSlots::kSlotCount> m_appliedEquipment;
    // The foes this level saw falling and the peers' kill credits; the ids
    // of the foes felled as of the last step, ascending, and the list the
    // next step fills.
    KillLedger m_kills;
    std::vector<uint16_t> m_felled;
    std::vector<uint16_t> m_felledNow;
    // Refused credits are logged at most once a second per peer.
    LogThrottle<PlayerSlots::kSlotCount> m_refusedCreditLog{60};
    // Per slot: the remote warrior last seen here, whether it was alive then,
    // and for how many steps it has been missing since.
    struct SeenWarrior
    {
        uint16_t id = 0;
        bool alive = false;
        uint32_t missingSteps = 0;
    };
    std::array<SeenWarrior, PlayerSlots::kSlotCount> m_seenWarriors{};
    // Each local slot's warrior as last seen: its id, and whether its going
    // is answered with a new warrior (it was this machine's to remove, or it
    // was seen dead). One that another machine holds and that vanishes alive
    // comes back: a new one would double it.
    struct WarriorSighting
    {
        uint16_t id = 0;
        bool respawnWhenGone = true;
    };
    std::array<WarriorSighting, PlayerSlots::kSlotCount> m_warriorSightings{};
};
