#pragma once
// What the player sees of an entity (extension type 1): its puppet standing
// in the lane world, the drop shadow, skins, animations, colours, the splash
// when it falls into water or lava, the frozen effects, the link that hangs
// a held or mounted entity on another entity's bone, and the ragdoll that
// takes over when it dies.
//
// It holds no game logic. States, combos, health, AI and the session tell
// it what to show through the requests below, which only store values; the
// render commands go out in the next Update (type 1 is updated last, after
// the body, so the puppet follows this step's position). The facing flag is
// the entity's facing for all gameplay code.
//
// Every peer makes the same random choices (skins, tint, scale) for the same
// entity id and destination seed. The owner's animation, speed, time, link
// and frozen state travel in the network state. Main thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "core/Color.h"
#include "core/Matrix.h"
#include "core/Vector.h"
#include "game/characters/Ragdoll.h"
#include "game/objects/EntityExtension.h"
#include "game/objects/SkinSelection.h"
#include "game/simulation/GameplayHooks.h"

class Camera;
class EntityState;
class PhysicsExtension;

class VisualsExtensionTemplate : public EntityExtensionTemplate
{
public:
    static constexpr int32_t kMinVersion = 11;
    static constexpr int32_t kMaxVersion = 15;

    VisualsExtensionTemplate();

    void CollectPreloads(ObjectId batch, RenderBuffer& buffer,
                         ITemplateLoader* loader) const override;
    void CreateExtension(Entity& entity,
                         std::vector<std::unique_ptr<EntityExtension>>& list) const override;
    // Versions 11 to 15; another version keeps every default and reads
    // nothing more. Skin counts larger than the bytes left fail the reader.
    void Load(BinaryReader& reader, ITemplateLoader& loader) override;

    uint32_t puppet = 0;
    float scale = 1.0f;
    float depthOffset = 0.0f;
    Color tintA{1.0f, 1.0f, 1.0f, 1.0f};
    Color tintB{1.0f, 1.0f, 1.0f, 1.0f};
    // Percent of random scale variation.
    float scaleVariation = 0.0f;
    std::vector<RandomSkinSelection> randomSkins;
    uint32_t shadowSprite = 0;
    float shadowWidth = 1.0f;
    float shadowAspect = 7.848485f;
    float shadowFadeHeight = 5.0f;
    float drawValue = 0.0f;
    std::unique_ptr<RagdollDefinition> physics;
    float ragdollVelocityScaleX = 0.7f;
    float ragdollVelocityScaleZ = 0.7f;
    // 0 no ragdoll, 1 the ragdoll replaces the puppet (the entity is shown
    // as a physics puppet once dead), else both are shown.
    static constexpr int32_t kNoRagdoll = 0;
    static constexpr int32_t kRagdollReplacesPuppet = 1;
    int32_t ragdollMode = kNoRagdoll;
    bool alignToFloor = true;
    bool mirrorWithFacing = true;
    std::vector<HealthSkinThreshold> healthSkins;
};

class VisualsExtension : public EntityExtension, public VisualsHooks
{
public:
    static constexpr int32_t kDrawGroup = 6;
    static constexpr int32_t kSplashDrawGroup = 1;
    static constexpr int32_t kLinkMode = 3;
    static constexpr int32_t kOverlayPlayMode = 3;
    static constexpr int32_t kHoldTimeMode = 2;
    static constexpr int32_t kTargetTimeMode = 4;
    static constexpr int32_t kFrozenStateId = 18;
    static constexpr int32_t kFrozenEvent = 55;
    static constexpr int32_t kFrozenStruggleEvent = 56;
    static constexpr int32_t kFrozenBreakEvent = 57;
    // Splash when falling below the first, ready again above the second.
    static constexpr float kLiquidEnterZ = -1.5f;
    static constexpr float kLiquidLeaveZ = -1.0f;
    static constexpr float kMaxRagdollSpeed = 30.0f;
    static constexpr int32_t kUpFilterCount = 10;

    VisualsExtension(Entity* entity, const VisualsExtensionTemplate* visualsTemplate);
    ~VisualsExtension() override;

