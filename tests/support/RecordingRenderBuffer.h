/*
 * Each send operation is flattened into one RecordedCommand and appended to a single list, which
 * tests read whole, by name or as a sequence of names. The overrides mostly go through a few
 * private builders, which all end in Add; a builder fills the slots its family shares and the
 * override sets the rest. The same slot means different things for different commands, so a check
 * has to know the layout of the command it reads. Ids of all kinds come from one counter, so the
 * order of spawns decides their numbers.
 */
#pragma once
// A render buffer that records every send operation instead of building
// commands, for tests of the code that sends them. Spawn operations hand out
// ids from the buffer's own counter, starting at 1, one per spawn (one-off
// cues take one too, as the real buffer does); the one-off visual effect,
// shake and chromatic aberration take none.
//
// Header-only, so that fj_test_support need not link the renderer; a test
// that includes it links fj_render_commands (through the game libraries).
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "render/Camera.h"
#include "render/commands/RenderBuffer.h"
#include "render/scene/DrawBuffer.h"
#include "resources/CustomModelData.h"

namespace fjtest
{

// One flat record serves every command. Slots that a command does not use keep their defaults, so
// a zero in `values` can mean either a zero argument or no such argument.
struct RecordedCommand
{
    // The send operation without its "Push" prefix ("SpawnVisFXMessage").
    std::string name;
    // Left at its default by cue, listener and preload commands, which take no scene.
    ObjectId scene;
    // The object the command addresses, or the id a spawn received.
    ObjectId id;
    // The second object of a link or unlink (the attached puppet).
    ObjectId other;
    // A filename id or sound event id.
    uint32_t resource = 0;
    // The placement of the object, the source matrix of a visual effect, or the orientation of the
    // listener.
    Matrix transform;
    // Filled only by the visual effect spawns and updates.
    Matrix target;
    // For a collision object this holds the box's half extents, not a place.
    Vector3 position;
    // For a camera this holds the point it looks at.
    Vector3 velocity;
    // For a camera this holds the up vector.
    Vector3 targetVelocity;
    // A puppet's tint, or the one colour of any other command that has one.
    Color color;
    // A puppet's interpolation colour.
    Color color2;
    // Strength, intensity, time, blend... in argument order.
    float values[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    // A 3D text's text, or a shader variable's name.
    std::string text;
    // A spawned draw buffer (kept only by SceneryRecordingBuffer) and a
    // custom model's copy of its mesh.
    std::shared_ptr<const DrawBuffer> drawBuffer;
    // Shared, so the copies of a command that Named returns point at one mesh instead of copying
    // it again.
    std::shared_ptr<const CustomModelData> customModel;
    // Camera, light and text flags: projection, mode, layout ints...
    int32_t flags[3] = {0, 0, 0};
    // Play mode, layer, resource type, draw flags, skin, link mode... in
    // argument order (a skin's selector is in `resource`, a link's bone too).
    uint32_t ints[2] = {0, 0};
};

// Holds two pieces of state, the list of commands and the id counter. Spawns answer at once with
// an id, as the calling code expects, though nothing is drawn.
class RecordingRenderBuffer : public RenderBuffer
{
public:
    // The list itself is returned, not a copy, so a reference to one of its elements may dangle
    // after the next push or Clear.
    const std::vector<RecordedCommand>& Commands() const { return m_commands; }
    // The id counter is not reset: after three spawns and a Clear the next spawn receives 4, so an
    // id held from before the Clear cannot be mistaken for a new one.
    void Clear() { m_commands.clear(); }
    // The commands of one name, in order.
    std::vector<RecordedCommand> Named(const std::string& name) const
    {
        // Copies, so the result stays valid when further commands are pushed or the list is
        // cleared. The name must match exactly, and a name never recorded gives an empty list.
        std::vector<RecordedCommand> out;
        for (const RecordedCommand& command : m_commands)
        {
            if (command.name == name)
            {
                out.push_back(command);
            }
        }
        return out;
    }
    // Goes through Named, so it copies the matches just to count them.
    int Count(const std::string& name) const { return static_cast<int>(Named(name).size()); }
    // The names in order, for whole-sequence checks.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> out;
        for (const RecordedCommand& command : m_commands)
        {
            out.push_back(command.name);
        }
        return out;
    }

    void PushPreloadResourceMessage(ObjectId batch, uint32_t filenameId,
                                    int32_t resourceType) override
    {
        // A zero filename id leaves no command at all, so tests must not count such a preload. The
        // other operations here record whatever their arguments are.
        if (filenameId == 0)
        {
            return;
        }
        RecordedCommand& c = Add("PreloadResourceMessage");
        c.id = batch;
        c.resource = filenameId;
        // The cast keeps the bits: a type of -1 reads back as 4294967295, so compare against the
        // same cast.
        c.ints[0] = static_cast<uint32_t>(resourceType);
    }

