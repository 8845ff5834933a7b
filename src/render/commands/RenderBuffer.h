#pragma once
// The render command buffer of one step, as game code sees it: every thing
// the game shows or plays leaves it as one of these send operations, named
// after the command each builds (PushSpawnPuppetMessage builds a
// SpawnPuppetMessage).
//
// Only the operations that the game object model sends are declared so far.
// The pooled command buffer implements them; tests record them with
// fjtest::RecordingRenderBuffer (tests/support).
//
// Rules every implementation keeps:
// - A spawn operation takes a new render object id at send time and returns
//   it, so the caller can address the object in later commands of the same
//   step. The one-off visual effect, camera shake and chromatic aberration
//   take no id; the one-off cues take one but return nothing; the one-off
//   sprite and puppet return theirs like the plain spawns.
// - PushPreloadResourceMessage with filename id 0 sends nothing.
// - No send operation fails. Main thread only.
#include <cstdint>
#include <string>

#include "core/Color.h"
#include "core/Matrix.h"
#include "core/Transform2D.h"
#include "core/Vector.h"
#include "render/ObjectId.h"

class Camera;

// Resource types of PushPreloadResourceMessage.
struct PreloadResourceType
{
    enum : int32_t
    {
        VisualEffect = 2,
        Sprite = 5,
        Puppet = 6,
        ColorGradingTable = 7,
    };
};

class RenderBuffer
{
public:
    virtual ~RenderBuffer() = default;

    // Resources.
    virtual void PushPreloadResourceMessage(ObjectId batch, uint32_t filenameId,
                                            int32_t resourceType) = 0;

    // Visual effects: placed by a source and a target transform and velocity.
    virtual ObjectId PushSpawnVisFXMessage(ObjectId scene, uint32_t effectId, const Matrix& source,
                                           const Vector3& sourceVelocity, const Matrix& target,
                                           const Vector3& targetVelocity, float strength) = 0;
    virtual void PushSpawnOneOffVisFXMessage(ObjectId scene, uint32_t effectId,
                                             const Matrix& source, const Vector3& sourceVelocity,
                                             const Matrix& target, const Vector3& targetVelocity,
                                             float strength) = 0;
    virtual void PushUpdateVisFXMessage(ObjectId scene, ObjectId effect, const Matrix& source,
                                        const Vector3& sourceVelocity, const Matrix& target,
                                        const Vector3& targetVelocity, float strength) = 0;
    virtual void PushRemoveVisFXMessage(ObjectId scene, ObjectId effect) = 0;

    // Sound cues, addressed by the cue id alone; event ids are case-insensitive
    // name hashes of the event paths.
    virtual ObjectId PushSpawn3DCueMessage(uint32_t eventId, const Vector3& position,
                                           const Vector3& velocity, float strength) = 0;
    virtual ObjectId PushSpawn2DCueMessage(uint32_t eventId, float strength) = 0;
    virtual void PushSpawnOneOff3DCueMessage(uint32_t eventId, const Vector3& position,
                                             const Vector3& velocity, float strength) = 0;
    virtual void PushSpawnOneOff2DCueMessage(uint32_t eventId, float strength) = 0;
    virtual void PushUpdate3DCueMessage(ObjectId cue, const Vector3& position,
                                        const Vector3& velocity, float strength) = 0;
    virtual void PushUpdate2DCueMessage(ObjectId cue, float strength) = 0;
    virtual void PushRemove3DCueMessage(ObjectId cue) = 0;
    virtual void PushRemove2DCueMessage(ObjectId cue) = 0;

    // Camera-shake and chromatic-aberration sources.
    virtual ObjectId PushSpawnCameraShakeMessage(ObjectId scene, const Vector3& position,
                                                 float radius, float strength) = 0;
    virtual void PushSpawnOneOffCameraShakeMessage(ObjectId scene, const Vector3& position,
                                                   float radius, float strength) = 0;
    virtual void PushUpdateCameraShakeMessage(ObjectId scene, ObjectId shake,
                                              const Vector3& position, float radius,
                                              float strength) = 0;
    virtual void PushRemoveCameraShakeMessage(ObjectId scene, ObjectId shake) = 0;
    virtual ObjectId PushSpawnChromaticAberrationMessage(ObjectId scene, const Vector3& position,
                                                         float radius, float strength) = 0;
    virtual void PushSpawnOneOffChromaticAberrationMessage(ObjectId scene, const Vector3& position,
                                                           float radius, float strength) = 0;
    virtual void PushUpdateChromaticAberrationMessage(ObjectId scene, ObjectId source,
                                                      const Vector3& position, float radius,
                                                      float strength) = 0;
    virtual void PushRemoveChromaticAberrationMessage(ObjectId scene, ObjectId source) = 0;

