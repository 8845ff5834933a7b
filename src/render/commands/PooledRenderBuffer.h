/*
 * Turns typed send calls into command objects and keeps them in one ordered list until they are
 * run and freed. The operations written out here end in the Send template, which checks the
 * command's size, places a new id among the arguments when the command needs one, and passes the
 * finished object to Push. Ids are handed back at the send, before anything runs, so a spawn must
 * be sent ahead of the updates and removals that use its id. The list and the submitted flag are
 * the only state the operations share.
 */
#pragma once
// The render buffer of one fixed step: the commands it was sent, in send
// order, owned until the buffer is cleared or destroyed. The system modules
// hand one out per step, take it back submitted, and execute it in the next
// render step (SystemModules.h).
//
// Every command class has one send operation, Push<class name>, generated
// from its table line (RenderBufferMessage.h). A spawn operation takes a new
// render object id at send time and returns it, so later commands of the
// same step may address the object. Send operations never fail.
//
// It is also the RenderBuffer that game code sends through: those operations
// forward to the same commands (see the overrides below for the few whose
// arguments differ from the command's payload).
//
// Main thread only.
#include <cstddef>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "render/Camera.h"
#include "render/RenderObjectId.h"
#include "render/commands/RenderBuffer.h"
#include "render/commands/RenderMessageBlock.h"

// Holds the commands through raw owning pointers, which rests on one rule: a pointer in the list
// is not null and is deleted once. The overrides take plain values instead of commands, while code
// that holds this type can also push a ready-made command, look through the list and use the
// operations that are not part of the interface.
class PooledRenderBuffer final : public RenderBuffer
{
public:
    // A starting reserve, not a limit. A step that sends more than the vector has room for, say
    // 201 commands when exactly 200 places were reserved, makes the list reallocate. The command
    // objects stay where they are, because only their pointers move.
    static constexpr size_t kInitialCapacity = 200;

    PooledRenderBuffer();
    // Deletes every command unexecuted; what a command owns goes with it.
    ~PooledRenderBuffer() override;
    // Copying is ruled out because two buffers would hold the same raw pointers and each would
    // delete them. The deleted copy also leaves the class without a move, so a buffer is handed
    // around by pointer or reference.
    PooledRenderBuffer(const PooledRenderBuffer&) = delete;
    PooledRenderBuffer& operator=(const PooledRenderBuffer&) = delete;

    // Appends the command and takes it (null is ignored).
    void Push(RenderBufferMessage* message);
    // Executes every command in send order; they stay in the buffer.
    void Execute(EngineModules& modules);
    // Deletes every command, keeps the capacity, clears the submitted flag.
    void Clear();
    // Sets the flag and nothing more. Push and Execute do not test it, so turning away late sends
    // or an unsubmitted buffer is up to the code that holds the buffer.
    void MarkSubmitted() { m_submitted = true; }
    bool IsSubmitted() const { return m_submitted; }
    // An id for something that is not spawned by a command (a preload batch).
    ObjectId AllocateObjectId() { return AllocateRenderObjectId(); }

    // Counts the queued commands, including those already executed, since Execute removes nothing.
    size_t GetMessageCount() const { return m_messages.size(); }
    // Room counted in commands, not bytes. It is at least kInitialCapacity from construction on.
    size_t GetCapacity() const { return m_messages.capacity(); }
    // The index is not checked and must be below GetMessageCount. The pointer is borrowed: the
    // buffer still deletes the command, so the caller must neither delete it nor keep it past
    // Clear or the buffer's destruction.
    RenderBufferMessage* GetMessage(size_t index) const { return m_messages[index]; }

    // The send operations of every table.
    FJ_ALL_RENDER_COMMAND_TABLES(FJ_DEFINE_SEND_OPERATION)

    // Builds the command from the arguments (with a spawn's new id in its
    // place) in a pool block and appends it; returns the id of a spawn.
    template <class Command, class... Args> auto Send(Args&&... args)
    {
        // Commands are placed in blocks of one fixed size, so a class that is too large or too
        // strictly aligned has to be stopped at compile time. The check happens for a Command type
        // when a send of it is compiled.
        static_assert(sizeof(Command) <= kRenderMessageBlockSize &&
                          alignof(Command) <= MemoryPool::kBlockAlignment,
                      "a command must fit a message block: add its table to RenderMessageBlock.h");
        // The command class itself says where its id goes: kNoId for no new id, a plain position
        // for a spawn that returns the id, or a position raised by kOneOffBase for a one-off whose
        // id is not returned.
        constexpr int kIndex = Command::kIdIndex;
        if constexpr (kIndex == kNoId)
        {
            // The arguments are the complete payload, in order. This branch has no return
            // statement, so the deduced return type of Send is void for such commands.
            Push(new Command(std::forward<Args>(args)...));
        }
        else
        {
            // Strips the one-off marker to get the number of arguments that go ahead of the id. An
            // index of 2 gives 2, and kOneOffBase + 1 gives 1.
            constexpr size_t kBefore =
                static_cast<size_t>(kIndex >= kOneOffBase ? kIndex - kOneOffBase : kIndex);
            // Equality is allowed and puts the id last. With a larger index the unsigned
            // subtraction sizeof...(Args) - kBefore would wrap around and ask for a huge index
            // sequence below.
            static_assert(kBefore <= sizeof...(Args), "the id's place lies past the arguments");
            // Taken before the command is built, since the id is one of the constructor's
            // arguments. One-offs draw an id here too, although their senders do not get to see
            // it.
            const ObjectId id = AllocateRenderObjectId();
            // The tuple holds references, not copies, so it may live only for this statement, in
            // which the command is also built. Forwarding keeps lvalues and rvalues apart, which
            // lets a move-only argument such as a unique_ptr reach the command's constructor.
            Push(ConstructWithId<Command>(id, std::forward_as_tuple(std::forward<Args>(args)...),
                                          std::make_index_sequence<kBefore>(),
                                          std::make_index_sequence<sizeof...(Args) - kBefore>()));
            // For a one-off this branch is discarded at compile time, so Send returns void and a
            // caller that tries to use the id does not compile.
            if constexpr (kIndex < kOneOffBase)
            {
                return id;
            }
        }
    }

    // Send operations whose arguments differ from their payload.
    // The perspective flag comes before the field of view (degrees).
    void PushSetCameraParametersMessage(ObjectId scene, ObjectId camera, bool perspective,
                                        float fieldOfViewDegrees, float nearZ, float farZ,
                                        float skew) override
    {
        // The field of view is moved ahead of the perspective flag to match the payload: the
        // arguments true, 60 go in as 60, true. C++ converts between bool and float without a
        // cast, so a wrong order could compile and turn the field of view into 1.
        Send<SetCameraParametersMessage>(scene, camera, fieldOfViewDegrees, perspective, nearZ,
                                         farZ, skew);
    }

    // Without a scene handle: the UI pass's clear colour.
    void PushSetClearColorMessage(const Color& color)
    {
        // The default-constructed id takes the scene's place in the payload. Both overloads thus
        // queue the same command class, and what the id refers to is settled when the command
        // runs.
        PushSetClearColorMessage(ObjectId(), color);
    }
    void PushSetClearColorMessage(ObjectId scene, const Color& color)
    {
        Send<SetClearColorMessage>(scene, color);
    }
    // Without a scene handle: every element of the UI and every cue.
    void PushClearAllMessage() { PushClearAllMessage(ObjectId()); }
    // The scene id travels as given; passing a default id here equals calling the overload without
    // arguments.
    void PushClearAllMessage(ObjectId scene) { Send<ClearAllMessage>(scene); }