    // Effect leaves the id alone, so it is drawn here. The reference stays good because nothing is
    // added to the list between Effect and the return.
    ObjectId PushSpawnVisFXMessage(ObjectId scene, uint32_t effectId, const Matrix& source,
                                   const Vector3& sourceVelocity, const Matrix& target,
                                   const Vector3& targetVelocity, float strength) override
    {
        RecordedCommand& c = Effect("SpawnVisFXMessage", scene, effectId, source, sourceVelocity,
                                    target, targetVelocity, strength);
        c.id = NextId();
        return c.id;
    }
    // Takes no number and leaves `id` at its default, so a one-off effect between two spawns does
    // not shift the second one's id.
    void PushSpawnOneOffVisFXMessage(ObjectId scene, uint32_t effectId, const Matrix& source,
                                     const Vector3& sourceVelocity, const Matrix& target,
                                     const Vector3& targetVelocity, float strength) override
    {
        Effect("SpawnOneOffVisFXMessage", scene, effectId, source, sourceVelocity, target,
               targetVelocity, strength);
    }
    // An update names the live effect by `id` and carries no effect file, hence 0 in `resource`.
    // The other slots are laid out as in the spawn, so both can be checked the same way.
    void PushUpdateVisFXMessage(ObjectId scene, ObjectId effect, const Matrix& source,
                                const Vector3& sourceVelocity, const Matrix& target,
                                const Vector3& targetVelocity, float strength) override
    {
        Effect("UpdateVisFXMessage", scene, 0, source, sourceVelocity, target, targetVelocity,
               strength)
            .id = effect;
    }
    void PushRemoveVisFXMessage(ObjectId scene, ObjectId effect) override
    {
        Addressed("RemoveVisFXMessage", scene, effect);
    }

    // The event goes to `resource`, the strength to values[0] and the drawn number to `id`.
    ObjectId PushSpawn3DCueMessage(uint32_t eventId, const Vector3& position,
                                   const Vector3& velocity, float strength) override
    {
        RecordedCommand& c = Cue("Spawn3DCueMessage", eventId, position, velocity, strength);
        c.id = NextId();
        return c.id;
    }
    // A 2D cue has no place, so position and velocity are passed as default vectors.
    ObjectId PushSpawn2DCueMessage(uint32_t eventId, float strength) override
    {
        RecordedCommand& c = Cue("Spawn2DCueMessage", eventId, {}, {}, strength);
        c.id = NextId();
        return c.id;
    }
    // Nothing is returned, yet the number is used up: on a new buffer, a one-off cue followed by a
    // spawned cue gives the second one id 2. The number taken can be read from the command's `id`.
    void PushSpawnOneOff3DCueMessage(uint32_t eventId, const Vector3& position,
                                     const Vector3& velocity, float strength) override
    {
        Cue("SpawnOneOff3DCueMessage", eventId, position, velocity, strength).id = NextId();
    }
    void PushSpawnOneOff2DCueMessage(uint32_t eventId, float strength) override
    {
        Cue("SpawnOneOff2DCueMessage", eventId, {}, {}, strength).id = NextId();
    }
    // The event is not sent again, so `resource` is 0 and the cue is found by `id`.
    void PushUpdate3DCueMessage(ObjectId cue, const Vector3& position, const Vector3& velocity,
                                float strength) override
    {
        Cue("Update3DCueMessage", 0, position, velocity, strength).id = cue;
    }
    void PushUpdate2DCueMessage(ObjectId cue, float strength) override
    {
        Cue("Update2DCueMessage", 0, {}, {}, strength).id = cue;
    }
    // Cues are addressed by id alone, so the scene-taking builder does not fit here.
    void PushRemove3DCueMessage(ObjectId cue) override { Add("Remove3DCueMessage").id = cue; }
    void PushRemove2DCueMessage(ObjectId cue) override { Add("Remove2DCueMessage").id = cue; }
    // Here `resource` is the parameter being set, not the cue's sound event.
    void PushSet3DCueParameterMessage(ObjectId cue, uint32_t parameter, float value) override
    {
        RecordedCommand& c = Add("Set3DCueParameterMessage");
        c.id = cue;
        c.resource = parameter;
        c.values[0] = value;
    }
    void PushSet2DCueParameterMessage(ObjectId cue, uint32_t parameter, float value) override
    {
        RecordedCommand& c = Add("Set2DCueParameterMessage");
        c.id = cue;
        c.resource = parameter;
        c.values[0] = value;
    }

    // An empty id is handed to Source and replaced with a drawn number just after, so that the
    // spawn shares the builder with the update, which already knows its id.
    ObjectId PushSpawnCameraShakeMessage(ObjectId scene, const Vector3& position, float radius,
                                         float strength) override
    {
        RecordedCommand& c =
            Source("SpawnCameraShakeMessage", scene, {}, position, radius, strength);
        c.id = NextId();
        return c.id;
    }
    // Recorded with the empty id and without touching the counter, unlike a one-off cue.
    void PushSpawnOneOffCameraShakeMessage(ObjectId scene, const Vector3& position, float radius,
                                           float strength) override
    {
        Source("SpawnOneOffCameraShakeMessage", scene, {}, position, radius, strength);
    }
    void PushUpdateCameraShakeMessage(ObjectId scene, ObjectId shake, const Vector3& position,
                                      float radius, float strength) override
    {
        Source("UpdateCameraShakeMessage", scene, shake, position, radius, strength);
    }
    void PushRemoveCameraShakeMessage(ObjectId scene, ObjectId shake) override
    {
        Addressed("RemoveCameraShakeMessage", scene, shake);
    }
    // Same layout as a camera shake: radius in values[0], strength in values[1]. Only the name
    // tells the two apart.
    ObjectId PushSpawnChromaticAberrationMessage(ObjectId scene, const Vector3& position,
                                                 float radius, float strength) override
    {
        RecordedCommand& c =
            Source("SpawnChromaticAberrationMessage", scene, {}, position, radius, strength);
        c.id = NextId();
        return c.id;
    }
    void PushSpawnOneOffChromaticAberrationMessage(ObjectId scene, const Vector3& position,
                                                   float radius, float strength) override
    {
        Source("SpawnOneOffChromaticAberrationMessage", scene, {}, position, radius, strength);
    }
    // `source` is the id of the aberration being moved, not a place; the place is in `position`.
    void PushUpdateChromaticAberrationMessage(ObjectId scene, ObjectId source,
                                              const Vector3& position, float radius,
                                              float strength) override
    {
        Source("UpdateChromaticAberrationMessage", scene, source, position, radius, strength);
    }
    void PushRemoveChromaticAberrationMessage(ObjectId scene, ObjectId source) override
    {
        Addressed("RemoveChromaticAberrationMessage", scene, source);
    }