    // Sprites.
    virtual ObjectId PushSpawnSpriteMessage(ObjectId scene, uint32_t spriteId,
                                            const Matrix& transform, const Color& color) = 0;
    virtual ObjectId PushSpawnOneOffSpriteMessage(ObjectId scene, uint32_t spriteId,
                                                  const Matrix& transform, const Color& color) = 0;
    virtual void PushSetSpriteAnimationMessage(ObjectId scene, ObjectId sprite, uint32_t animation,
                                               float startTime) = 0;
    virtual void PushUpdateSpriteMessage(ObjectId scene, ObjectId sprite, const Matrix& transform,
                                         const Color& color) = 0;
    virtual void PushSetSpriteTimeMessage(ObjectId scene, ObjectId sprite, float time) = 0;
    virtual void PushRemoveSpriteMessage(ObjectId scene, ObjectId sprite) = 0;

    // Puppets. Play modes: 0 loops, 2 holds the time set by
    // PushSetPuppetTimeMessage, 3 plays once, 4 moves toward the target time.
    virtual ObjectId PushSpawnPuppetMessage(ObjectId scene, uint32_t puppetId,
                                            const Matrix& transform, const Color& tint,
                                            const Color& interpolation, float selfIllumination,
                                            uint32_t drawFlags) = 0;
    virtual ObjectId PushSpawnOneOffPuppetMessage(ObjectId scene, uint32_t puppetId,
                                                  const Matrix& transform, const Color& tint,
                                                  const Color& interpolation,
                                                  float selfIllumination, uint32_t drawFlags) = 0;
    virtual void PushSetPuppetAnimationMessage(ObjectId scene, ObjectId puppet, uint32_t animation,
                                               uint32_t playMode, float blendTime,
                                               uint32_t layer) = 0;
    virtual void PushUpdatePuppetMessage(ObjectId scene, ObjectId puppet, const Matrix& transform,
                                         const Color& tint, const Color& interpolation,
                                         float selfIllumination) = 0;
    virtual void PushSetPuppetTimeMessage(ObjectId scene, ObjectId puppet, float time,
                                          uint32_t layer) = 0;
    virtual void PushRemovePuppetMessage(ObjectId scene, ObjectId puppet) = 0;
    virtual void PushSetPuppetColorMessage(ObjectId scene, ObjectId puppet, const Color& tint,
                                           const Color& interpolation, float selfIllumination) = 0;
    // Mode 4 moves toward the time set here.
    virtual void PushSetPuppetTargetTimeMessage(ObjectId scene, ObjectId puppet, float time,
                                                uint32_t layer) = 0;
    virtual void PushSetPuppetAnimationSpeedMultiplierMessage(ObjectId scene, ObjectId puppet,
                                                              float multiplier, uint32_t layer) = 0;
    virtual void PushSetPuppetSkinMessage(ObjectId scene, ObjectId puppet, uint32_t selector,
                                          uint32_t skin) = 0;
    // A node's transform relative to its parent, replacing the animated one.
    virtual void PushSetPuppetNodeLocalTransformMessage(ObjectId scene, ObjectId puppet,
                                                        uint32_t node,
                                                        const PuppetTransform2D& transform) = 0;
    virtual void PushSetPuppetSortPriorityMessage(ObjectId scene, ObjectId puppet,
                                                  int32_t priority) = 0;
    // Hangs `attached` on the bone of `holder`; the unlink names the two in
    // the same order.
    virtual void PushLinkPuppetsMessage(ObjectId scene, ObjectId holder, ObjectId attached,
                                        uint32_t bone, float value, uint32_t mode) = 0;
    virtual void PushUnlinkPuppetsMessage(ObjectId scene, ObjectId holder, ObjectId attached) = 0;

    // Flat textured quads (drop shadows, ground markers).
    virtual ObjectId PushSpawnSprite3DMessage(ObjectId scene, uint32_t spriteId,
                                              const Matrix& transform, float width, float height,
                                              const Color& color) = 0;
    virtual void PushUpdateSprite3DMessage(ObjectId scene, ObjectId sprite, const Matrix& transform,
                                           float width, float height, const Color& color) = 0;
    virtual void PushRemoveSprite3DMessage(ObjectId scene, ObjectId sprite) = 0;

    // Omni lights.
    virtual ObjectId PushSpawnOmniLightMessage(ObjectId scene, const Vector3& position,
                                               const Color& color, float intensity, float radius,
                                               float falloff) = 0;
    virtual void PushUpdateOmniLightMessage(ObjectId scene, ObjectId light, const Vector3& position,
                                            const Color& color, float intensity, float radius,
                                            float falloff) = 0;
    virtual void PushRemoveOmniLightMessage(ObjectId scene, ObjectId light) = 0;

