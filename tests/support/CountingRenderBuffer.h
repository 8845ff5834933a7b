/*
 * Stands in for a render buffer by turning every push into constant-time counter arithmetic. Each
 * call raises one public total by exactly one, and calls that must answer with an id go through a
 * private helper that raises the total and draws the next number from a second counter. Both
 * counters live in the object and run across all kinds of message, so the ids depend only on the
 * order of the calls made on that instance. Arguments are left unread, so nothing about a message
 * can be looked up afterwards.
 */
#pragma once
// A render buffer that only counts the commands sent and hands out ids, for
// benchmarks, where recording every command would be part of what is
// measured. Header-only, like the recording buffer.
#include <cstdint>
#include <string>

#include "render/commands/RenderBuffer.h"
#include "render/scene/DrawBuffer.h"

namespace fjtest
{

// Keeps no table of live objects: an update or remove is counted whether or not its id was ever
// handed out, and removing the same id twice counts twice. The rule for each override is to do
// either ++commands or one call to Next(), not both, since Next() already counts. Both counters
// are plain integers without locking, so pushes from several threads at once need ordering by the
// caller.
class CountingBuffer : public RenderBuffer
{
public:
    // Total of all pushes since construction, or since a caller last wrote to it. It is public and
    // separate from the id counter, so setting it to 0 between passes does not restart the ids:
    // after three spawns and a reset, the next spawn leaves commands at 1 but returns id 4. At 64
    // bits it can also count well past the range of the 32-bit ids.
    int64_t commands = 0;