    // Visual has already drawn the id. Drawing another here would skip a number and make the
    // returned id differ from the recorded one.
    ObjectId PushSpawnSpriteMessage(ObjectId scene, uint32_t spriteId, const Matrix& transform,
                                    const Color& color) override
    {
        return Visual("SpawnSpriteMessage", scene, spriteId, transform, color, {}, 0.0f, 0).id;
    }
    // Unlike the one-off visual effect, a one-off sprite both takes a number and returns it.
    ObjectId PushSpawnOneOffSpriteMessage(ObjectId scene, uint32_t spriteId,
                                          const Matrix& transform, const Color& color) override
    {
        return Visual("SpawnOneOffSpriteMessage", scene, spriteId, transform, color, {}, 0.0f, 0)
            .id;
    }
    // The animation goes to `resource`, the slot that holds the sprite's own file id in a spawn.
    void PushSetSpriteAnimationMessage(ObjectId scene, ObjectId sprite, uint32_t animation,
                                       float startTime) override
    {
        RecordedCommand& c = Addressed("SetSpriteAnimationMessage", scene, sprite);
        c.resource = animation;
        c.values[0] = startTime;
    }
    void PushUpdateSpriteMessage(ObjectId scene, ObjectId sprite, const Matrix& transform,
                                 const Color& color) override
    {
        RecordedCommand& c = Addressed("UpdateSpriteMessage", scene, sprite);
        c.transform = transform;
        c.color = color;
    }
    void PushSetSpriteTimeMessage(ObjectId scene, ObjectId sprite, float time) override
    {
        Addressed("SetSpriteTimeMessage", scene, sprite).values[0] = time;
    }
    void PushRemoveSpriteMessage(ObjectId scene, ObjectId sprite) override
    {
        Addressed("RemoveSpriteMessage", scene, sprite);
    }