    // Filename id 0 sends nothing.
    void PushPreloadResourceMessage(ObjectId batch, uint32_t filenameId,
                                    int32_t resourceType) override
    {
        // The test is made at the send, so a zero id uses no message block and leaves no entry in
        // the list. The caller gets no sign of it, as the operation returns nothing.
        if (filenameId != 0)
        {
            // The type is sent unsigned. The cast keeps values from zero up unchanged and wraps
            // negative ones, so -1 would go out as 4294967295.
            Send<PreloadResourceMessage>(batch, filenameId, static_cast<uint32_t>(resourceType));
        }
    }
    // Follows the same zero rule as the preload, but takes no batch and no resource type: the
    // filename id alone says what to unload.
    void PushUnloadResourceMessage(uint32_t filenameId)
    {
        if (filenameId != 0)
        {
            Send<UnloadResourceMessage>(filenameId);
        }
    }

    // The plain and the one-off spawn differ only in the one-off flag.
    ObjectId PushSpawnSpriteMessage(ObjectId scene, uint32_t spriteId, const Matrix& transform,
                                    const Color& color) override
    {
        // The trailing 0u is the one-off flag. The new object id is missing from these arguments
        // because Send puts it in.
        return Send<SpawnSpriteMessage>(scene, spriteId, transform, color, 0u);
    }
    // Unlike the one-off effect, cue and shake operations, this one returns an id. It queues the
    // ordinary spawn command with the flag set to 1, and Send treats both cases alike.
    ObjectId PushSpawnOneOffSpriteMessage(ObjectId scene, uint32_t spriteId,
                                          const Matrix& transform, const Color& color) override
    {
        return Send<SpawnSpriteMessage>(scene, spriteId, transform, color, 1u);
    }

    // The plain and the one-off spawn differ only in the one-off flag.
    ObjectId PushSpawnPuppetMessage(ObjectId scene, uint32_t puppetId, const Matrix& transform,
                                    const Color& tint, const Color& interpolation,
                                    float selfIllumination, uint32_t drawFlags) override
    {
        // The one-off flag sits before the draw flags. Both are unsigned numbers, so exchanging
        // them would go unnoticed by the compiler: with drawFlags 4 the payload has to end in 0, 4
        // here and in 1, 4 for the one-off.
        return Send<SpawnPuppetMessage>(scene, puppetId, transform, tint, interpolation,
                                        selfIllumination, 0u, drawFlags);
    }
    ObjectId PushSpawnOneOffPuppetMessage(ObjectId scene, uint32_t puppetId,
                                          const Matrix& transform, const Color& tint,
                                          const Color& interpolation, float selfIllumination,
                                          uint32_t drawFlags) override
    {
        return Send<SpawnPuppetMessage>(scene, puppetId, transform, tint, interpolation,
                                        selfIllumination, 1u, drawFlags);
    }

    // The buffer is the command's until the scene takes it; a null buffer
    // spawns nothing but still takes an id.
    ObjectId PushSpawnDrawBufferMessage(ObjectId scene, std::unique_ptr<DrawBuffer> buffer,
                                        const Matrix& world, uint32_t drawFlags) override
    {
        // The move is required, since a unique_ptr cannot be copied. Send forwards the pointer as
        // an rvalue into the command's constructor, which leaves the parameter empty.
        return Send<SpawnDrawBufferMessage>(scene, std::move(buffer), world, drawFlags);
    }
    // The size and edge fraction come before the marked position.
    ObjectId PushSpawnIndicator3DMessage(ObjectId scene, uint32_t firstTexture,
                                         uint32_t secondTexture, float size, float edgeFraction,
                                         const Vector3& position, const Color& color)
    {
        // The position moves ahead of the two floats: size 2, edge fraction 0.25 and a position
        // are sent as the position, 2, 0.25. Size and edge fraction share a type, so the compiler
        // cannot catch an exchange of the two.
        return Send<SpawnIndicator3DMessage>(scene, firstTexture, secondTexture, position, size,
                                             edgeFraction, color);
    }

    // The shape is the command's until the scene takes it.
    ObjectId PushSpawnVisFXCollisionObjectMessage(ObjectId scene,
                                                  std::unique_ptr<VisFXCollisionShape> shape,
                                                  const Matrix& world, const Vector3& velocity,
                                                  const Vector3& extra)
    {
        // Both collision spawns end here. The box overload takes four arguments against the five
        // of this one, and after building its shape it calls this operation with a zero vector for
        // extra.
        return Send<SpawnVisFXCollisionObjectMessage>(scene, std::move(shape), world, velocity,
                                                      extra);
    }

    // The game's send operations (RenderBuffer.h) whose arguments are the
    // command's payload: each builds that command. The generated operations
    // above take the same arguments; these make them reachable through the
    // interface.
    ObjectId PushSpawnVisFXMessage(ObjectId scene, uint32_t effectId, const Matrix& source,
                                   const Vector3& sourceVelocity, const Matrix& target,
                                   const Vector3& targetVelocity, float strength) override
    {
        // Source and target each go as a matrix followed by its velocity, and the strength comes
        // last. The update below keeps this order behind the effect's own id.
        return Send<SpawnVisFXMessage>(scene, effectId, source, sourceVelocity, target,
                                       targetVelocity, strength);
    }
    // Returns nothing, so the sender has no id with which to update or remove the effect later. An
    // effect whose source or target has to follow something needs the plain spawn.
    void PushSpawnOneOffVisFXMessage(ObjectId scene, uint32_t effectId, const Matrix& source,
                                     const Vector3& sourceVelocity, const Matrix& target,
                                     const Vector3& targetVelocity, float strength) override
    {
        Send<SpawnOneOffVisFXMessage>(scene, effectId, source, sourceVelocity, target,
                                      targetVelocity, strength);
    }
    // Repeats the spawn's values except for the effect id of the resource. There is no partial
    // form here, so a caller that changes one value must pass the current ones for the rest.
    void PushUpdateVisFXMessage(ObjectId scene, ObjectId effect, const Matrix& source,
                                const Vector3& sourceVelocity, const Matrix& target,
                                const Vector3& targetVelocity, float strength) override
    {
        Send<UpdateVisFXMessage>(scene, effect, source, sourceVelocity, target, targetVelocity,
                                 strength);
    }
    void PushRemoveVisFXMessage(ObjectId scene, ObjectId effect) override
    {
        Send<RemoveVisFXMessage>(scene, effect);
    }

    // Cue operations take no scene id, unlike the effect operations above; the later cue commands
    // address the cue by the returned id alone.
    ObjectId PushSpawn3DCueMessage(uint32_t eventId, const Vector3& position,
                                   const Vector3& velocity, float strength) override
    {
        return Send<Spawn3DCueMessage>(eventId, position, velocity, strength);
    }
    // A 2D cue has no position or velocity and comes with its own update, parameter and remove
    // commands. Its id belongs with those and not with the 3D ones, though the shared type
    // ObjectId does not tell the two apart.
    ObjectId PushSpawn2DCueMessage(uint32_t eventId, float strength) override
    {
        return Send<Spawn2DCueMessage>(eventId, strength);
    }
    // No id comes back, so position, velocity and strength are final for the sender once this is
    // sent.
    void PushSpawnOneOff3DCueMessage(uint32_t eventId, const Vector3& position,
                                     const Vector3& velocity, float strength) override
    {
        Send<SpawnOneOff3DCueMessage>(eventId, position, velocity, strength);
    }
    void PushSpawnOneOff2DCueMessage(uint32_t eventId, float strength) override
    {
        Send<SpawnOneOff2DCueMessage>(eventId, strength);
    }
    // Position, velocity and strength travel together, so a caller that changes one passes the
    // current values of the others as well.
    void PushUpdate3DCueMessage(ObjectId cue, const Vector3& position, const Vector3& velocity,
                                float strength) override
    {
        Send<Update3DCueMessage>(cue, position, velocity, strength);
    }
    void PushUpdate2DCueMessage(ObjectId cue, float strength) override
    {
        Send<Update2DCueMessage>(cue, strength);
    }
    void PushRemove3DCueMessage(ObjectId cue) override { Send<Remove3DCueMessage>(cue); }
    // One command carries one parameter and one value. Setting several parameters takes several
    // sends, which run in the order they were made.
    void PushSet3DCueParameterMessage(ObjectId cue, uint32_t parameter, float value) override
    {
        Send<Set3DCueParameterMessage>(cue, parameter, value);
    }
    void PushSet2DCueParameterMessage(ObjectId cue, uint32_t parameter, float value) override
    {
        Send<Set2DCueParameterMessage>(cue, parameter, value);
    }
    void PushRemove2DCueMessage(ObjectId cue) override { Send<Remove2DCueMessage>(cue); }

