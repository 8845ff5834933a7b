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

#include "core/Color.h"
#include "core/Matrix.h"
#include "core/Vector.h"
#include "render/ObjectId.h"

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
    // PushSetPuppetTimeMessage, 3 plays once.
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

    // Omni lights.
    virtual ObjectId PushSpawnOmniLightMessage(ObjectId scene, const Vector3& position,
                                               const Color& color, float intensity, float radius,
                                               float falloff) = 0;
    virtual void PushUpdateOmniLightMessage(ObjectId scene, ObjectId light, const Vector3& position,
                                            const Color& color, float intensity, float radius,
                                            float falloff) = 0;
    virtual void PushRemoveOmniLightMessage(ObjectId scene, ObjectId light) = 0;
};