    // The tint goes to `color`, the interpolation colour to `color2`, the self-illumination to
    // values[0] and the draw flags to ints[0].
    ObjectId PushSpawnPuppetMessage(ObjectId scene, uint32_t puppetId, const Matrix& transform,
                                    const Color& tint, const Color& interpolation,
                                    float selfIllumination, uint32_t drawFlags) override
    {
        return Visual("SpawnPuppetMessage", scene, puppetId, transform, tint, interpolation,
                      selfIllumination, drawFlags)
            .id;
    }
    ObjectId PushSpawnOneOffPuppetMessage(ObjectId scene, uint32_t puppetId,
                                          const Matrix& transform, const Color& tint,
                                          const Color& interpolation, float selfIllumination,
                                          uint32_t drawFlags) override
    {
        return Visual("SpawnOneOffPuppetMessage", scene, puppetId, transform, tint, interpolation,
                      selfIllumination, drawFlags)
            .id;
    }
    // The layer goes to ints[1] although it is the last argument, because ints[0] is taken by the
    // play mode. The later messages about one layer keep it in ints[1] as well.
    void PushSetPuppetAnimationMessage(ObjectId scene, ObjectId puppet, uint32_t animation,
                                       uint32_t playMode, float blendTime, uint32_t layer) override
    {
        RecordedCommand& c = Addressed("SetPuppetAnimationMessage", scene, puppet);
        c.resource = animation;
        c.ints[0] = playMode;
        c.ints[1] = layer;
        c.values[0] = blendTime;
    }
    // The colours and the self-illumination use the same slots as in the spawn, but no draw flags
    // are sent, so ints[0] stays 0.
    void PushUpdatePuppetMessage(ObjectId scene, ObjectId puppet, const Matrix& transform,
                                 const Color& tint, const Color& interpolation,
                                 float selfIllumination) override
    {
        RecordedCommand& c = Addressed("UpdatePuppetMessage", scene, puppet);
        c.transform = transform;
        c.color = tint;
        c.color2 = interpolation;
        c.values[0] = selfIllumination;
    }
    // ints[0] stays unused so that the layer is found where SetPuppetAnimationMessage puts it: a
    // time of 0.5 on layer 2 gives values[0] = 0.5 and ints[1] = 2.
    void PushSetPuppetTimeMessage(ObjectId scene, ObjectId puppet, float time,
                                  uint32_t layer) override
    {
        RecordedCommand& c = Addressed("SetPuppetTimeMessage", scene, puppet);
        c.values[0] = time;
        c.ints[1] = layer;
    }
    void PushRemovePuppetMessage(ObjectId scene, ObjectId puppet) override
    {
        Addressed("RemovePuppetMessage", scene, puppet);
    }
    // The colour part of an update without a matrix, so `transform` keeps its default and says
    // nothing about where the puppet is.
    void PushSetPuppetColorMessage(ObjectId scene, ObjectId puppet, const Color& tint,
                                   const Color& interpolation, float selfIllumination) override
    {
        RecordedCommand& c = Addressed("SetPuppetColorMessage", scene, puppet);
        c.color = tint;
        c.color2 = interpolation;
        c.values[0] = selfIllumination;
    }
    // Same slots as SetPuppetTimeMessage; a test tells a target time from a plain one by the name
    // alone.
    void PushSetPuppetTargetTimeMessage(ObjectId scene, ObjectId puppet, float time,
                                        uint32_t layer) override
    {
        RecordedCommand& c = Addressed("SetPuppetTargetTimeMessage", scene, puppet);
        c.values[0] = time;
        c.ints[1] = layer;
    }
    void PushSetPuppetAnimationSpeedMultiplierMessage(ObjectId scene, ObjectId puppet,
                                                      float multiplier, uint32_t layer) override
    {
        RecordedCommand& c = Addressed("SetPuppetAnimationSpeedMultiplierMessage", scene, puppet);
        c.values[0] = multiplier;
        c.ints[1] = layer;
    }
    // The selector goes to `resource` and the skin to ints[0], where other puppet commands keep
    // the play mode or the draw flags.
    void PushSetPuppetSkinMessage(ObjectId scene, ObjectId puppet, uint32_t selector,
                                  uint32_t skin) override
    {
        RecordedCommand& c = Addressed("SetPuppetSkinMessage", scene, puppet);
        c.resource = selector;
        c.ints[0] = skin;
    }
    // The node's hash goes in `resource`, the transform's x, y, angle, sx, sy
    // in `values`.
    void PushSetPuppetNodeLocalTransformMessage(ObjectId scene, ObjectId puppet, uint32_t node,
                                                const PuppetTransform2D& transform) override
    {
        // The five parts fill values[0] to values[4]; `transform` stays at its default, since this
        // is a 2D transform and not a matrix.
        RecordedCommand& c = Addressed("SetPuppetNodeLocalTransformMessage", scene, puppet);
        c.resource = node;
        c.values[0] = transform.x;
        c.values[1] = transform.y;
        c.values[2] = transform.angle;
        c.values[3] = transform.sx;
        c.values[4] = transform.sy;
    }
    // Kept in `flags` because those are signed: a priority of -1 reads back as -1.
    void PushSetPuppetSortPriorityMessage(ObjectId scene, ObjectId puppet,
                                          int32_t priority) override
    {
        Addressed("SetPuppetSortPriorityMessage", scene, puppet).flags[0] = priority;
    }
    // The holder is the addressed object and the attached puppet the second one. Swapping them
    // would still compile, as both are ObjectIds, so checks should look at `id` and `other`
    // separately.
    void PushLinkPuppetsMessage(ObjectId scene, ObjectId holder, ObjectId attached, uint32_t bone,
                                float value, uint32_t mode) override
    {
        RecordedCommand& c = Addressed("LinkPuppetsMessage", scene, holder);
        c.other = attached;
        c.resource = bone;
        c.values[0] = value;
        c.ints[0] = mode;
    }
    // Holder and attached puppet sit in the same slots as in the link, so the two commands can be
    // paired by comparing `id` and `other`.
    void PushUnlinkPuppetsMessage(ObjectId scene, ObjectId holder, ObjectId attached) override
    {
        Addressed("UnlinkPuppetsMessage", scene, holder).other = attached;
    }

    // The width travels through Visual's single value into values[0], and the height is added
    // after it. The update writes the same two slots.
    ObjectId PushSpawnSprite3DMessage(ObjectId scene, uint32_t spriteId, const Matrix& transform,
                                      float width, float height, const Color& color) override
    {
        RecordedCommand& c =
            Visual("SpawnSprite3DMessage", scene, spriteId, transform, color, {}, width, 0);
        c.values[1] = height;
        return c.id;
    }
    void PushUpdateSprite3DMessage(ObjectId scene, ObjectId sprite, const Matrix& transform,
                                   float width, float height, const Color& color) override
    {
        RecordedCommand& c = Addressed("UpdateSprite3DMessage", scene, sprite);
        c.transform = transform;
        c.color = color;
        c.values[0] = width;
        c.values[1] = height;
    }
    void PushRemoveSprite3DMessage(ObjectId scene, ObjectId sprite) override
    {
        Addressed("RemoveSprite3DMessage", scene, sprite);
    }

    // Light receives an empty id that is replaced by the drawn one. Intensity, radius and falloff
    // land in values[0] to values[2], as they do in the update.
    ObjectId PushSpawnOmniLightMessage(ObjectId scene, const Vector3& position, const Color& color,
                                       float intensity, float radius, float falloff) override
    {
        RecordedCommand& c =
            Light("SpawnOmniLightMessage", scene, {}, position, color, intensity, radius, falloff);
        c.id = NextId();
        return c.id;
    }
    void PushUpdateOmniLightMessage(ObjectId scene, ObjectId light, const Vector3& position,
                                    const Color& color, float intensity, float radius,
                                    float falloff) override
    {
        Light("UpdateOmniLightMessage", scene, light, position, color, intensity, radius, falloff);
    }
    void PushRemoveOmniLightMessage(ObjectId scene, ObjectId light) override
    {
        Addressed("RemoveOmniLightMessage", scene, light);
    }