    // The radius comes before the strength. Both are floats, so the compiler does not notice an
    // exchange; the chromatic aberration operations below use the same order.
    ObjectId PushSpawnCameraShakeMessage(ObjectId scene, const Vector3& position, float radius,
                                         float strength) override
    {
        return Send<SpawnCameraShakeMessage>(scene, position, radius, strength);
    }
    void PushSpawnOneOffCameraShakeMessage(ObjectId scene, const Vector3& position, float radius,
                                           float strength) override
    {
        Send<SpawnOneOffCameraShakeMessage>(scene, position, radius, strength);
    }
    // The scene id comes first and the object id second, as in the other updates and removals that
    // name a scene. Both have the type ObjectId, so keeping them in order is up to the caller.
    void PushUpdateCameraShakeMessage(ObjectId scene, ObjectId shake, const Vector3& position,
                                      float radius, float strength) override
    {
        Send<UpdateCameraShakeMessage>(scene, shake, position, radius, strength);
    }
    void PushRemoveCameraShakeMessage(ObjectId scene, ObjectId shake) override
    {
        Send<RemoveCameraShakeMessage>(scene, shake);
    }
    ObjectId PushSpawnChromaticAberrationMessage(ObjectId scene, const Vector3& position,
                                                 float radius, float strength) override
    {
        return Send<SpawnChromaticAberrationMessage>(scene, position, radius, strength);
    }
    void PushSpawnOneOffChromaticAberrationMessage(ObjectId scene, const Vector3& position,
                                                   float radius, float strength) override
    {
        Send<SpawnOneOffChromaticAberrationMessage>(scene, position, radius, strength);
    }
    void PushUpdateChromaticAberrationMessage(ObjectId scene, ObjectId source,
                                              const Vector3& position, float radius,
                                              float strength) override
    {
        Send<UpdateChromaticAberrationMessage>(scene, source, position, radius, strength);
    }
    void PushRemoveChromaticAberrationMessage(ObjectId scene, ObjectId source) override
    {
        Send<RemoveChromaticAberrationMessage>(scene, source);
    }

    // The start time travels with the animation, so no second command is needed to place it.
    // PushSetSpriteTimeMessage sends a time without naming an animation; used together in one
    // step, the two run in send order.
    void PushSetSpriteAnimationMessage(ObjectId scene, ObjectId sprite, uint32_t animation,
                                       float startTime) override
    {
        Send<SetSpriteAnimationMessage>(scene, sprite, animation, startTime);
    }
    // Sends the transform and colour and has no place for another sprite resource, so the picture
    // chosen at the spawn cannot be exchanged through it.
    void PushUpdateSpriteMessage(ObjectId scene, ObjectId sprite, const Matrix& transform,
                                 const Color& color) override
    {
        Send<UpdateSpriteMessage>(scene, sprite, transform, color);
    }
    void PushSetSpriteTimeMessage(ObjectId scene, ObjectId sprite, float time) override
    {
        Send<SetSpriteTimeMessage>(scene, sprite, time);
    }
    void PushRemoveSpriteMessage(ObjectId scene, ObjectId sprite) override
    {
        Send<RemoveSpriteMessage>(scene, sprite);
    }

    // The animation is addressed to one layer. The operations that set its time, target time or
    // speed take a layer too, and the caller has to give them the same number to reach this
    // animation.
    void PushSetPuppetAnimationMessage(ObjectId scene, ObjectId puppet, uint32_t animation,
                                       uint32_t playMode, float blendTime, uint32_t layer) override
    {
        Send<SetPuppetAnimationMessage>(scene, puppet, animation, playMode, blendTime, layer);
    }
    // Sends the transform and the colour values as one set. PushSetPuppetColorMessage sends the
    // same colour values without the transform, for a puppet that changes colour but stays in
    // place.
    void PushUpdatePuppetMessage(ObjectId scene, ObjectId puppet, const Matrix& transform,
                                 const Color& tint, const Color& interpolation,
                                 float selfIllumination) override
    {
        Send<UpdatePuppetMessage>(scene, puppet, transform, tint, interpolation, selfIllumination);
    }
    void PushSetPuppetTimeMessage(ObjectId scene, ObjectId puppet, float time,
                                  uint32_t layer) override
    {
        Send<SetPuppetTimeMessage>(scene, puppet, time, layer);
    }
    void PushRemovePuppetMessage(ObjectId scene, ObjectId puppet) override
    {
        Send<RemovePuppetMessage>(scene, puppet);
    }
    void PushSetPuppetColorMessage(ObjectId scene, ObjectId puppet, const Color& tint,
                                   const Color& interpolation, float selfIllumination) override
    {
        Send<SetPuppetColorMessage>(scene, puppet, tint, interpolation, selfIllumination);
    }
    // Takes the same arguments as PushSetPuppetTimeMessage, so the two calls are told apart by
    // name alone: this one sends a target time, the other the time itself.
    void PushSetPuppetTargetTimeMessage(ObjectId scene, ObjectId puppet, float time,
                                        uint32_t layer) override
    {
        Send<SetPuppetTargetTimeMessage>(scene, puppet, time, layer);
    }
    // One command names one layer; changing the speed of three layers takes three sends.
    void PushSetPuppetAnimationSpeedMultiplierMessage(ObjectId scene, ObjectId puppet,
                                                      float multiplier, uint32_t layer) override
    {
        Send<SetPuppetAnimationSpeedMultiplierMessage>(scene, puppet, multiplier, layer);
    }
    // Selector and skin are both plain unsigned numbers, so their order matters: selector first.
    // The UI puppet's skin operation keeps that order but has no scene id.
    void PushSetPuppetSkinMessage(ObjectId scene, ObjectId puppet, uint32_t selector,
                                  uint32_t skin) override
    {
        Send<SetPuppetSkinMessage>(scene, puppet, selector, skin);
    }
    // Addresses a single node by number, so posing several nodes takes a command for each. The
    // pose is a PuppetTransform2D, where the puppet as a whole is placed with a Matrix.
    void PushSetPuppetNodeLocalTransformMessage(ObjectId scene, ObjectId puppet, uint32_t node,
                                                const PuppetTransform2D& transform) override
    {
        Send<SetPuppetNodeLocalTransformMessage>(scene, puppet, node, transform);
    }
    void PushSetPuppetSortPriorityMessage(ObjectId scene, ObjectId puppet,
                                          int32_t priority) override
    {
        Send<SetPuppetSortPriorityMessage>(scene, puppet, priority);
    }
    // Three ids of the same type stand in a row: scene, holder, attached. Exchanging the last two
    // would compile and name the wrong puppet as the holder. Both puppets may be new in the same
    // step, provided their spawns are sent first.
    void PushLinkPuppetsMessage(ObjectId scene, ObjectId holder, ObjectId attached, uint32_t bone,
                                float value, uint32_t mode) override
    {
        Send<LinkPuppetsMessage>(scene, holder, attached, bone, value, mode);
    }
    // Names the pair in the same order as the link, holder before attached, and carries no bone,
    // value or mode.
    void PushUnlinkPuppetsMessage(ObjectId scene, ObjectId holder, ObjectId attached) override
    {
        Send<UnlinkPuppetsMessage>(scene, holder, attached);
    }
    // The size is given as a width and height beside the matrix, which the plain sprite spawn does
    // not take. The update below sends both again, so the caller has to keep them.
    ObjectId PushSpawnSprite3DMessage(ObjectId scene, uint32_t spriteId, const Matrix& transform,
                                      float width, float height, const Color& color) override
    {
        return Send<SpawnSprite3DMessage>(scene, spriteId, transform, width, height, color);
    }
    void PushUpdateSprite3DMessage(ObjectId scene, ObjectId sprite, const Matrix& transform,
                                   float width, float height, const Color& color) override
    {
        Send<UpdateSprite3DMessage>(scene, sprite, transform, width, height, color);
    }
    void PushRemoveSprite3DMessage(ObjectId scene, ObjectId sprite) override
    {
        Send<RemoveSprite3DMessage>(scene, sprite);
    }