    void PushPreloadResourceMessage(ObjectId, uint32_t, int32_t) override { ++commands; }
    // The spawn pattern used throughout: the caller gets a fresh id to pass to later updates and
    // removes, and the message is counted inside Next(). The parameters are unnamed because no
    // value is read, so the id is the same whatever is spawned.
    ObjectId PushSpawnVisFXMessage(ObjectId, uint32_t, const Matrix&, const Vector3&, const Matrix&,
                                   const Vector3&, float) override
    {
        return Next();
    }
    void PushSpawnOneOffVisFXMessage(ObjectId, uint32_t, const Matrix&, const Vector3&,
                                     const Matrix&, const Vector3&, float) override
    {
        // Returns nothing, so no id is drawn and the numbering of later spawns is unaffected.
        ++commands;
    }
    void PushUpdateVisFXMessage(ObjectId, ObjectId, const Matrix&, const Vector3&, const Matrix&,
                                const Vector3&, float) override
    {
        // Counts without checking either id. Spawn, update, remove on a new buffer gives commands
        // 3 while only id 1 has been used, so the total cannot be worked out from the last id.
        ++commands;
    }
    void PushRemoveVisFXMessage(ObjectId, ObjectId) override { ++commands; }
    ObjectId PushSpawn3DCueMessage(uint32_t, const Vector3&, const Vector3&, float) override
    {
        return Next();
    }
    ObjectId PushSpawn2DCueMessage(uint32_t, float) override { return Next(); }
    void PushSpawnOneOff3DCueMessage(uint32_t, const Vector3&, const Vector3&, float) override
    {
        // Goes through Next() although the method returns nothing: the message is counted once and
        // an id is used up and discarded. On a new buffer, this call followed by a sprite spawn
        // makes that spawn return 2, not 1. Changing it to ++commands would keep the total but
        // shift every later id.
        Next();
    }
    // Uses up an id in the same way as the 3D one-off cue.
    void PushSpawnOneOff2DCueMessage(uint32_t, float) override { Next(); }
    void PushUpdate3DCueMessage(ObjectId, const Vector3&, const Vector3&, float) override
    {
        ++commands;
    }
    void PushUpdate2DCueMessage(ObjectId, float) override { ++commands; }
    void PushRemove3DCueMessage(ObjectId) override { ++commands; }
    void PushRemove2DCueMessage(ObjectId) override { ++commands; }
    ObjectId PushSpawnCameraShakeMessage(ObjectId, const Vector3&, float, float) override
    {
        return Next();
    }
    void PushSpawnOneOffCameraShakeMessage(ObjectId, const Vector3&, float, float) override
    {
        ++commands;
    }
    void PushUpdateCameraShakeMessage(ObjectId, ObjectId, const Vector3&, float, float) override
    {
        ++commands;
    }
    void PushRemoveCameraShakeMessage(ObjectId, ObjectId) override { ++commands; }
    ObjectId PushSpawnChromaticAberrationMessage(ObjectId, const Vector3&, float, float) override
    {
        return Next();
    }
    void PushSpawnOneOffChromaticAberrationMessage(ObjectId, const Vector3&, float, float) override
    {
        ++commands;
    }
    void PushUpdateChromaticAberrationMessage(ObjectId, ObjectId, const Vector3&, float,
                                              float) override
    {
        ++commands;
    }
    void PushRemoveChromaticAberrationMessage(ObjectId, ObjectId) override { ++commands; }
    ObjectId PushSpawnSpriteMessage(ObjectId, uint32_t, const Matrix&, const Color&) override
    {
        return Next();
    }
    // Unlike the one-off effects, cues and shakes, a one-off sprite returns its id to the caller,
    // so this must return Next() and not merely count.
    ObjectId PushSpawnOneOffSpriteMessage(ObjectId, uint32_t, const Matrix&, const Color&) override
    {
        return Next();
    }
    void PushSetSpriteAnimationMessage(ObjectId, ObjectId, uint32_t, float) override { ++commands; }
    void PushUpdateSpriteMessage(ObjectId, ObjectId, const Matrix&, const Color&) override
    {
        ++commands;
    }
    void PushSetSpriteTimeMessage(ObjectId, ObjectId, float) override { ++commands; }
    void PushRemoveSpriteMessage(ObjectId, ObjectId) override { ++commands; }
    ObjectId PushSpawnPuppetMessage(ObjectId, uint32_t, const Matrix&, const Color&, const Color&,
                                    float, uint32_t) override
    {
        return Next();
    }
    // Also returns an id although it is one-off, as the sprite version does.
    ObjectId PushSpawnOneOffPuppetMessage(ObjectId, uint32_t, const Matrix&, const Color&,
                                          const Color&, float, uint32_t) override
    {
        return Next();
    }
    void PushSetPuppetAnimationMessage(ObjectId, ObjectId, uint32_t, uint32_t, float,
                                       uint32_t) override
    {
        ++commands;
    }
    void PushUpdatePuppetMessage(ObjectId, ObjectId, const Matrix&, const Color&, const Color&,
                                 float) override
    {
        ++commands;
    }
    void PushSetPuppetTimeMessage(ObjectId, ObjectId, float, uint32_t) override { ++commands; }
    void PushRemovePuppetMessage(ObjectId, ObjectId) override { ++commands; }
    void PushSetPuppetColorMessage(ObjectId, ObjectId, const Color&, const Color&, float) override
    {
        ++commands;
    }
    void PushSetPuppetTargetTimeMessage(ObjectId, ObjectId, float, uint32_t) override
    {
        ++commands;
    }
    void PushSetPuppetAnimationSpeedMultiplierMessage(ObjectId, ObjectId, float, uint32_t) override
    {
        ++commands;
    }
    void PushSetPuppetSkinMessage(ObjectId, ObjectId, uint32_t, uint32_t) override { ++commands; }
    void PushSetPuppetNodeLocalTransformMessage(ObjectId, ObjectId, uint32_t,
                                                const PuppetTransform2D&) override
    {
        ++commands;
    }
    void PushSetPuppetSortPriorityMessage(ObjectId, ObjectId, int32_t) override { ++commands; }
    // Takes several ids but is still one message, so it adds one to the total, not one for each
    // puppet.
    void PushLinkPuppetsMessage(ObjectId, ObjectId, ObjectId, uint32_t, float, uint32_t) override
    {
        ++commands;
    }
    void PushUnlinkPuppetsMessage(ObjectId, ObjectId, ObjectId) override { ++commands; }
    ObjectId PushSpawnSprite3DMessage(ObjectId, uint32_t, const Matrix&, float, float,
                                      const Color&) override
    {
        return Next();
    }
    void PushUpdateSprite3DMessage(ObjectId, ObjectId, const Matrix&, float, float,
                                   const Color&) override
    {
        ++commands;
    }
    void PushRemoveSprite3DMessage(ObjectId, ObjectId) override { ++commands; }
    ObjectId PushSpawnOmniLightMessage(ObjectId, const Vector3&, const Color&, float, float,
                                       float) override
    {
        return Next();
    }
    void PushUpdateOmniLightMessage(ObjectId, ObjectId, const Vector3&, const Color&, float, float,
                                    float) override
    {
        ++commands;
    }
    void PushRemoveOmniLightMessage(ObjectId, ObjectId) override { ++commands; }
    ObjectId PushSpawnCameraMessage(ObjectId, const Camera&, const Vector3&,
                                    const Vector3&) override
    {
        return Next();
    }
    void PushUpdateCameraMessage(ObjectId, ObjectId, const Camera&, const Vector3&,
                                 const Vector3&) override
    {
        ++commands;
    }
    void PushRemoveCameraMessage(ObjectId, ObjectId) override { ++commands; }
    void PushSetCameraParametersMessage(ObjectId, ObjectId, bool, float, float, float,
                                        float) override
    {
        ++commands;
    }
    void PushSet3DListenerMessage(const Matrix&, const Vector3&) override { ++commands; }
    void PushSetPostEffectModeMessage(ObjectId, int32_t) override { ++commands; }
    ObjectId PushSpawnAmbientLightMessage(ObjectId, const Color&, float) override { return Next(); }
    void PushUpdateAmbientLightMessage(ObjectId, ObjectId, const Color&, float) override
    {
        ++commands;
    }
    void PushRemoveAmbientLightMessage(ObjectId, ObjectId) override { ++commands; }
    ObjectId PushSpawnDirectionalLightMessage(ObjectId, const Matrix&, const Color&, float, float,
                                              float, float, float, int32_t, float) override
    {
        return Next();
    }
    void PushUpdateDirectionalLightMessage(ObjectId, ObjectId, const Matrix&, const Color&,
                                           float) override
    {
        ++commands;
    }
    void PushRemoveDirectionalLightMessage(ObjectId, ObjectId) override { ++commands; }
    void PushSetPostEffectBloomParametersMessage(ObjectId, float, float, float,
                                                 const Color&) override
    {
        ++commands;
    }
    void PushSetPostEffectVignetteParametersMessage(ObjectId, float, float, float) override
    {
        ++commands;
    }
    void PushSetPostEffectChromaticAberrationParametersMessage(ObjectId, float, float,
                                                               float) override
    {
        ++commands;
    }
    void PushSetPostEffectColorGradingLUTMessage(ObjectId, uint32_t, float) override { ++commands; }
    void PushSetOmniLightMultiplierMessage(ObjectId, float) override { ++commands; }
    ObjectId PushSpawnColorGradingOverrideMessage(ObjectId, uint32_t, float) override
    {
        return Next();
    }
    void PushUpdateColorGradingOverrideMessage(ObjectId, ObjectId, float) override { ++commands; }
    void PushRemoveColorGradingOverrideMessage(ObjectId, ObjectId) override { ++commands; }
    ObjectId PushSpawnVignetteOverrideMessage(ObjectId, float, float, float, float) override
    {
        return Next();
    }
    void PushUpdateVignetteOverrideMessage(ObjectId, ObjectId, float) override { ++commands; }
    void PushRemoveVignetteOverrideMessage(ObjectId, ObjectId) override { ++commands; }
    // The text comes by reference and is neither read nor copied here, so its length does not
    // change the cost of this call. Any cost of building the string falls on the caller.
    ObjectId PushSpawnText3DMessage(ObjectId, uint32_t, const std::string&, const Matrix&, float,
                                    float, float, int32_t, int32_t, int32_t, const Color&,
                                    float) override
    {
        return Next();
    }
    void PushUpdateText3DPositionMessage(ObjectId, ObjectId, const Matrix&, float, float,
                                         const Color&, float) override
    {
        ++commands;
    }
    void PushUpdateText3DTextMessage(ObjectId, ObjectId, const std::string&) override
    {
        ++commands;
    }
    void PushRemoveText3DMessage(ObjectId, ObjectId) override { ++commands; }
    ObjectId PushSpawnVisFXCollisionObjectMessage(ObjectId, const Vector3&, const Matrix&,
                                                  const Vector3&) override
    {
        return Next();
    }
    void PushUpdateVisFXCollisionObjectMessage(ObjectId, ObjectId, const Matrix&,
                                               const Vector3&) override
    {
        ++commands;
    }
    void PushRemoveVisFXCollisionObjectMessage(ObjectId, ObjectId) override { ++commands; }
    void PushSetPuppetFlagsMessage(ObjectId, ObjectId, uint32_t) override { ++commands; }
    ObjectId PushSpawnModelMessage(ObjectId, uint32_t, const Matrix&, uint32_t) override
    {
        return Next();
    }
    // The model data is left untouched behind its reference, so large and small models cost the
    // same here.
    ObjectId PushSpawnCustomModelMessage(ObjectId, const CustomModelData&, const Matrix&,
                                         uint32_t) override
    {
        return Next();
    }
    void PushUpdateModelMessage(ObjectId, ObjectId, const Matrix&) override { ++commands; }
    void PushSetModelFlagsMessage(ObjectId, ObjectId, uint32_t) override { ++commands; }
    void PushRemoveModelMessage(ObjectId, ObjectId) override { ++commands; }
    // Draws from the same counter as the spawns, so a registered variable and a spawned object do
    // not get the same number: a model spawned first gets 1 and a variable registered next gets 2.
    ObjectId PushRegisterShaderVariableMessage(ObjectId, ObjectId, const std::string&) override
    {
        return Next();
    }
    void PushSetModelExtraFloatParameter(ObjectId, ObjectId, ObjectId, float) override
    {
        ++commands;
    }
    void PushSetModelExtraColorParameter(ObjectId, ObjectId, ObjectId, const Color&) override
    {
        ++commands;
    }
    // The buffer is dropped here, as a scene would take it.
    ObjectId PushSpawnDrawBufferMessage(ObjectId, std::unique_ptr<DrawBuffer>, const Matrix&,
                                        uint32_t) override
    {
        // The pointer parameter is taken by value and not moved on, so it destroys the draw buffer
        // as the call finishes. A caller must not keep a raw pointer to it, and a timed run
        // includes the cost of freeing it, which makes this push dearer than the others. The
        // message itself still counts once.
        return Next();
    }
    void PushUpdateDrawBufferMessage(ObjectId, ObjectId, const Matrix&) override { ++commands; }
    void PushSetDrawBufferFlagsMessage(ObjectId, ObjectId, uint32_t) override { ++commands; }
    void PushRemoveDrawBufferMessage(ObjectId, ObjectId) override { ++commands; }
    void PushSetPostEffectFjellbrandBlurMessage(ObjectId, float, float) override { ++commands; }

private:
    // Single source of ids and the counting step for every push that uses one. Since it counts by
    // itself, its callers must not raise commands again.
    ObjectId Next()
    {
        ++commands;
        // Increments before reading, so the first id is 1 and 0 is not handed out unless the
        // counter wraps. After 4294967295 the unsigned counter goes back to 0 and numbers start to
        // repeat.
        return ObjectId(++m_nextId);
    }
    // Last number handed out, 0 before the first. Nothing lowers it, not even the remove messages,
    // so ids are not reused while the counter has not wrapped. A new instance is the way to start
    // again from 1.
    uint32_t m_nextId = 0;
};

} // namespace fjtest