    // CameraRecord leaves the id unset, because only the spawn draws a number; the update fills in
    // the id it was given.
    ObjectId PushSpawnCameraMessage(ObjectId scene, const Camera& camera, const Vector3& target,
                                    const Vector3& up) override
    {
        RecordedCommand& c = CameraRecord("SpawnCameraMessage", scene, camera, target, up);
        c.id = NextId();
        return c.id;
    }
    // Here `camera` is the id and `record` the camera itself, whereas in the spawn `camera` is the
    // camera itself.
    void PushUpdateCameraMessage(ObjectId scene, ObjectId camera, const Camera& record,
                                 const Vector3& target, const Vector3& up) override
    {
        CameraRecord("UpdateCameraMessage", scene, record, target, up).id = camera;
    }
    void PushRemoveCameraMessage(ObjectId scene, ObjectId camera) override
    {
        Addressed("RemoveCameraMessage", scene, camera);
    }
    // Field of view, near, far and skew use values[0] to values[3] as in the spawn and update. The
    // projection flag is recorded by this message alone.
    void PushSetCameraParametersMessage(ObjectId scene, ObjectId camera, bool projection,
                                        float fieldOfViewDegrees, float nearZ, float farZ,
                                        float skew) override
    {
        RecordedCommand& c = Addressed("SetCameraParametersMessage", scene, camera);
        c.flags[0] = projection ? 1 : 0;
        c.values[0] = fieldOfViewDegrees;
        c.values[1] = nearZ;
        c.values[2] = farZ;
        c.values[3] = skew;
    }
    // The listener belongs to no scene and has no id, so only the orientation and the velocity are
    // filled.
    void PushSet3DListenerMessage(const Matrix& orientation, const Vector3& velocity) override
    {
        RecordedCommand& c = Add("Set3DListenerMessage");
        c.transform = orientation;
        c.velocity = velocity;
    }
    // The mode belongs to the scene as a whole, so an empty id stands where an object would be.
    void PushSetPostEffectModeMessage(ObjectId scene, int32_t mode) override
    {
        Addressed("SetPostEffectModeMessage", scene, ObjectId()).flags[0] = mode;
    }