    // Intensity, radius and falloff are three floats in a row, in the same order for the spawn and
    // the update. The compiler accepts a mix-up of them.
    ObjectId PushSpawnOmniLightMessage(ObjectId scene, const Vector3& position, const Color& color,
                                       float intensity, float radius, float falloff) override
    {
        return Send<SpawnOmniLightMessage>(scene, position, color, intensity, radius, falloff);
    }
    void PushUpdateOmniLightMessage(ObjectId scene, ObjectId light, const Vector3& position,
                                    const Color& color, float intensity, float radius,
                                    float falloff) override
    {
        Send<UpdateOmniLightMessage>(scene, light, position, color, intensity, radius, falloff);
    }
    void PushRemoveOmniLightMessage(ObjectId scene, ObjectId light) override
    {
        Send<RemoveOmniLightMessage>(scene, light);
    }

    // The camera commands carry the eye position of the record; its other
    // values travel with PushSetCameraParametersMessage.
    ObjectId PushSpawnCameraMessage(ObjectId scene, const Camera& camera, const Vector3& target,
                                    const Vector3& up) override
    {
        // The new id can be used at once for PushSetCameraParametersMessage. That command has to
        // be sent after this one, so that it also runs after the camera exists.
        return Send<SpawnCameraMessage>(scene, camera.GetPosition(), target, up);
    }
    // Here camera is the object's id and record the Camera value, whereas in the spawn above
    // camera is the value itself.
    void PushUpdateCameraMessage(ObjectId scene, ObjectId camera, const Camera& record,
                                 const Vector3& target, const Vector3& up) override
    {
        Send<UpdateCameraMessage>(scene, camera, record.GetPosition(), target, up);
    }
    void PushRemoveCameraMessage(ObjectId scene, ObjectId camera) override
    {
        Send<RemoveCameraMessage>(scene, camera);
    }
    // Has neither a scene nor an object id, so a sender cannot pick one of several listeners. If
    // two of these are sent in a step, they run in send order.
    void PushSet3DListenerMessage(const Matrix& orientation, const Vector3& velocity) override
    {
        Send<Set3DListenerMessage>(orientation, velocity);
    }
    void PushSetPostEffectModeMessage(ObjectId scene, int32_t mode) override
    {
        // The mode is sent unsigned; values from zero up pass unchanged, while -1 would become
        // 4294967295.
        Send<SetPostEffectModeMessage>(scene, static_cast<uint32_t>(mode));
    }

    ObjectId PushSpawnAmbientLightMessage(ObjectId scene, const Color& color,
                                          float intensity) override
    {
        return Send<SpawnAmbientLightMessage>(scene, color, intensity);
    }
    void PushUpdateAmbientLightMessage(ObjectId scene, ObjectId light, const Color& color,
                                       float intensity) override
    {
        Send<UpdateAmbientLightMessage>(scene, light, color, intensity);
    }
    void PushRemoveAmbientLightMessage(ObjectId scene, ObjectId light) override
    {
        Send<RemoveAmbientLightMessage>(scene, light);
    }
    // Besides colour and intensity this carries the shadow's width, height, map size and bias, and
    // a far distance. The update below takes none of these, so they cannot be altered through it.
    // Four floats follow one another from shadowWidth to farDistance, and their order is not
    // checked by the compiler.
    ObjectId PushSpawnDirectionalLightMessage(ObjectId scene, const Matrix& transform,
                                              const Color& color, float intensity,
                                              float shadowWidth, float shadowHeight, float fourth,
                                              float farDistance, int32_t shadowMapSize,
                                              float shadowBias) override
    {
        return Send<SpawnDirectionalLightMessage>(scene, transform, color, intensity, shadowWidth,
                                                  shadowHeight, fourth, farDistance, shadowMapSize,
                                                  shadowBias);
    }
    void PushUpdateDirectionalLightMessage(ObjectId scene, ObjectId light, const Matrix& transform,
                                           const Color& color, float intensity) override
    {
        Send<UpdateDirectionalLightMessage>(scene, light, transform, color, intensity);
    }
    void PushRemoveDirectionalLightMessage(ObjectId scene, ObjectId light) override
    {
        Send<RemoveDirectionalLightMessage>(scene, light);
    }
    // This and the next three operations send settings for a scene as a whole. There is no spawned
    // object behind them, so no id is returned or needed, and each command carries its complete
    // set of values.
    void PushSetPostEffectBloomParametersMessage(ObjectId scene, float threshold, float mixAmount,
                                                 float third, const Color& color) override
    {
        Send<SetPostEffectBloomParametersMessage>(scene, threshold, mixAmount, third, color);
    }
    void PushSetPostEffectVignetteParametersMessage(ObjectId scene, float radius, float softness,
                                                    float opacity) override
    {
        Send<SetPostEffectVignetteParametersMessage>(scene, radius, softness, opacity);
    }
    void PushSetPostEffectChromaticAberrationParametersMessage(ObjectId scene, float inner,
                                                               float outer, float power) override
    {
        Send<SetPostEffectChromaticAberrationParametersMessage>(scene, inner, outer, power);
    }
    void PushSetPostEffectColorGradingLUTMessage(ObjectId scene, uint32_t tableId,
                                                 float blendRate) override
    {
        Send<SetPostEffectColorGradingLUTMessage>(scene, tableId, blendRate);
    }
    void PushSetOmniLightMultiplierMessage(ObjectId scene, float multiplier) override
    {
        Send<SetOmniLightMultiplierMessage>(scene, multiplier);
    }
    // An override is a spawned object, apart from the scene-wide settings above, and its id is
    // what the weight update and the removal need. The table is given here once, as the update
    // carries a weight and nothing else.
    ObjectId PushSpawnColorGradingOverrideMessage(ObjectId scene, uint32_t tableId,
                                                  float weight) override
    {
        return Send<SpawnColorGradingOverrideMessage>(scene, tableId, weight);
    }
    void PushUpdateColorGradingOverrideMessage(ObjectId scene, ObjectId overrideId,
                                               float weight) override
    {
        Send<UpdateColorGradingOverrideMessage>(scene, overrideId, weight);
    }
    void PushRemoveColorGradingOverrideMessage(ObjectId scene, ObjectId overrideId) override
    {
        Send<RemoveColorGradingOverrideMessage>(scene, overrideId);
    }
    // Works like the colour grading override: radius, softness and opacity are given once, and the
    // update can send a new weight alone. The weight is the last of four floats, so 0.8, 0.4, 1,
    // 0.5 means a weight of 0.5.
    ObjectId PushSpawnVignetteOverrideMessage(ObjectId scene, float radius, float softness,
                                              float opacity, float weight) override
    {
        return Send<SpawnVignetteOverrideMessage>(scene, radius, softness, opacity, weight);
    }
    void PushUpdateVignetteOverrideMessage(ObjectId scene, ObjectId overrideId,
                                           float weight) override
    {
        Send<UpdateVignetteOverrideMessage>(scene, overrideId, weight);
    }
    void PushRemoveVignetteOverrideMessage(ObjectId scene, ObjectId overrideId) override
    {
        Send<RemoveVignetteOverrideMessage>(scene, overrideId);
    }