    // The game camera: a render camera placed from a camera record (eye,
    // target, up, field of view, aspects, clip planes, skew), its projection
    // parameters (field of view in degrees) and the 3D sound listener, whose
    // orientation rows are right, forward and up and whose translation row is
    // its position.
    virtual ObjectId PushSpawnCameraMessage(ObjectId scene, const Camera& camera,
                                            const Vector3& target, const Vector3& up) = 0;
    virtual void PushUpdateCameraMessage(ObjectId scene, ObjectId camera, const Camera& record,
                                         const Vector3& target, const Vector3& up) = 0;
    virtual void PushRemoveCameraMessage(ObjectId scene, ObjectId camera) = 0;
    virtual void PushSetCameraParametersMessage(ObjectId scene, ObjectId camera, bool projection,
                                                float fieldOfViewDegrees, float nearZ, float farZ,
                                                float skew) = 0;
    virtual void PushSet3DListenerMessage(const Matrix& orientation, const Vector3& velocity) = 0;
    // 5 while a level runs, 0 after it.
    virtual void PushSetPostEffectModeMessage(ObjectId scene, int32_t mode) = 0;

    // A level's lighting: the ambient and the directional light, the post
    // effects' amounts, the colour-grading table and the omni-light
    // multiplier.
    virtual ObjectId PushSpawnAmbientLightMessage(ObjectId scene, const Color& color,
                                                  float intensity) = 0;
    virtual void PushUpdateAmbientLightMessage(ObjectId scene, ObjectId light, const Color& color,
                                               float intensity) = 0;
    virtual void PushRemoveAmbientLightMessage(ObjectId scene, ObjectId light) = 0;
    // intensity, shadow width and height, a fourth value, the far distance,
    // the shadow map size and the shadow bias.
    virtual ObjectId PushSpawnDirectionalLightMessage(ObjectId scene, const Matrix& transform,
                                                      const Color& color, float intensity,
                                                      float shadowWidth, float shadowHeight,
                                                      float fourth, float farDistance,
                                                      int32_t shadowMapSize, float shadowBias) = 0;
    virtual void PushUpdateDirectionalLightMessage(ObjectId scene, ObjectId light,
                                                   const Matrix& transform, const Color& color,
                                                   float intensity) = 0;
    virtual void PushRemoveDirectionalLightMessage(ObjectId scene, ObjectId light) = 0;
    virtual void PushSetPostEffectBloomParametersMessage(ObjectId scene, float threshold,
                                                         float mixAmount, float third,
                                                         const Color& color) = 0;
    virtual void PushSetPostEffectVignetteParametersMessage(ObjectId scene, float radius,
                                                            float softness, float opacity) = 0;
    virtual void PushSetPostEffectChromaticAberrationParametersMessage(ObjectId scene, float inner,
                                                                       float outer,
                                                                       float power) = 0;
    virtual void PushSetPostEffectColorGradingLUTMessage(ObjectId scene, uint32_t tableId,
                                                         float blendRate) = 0;
    virtual void PushSetOmniLightMultiplierMessage(ObjectId scene, float multiplier) = 0;
    // Overrides of the scene's colour grading and vignette, each with a
    // weight: of all overrides of a kind the one of the greatest weight is
    // drawn.
    virtual ObjectId PushSpawnColorGradingOverrideMessage(ObjectId scene, uint32_t tableId,
                                                          float weight) = 0;
    virtual void PushUpdateColorGradingOverrideMessage(ObjectId scene, ObjectId overrideId,
                                                       float weight) = 0;
    virtual void PushRemoveColorGradingOverrideMessage(ObjectId scene, ObjectId overrideId) = 0;
    virtual ObjectId PushSpawnVignetteOverrideMessage(ObjectId scene, float radius, float softness,
                                                      float opacity, float weight) = 0;
    virtual void PushUpdateVignetteOverrideMessage(ObjectId scene, ObjectId overrideId,
                                                   float weight) = 0;
    virtual void PushRemoveVignetteOverrideMessage(ObjectId scene, ObjectId overrideId) = 0;

    // 3D texts: the font, the text, its placement and size, two layout floats
    // and three layout ints, the colour and a final alpha value.
    virtual ObjectId PushSpawnText3DMessage(ObjectId scene, uint32_t fontId,
                                            const std::string& text, const Matrix& transform,
                                            float size, float layoutA, float layoutB,
                                            int32_t layoutC, int32_t layoutD, int32_t layoutE,
                                            const Color& color, float alpha) = 0;
    virtual void PushUpdateText3DPositionMessage(ObjectId scene, ObjectId text,
                                                 const Matrix& transform, float layoutA,
                                                 float layoutB, const Color& color,
                                                 float alpha) = 0;
    virtual void PushRemoveText3DMessage(ObjectId scene, ObjectId text) = 0;

    // Collision objects for effect particles in a scene. The game sends boxes
    // only, so the shape travels as the box's half extents (its bounds are
    // +- them); the object's second vector is always zero.
    virtual ObjectId PushSpawnVisFXCollisionObjectMessage(ObjectId scene,
                                                          const Vector3& boxHalfExtents,
                                                          const Matrix& transform,
                                                          const Vector3& velocity) = 0;
    virtual void PushUpdateVisFXCollisionObjectMessage(ObjectId scene, ObjectId object,
                                                       const Matrix& transform,
                                                       const Vector3& velocity) = 0;
    virtual void PushRemoveVisFXCollisionObjectMessage(ObjectId scene, ObjectId object) = 0;
};