    // The id is drawn while the arguments are evaluated, before the command is added. That makes
    // no difference to the numbering, since the counter and the list do not depend on each other.
    ObjectId PushSpawnAmbientLightMessage(ObjectId scene, const Color& color,
                                          float intensity) override
    {
        RecordedCommand& c = Addressed("SpawnAmbientLightMessage", scene, NextId());
        c.color = color;
        c.values[0] = intensity;
        return c.id;
    }
    void PushUpdateAmbientLightMessage(ObjectId scene, ObjectId light, const Color& color,
                                       float intensity) override
    {
        RecordedCommand& c = Addressed("UpdateAmbientLightMessage", scene, light);
        c.color = color;
        c.values[0] = intensity;
    }
    void PushRemoveAmbientLightMessage(ObjectId scene, ObjectId light) override
    {
        Addressed("RemoveAmbientLightMessage", scene, light);
    }
    // Uses all six values. The map size goes to flags[0] as an integer, so the bias that follows
    // it in the arguments lands in values[5] right after the far distance. A further float would
    // need a larger array.
    ObjectId PushSpawnDirectionalLightMessage(ObjectId scene, const Matrix& transform,
                                              const Color& color, float intensity,
                                              float shadowWidth, float shadowHeight, float fourth,
                                              float farDistance, int32_t shadowMapSize,
                                              float shadowBias) override
    {
        RecordedCommand& c = Addressed("SpawnDirectionalLightMessage", scene, NextId());
        c.transform = transform;
        c.color = color;
        c.values[0] = intensity;
        c.values[1] = shadowWidth;
        c.values[2] = shadowHeight;
        c.values[3] = fourth;
        c.values[4] = farDistance;
        c.values[5] = shadowBias;
        c.flags[0] = shadowMapSize;
        return c.id;
    }
    // Only the intensity is sent again; values[1] to values[5] stay 0 and do not mean that the
    // shadow settings were reset.
    void PushUpdateDirectionalLightMessage(ObjectId scene, ObjectId light, const Matrix& transform,
                                           const Color& color, float intensity) override
    {
        RecordedCommand& c = Addressed("UpdateDirectionalLightMessage", scene, light);
        c.transform = transform;
        c.color = color;
        c.values[0] = intensity;
    }
    void PushRemoveDirectionalLightMessage(ObjectId scene, ObjectId light) override
    {
        Addressed("RemoveDirectionalLightMessage", scene, light);
    }
    // The colour is added after Values, which carries numbers only.
    void PushSetPostEffectBloomParametersMessage(ObjectId scene, float threshold, float mixAmount,
                                                 float third, const Color& color) override
    {
        RecordedCommand& c =
            Values("SetPostEffectBloomParametersMessage", scene, threshold, mixAmount, third);
        c.color = color;
    }
    void PushSetPostEffectVignetteParametersMessage(ObjectId scene, float radius, float softness,
                                                    float opacity) override
    {
        Values("SetPostEffectVignetteParametersMessage", scene, radius, softness, opacity);
    }
    void PushSetPostEffectChromaticAberrationParametersMessage(ObjectId scene, float inner,
                                                               float outer, float power) override
    {
        Values("SetPostEffectChromaticAberrationParametersMessage", scene, inner, outer, power);
    }
    // The blend rate is in values[0] and the table in `resource`; the two zeros only fill the
    // builder's other slots.
    void PushSetPostEffectColorGradingLUTMessage(ObjectId scene, uint32_t tableId,
                                                 float blendRate) override
    {
        Values("SetPostEffectColorGradingLUTMessage", scene, blendRate, 0.0f, 0.0f).resource =
            tableId;
    }
    void PushSetOmniLightMultiplierMessage(ObjectId scene, float multiplier) override
    {
        Values("SetOmniLightMultiplierMessage", scene, multiplier, 0.0f, 0.0f);
    }
    // The weight goes to values[0] (a vignette's radius, softness and opacity
    // follow it); a table to `resource`.
    ObjectId PushSpawnColorGradingOverrideMessage(ObjectId scene, uint32_t tableId,
                                                  float weight) override
    {
        RecordedCommand& c = Values("SpawnColorGradingOverrideMessage", scene, weight, 0.0f, 0.0f);
        c.resource = tableId;
        c.id = NextId();
        return c.id;
    }
    // The weight is in values[0] as in the spawn, but `resource` stays 0 because the table is not
    // sent again.
    void PushUpdateColorGradingOverrideMessage(ObjectId scene, ObjectId overrideId,
                                               float weight) override
    {
        Values("UpdateColorGradingOverrideMessage", scene, weight, 0.0f, 0.0f).id = overrideId;
    }
    void PushRemoveColorGradingOverrideMessage(ObjectId scene, ObjectId overrideId) override
    {
        Addressed("RemoveColorGradingOverrideMessage", scene, overrideId);
    }
    ObjectId PushSpawnVignetteOverrideMessage(ObjectId scene, float radius, float softness,
                                              float opacity, float weight) override
    {
        // Values takes three numbers, so the opacity is set after it. Radius 0.4, softness 0.5,
        // opacity 0.6 and weight 1 give values 1, 0.4, 0.5, 0.6. With the weight first, the
        // update's values[0] can be compared directly with the spawn's.
        RecordedCommand& c =
            Values("SpawnVignetteOverrideMessage", scene, weight, radius, softness);
        c.values[3] = opacity;
        c.id = NextId();
        return c.id;
    }
    void PushUpdateVignetteOverrideMessage(ObjectId scene, ObjectId overrideId,
                                           float weight) override
    {
        Values("UpdateVignetteOverrideMessage", scene, weight, 0.0f, 0.0f).id = overrideId;
    }
    void PushRemoveVignetteOverrideMessage(ObjectId scene, ObjectId overrideId) override
    {
        Addressed("RemoveVignetteOverrideMessage", scene, overrideId);
    }

    // Size, layoutA, layoutB and alpha go to values[0] to values[3], and the three integer layout
    // arguments to `flags` in order. `resource` is the font.
    ObjectId PushSpawnText3DMessage(ObjectId scene, uint32_t fontId, const std::string& text,
                                    const Matrix& transform, float size, float layoutA,
                                    float layoutB, int32_t layoutC, int32_t layoutD,
                                    int32_t layoutE, const Color& color, float alpha) override
    {
        RecordedCommand& c = Values("SpawnText3DMessage", scene, size, layoutA, layoutB);
        c.id = NextId();
        c.resource = fontId;
        c.text = text;
        c.transform = transform;
        c.values[3] = alpha;
        c.flags[0] = layoutC;
        c.flags[1] = layoutD;
        c.flags[2] = layoutE;
        c.color = color;
        return c.id;
    }
    // The slots are shifted against the spawn, because no size is sent: layoutA is in values[0],
    // layoutB in values[1] and alpha in values[2], where the spawn has them in values[1],
    // values[2] and values[3].
    void PushUpdateText3DPositionMessage(ObjectId scene, ObjectId text, const Matrix& transform,
                                         float layoutA, float layoutB, const Color& color,
                                         float alpha) override
    {
        RecordedCommand& c = Values("UpdateText3DPositionMessage", scene, layoutA, layoutB, alpha);
        c.id = text;
        c.transform = transform;
        c.color = color;
    }
    // The parameter `text` is the object's id; the new string is `value`, and it ends up in the
    // command's `text`.
    void PushUpdateText3DTextMessage(ObjectId scene, ObjectId text,
                                     const std::string& value) override
    {
        Addressed("UpdateText3DTextMessage", scene, text).text = value;
    }
    void PushRemoveText3DMessage(ObjectId scene, ObjectId text) override
    {
        Addressed("RemoveText3DMessage", scene, text);
    }

