#pragma once
// What only player characters have (extension type 80): the hit combo that
// turns a run of hits into coins, the timed super state (pool 31) with its
// effect and head skin, the carry skin, the coin gain text over the player,
// the war cry at the start of a level, the ground marker under each player
// and the 3D text shown while the player waits at a context target.
//
// The owner counts the combo and runs the super time down; `carrying` and
// `superActive` travel in the net state. The machine that plays the player
// takes it back from a peer that took it over (to knock it down, say) once
// that peer is done with it. Main thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Color.h"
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
    // On the machine that plays this player, while another peer holds it:
    // claims it back once that peer is done with it (it no longer lies
    // knocked down, gets up, is held, flung or dead). A claim is the next
    // ownership sequence, which every peer accepts as it accepts any claim.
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
    ObjectId m_markerSprite;
    ObjectId m_readyText;
    VisualsExtension* m_visuals = nullptr;
    PhysicsExtension* m_physics = nullptr;
    InventoryHooks* m_inventory = nullptr;
};

ExtensionTemplateCreator GetPlayableCharacterExtensionTemplateCreator();
