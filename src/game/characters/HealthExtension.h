#pragma once
// What makes an entity mortal (extension type 6). Every strike reaches its
// target as a hit event; this extension turns it into pool changes, a blocked
// hit, a knock-back, a floating damage number and a request for one of the
// reaction states (Hit, KnockDown, Stunned, Frozen, Ragdoll, Death). It also
// regenerates health and stamina, blinks a player through the short
// invulnerability after a hit, warns a player on low health, shows the health
// bar above wounded enemies (or feeds the boss bar), starts the death spawn
// group and replicates three flags.
//
// Damage is authoritative on the owning peer: only there are pools changed,
// states requested, kills credited and replacements made; other peers predict
// the health change for the floating number and mirror the replicated flags.
// Main thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Matrix.h"
#include "game/objects/EntityExtension.h"
#include "game/objects/EntityTemplate.h"
#include "game/simulation/AreaAttackDescription.h"
#include "game/simulation/GameplayHooks.h"
#include "game/simulation/SpawnGroup.h"
#include "render/ObjectId.h"

class EntityEventHit;
class InventoryHooks;
class VisualsExtension;

class HealthExtensionTemplate : public EntityExtensionTemplate,
                                public BaseStatSource,
                                public SpawnGroupSource
{
public:
    static constexpr int32_t kVersion = 25;

    HealthExtensionTemplate();
    ~HealthExtensionTemplate() override;

    // The two health-bar puppets.
    void CollectPreloads(ObjectId batch, RenderBuffer& buffer,
                         ITemplateLoader* loader) const override;
    void CreateExtension(Entity& entity,
                         std::vector<std::unique_ptr<EntityExtension>>& list) const override;
    // KnockDown and KnockDownGetUp (only with invulnerableWhileDown), Death,
    // Hit, Stunned, Stagger, and Frozen for players and enemies.
    void RegisterStates(EntityStateMachine& machine, Entity& entity) const override;
    // Version byte 25 and the fields in record order; another version keeps
    // every default. A record that ran out leaves the reader failed.
    void Load(BinaryReader& reader, ITemplateLoader& loader) override;

    // BaseStatSource.
    float GetBaseHealth() const override { return baseHealth; }
    float GetHealthRegeneration() const override { return healthRegeneration; }
    float GetDamageTypeFactor(int32_t index) const override;
    float GetStaminaRegenerationFactor() const override { return staminaRegenerationFactor; }
    float GetBaseStamina() const override { return baseStamina; }

    // SpawnGroupSource: 0 the death group, 1 the second group.
    const SpawnGroup* GetSpawnGroup(int32_t index) const override;

    // The entity template that replaces a blocking enemy whose block is
    // broken, resolved through the loader; null when none.
    const EntityTemplate* GetBlockBreakReplacement(ITemplateLoader& loader) const;

    static uint32_t GetHealthBarPuppetId();
    static uint32_t GetHealthBarBackgroundPuppetId();

    float baseHealth = 1.0f;
    float damageTypeFactor[kDamageTypeCount] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    SpawnGroup deathSpawnGroup;
    uint32_t blockBreakReplacement = 0;
    bool blocksSameKind = true;
    float knockDownLayTime = 0.3f;
    bool invulnerableWhileDown = true;
    float healthRegeneration = 0.0f;
    float baseStamina = 2.0f;
    float staminaRegenerationFactor = 0.1f;
    // Seconds per stamina point before the stat 6 factor. Records that are
    // skipped never set it; players regenerate one point a second then.
    float staminaRegenerationTime = 1.0f;
    bool stunInsteadOfDeath = false;
    bool fallThroughFloorOnDeath = false;
    bool showHealthBar = true;
    int32_t weightClass = 1;
    float hitReactionTime = 0.3f;
    float staggerSpeed = 7.0f;
    float staggerLift = 1.0f;
    float stunTime = 5.0f;
    SpawnGroup secondSpawnGroup;
    AreaAttackDescription areaAttack;
    float lowHealthFraction = 0.3f;
    bool scaleHealthByPlayers = false;
    float staminaRegenerationDelay = 1.0f;
    float deathTime = 0.0f;
    float lifetime = 0.0f;
};