    ObjectId PushSpawnText3DMessage(ObjectId scene, uint32_t fontId, const std::string& text,
                                    const Matrix& transform, float size, float layoutA,
                                    float layoutB, int32_t layoutC, int32_t layoutD,
                                    int32_t layoutE, const Color& color, float alpha) override
    {
        // The string becomes a CommandText at the send, while the other values pass straight
        // through. The temporary lasts until the end of the statement, and by then Send has built
        // the command from it.
        return Send<SpawnText3DMessage>(scene, fontId, CommandText(text), transform, size, layoutA,
                                        layoutB, layoutC, layoutD, layoutE, color, alpha);
    }
    // Leaves out the string, font, size and layoutC to layoutE. layoutA and layoutB are part of
    // the payload, so they have to be passed again even when only the place or colour changes.
    void PushUpdateText3DPositionMessage(ObjectId scene, ObjectId text, const Matrix& transform,
                                         float layoutA, float layoutB, const Color& color,
                                         float alpha) override
    {
        Send<UpdateText3DPositionMessage>(scene, text, transform, layoutA, layoutB, color, alpha);
    }
    // Carries the string alone. A text that moves and changes its words in one step takes this
    // command and the position update.
    void PushUpdateText3DTextMessage(ObjectId scene, ObjectId text,
                                     const std::string& value) override
    {
        Send<UpdateText3DTextMessage>(scene, text, CommandText(value));
    }
    void PushRemoveText3DMessage(ObjectId scene, ObjectId text) override
    {
        Send<RemoveText3DMessage>(scene, text);
    }

    // The game's boxes: the shape is built here from the half extents, and
    // the object's second vector is zero.
    ObjectId PushSpawnVisFXCollisionObjectMessage(ObjectId scene, const Vector3& boxHalfExtents,
                                                  const Matrix& transform,
                                                  const Vector3& velocity) override;
    // Sends a zero second vector, as the box spawn does, so a box made through the interface keeps
    // that value. The half extents are not in the payload, and a different size cannot be sent
    // this way.
    void PushUpdateVisFXCollisionObjectMessage(ObjectId scene, ObjectId object,
                                               const Matrix& transform,
                                               const Vector3& velocity) override
    {
        Send<UpdateVisFXCollisionObjectMessage>(scene, object, transform, velocity, Vector3{});
    }
    void PushRemoveVisFXCollisionObjectMessage(ObjectId scene, ObjectId object) override
    {
        Send<RemoveVisFXCollisionObjectMessage>(scene, object);
    }

    // The flags go as one number without a mask, so the command itself cannot say which bits are
    // meant to change.
    void PushSetPuppetFlagsMessage(ObjectId scene, ObjectId puppet, uint32_t flags) override
    {
        Send<SetPuppetFlagsMessage>(scene, puppet, flags);
    }

    // modelId is the filename id of the payload. Send gets four arguments and inserts the new id
    // at position 2, so the constructor receives scene, modelId, new id, world, drawFlags.
    // ExecuteSpawnModel later hands them to the scene with the new id ahead of the filename.
    ObjectId PushSpawnModelMessage(ObjectId scene, uint32_t modelId, const Matrix& world,
                                   uint32_t drawFlags) override
    {
        return Send<SpawnModelMessage>(scene, modelId, world, drawFlags);
    }
    // The new id goes in at position 1: scene, id, data, world, drawFlags. For a model from a file
    // it stands one place later, because the filename id comes between.
    ObjectId PushSpawnCustomModelMessage(ObjectId scene, const CustomModelData& data,
                                         const Matrix& world, uint32_t drawFlags) override
    {
        return Send<SpawnCustomModelMessage>(scene, data, world, drawFlags);
    }
    // Carries the placement alone. The flags given at the spawn are sent anew with
    // PushSetModelFlagsMessage, and either change can be made without the other.
    void PushUpdateModelMessage(ObjectId scene, ObjectId model, const Matrix& world) override
    {
        Send<UpdateModelMessage>(scene, model, world);
    }
    void PushSetModelFlagsMessage(ObjectId scene, ObjectId model, uint32_t flags) override
    {
        Send<SetModelFlagsMessage>(scene, model, flags);
    }
    void PushRemoveModelMessage(ObjectId scene, ObjectId model) override
    {
        Send<RemoveModelMessage>(scene, model);
    }
    // Registers a named variable on one model and returns the id that stands for it in the
    // SetModelExtra operations. It has to be sent after the model's spawn and before the first
    // value, because commands run in send order and a value for a variable that is not there is
    // dropped. The payload becomes scene, model, new id, name.
    ObjectId PushRegisterShaderVariableMessage(ObjectId scene, ObjectId model,
                                               const std::string& name) override
    {
        return Send<RegisterShaderVariableMessage>(scene, model, CommandText(name));
    }
    // The argument variable is the id returned by PushRegisterShaderVariableMessage. It follows
    // the model's id and has the same type, so an exchange of the two would compile. The
    // operation's name has no Message at its end because the command class has none.
    void PushSetModelExtraFloatParameter(ObjectId scene, ObjectId model, ObjectId variable,
                                         float value) override
    {
        Send<SetModelExtraFloatParameter>(scene, model, variable, value);
    }
    void PushSetModelExtraColorParameter(ObjectId scene, ObjectId model, ObjectId variable,
                                         const Color& value) override
    {
        Send<SetModelExtraColorParameter>(scene, model, variable, value);
    }

    // The argument drawBuffer is the id from the spawn. The payload holds a new placement but no
    // new contents, so a changed buffer cannot be sent through it.
    void PushUpdateDrawBufferMessage(ObjectId scene, ObjectId drawBuffer,
                                     const Matrix& world) override
    {
        Send<UpdateDrawBufferMessage>(scene, drawBuffer, world);
    }
    void PushSetDrawBufferFlagsMessage(ObjectId scene, ObjectId drawBuffer, uint32_t flags) override
    {
        Send<SetDrawBufferFlagsMessage>(scene, drawBuffer, flags);
    }
    void PushRemoveDrawBufferMessage(ObjectId scene, ObjectId drawBuffer) override
    {
        Send<RemoveDrawBufferMessage>(scene, drawBuffer);
    }

