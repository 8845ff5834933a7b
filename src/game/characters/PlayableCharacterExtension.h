#pragma once
// What only player characters have (extension type 80): the hit combo that
// turns a run of hits into coins, the timed super state (pool 31) with its
// effect and head skin, the carry skin, the coin gain text over the player,
// the war cry at the start of a level, the ground marker under each player
// and the 3D text shown while the player waits at a context target.
//
// The owner counts the combo and runs the super time down; `carrying` and
// `superActive` travel in the net state. Only the host ever holds a player
// it did not make (its foes knock it down), and only while a blow explains
// it and for as long as that can last; the machine that made the player then
// takes it back. Main thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Color.h"
#include "core/LogThrottle.h"
#include "core/Matrix.h"
#include "game/objects/EntityExtension.h"
#include "game/simulation/GameplayHooks.h"
#include "render/ObjectId.h"

class InventoryHooks;
class PhysicsExtension;
class VisualsExtension;

class PlayableCharacterExtensionTemplate : public EntityExtensionTemplate
{
public:
    static constexpr int32_t kVersion = 6;

    PlayableCharacterExtensionTemplate();
    void CreateExtension(Entity& entity,
                         std::vector<std::unique_ptr<EntityExtension>>& list) const override;
    // Version byte 6 and the fields; another version keeps the defaults.
    void Load(BinaryReader& reader, ITemplateLoader& loader) override;

    float MarkerHeight() const;

    uint32_t resource = 0;
    Color colour{1.0f, 1.0f, 1.0f, 1.0f};
    uint32_t markerSprite = 0;
    float markerSize = 1.0f;
    float markerAspect = 7.848485f;
};

class PlayableCharacterExtension : public EntityExtension, public PlayableCharacterHooks
{
public:
    static constexpr int32_t kEventSuper = 10;
    static constexpr int32_t kStringCoins = 14;
    static constexpr int32_t kStringReady = 186;
    // The ready text over a player: its size and the box it is laid out in,
    // centred over the player and wide enough for the word.
    static constexpr float kReadyTextSize = 0.25f;
    static constexpr float kReadyBoxWidth = 1.2f;
    static constexpr float kReadyBoxHeight = 0.48f;
    static constexpr float kSuperTimeMax = 60.0f;
    static constexpr float kCoinTextScale = 0.2774f;

    PlayableCharacterExtension(Entity* entity,
                               const PlayableCharacterExtensionTemplate* pcTemplate);

    void OnActivate() override;
    void OnSpawn(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;
    void OnDespawn(ObjectId scene, RenderBuffer& buffer) override;
    void Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;
    // `carrying`, then `superActive`.
    void WriteNetState(BitStreamWriter& writer) override;
    void AddNetInputs(NetInputs& inputs) override;
    void ParseNetState(BitStreamReader& reader) override;
    void TakeNetState() override;

    // PlayableCharacterHooks.
    bool IsSuperModeActive() const override { return m_superActive; }
    // One more hit of the run: the window restarts.
    void AddComboHit() override;
    // The host, in a state HoldLimit bounds, for no longer than it does;
    // counted on this machine from when it first saw the holder name the
    // state.
    bool IsHoldExplained(uint8_t holder, int32_t state) const override;

    // How long a peer that did not make this player may hold it in `state`,
    // in seconds (a blow's knock-down, get-up, hit, hold, fling or death,
    // from its templates, a revive window included); negative for a state
    // no blow explains.
    float HoldLimit(int32_t state) const;
    // Added to every limit: a holder's next block may come late over a lossy
    // link, and every machine counts from when it first saw the state.
    static constexpr float kHoldLag = 2.0f;
    // A knock-down's or a fling's flight: the launch, the hang at the top of
    // a straight launch and the bounces.
    static constexpr float kHoldFlightTime = 4.0f;
    // One take-back line at most this often.
    static constexpr uint32_t kTakeBackLogSteps = 300;

    // The run once it reached the global settings' minimum, else 0.
    int32_t GetComboCount() const;
    int32_t GetRawComboCount() const { return m_comboCount; }
    float GetComboTime() const { return m_comboTime; }
    bool IsCarrying() const { return m_carrying; }
    bool IsSuperEffectRunning() const { return m_superEffectRunning; }
    bool HasPlayedWarCry() const { return m_warCryPlayed; }
    ObjectId GetMarkerSprite() const { return m_markerSprite; }
    ObjectId GetReadyText() const { return m_readyText; }
    int32_t GetShownCoins() const { return m_shownCoins; }

private:
    // On every machine but the holder's, while a peer that did not make this
    // player holds it: how long that peer has named it in its present state.
    void CountHold();
    // On the machine that made this player, while another peer holds it:
    // claims it back once no blow explains the hold any more (the holder is
    // not the host, or names it in another state, or longer than the state
    // lasts). A claim is the next ownership sequence, which every peer
    // accepts as it accepts any claim.
    void TakeBackOwnPlayer();
    void UpdateCoinText();
    void UpdateSuper();
    void UpdateCombo();
    void UpdateReadyText(ObjectId scene, RenderBuffer& buffer);
    void UpdateMarker(ObjectId scene, RenderBuffer& buffer);
    Matrix MarkerTransform() const;
    void SetSkin(uint32_t selector, uint32_t skin);
    float BodyHeight() const;

    const PlayableCharacterExtensionTemplate* m_template;
    int32_t m_comboCount = 0;
    float m_comboTime = 0.0f;
    int32_t m_shownCoins = -1;
    bool m_superEffectRunning = false;
    bool m_warCryPlayed = false;
    bool m_carrying = false;
    bool m_superActive = false;
    // What the last parse read of a peer's state.
    bool m_parsedCarrying = false;
    bool m_parsedSuperActive = false;
    // The hold CountHold counts: by whom, in which state, for how many steps.
    uint8_t m_heldBy = 0;
    int32_t m_heldState = -1;
    int32_t m_heldSteps = 0;
    uint32_t m_updates = 0;
    LogThrottle<1> m_takeBackLog{kTakeBackLogSteps};
    ObjectId m_markerSprite;
    ObjectId m_readyText;
    VisualsExtension* m_visuals = nullptr;
    PhysicsExtension* m_physics = nullptr;
    InventoryHooks* m_inventory = nullptr;
};

ExtensionTemplateCreator GetPlayableCharacterExtensionTemplateCreator();