class HealthExtension : public EntityExtension
{
public:
    // Events fired or run at the entity.
    static constexpr int32_t kEventBlockBroken = 7;
    static constexpr int32_t kEventHitBlocked = 4;
    static constexpr int32_t kEventHit = 6;
    static constexpr int32_t kEventExhausted = 8;
    static constexpr int32_t kEventLowHealth = 12;
    // A player's blinking invulnerability after a damaging hit.
    static constexpr float kPlayerHitInvulnerability = 0.5f;
    // What a remote copy shows while the owner reports invulnerability.
    static constexpr float kRemoteInvulnerability = 1.0f;
    // The bar background starts to fall this long after the health dropped,
    // at this rate per second.
    static constexpr float kBarDelay = 0.7f;
    static constexpr float kBarFallRate = 2.0f;
    // A foe's bar keeps below this share of the view's height from its top,
    // where the players' panels are, however high the foe leaps.
    static constexpr float kBarClearOfTop = 0.28f;
    // Over a foe knocked off its feet the bar stands this high over where
    // the foe lies, in place of its standing height.
    static constexpr float kBarOverLyingBody = 0.4f;
    // Localised strings of the low-health warning, with and without a flask.
    static constexpr int32_t kStringLowHealthFlask = 1500;
    static constexpr int32_t kStringLowHealth = 1506;

    // Adds the base stats and the pools, scaled by difficulty (and the
    // number of players when the template asks for it).
    HealthExtension(Entity* entity, const HealthExtensionTemplate* healthTemplate);
    ~HealthExtension() override;

    void OnActivate() override;
    void OnSpawn(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;
    void OnDespawn(ObjectId scene, RenderBuffer& buffer) override;
    void Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;
    bool ListensToEvents() const override { return true; }
    // Only hits are handled.
    void HandleEvent(const EntityEvent& event) override;
    // Three bits: blocking, invulnerable, blocking alt.
    void WriteNetState(BitStreamWriter& writer) override;
    void AddNetInputs(NetInputs& inputs) override;
    void ParseNetState(BitStreamReader& reader) override;
    void TakeNetState() override;

    void OnHit(const EntityEventHit& hit);
    // Owning peer: the replacement of a blocking enemy receives the hit.
    void BreakBlock(const EntityEventHit& hit);
    // Blinking shows three steps and hides two.
    void SetInvulnerable(float seconds, bool blink);

    const HealthExtensionTemplate& GetHealthTemplate() const { return *m_template; }
    bool IsInvulnerable() const { return m_invulnerableTime > 0.0f; }
    float GetInvulnerableTime() const { return m_invulnerableTime; }
    int32_t GetBlinkCounter() const { return m_blinkCounter; }
    bool IsBlocking() const { return m_blocking; }
    bool IsBlockingAlt() const { return m_blockingAlt; }
    bool IsDeathHandled() const { return m_deathHandled; }
    int32_t GetHitAnimationCounter() const { return m_hitAnimationCounter; }
    int32_t GetPendingEvent() const { return m_pendingEvent; }
    float GetDisplayedHealth() const { return m_displayedHealth; }
    float GetStaminaDelay() const { return m_staminaDelay; }
    float GetLifetimeLeft() const { return m_lifetimeLeft; }
    ObjectId GetBarPuppet() const { return m_barPuppet; }
    ObjectId GetBarBackgroundPuppet() const { return m_barBackgroundPuppet; }

private:
    void UpdateOwned();
    void UpdateDeath();
    void UpdateLowHealthWarning(float health, float maximum);
    void SpawnHealthBar(ObjectId scene, RenderBuffer& buffer, const GameCamera* view);
    void UpdateHealthBar(ObjectId scene, RenderBuffer& buffer, const GameCamera* view, float health,
                         float maximum);
    void RemoveHealthBar(ObjectId scene, RenderBuffer& buffer);
    // Alternates "Hit01" and "Hit02".
    void PlayNextHitOverlay();
    // The visuals' transform, or a translation to the entity when it has no
    // visuals.
    Matrix VisualsTransform() const;
    // The two bar positions over the entity.
    void BarTransforms(const GameCamera* view, Matrix& bar, Matrix& background) const;
    bool IsBossClass() const;

    const HealthExtensionTemplate* m_template;
    bool m_deathHandled = false;
    float m_invulnerableTime = 0.0f;
    int32_t m_blinkCounter = -1;
    VisualsExtension* m_visuals = nullptr;
    InventoryHooks* m_inventory = nullptr;
    float m_height = 0.0f;
    ObjectId m_barPuppet;
    ObjectId m_barBackgroundPuppet;
    float m_displayedHealth = 1.0f;
    float m_displayedHealthDelay = 0.0f;
    int32_t m_pendingEvent = 0;
    int32_t m_hitAnimationCounter = 0;
    float m_staminaDelay = 0.0f;
    float m_previousStamina = 4.0f;
    float m_lifetimeLeft = 0.0f;
    bool m_blocking = false;
    bool m_blockingAlt = false;
    // What the last parse read of a peer's state.
    bool m_parsedBlocking = false;
    bool m_parsedInvulnerable = false;
    bool m_parsedBlockingAlt = false;
    // The low-health text was shown for the warning that runs now.
    bool m_lowHealthShown = false;
};

ExtensionTemplateCreator GetHealthExtensionTemplateCreator();