    // The two floats are passed on in the order given, with no range check at the send.
    void PushSetPostEffectFjellbrandBlurMessage(ObjectId scene, float first, float second) override
    {
        Send<SetPostEffectFjellbrandBlurMessage>(scene, first, second);
    }
    // The UI widgets' send operations (RenderBuffer.h): each builds the
    // command of its name from the same arguments.
    void PushUpdatePriorityMessage(ObjectId id, int32_t priority) override
    {
        // The priority is signed and goes through without a cast or a limit, so negative values
        // reach the command as they are.
        Send<UpdatePriorityMessage>(id, priority);
    }
    // The start flag is given once, at the spawn. The update below carries the transform and the
    // size but no flag, so it cannot turn one kind of scissor into the other.
    ObjectId PushSpawnScissorMessage(const Matrix& transform, float width, float height,
                                     bool start) override
    {
        return Send<SpawnScissorMessage>(transform, width, height, start);
    }
    void PushUpdateScissorMessage(ObjectId id, const Matrix& transform, float width,
                                  float height) override
    {
        Send<UpdateScissorMessage>(id, transform, width, height);
    }
    void PushRemoveScissorMessage(ObjectId id) override { Send<RemoveScissorMessage>(id); }
    // The scene flags have a place in the spawn but not in the update, which sends the transform,
    // size and colour again in full.
    ObjectId PushSpawn3DSceneMessage(const Matrix& transform, float width, float height,
                                     uint32_t sceneFlags, const Color& color) override
    {
        return Send<Spawn3DSceneMessage>(transform, width, height, sceneFlags, color);
    }
    void PushUpdate3DSceneMessage(ObjectId id, const Matrix& transform, float width, float height,
                                  const Color& color) override
    {
        Send<Update3DSceneMessage>(id, transform, width, height, color);
    }
    // Sends the multiplier alone, so the speed can change without resending the transform, size
    // and colour.
    void PushSetSceneUpdateSpeedMultiplierMessage(ObjectId scene, float multiplier) override
    {
        Send<SetSceneUpdateSpeedMultiplierMessage>(scene, multiplier);
    }
    void PushRemove3DSceneMessage(ObjectId id) override { Send<Remove3DSceneMessage>(id); }
    // With no arguments, the id index has to be 0: the static_assert in Send rejects a larger one,
    // and the constructor gets the new id by itself. The caller must keep that id, as the removal
    // below has no other way to name the object.
    ObjectId PushSpawnForcePostEffectsMessage() override
    {
        return Send<SpawnForcePostEffectsMessage>();
    }
    void PushRemoveForcePostEffectsMessage(ObjectId id) override
    {
        Send<RemoveForcePostEffectsMessage>(id);
    }
    // The text is forwarded as a std::string, where the 3D text operations convert to CommandText
    // first. Focused comes before enabled, two bools in a row, and the stats button, selection
    // box, slider and progress bar operations keep that order.
    ObjectId PushSpawnButtonMessage(const std::string& text, const Matrix& transform, float width,
                                    float height, const Color& color, bool focused, bool enabled,
                                    int32_t style) override
    {
        return Send<SpawnButtonMessage>(text, transform, width, height, color, focused, enabled,
                                        style);
    }
    // The short update: it leaves out text, width, height and style, and fits a button that only
    // moves, changes colour or changes state.
    void PushUpdateButtonMessage(ObjectId id, const Matrix& transform, const Color& color,
                                 bool focused, bool enabled) override
    {
        Send<UpdateButtonMessage>(id, transform, color, focused, enabled);
    }
    // Repeats the spawn's values behind the id, style included, so a button can be changed
    // completely without a new id.
    void PushUpdateFullButtonMessage(ObjectId id, const std::string& text, const Matrix& transform,
                                     float width, float height, const Color& color, bool focused,
                                     bool enabled, int32_t style) override
    {
        Send<UpdateFullButtonMessage>(id, text, transform, width, height, color, focused, enabled,
                                      style);
    }
    void PushRemoveButtonMessage(ObjectId id) override { Send<RemoveButtonMessage>(id); }
    // The five stats stand between the text and the transform, in the order stat0 to stat4. The
    // full update below leaves them out, so a change of both text and stats takes that command and
    // PushUpdateStatsButtonValuesMessage.
    ObjectId PushSpawnStatsButtonMessage(const std::string& text, float stat0, float stat1,
                                         float stat2, float stat3, float stat4,
                                         const Matrix& transform, float width, float height,
                                         const Color& color, bool focused, bool enabled,
                                         int32_t style) override
    {
        return Send<SpawnStatsButtonMessage>(text, stat0, stat1, stat2, stat3, stat4, transform,
                                             width, height, color, focused, enabled, style);
    }
    void PushUpdateFullStatsButtonMessage(ObjectId id, const std::string& text,
                                          const Matrix& transform, float width, float height,
                                          const Color& color, bool focused, bool enabled,
                                          int32_t style) override
    {
        Send<UpdateFullStatsButtonMessage>(id, text, transform, width, height, color, focused,
                                           enabled, style);
    }
    // The five values go as a set. To change stat2 alone from 3 to 9 in 1, 2, 3, 4, 5, the caller
    // passes 1, 2, 9, 4, 5.
    void PushUpdateStatsButtonValuesMessage(ObjectId id, float stat0, float stat1, float stat2,
                                            float stat3, float stat4) override
    {
        Send<UpdateStatsButtonValuesMessage>(id, stat0, stat1, stat2, stat3, stat4);
    }
    void PushRemoveStatsButtonMessage(ObjectId id) override { Send<RemoveStatsButtonMessage>(id); }
    ObjectId PushSpawnSelectionBoxMessage(const std::string& text, const Matrix& transform,
                                          float width, float height, const Color& color,
                                          bool focused, bool enabled, int32_t style) override
    {
        return Send<SpawnSelectionBoxMessage>(text, transform, width, height, color, focused,
                                              enabled, style);
    }
    // Carries no style, in contrast to the full button update, so the style given at the spawn
    // cannot be changed through it.
    void PushUpdateFullSelectionBoxMessage(ObjectId id, const std::string& text,
                                           const Matrix& transform, float width, float height,
                                           const Color& color, bool focused, bool enabled) override
    {
        Send<UpdateFullSelectionBoxMessage>(id, text, transform, width, height, color, focused,
                                            enabled);
    }
    void PushRemoveSelectionBoxMessage(ObjectId id) override
    {
        Send<RemoveSelectionBoxMessage>(id);
    }
    ObjectId PushSpawnSliderMessage(const std::string& caption, float value,
                                    const Matrix& transform, float width, float height,
                                    const Color& color, bool focused, bool enabled,
                                    int32_t style) override
    {
        return Send<SpawnSliderMessage>(caption, value, transform, width, height, color, focused,
                                        enabled, style);
    }
    // Value, placement, size, colour and state go in one command. The caption has an operation of
    // its own below, so dragging a slider does not resend its text; neither of the two carries the
    // style.
    void PushUpdateSliderMessage(ObjectId id, float value, const Matrix& transform, float width,
                                 float height, const Color& color, bool focused,
                                 bool enabled) override
    {
        Send<UpdateSliderMessage>(id, value, transform, width, height, color, focused, enabled);
    }
    void PushUpdateSliderTextMessage(ObjectId id, const std::string& caption) override
    {
        Send<UpdateSliderTextMessage>(id, caption);
    }
    void PushRemoveSliderMessage(ObjectId id) override { Send<RemoveSliderMessage>(id); }
    // Font and text size come after the transform and before the width and height, and the
    // horizontal alignment comes before the vertical one. There is a focused flag but no enabled
    // flag, unlike in the button operations.
    ObjectId PushSpawnTextBoxMessage(const std::string& text, const Matrix& transform,
                                     uint32_t font, float textSize, float width, float height,
                                     int32_t horizontalAlignment, int32_t verticalAlignment,
                                     const Color& color, bool focused, int32_t style) override
    {
        return Send<SpawnTextBoxMessage>(text, transform, font, textSize, width, height,
                                         horizontalAlignment, verticalAlignment, color, focused,
                                         style);
    }
    // Repeats the spawn's values except the style. There is no shorter update for text boxes here,
    // so a change of focus alone sends the text and layout again.
    void PushUpdateFullTextBoxMessage(ObjectId id, const std::string& text, const Matrix& transform,
                                      uint32_t font, float textSize, float width, float height,
                                      int32_t horizontalAlignment, int32_t verticalAlignment,
                                      const Color& color, bool focused) override
    {
        Send<UpdateFullTextBoxMessage>(id, text, transform, font, textSize, width, height,
                                       horizontalAlignment, verticalAlignment, color, focused);
    }
    void PushRemoveTextBoxMessage(ObjectId id) override { Send<RemoveTextBoxMessage>(id); }
    ObjectId PushSpawnLabelMessage(const std::string& text, const Matrix& transform, uint32_t font,
                                   float textSize, float width, float height,
                                   int32_t horizontalAlignment, int32_t verticalAlignment,
                                   const Color& color) override
    {
        return Send<SpawnLabelMessage>(text, transform, font, textSize, width, height,
                                       horizontalAlignment, verticalAlignment, color);
    }
    // Moves or recolours a label without resending its string, font, size or alignment;
    // PushUpdateFullLabelMessage carries those.
    void PushUpdateLabelMessage(ObjectId id, const Matrix& transform, const Color& color) override
    {
        Send<UpdateLabelMessage>(id, transform, color);
    }
    // Holds each value that the label's spawn takes, so a label can be changed completely under
    // its old id.
    void PushUpdateFullLabelMessage(ObjectId id, const std::string& text, const Matrix& transform,
                                    uint32_t font, float textSize, float width, float height,
                                    int32_t horizontalAlignment, int32_t verticalAlignment,
                                    const Color& color) override
    {
        Send<UpdateFullLabelMessage>(id, text, transform, font, textSize, width, height,
                                     horizontalAlignment, verticalAlignment, color);
    }
    void PushRemoveLabelMessage(ObjectId id) override { Send<RemoveLabelMessage>(id); }
    // The flipbook settings and the mask mode are given here once. The full update ends at the
    // blend mode, and the mask update brings a new mask value but no new mode.
    ObjectId PushSpawnTextureMessage(uint32_t texture, const Matrix& transform, float width,
                                     float height, const Color& color, int32_t orientation,
                                     int32_t blendMode, bool flipbook, int32_t columns,
                                     int32_t rows, float cycleTime, int32_t maskMode,
                                     float maskValue) override
    {
        return Send<SpawnTextureMessage>(texture, transform, width, height, color, orientation,
                                         blendMode, flipbook, columns, rows, cycleTime, maskMode,
                                         maskValue);
    }
    void PushUpdateFullTextureMessage(ObjectId id, uint32_t texture, const Matrix& transform,
                                      float width, float height, const Color& color,
                                      int32_t orientation, int32_t blendMode) override
    {
        Send<UpdateFullTextureMessage>(id, texture, transform, width, height, color, orientation,
                                       blendMode);
    }
    // Sends one float, so a mask can be animated step by step without repeating the texture's
    // placement, size and colour.
    void PushUpdateTextureMaskMessage(ObjectId id, float maskValue) override
    {
        Send<UpdateTextureMaskMessage>(id, maskValue);
    }
    void PushRemoveTextureMessage(ObjectId id) override { Send<RemoveTextureMessage>(id); }
    // Names the first animation. The full update leaves it out, so resending the placement or
    // colour does not name one again, and changing it takes PushSetUISpriteAnimationMessage.
    ObjectId PushSpawnUISpriteMessage(uint32_t sprite, const Matrix& transform, float width,
                                      float height, const Color& color, uint32_t animation) override
    {
        return Send<SpawnUISpriteMessage>(sprite, transform, width, height, color, animation);
    }
    void PushUpdateFullUISpriteMessage(ObjectId id, uint32_t sprite, const Matrix& transform,
                                       float width, float height, const Color& color) override
    {
        Send<UpdateFullUISpriteMessage>(id, sprite, transform, width, height, color);
    }
    void PushSetUISpriteAnimationMessage(ObjectId id, uint32_t animation) override
    {
        Send<SetUISpriteAnimationMessage>(id, animation);
    }
    // Sends two offsets and a single scale value, not one per axis. The transform, width and
    // height are not in this payload and keep their own update.
    void PushSetUISpritePositioningMessage(ObjectId id, float offsetX, float offsetY,
                                           float scale) override
    {
        Send<SetUISpritePositioningMessage>(id, offsetX, offsetY, scale);
    }
    void PushRemoveUISpriteMessage(ObjectId id) override { Send<RemoveUISpriteMessage>(id); }
    // Takes no animation, unlike the UI sprite's spawn. One is chosen by
    // PushSetUIPuppetAnimationMessage with the returned id, which may follow at once in the same
    // step.
    ObjectId PushSpawnUIPuppetMessage(uint32_t puppet, const Matrix& transform, float width,
                                      float height, const Color& color,
                                      const Color& secondColor) override
    {
        return Send<SpawnUIPuppetMessage>(puppet, transform, width, height, color, secondColor);
    }
    void PushUpdateFullUIPuppetMessage(ObjectId id, uint32_t puppet, const Matrix& transform,
                                       float width, float height, const Color& color,
                                       const Color& secondColor) override
    {
        Send<UpdateFullUIPuppetMessage>(id, puppet, transform, width, height, color, secondColor);
    }
    // Has no layer argument, where the scene puppet's animation operation has one; the UI puppet's
    // time and target time operations below have none either.
    void PushSetUIPuppetAnimationMessage(ObjectId id, uint32_t animation, uint32_t mode,
                                         float value) override
    {
        Send<SetUIPuppetAnimationMessage>(id, animation, mode, value);
    }
    void PushSetUIPuppetAnimationTimeMessage(ObjectId id, float time) override
    {
        Send<SetUIPuppetAnimationTimeMessage>(id, time);
    }
    void PushSetUIPuppetAnimationTargetTimeMessage(ObjectId id, float time) override
    {
        Send<SetUIPuppetAnimationTargetTimeMessage>(id, time);
    }
    void PushSetUIPuppetPositioningMessage(ObjectId id, float offsetX, float offsetY,
                                           float scale) override
    {
        Send<SetUIPuppetPositioningMessage>(id, offsetX, offsetY, scale);
    }
    void PushSetUIPuppetSkinMessage(ObjectId id, uint32_t selector, uint32_t skin) override
    {
        Send<SetUIPuppetSkinMessage>(id, selector, skin);
    }
    void PushRemoveUIPuppetMessage(ObjectId id) override { Send<RemoveUIPuppetMessage>(id); }
    // The two matrices have the same type and are told apart by position alone: transform before
    // the width and height, effectMatrix after them. The full update keeps this order and repeats
    // the spawn's values.
    ObjectId PushSpawnUIVisualEffectMessage(uint32_t effect, const Matrix& transform, float width,
                                            float height, const Matrix& effectMatrix,
                                            const Color& color) override
    {
        return Send<SpawnUIVisualEffectMessage>(effect, transform, width, height, effectMatrix,
                                                color);
    }
    void PushUpdateFullUIVisualEffectMessage(ObjectId id, uint32_t effect, const Matrix& transform,
                                             float width, float height, const Matrix& effectMatrix,
                                             const Color& color) override
    {
        Send<UpdateFullUIVisualEffectMessage>(id, effect, transform, width, height, effectMatrix,
                                              color);
    }
    void PushRemoveUIVisualEffectMessage(ObjectId id) override
    {
        Send<RemoveUIVisualEffectMessage>(id);
    }
    // The value leads, followed by placement, size, colour and state. It is not limited here, so a
    // value outside the expected range reaches the command as it is. The update below carries the
    // same values except the style.
    ObjectId PushSpawnProgressBarMessage(float value, const Matrix& transform, float width,
                                         float height, const Color& color, bool focused,
                                         bool enabled, int32_t style) override
    {
        return Send<SpawnProgressBarMessage>(value, transform, width, height, color, focused,
                                             enabled, style);
    }
    void PushUpdateProgressBarMessage(ObjectId id, float value, const Matrix& transform,
                                      float width, float height, const Color& color, bool focused,
                                      bool enabled) override
    {
        Send<UpdateProgressBarMessage>(id, value, transform, width, height, color, focused,
                                       enabled);
    }
    void PushRemoveProgressBarMessage(ObjectId id) override { Send<RemoveProgressBarMessage>(id); }
    ObjectId PushSpawnLoadingIconMessage(const Matrix& transform, float width, float height,
                                         const Color& color, int32_t style) override
    {
        return Send<SpawnLoadingIconMessage>(transform, width, height, color, style);
    }
    // Leaves out the style, so this changes the icon's place, size and colour but not its look.
    void PushUpdateLoadingIconMessage(ObjectId id, const Matrix& transform, float width,
                                      float height, const Color& color) override
    {
        Send<UpdateLoadingIconMessage>(id, transform, width, height, color);
    }
    void PushRemoveLoadingIconMessage(ObjectId id) override { Send<RemoveLoadingIconMessage>(id); }
    // The texture and the split, border and mode values are given once, since the update below
    // sends only transform, size and colour. The splits come before the borders, and the modes run
    // corner, edge, centre, three integers whose order the compiler does not check.
    ObjectId PushSpawnRenderablePanelMessage(const Matrix& transform, float width, float height,
                                             const Color& color, uint32_t texture, float splitU,
                                             float splitV, float borderX, float borderY,
                                             int32_t cornerMode, int32_t edgeMode,
                                             int32_t centreMode) override
    {
        return Send<SpawnRenderablePanelMessage>(transform, width, height, color, texture, splitU,
                                                 splitV, borderX, borderY, cornerMode, edgeMode,
                                                 centreMode);
    }
    void PushUpdateRenderablePanelMessage(ObjectId id, const Matrix& transform, float width,
                                          float height, const Color& color) override
    {
        Send<UpdateRenderablePanelMessage>(id, transform, width, height, color);
    }
    void PushRemoveRenderablePanelMessage(ObjectId id) override
    {
        Send<RemoveRenderablePanelMessage>(id);
    }
    // The payload has no buttons in it. They are added one at a time under the returned id, in the
    // same step if wanted.
    ObjectId PushSpawnHelpButtonBarMessage(const Matrix& transform, float width, float height,
                                           const Color& color) override
    {
        return Send<SpawnHelpButtonBarMessage>(transform, width, height, color);
    }
    void PushUpdateHelpButtonBarMessage(ObjectId id, const Matrix& transform, float width,
                                        float height, const Color& color) override
    {
        Send<UpdateHelpButtonBarMessage>(id, transform, width, height, color);
    }
    // When a bar's buttons are to be replaced, this is sent first and the additions after it.
    // Commands run in send order, so a clear sent last would also run after the new buttons were
    // added.
    void PushClearHelpButtonBarButtonsMessage(ObjectId id) override
    {
        Send<ClearHelpButtonBarButtonsMessage>(id);
    }
    // One command adds one button. The slot is a signed number that is passed on without a range
    // check.
    void PushAddHelpButtonBarButtonMessage(ObjectId id, int32_t slot,
                                           const std::string& caption) override
    {
        Send<AddHelpButtonBarButtonMessage>(id, slot, caption);
    }
    void PushRemoveHelpButtonBarMessage(ObjectId id) override
    {
        Send<RemoveHelpButtonBarMessage>(id);
    }
    // The dead zone comes before the radius, two floats in a row. PushUpdateJoystickCenterMessage
    // sends both again together with the centre, while PushUpdateJoystickMessage covers the
    // transform and size, so a change that touches both groups takes two commands.
    ObjectId PushSpawnJoystickMessage(const Matrix& transform, float width, float height,
                                      const Vector2& centre, float deadZone, float radius) override
    {
        return Send<SpawnJoystickMessage>(transform, width, height, centre, deadZone, radius);
    }
    void PushUpdateJoystickMessage(ObjectId id, const Matrix& transform, float width,
                                   float height) override
    {
        Send<UpdateJoystickMessage>(id, transform, width, height);
    }
    void PushUpdateJoystickCenterMessage(ObjectId id, const Vector2& centre, float deadZone,
                                         float radius) override
    {
        Send<UpdateJoystickCenterMessage>(id, centre, deadZone, radius);
    }
    // The position goes along even when tracked is false, so the caller has to pass some value
    // then as well.
    void PushUpdateJoystickTouchMessage(ObjectId id, bool tracked, const Vector2& position) override
    {
        Send<UpdateJoystickTouchMessage>(id, tracked, position);
    }
    void PushRemoveJoystickMessage(ObjectId id) override { Send<RemoveJoystickMessage>(id); }
    // The direction is given at the spawn alone, as the update has no place for it. Start comes
    // before end, and nothing here tests that start is not above end.
    ObjectId PushSpawnScrollBarMessage(const Matrix& transform, float width, float height,
                                       const Color& color, bool horizontal, float start,
                                       float end) override
    {
        return Send<SpawnScrollBarMessage>(transform, width, height, color, horizontal, start, end);
    }
    void PushUpdateScrollBarMessage(ObjectId id, const Matrix& transform, float width, float height,
                                    const Color& color, float start, float end) override
    {
        Send<UpdateScrollBarMessage>(id, transform, width, height, color, start, end);
    }
    void PushRemoveScrollBarMessage(ObjectId id) override { Send<RemoveScrollBarMessage>(id); }

private:
    // Splits the arguments around the id. With an id index of 2 and four arguments, Before is 0, 1
    // and After is also 0, 1; adding sizeof...(Before) turns the second pair into 2, 3. The
    // constructor thus gets arguments 0 and 1, the id, then arguments 2 and 3. With an index of 0,
    // Before is empty and the id comes first.
    template <class Command, class Tuple, size_t... Before, size_t... After>
    static Command* ConstructWithId(ObjectId id, Tuple&& args, std::index_sequence<Before...>,
                                    std::index_sequence<After...>)
    {
        // Moving the tuple does not move its elements at once: each get hands out one reference
        // with the value category the sender gave it. Each index occurs once, so no argument is
        // taken twice. The parentheses allow narrowing conversions that braces would reject.
        return new Command(std::get<Before>(std::move(args))..., id,
                           std::get<sizeof...(Before) + After>(std::move(args))...);
    }

    // Owning pointers in send order. Push adds at the end and refuses null, so Execute can
    // dereference without a test, and Clear is the one place that deletes a queued command.
    std::vector<RenderBufferMessage*> m_messages;
    // False after construction and after Clear; MarkSubmitted is what sets it.
    bool m_submitted = false;
};

// The buffer life of the system modules.
PooledRenderBuffer* CreateRenderBuffer();
// The counterpart of CreateRenderBuffer: it uses delete on what that function made with new, so a
// buffer with another origin must not be passed in. Null is accepted, because delete ignores it.
void DestroyRenderBuffer(PooledRenderBuffer* buffer);

// The class name of every command a buffer can carry, as the tables list them.
const std::vector<const char*>& RenderCommandNames();