    void CopyStateTo(EntityExtension& other) const override;
    void OnActivate() override;
    void OnSpawn(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;
    void OnDespawn(ObjectId scene, RenderBuffer& buffer) override;
    void Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;
    void WriteNetState(BitStreamWriter& writer) override;
    void AddNetInputs(NetInputs& inputs) override;
    void ParseNetState(BitStreamReader& reader) override;
    void TakeNetState() override;

    // VisualsHooks.
    bool IsFacingLeft() const override { return m_facingLeft; }

    // Requests; the commands go out in the next Update. Playing the current
    // animation again restarts it (on every peer: the count changes).
    void PlayAnimation(uint32_t animation, int32_t mode, float blendTime);
    // One shot on the overlay layer.
    void PlayOverlayAnimation(uint32_t animation);
    void SetAnimationSpeed(float multiplier);
    void SetAnimationTime(float seconds);
    void SetAnimationTargetTime(float seconds);
    // Sent only when the selector's skin actually changes.
    void SetSkin(uint32_t selector, uint32_t skin);
    // Hangs this puppet on the target's bone; the invalid entity id ends the
    // link. The offset is kept within [-1, 1].
    void SetLink(uint16_t target, uint32_t bone, float offset);
    void SetShadowVisible(bool visible) { m_shadowVisible = visible; }
    void RemoveShadow(ObjectId scene, RenderBuffer& buffer);

    ObjectId GetPuppetId() const { return m_puppetId; }
    ObjectId GetShadowId() const { return m_shadowId; }
    bool GetFacingLeft() const { return m_facingLeft; }
    void SetFacingLeft(bool left) { m_facingLeft = left; }
    const Matrix& GetTransform() const { return m_transform; }
    float GetVisualScale() const { return m_visualScale; }
    float GetAlpha() const { return m_alpha; }
    void SetAlpha(float alpha) { m_alpha = alpha; }
    const VisualsExtensionTemplate& GetVisualsTemplate() const { return *m_template; }
    uint32_t GetAnimation() const { return m_animation; }
    int32_t GetAnimationMode() const { return m_animationMode; }
    int32_t GetAnimationCount() const { return m_animationCount; }
    float GetBlendTime() const { return m_blendTime; }
    float GetAnimationSpeed() const { return m_speed; }
    const Color& GetRandomTint() const { return m_randomTint; }
    const Color& GetTint() const { return m_tint; }
    const Color& GetFadeColour() const { return m_fadeColour; }
    bool IsShadowVisible() const { return m_shadowVisible; }
    bool IsInLiquid() const { return m_inLiquid; }
    bool IsFrozen() const { return m_frozen; }
    int32_t GetHealthSkinIndex() const { return m_healthSkinIndex; }
    const std::map<uint32_t, uint32_t>& GetCurrentSkins() const { return m_currentSkins; }
    uint16_t GetLinkTarget() const { return m_linkTarget; }
    Ragdoll* GetRagdoll() const { return m_ragdoll.get(); }

    // The placement of the drop shadow under the entity.
    struct ShadowPlacement
    {
        Matrix transform;
        float width = 0.0f;
        float depth = 0.0f;
        Color colour;
    };
    ShadowPlacement ComputeShadowPlacement() const;

    // The splash puppet of a floor plane kind (1 water, 2 lava) for a body of
    // the given half width; 0 for any other kind.
    static uint32_t GetSplashPuppet(int32_t floorPlaneKind, float size);

private:
    // Layer 0 starts this animation at the next update, at speed 1.
    void RestartAnimation(uint32_t animation, int32_t mode, float blendTime);
    // Brings the transform up to date; false when it is the one it was.
    bool UpdateTransform(const Camera* camera);
    void UpdateHealthSkins();
    void UpdateFrozenEffects();
    void SendPendingSkins(ObjectId scene, RenderBuffer& buffer);
    void SpawnShadow(ObjectId scene, RenderBuffer& buffer);
    void UpdateShadow(ObjectId scene, RenderBuffer& buffer);
    void UpdateLink(ObjectId scene, RenderBuffer& buffer);
    void UpdateSplash(ObjectId scene, RenderBuffer& buffer);
    void StartRagdoll(ObjectId scene, RenderBuffer& buffer, const Camera* camera);
    void TakeEventColours();
    float ViewAngle() const;

    const VisualsExtensionTemplate* m_template;
    ObjectId m_puppetId;
    ObjectId m_shadowId;
    std::unique_ptr<Ragdoll> m_ragdoll;
    // The ragdoll is asked for once; a definition that makes none leaves
    // the puppet in place.
    bool m_ragdollTried = false;
    // The physics sibling, looked up once when it activates (an entity's
    // extensions are fixed once it is built).
    PhysicsExtension* m_physics = nullptr;
    // The frozen state last seen and its hooks, cast once per state object
    // rather than every step (states are added, never replaced).
    const EntityState* m_frozenStateSeen = nullptr;
    const FrozenStateHooks* m_frozenHooks = nullptr;
    uint32_t m_animation;
    int32_t m_animationMode = 0;
    float m_blendTime = 0.0f;
    int32_t m_animationCount = 0;
    uint32_t m_overlayAnimation = 0;
    bool m_facingLeft = false;
    bool m_animationPending = false;
    bool m_timePending = false;
    bool m_targetTimePending = false;
    float m_time = 0.0f;
    float m_targetTime = 0.0f;
    bool m_speedPending = true;
    float m_speed = 1.0f;
    Color m_tint{1.0f, 1.0f, 1.0f, 1.0f};
    float m_alpha = 1.0f;
    Color m_randomTint{1.0f, 1.0f, 1.0f, 1.0f};
    float m_visualScale = 1.0f;
    Color m_fadeColour{0.0f, 0.0f, 0.0f, 0.0f};
    Matrix m_transform;
    // What the transform was last built from: a step with the same inputs
    // keeps the matrix (a resting entity's stays put once its up axis has
    // settled). A camera that looks straight down builds it every step.
    struct TransformInputs
    {
        Vector3 upFilter;
        Vector3 position;
        float scale = 0.0f;
        float viewAngle = 0.0f;
        float roll = 0.0f;
        float pivot = 0.0f;
        bool mirrored = false;
        bool operator==(const TransformInputs&) const = default;
    };
    TransformInputs m_transformInputs;
    bool m_transformKept = false;
    // The colours the puppet was last given. The render side keeps a
    // puppet's placement and colours until it is told new ones, and every
    // step's commands reach it, in order: an update is sent only when the
    // transform or a colour changed, or when the placement is stale.
    Color m_sentTint;
    Color m_sentFade;
    // Set when the render side placed the puppet itself: a linked puppet
    // hangs on its holder's bone every frame and stays where that left it
    // when the link ends.
    bool m_placementStale = true;
    float m_currentX = 0.0f;
    float m_currentZ = 0.0f;
    float m_previousX = 0.0f;
    float m_previousZ = 0.0f;
    bool m_inLiquid = false;
    bool m_shadowVisible = true;
    int32_t m_healthSkinIndex = -1;
    // The next received animation starts without blending.
    bool m_firstNetRead = true;
    bool m_frozen = false;
    uint8_t m_frozenEscapeCount = 0;
    uint8_t m_shownEscapeCount = 0;
    Vector3 m_upFilter;
    std::map<uint32_t, uint32_t> m_currentSkins;
    std::map<uint32_t, uint32_t> m_pendingSkins;
    uint16_t m_linkTarget = 0;
    uint32_t m_linkBone = 0;
    float m_linkOffset = 0.0f;
    // What the last parse read of a peer's state (the time in the two modes
    // that send one, the link only when linked, the escape count only when
    // frozen).
    struct ParsedNet
    {
        int32_t mode = 0;
        bool facingLeft = false;
        int32_t count = 0;
        uint32_t animation = 0;
        float blend = 0.0f;
        float speed = 0.0f;
        bool shadowVisible = false;
        float time = 0.0f;
        bool linked = false;
        uint16_t linkTarget = 0;
        uint32_t linkBone = 0;
        float linkOffset = 0.0f;
        bool frozen = false;
        uint8_t frozenEscapeCount = 0;
    };
    ParsedNet m_parsed;
    uint16_t m_linkedEntity = 0;
    ObjectId m_linkedPuppetId;
};

ExtensionTemplateCreator GetVisualsExtensionTemplateCreator();