    // Built by hand rather than through Visual, since there is neither a resource nor a colour.
    // The half extents borrow `position`.
    ObjectId PushSpawnVisFXCollisionObjectMessage(ObjectId scene, const Vector3& boxHalfExtents,
                                                  const Matrix& transform,
                                                  const Vector3& velocity) override
    {
        RecordedCommand& c = Add("SpawnVisFXCollisionObjectMessage");
        c.scene = scene;
        c.id = NextId();
        c.position = boxHalfExtents;
        c.transform = transform;
        c.velocity = velocity;
        return c.id;
    }
    // The box's size is not sent again, so `position` stays at its default here.
    void PushUpdateVisFXCollisionObjectMessage(ObjectId scene, ObjectId object,
                                               const Matrix& transform,
                                               const Vector3& velocity) override
    {
        RecordedCommand& c = Addressed("UpdateVisFXCollisionObjectMessage", scene, object);
        c.transform = transform;
        c.velocity = velocity;
    }
    void PushRemoveVisFXCollisionObjectMessage(ObjectId scene, ObjectId object) override
    {
        Addressed("RemoveVisFXCollisionObjectMessage", scene, object);
    }

    // ints[0] is also where the spawn keeps its draw flags, so the flags before and after can be
    // compared slot for slot.
    void PushSetPuppetFlagsMessage(ObjectId scene, ObjectId puppet, uint32_t flags) override
    {
        Addressed("SetPuppetFlagsMessage", scene, puppet).ints[0] = flags;
    }

    // A model's file id goes in `resource`, its draw flags in ints[0].
    ObjectId PushSpawnModelMessage(ObjectId scene, uint32_t modelId, const Matrix& world,
                                   uint32_t drawFlags) override
    {
        return Visual("SpawnModelMessage", scene, modelId, world, {}, {}, 0.0f, drawFlags).id;
    }
    // No file stands behind the mesh, so `resource` is 0. The data is copied because the caller's
    // object is only borrowed for the call and may change or be gone by the time a test looks.
    ObjectId PushSpawnCustomModelMessage(ObjectId scene, const CustomModelData& data,
                                         const Matrix& world, uint32_t drawFlags) override
    {
        RecordedCommand& c =
            Visual("SpawnCustomModelMessage", scene, 0, world, {}, {}, 0.0f, drawFlags);
        c.customModel = std::make_shared<const CustomModelData>(data);
        return c.id;
    }
    void PushUpdateModelMessage(ObjectId scene, ObjectId model, const Matrix& world) override
    {
        Addressed("UpdateModelMessage", scene, model).transform = world;
    }
    void PushSetModelFlagsMessage(ObjectId scene, ObjectId model, uint32_t flags) override
    {
        Addressed("SetModelFlagsMessage", scene, model).ints[0] = flags;
    }
    void PushRemoveModelMessage(ObjectId scene, ObjectId model) override
    {
        Addressed("RemoveModelMessage", scene, model);
    }
    // The model goes in `other`, the new variable's id in `id`.
    ObjectId PushRegisterShaderVariableMessage(ObjectId scene, ObjectId model,
                                               const std::string& name) override
    {
        RecordedCommand& c = Addressed("RegisterShaderVariableMessage", scene, NextId());
        c.other = model;
        c.text = name;
        return c.id;
    }
    // The model in `id`, the variable in `other`.
    void PushSetModelExtraFloatParameter(ObjectId scene, ObjectId model, ObjectId variable,
                                         float value) override
    {
        // The operation's own name has no "Message" at its end, so a search has to use
        // "SetModelExtraFloatParameter" as it stands.
        RecordedCommand& c = Addressed("SetModelExtraFloatParameter", scene, model);
        c.other = variable;
        c.values[0] = value;
    }
    // The value goes to `color`, so values[0] stays 0, unlike in the float form.
    void PushSetModelExtraColorParameter(ObjectId scene, ObjectId model, ObjectId variable,
                                         const Color& value) override
    {
        RecordedCommand& c = Addressed("SetModelExtraColorParameter", scene, model);
        c.other = variable;
        c.color = value;
    }

    // The number of elements goes in ints[1]. The buffer itself is not kept
    // (SceneryRecordingBuffer.h keeps it), so that this header needs no
    // renderer library.
    ObjectId PushSpawnDrawBufferMessage(ObjectId scene, std::unique_ptr<DrawBuffer> buffer,
                                        const Matrix& world, uint32_t drawFlags) override
    {
        RecordedCommand& c =
            Visual("SpawnDrawBufferMessage", scene, 0, world, {}, {}, 0.0f, drawFlags);
        // Counted now because the buffer is owned by this call and destroyed when it returns. A
        // null buffer counts as 0 elements, the same as an empty one.
        c.ints[1] = buffer ? static_cast<uint32_t>(buffer->GetElements().size()) : 0u;
        return c.id;
    }
    void PushUpdateDrawBufferMessage(ObjectId scene, ObjectId drawBuffer,
                                     const Matrix& world) override
    {
        Addressed("UpdateDrawBufferMessage", scene, drawBuffer).transform = world;
    }
    void PushSetDrawBufferFlagsMessage(ObjectId scene, ObjectId drawBuffer, uint32_t flags) override
    {
        Addressed("SetDrawBufferFlagsMessage", scene, drawBuffer).ints[0] = flags;
    }
    void PushRemoveDrawBufferMessage(ObjectId scene, ObjectId drawBuffer) override
    {
        Addressed("RemoveDrawBufferMessage", scene, drawBuffer);
    }

    // Both numbers are kept in argument order; values[2] is only the builder's filler.
    void PushSetPostEffectFjellbrandBlurMessage(ObjectId scene, float first, float second) override
    {
        Values("SetPostEffectFjellbrandBlurMessage", scene, first, second, 0.0f);
    }

protected:
    // Lets a derived buffer add to the command just recorded. At least one command must exist,
    // since back() on an empty vector is undefined, and the reference must not be held across
    // another push.
    RecordedCommand& LastCommand() { return m_commands.back(); }

private:
    // Shared by camera spawn and update. The look-at point and the up vector borrow the two
    // velocity slots, and the lens numbers are read from the camera now, so later changes to it do
    // not show. The id is left to the caller.
    RecordedCommand& CameraRecord(const char* name, ObjectId scene, const Camera& camera,
                                  const Vector3& target, const Vector3& up)
    {
        RecordedCommand& c = Add(name);
        c.scene = scene;
        c.position = camera.GetPosition();
        c.velocity = target;
        c.targetVelocity = up;
        c.values[0] = camera.GetFieldOfView();
        c.values[1] = camera.GetNear();
        c.values[2] = camera.GetFar();
        c.values[3] = camera.GetSkew();
        return c;
    }
    // For commands that are mainly numbers. Callers with fewer than three pass 0, and those with
    // more set the rest through the returned reference. The id stays empty until the caller sets
    // it.
    RecordedCommand& Values(const char* name, ObjectId scene, float a, float b, float c3)
    {
        RecordedCommand& c = Add(name);
        c.scene = scene;
        c.values[0] = a;
        c.values[1] = b;
        c.values[2] = c3;
        return c;
    }

    // The one place where ids are made, shared by all kinds: a puppet spawned first gets 1 and a
    // light after it gets 2. Starting above 0 keeps the first ids apart from the zeros used for
    // absent resources.
    ObjectId NextId() { return ObjectId(m_nextId++); }

    // Every command enters the list here. The reference points into the vector, which may move its
    // elements when it grows, so a caller has to finish with one command before adding the next.
    RecordedCommand& Add(const char* name)
    {
        RecordedCommand& c = m_commands.emplace_back();
        c.name = name;
        return c;
    }
    // For commands about one object of a scene. The id is stored as given; whether it was ever
    // spawned or already removed is not checked.
    RecordedCommand& Addressed(const char* name, ObjectId scene, ObjectId id)
    {
        RecordedCommand& c = Add(name);
        c.scene = scene;
        c.id = id;
        return c;
    }
    // Sets no id, because its three callers differ: the spawn draws one, the one-off has none and
    // the update is given one.
    RecordedCommand& Effect(const char* name, ObjectId scene, uint32_t effect, const Matrix& source,
                            const Vector3& sourceVelocity, const Matrix& target,
                            const Vector3& targetVelocity, float strength)
    {
        RecordedCommand& c = Add(name);
        c.scene = scene;
        c.resource = effect;
        c.transform = source;
        c.velocity = sourceVelocity;
        c.target = target;
        c.targetVelocity = targetVelocity;
        c.values[0] = strength;
        return c;
    }
    // Leaves both scene and id unset; each caller attaches the id, drawn or given, to the returned
    // reference.
    RecordedCommand& Cue(const char* name, uint32_t eventId, const Vector3& position,
                         const Vector3& velocity, float strength)
    {
        RecordedCommand& c = Add(name);
        c.resource = eventId;
        c.position = position;
        c.velocity = velocity;
        c.values[0] = strength;
        return c;
    }
    // Radius comes before strength, so the strength is in values[1] here, while effects and cues
    // have it in values[0].
    RecordedCommand& Source(const char* name, ObjectId scene, ObjectId id, const Vector3& position,
                            float radius, float strength)
    {
        RecordedCommand& c = Addressed(name, scene, id);
        c.position = position;
        c.values[0] = radius;
        c.values[1] = strength;
        return c;
    }
    // The only builder that draws an id itself, so it is for spawns alone. An update going through
    // it would use up a number and shift the ids of all later spawns.
    RecordedCommand& Visual(const char* name, ObjectId scene, uint32_t resource,
                            const Matrix& transform, const Color& color, const Color& color2,
                            float value, uint32_t flags)
    {
        RecordedCommand& c = Add(name);
        c.scene = scene;
        c.id = NextId();
        c.resource = resource;
        c.transform = transform;
        c.color = color;
        c.color2 = color2;
        c.values[0] = value;
        c.ints[0] = flags;
        return c;
    }
    // For omni lights only; ambient and directional lights have no position and fill their slots
    // themselves. A spawn passes an empty id and sets it afterwards.
    RecordedCommand& Light(const char* name, ObjectId scene, ObjectId id, const Vector3& position,
                           const Color& color, float intensity, float radius, float falloff)
    {
        RecordedCommand& c = Addressed(name, scene, id);
        c.position = position;
        c.color = color;
        c.values[0] = intensity;
        c.values[1] = radius;
        c.values[2] = falloff;
        return c;
    }

    // In the order of the calls, across all scenes and kinds.
    std::vector<RecordedCommand> m_commands;
    // The next number to hand out; it only grows, and Clear leaves it alone.
    uint32_t m_nextId = 1;
};

} // namespace fjtest
