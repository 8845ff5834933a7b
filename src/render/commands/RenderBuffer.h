#pragma once
// The render command buffer of one step, as game code sees it: every thing
// the game shows or plays leaves it as one of these send operations, named
// after the command each builds (PushSpawnPuppetMessage builds a
// SpawnPuppetMessage).
//
// The operations of the game object model are pure: every buffer implements
// them, and tests record them with fjtest::RecordingRenderBuffer
// (tests/support). The UI widgets' operations at the end have empty bodies
// (a spawn returns id 0), so that a buffer made for game code alone need not
// spell out the UI; the pooled command buffer overrides every one of them.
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
#include <memory>
#include <string>

#include "core/Color.h"
#include "core/Matrix.h"
#include "core/Transform2D.h"
#include "core/Vector.h"
#include "render/ObjectId.h"

class Camera;
class CustomModelData;
class DrawBuffer;

// Resource types of PushPreloadResourceMessage.
struct PreloadResourceType
{
    enum : int32_t
    {
        Model = 0,
        Texture = 1,
        VisualEffect = 2,
        Font = 3,
        Shader = 4,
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
    // A named parameter (a case-insensitive name hash) of a running cue. The
    // sound manager finds either form's cue by its id alone, 2D or 3D: the
    // front end's music sets its parameters through the 3D form, the levels'
    // cues through the 2D one.
    virtual void PushSet3DCueParameterMessage(ObjectId /*cue*/, uint32_t /*parameter*/,
                                              float /*value*/)
    {
    }
    virtual void PushSet2DCueParameterMessage(ObjectId /*cue*/, uint32_t /*parameter*/,
                                              float /*value*/)
    {
    }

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
    // Replaces the text of a 3D text in place; an empty text draws nothing.
    virtual void PushUpdateText3DTextMessage(ObjectId scene, ObjectId text,
                                             const std::string& value) = 0;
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

    // Which render passes draw a puppet (a pass mask).
    virtual void PushSetPuppetFlagsMessage(ObjectId scene, ObjectId puppet, uint32_t flags) = 0;

    // Models from model files, and custom models whose mesh the game built
    // (the command keeps its own copy of the data), with their pass masks
    // and per-model shader variables. A variable is registered by name for
    // one model and addressed by the id the registration returns.
    virtual ObjectId PushSpawnModelMessage(ObjectId scene, uint32_t modelId, const Matrix& world,
                                           uint32_t drawFlags) = 0;
    virtual ObjectId PushSpawnCustomModelMessage(ObjectId scene, const CustomModelData& data,
                                                 const Matrix& world, uint32_t drawFlags) = 0;
    virtual void PushUpdateModelMessage(ObjectId scene, ObjectId model, const Matrix& world) = 0;
    virtual void PushSetModelFlagsMessage(ObjectId scene, ObjectId model, uint32_t flags) = 0;
    virtual void PushRemoveModelMessage(ObjectId scene, ObjectId model) = 0;
    virtual ObjectId PushRegisterShaderVariableMessage(ObjectId scene, ObjectId model,
                                                       const std::string& name) = 0;
    virtual void PushSetModelExtraFloatParameter(ObjectId scene, ObjectId model, ObjectId variable,
                                                 float value) = 0;
    virtual void PushSetModelExtraColorParameter(ObjectId scene, ObjectId model, ObjectId variable,
                                                 const Color& value) = 0;

    // Draw buffers of 2D elements (scenery images). The spawn hands the
    // buffer over; a null buffer spawns nothing but still takes an id.
    virtual ObjectId PushSpawnDrawBufferMessage(ObjectId scene, std::unique_ptr<DrawBuffer> buffer,
                                                const Matrix& world, uint32_t drawFlags) = 0;
    virtual void PushUpdateDrawBufferMessage(ObjectId scene, ObjectId drawBuffer,
                                             const Matrix& world) = 0;
    virtual void PushSetDrawBufferFlagsMessage(ObjectId scene, ObjectId drawBuffer,
                                               uint32_t flags) = 0;
    virtual void PushRemoveDrawBufferMessage(ObjectId scene, ObjectId drawBuffer) = 0;

    // The two values of the scene's background blur post effect.
    virtual void PushSetPostEffectFjellbrandBlurMessage(ObjectId scene, float first,
                                                        float second) = 0;
    // ---- The UI widgets' render objects ----
    // Every one lives in the renderer context's element table under the id
    // its spawn returned. Sizes are UI units; `focused` and `enabled` are the
    // widget's flags; `style` is its drawing variant. Texts are copied.

    // Draw order of any UI render object: higher draws later, 0 not at all.
    virtual void PushUpdatePriorityMessage(ObjectId /*id*/, int32_t /*priority*/) {}

    // A clip: between a start object (start true) and an end object (false)
    // in draw order, drawing is clipped to the rectangle.
    virtual ObjectId PushSpawnScissorMessage(const Matrix& /*transform*/, float /*width*/,
                                             float /*height*/, bool /*start*/)
    {
        return ObjectId();
    }
    virtual void PushUpdateScissorMessage(ObjectId /*id*/, const Matrix& /*transform*/,
                                          float /*width*/, float /*height*/)
    {
    }
    virtual void PushRemoveScissorMessage(ObjectId /*id*/) {}

    // A 3D scene window; its id is also the scene handle of scene commands.
    virtual ObjectId PushSpawn3DSceneMessage(const Matrix& /*transform*/, float /*width*/,
                                             float /*height*/, uint32_t /*sceneFlags*/,
                                             const Color& /*color*/)
    {
        return ObjectId();
    }
    virtual void PushUpdate3DSceneMessage(ObjectId /*id*/, const Matrix& /*transform*/,
                                          float /*width*/, float /*height*/, const Color& /*color*/)
    {
    }
    virtual void PushSetSceneUpdateSpeedMultiplierMessage(ObjectId /*scene*/, float /*multiplier*/)
    {
    }
    virtual void PushRemove3DSceneMessage(ObjectId /*id*/) {}

    // The place in UI draw order where the post effects apply.
    virtual ObjectId PushSpawnForcePostEffectsMessage() { return ObjectId(); }
    virtual void PushRemoveForcePostEffectsMessage(ObjectId /*id*/) {}

    // Skin buttons.
    virtual ObjectId PushSpawnButtonMessage(const std::string& /*text*/,
                                            const Matrix& /*transform*/, float /*width*/,
                                            float /*height*/, const Color& /*color*/,
                                            bool /*focused*/, bool /*enabled*/, int32_t /*style*/)
    {
        return ObjectId();
    }
    virtual void PushUpdateButtonMessage(ObjectId /*id*/, const Matrix& /*transform*/,
                                         const Color& /*color*/, bool /*focused*/, bool /*enabled*/)
    {
    }
    virtual void PushUpdateFullButtonMessage(ObjectId /*id*/, const std::string& /*text*/,
                                             const Matrix& /*transform*/, float /*width*/,
                                             float /*height*/, const Color& /*color*/,
                                             bool /*focused*/, bool /*enabled*/, int32_t /*style*/)
    {
    }
    virtual void PushRemoveButtonMessage(ObjectId /*id*/) {}

    // Stats buttons: a text and five values.
    virtual ObjectId PushSpawnStatsButtonMessage(const std::string& /*text*/, float /*stat0*/,
                                                 float /*stat1*/, float /*stat2*/, float /*stat3*/,
                                                 float /*stat4*/, const Matrix& /*transform*/,
                                                 float /*width*/, float /*height*/,
                                                 const Color& /*color*/, bool /*focused*/,
                                                 bool /*enabled*/, int32_t /*style*/)
    {
        return ObjectId();
    }
    virtual void PushUpdateFullStatsButtonMessage(ObjectId /*id*/, const std::string& /*text*/,
                                                  const Matrix& /*transform*/, float /*width*/,
                                                  float /*height*/, const Color& /*color*/,
                                                  bool /*focused*/, bool /*enabled*/,
                                                  int32_t /*style*/)
    {
    }
    virtual void PushUpdateStatsButtonValuesMessage(ObjectId /*id*/, float /*stat0*/,
                                                    float /*stat1*/, float /*stat2*/,
                                                    float /*stat3*/, float /*stat4*/)
    {
    }
    virtual void PushRemoveStatsButtonMessage(ObjectId /*id*/) {}

    // Selection boxes: the text of the selected option.
    virtual ObjectId PushSpawnSelectionBoxMessage(const std::string& /*text*/,
                                                  const Matrix& /*transform*/, float /*width*/,
                                                  float /*height*/, const Color& /*color*/,
                                                  bool /*focused*/, bool /*enabled*/,
                                                  int32_t /*style*/)
    {
        return ObjectId();
    }
    virtual void PushUpdateFullSelectionBoxMessage(ObjectId /*id*/, const std::string& /*text*/,
                                                   const Matrix& /*transform*/, float /*width*/,
                                                   float /*height*/, const Color& /*color*/,
                                                   bool /*focused*/, bool /*enabled*/)
    {
    }
    virtual void PushRemoveSelectionBoxMessage(ObjectId /*id*/) {}

    // Sliders: a caption and a value in [0, 1].
    virtual ObjectId PushSpawnSliderMessage(const std::string& /*caption*/, float /*value*/,
                                            const Matrix& /*transform*/, float /*width*/,
                                            float /*height*/, const Color& /*color*/,
                                            bool /*focused*/, bool /*enabled*/, int32_t /*style*/)
    {
        return ObjectId();
    }
    virtual void PushUpdateSliderMessage(ObjectId /*id*/, float /*value*/,
                                         const Matrix& /*transform*/, float /*width*/,
                                         float /*height*/, const Color& /*color*/, bool /*focused*/,
                                         bool /*enabled*/)
    {
    }
    virtual void PushUpdateSliderTextMessage(ObjectId /*id*/, const std::string& /*caption*/) {}
    virtual void PushRemoveSliderMessage(ObjectId /*id*/) {}

    // Text boxes and labels: the font by filename id; alignments 0 left or
    // top, 1 centred, 2 right or bottom.
    virtual ObjectId PushSpawnTextBoxMessage(const std::string& /*text*/,
                                             const Matrix& /*transform*/, uint32_t /*font*/,
                                             float /*textSize*/, float /*width*/, float /*height*/,
                                             int32_t /*horizontalAlignment*/,
                                             int32_t /*verticalAlignment*/, const Color& /*color*/,
                                             bool /*focused*/, int32_t /*style*/)
    {
        return ObjectId();
    }
    virtual void PushUpdateFullTextBoxMessage(ObjectId /*id*/, const std::string& /*text*/,
                                              const Matrix& /*transform*/, uint32_t /*font*/,
                                              float /*textSize*/, float /*width*/, float /*height*/,
                                              int32_t /*horizontalAlignment*/,
                                              int32_t /*verticalAlignment*/, const Color& /*color*/,
                                              bool /*focused*/)
    {
    }
    virtual void PushRemoveTextBoxMessage(ObjectId /*id*/) {}
    virtual ObjectId PushSpawnLabelMessage(const std::string& /*text*/, const Matrix& /*transform*/,
                                           uint32_t /*font*/, float /*textSize*/, float /*width*/,
                                           float /*height*/, int32_t /*horizontalAlignment*/,
                                           int32_t /*verticalAlignment*/, const Color& /*color*/)
    {
        return ObjectId();
    }
    virtual void PushUpdateLabelMessage(ObjectId /*id*/, const Matrix& /*transform*/,
                                        const Color& /*color*/)
    {
    }
    virtual void PushUpdateFullLabelMessage(ObjectId /*id*/, const std::string& /*text*/,
                                            const Matrix& /*transform*/, uint32_t /*font*/,
                                            float /*textSize*/, float /*width*/, float /*height*/,
                                            int32_t /*horizontalAlignment*/,
                                            int32_t /*verticalAlignment*/, const Color& /*color*/)
    {
    }
    virtual void PushRemoveLabelMessage(ObjectId /*id*/) {}

    // Textures: orientation 0..6, blend mode, an optional flip-book of
    // columns x rows frames over `cycleTime` seconds, and a crop mask.
    virtual ObjectId PushSpawnTextureMessage(uint32_t /*texture*/, const Matrix& /*transform*/,
                                             float /*width*/, float /*height*/,
                                             const Color& /*color*/, int32_t /*orientation*/,
                                             int32_t /*blendMode*/, bool /*flipbook*/,
                                             int32_t /*columns*/, int32_t /*rows*/,
                                             float /*cycleTime*/, int32_t /*maskMode*/,
                                             float /*maskValue*/)
    {
        return ObjectId();
    }
    virtual void PushUpdateFullTextureMessage(ObjectId /*id*/, uint32_t /*texture*/,
                                              const Matrix& /*transform*/, float /*width*/,
                                              float /*height*/, const Color& /*color*/,
                                              int32_t /*orientation*/, int32_t /*blendMode*/)
    {
    }
    virtual void PushUpdateTextureMaskMessage(ObjectId /*id*/, float /*maskValue*/) {}
    virtual void PushRemoveTextureMessage(ObjectId /*id*/) {}

    // UI sprites: one named animation, placed by an offset and a scale.
    virtual ObjectId PushSpawnUISpriteMessage(uint32_t /*sprite*/, const Matrix& /*transform*/,
                                              float /*width*/, float /*height*/,
                                              const Color& /*color*/, uint32_t /*animation*/)
    {
        return ObjectId();
    }
    virtual void PushUpdateFullUISpriteMessage(ObjectId /*id*/, uint32_t /*sprite*/,
                                               const Matrix& /*transform*/, float /*width*/,
                                               float /*height*/, const Color& /*color*/)
    {
    }
    virtual void PushSetUISpriteAnimationMessage(ObjectId /*id*/, uint32_t /*animation*/) {}
    virtual void PushSetUISpritePositioningMessage(ObjectId /*id*/, float /*offsetX*/,
                                                   float /*offsetY*/, float /*scale*/)
    {
    }
    virtual void PushRemoveUISpriteMessage(ObjectId /*id*/) {}

    // UI puppets: two colours, an animation with its play mode and value,
    // its time and target time, placement, and skins by selector.
    virtual ObjectId PushSpawnUIPuppetMessage(uint32_t /*puppet*/, const Matrix& /*transform*/,
                                              float /*width*/, float /*height*/,
                                              const Color& /*color*/, const Color& /*secondColor*/)
    {
        return ObjectId();
    }
    virtual void PushUpdateFullUIPuppetMessage(ObjectId /*id*/, uint32_t /*puppet*/,
                                               const Matrix& /*transform*/, float /*width*/,
                                               float /*height*/, const Color& /*color*/,
                                               const Color& /*secondColor*/)
    {
    }
    virtual void PushSetUIPuppetAnimationMessage(ObjectId /*id*/, uint32_t /*animation*/,
                                                 uint32_t /*mode*/, float /*value*/)
    {
    }
    virtual void PushSetUIPuppetAnimationTimeMessage(ObjectId /*id*/, float /*time*/) {}
    virtual void PushSetUIPuppetAnimationTargetTimeMessage(ObjectId /*id*/, float /*time*/) {}
    virtual void PushSetUIPuppetPositioningMessage(ObjectId /*id*/, float /*offsetX*/,
                                                   float /*offsetY*/, float /*scale*/)
    {
    }
    virtual void PushSetUIPuppetSkinMessage(ObjectId /*id*/, uint32_t /*selector*/,
                                            uint32_t /*skin*/)
    {
    }
    virtual void PushRemoveUIPuppetMessage(ObjectId /*id*/) {}

    // UI visual effects, placed by the element and by a second matrix.
    virtual ObjectId PushSpawnUIVisualEffectMessage(uint32_t /*effect*/,
                                                    const Matrix& /*transform*/, float /*width*/,
                                                    float /*height*/,
                                                    const Matrix& /*effectMatrix*/,
                                                    const Color& /*color*/)
    {
        return ObjectId();
    }
    virtual void PushUpdateFullUIVisualEffectMessage(ObjectId /*id*/, uint32_t /*effect*/,
                                                     const Matrix& /*transform*/, float /*width*/,
                                                     float /*height*/,
                                                     const Matrix& /*effectMatrix*/,
                                                     const Color& /*color*/)
    {
    }
    virtual void PushRemoveUIVisualEffectMessage(ObjectId /*id*/) {}

    // Progress bars (value in [0, 1]) and loading icons.
    virtual ObjectId PushSpawnProgressBarMessage(float /*value*/, const Matrix& /*transform*/,
                                                 float /*width*/, float /*height*/,
                                                 const Color& /*color*/, bool /*focused*/,
                                                 bool /*enabled*/, int32_t /*style*/)
    {
        return ObjectId();
    }
    virtual void PushUpdateProgressBarMessage(ObjectId /*id*/, float /*value*/,
                                              const Matrix& /*transform*/, float /*width*/,
                                              float /*height*/, const Color& /*color*/,
                                              bool /*focused*/, bool /*enabled*/)
    {
    }
    virtual void PushRemoveProgressBarMessage(ObjectId /*id*/) {}
    virtual ObjectId PushSpawnLoadingIconMessage(const Matrix& /*transform*/, float /*width*/,
                                                 float /*height*/, const Color& /*color*/,
                                                 int32_t /*style*/)
    {
        return ObjectId();
    }
    virtual void PushUpdateLoadingIconMessage(ObjectId /*id*/, const Matrix& /*transform*/,
                                              float /*width*/, float /*height*/,
                                              const Color& /*color*/)
    {
    }
    virtual void PushRemoveLoadingIconMessage(ObjectId /*id*/) {}

    // Nine-slice panels: the texture, where it is cut, the border sizes and
    // the draw modes of corners, edges and centre.
    virtual ObjectId PushSpawnRenderablePanelMessage(const Matrix& /*transform*/, float /*width*/,
                                                     float /*height*/, const Color& /*color*/,
                                                     uint32_t /*texture*/, float /*splitU*/,
                                                     float /*splitV*/, float /*borderX*/,
                                                     float /*borderY*/, int32_t /*cornerMode*/,
                                                     int32_t /*edgeMode*/, int32_t /*centreMode*/)
    {
        return ObjectId();
    }
    virtual void PushUpdateRenderablePanelMessage(ObjectId /*id*/, const Matrix& /*transform*/,
                                                  float /*width*/, float /*height*/,
                                                  const Color& /*color*/)
    {
    }
    virtual void PushRemoveRenderablePanelMessage(ObjectId /*id*/) {}

    // Help button bars: a row of hints, each a help-button slot 0..20 and a
    // caption.
    virtual ObjectId PushSpawnHelpButtonBarMessage(const Matrix& /*transform*/, float /*width*/,
                                                   float /*height*/, const Color& /*color*/)
    {
        return ObjectId();
    }
    virtual void PushUpdateHelpButtonBarMessage(ObjectId /*id*/, const Matrix& /*transform*/,
                                                float /*width*/, float /*height*/,
                                                const Color& /*color*/)
    {
    }
    virtual void PushClearHelpButtonBarButtonsMessage(ObjectId /*id*/) {}
    virtual void PushAddHelpButtonBarButtonMessage(ObjectId /*id*/, int32_t /*slot*/,
                                                   const std::string& /*caption*/)
    {
    }
    virtual void PushRemoveHelpButtonBarMessage(ObjectId /*id*/) {}

    // Touch joysticks: the centre and the finger in element-local UI units,
    // the dead zone and the full-deflection radius.
    virtual ObjectId PushSpawnJoystickMessage(const Matrix& /*transform*/, float /*width*/,
                                              float /*height*/, const Vector2& /*centre*/,
                                              float /*deadZone*/, float /*radius*/)
    {
        return ObjectId();
    }
    virtual void PushUpdateJoystickMessage(ObjectId /*id*/, const Matrix& /*transform*/,
                                           float /*width*/, float /*height*/)
    {
    }
    virtual void PushUpdateJoystickCenterMessage(ObjectId /*id*/, const Vector2& /*centre*/,
                                                 float /*deadZone*/, float /*radius*/)
    {
    }
    virtual void PushUpdateJoystickTouchMessage(ObjectId /*id*/, bool /*tracked*/,
                                                const Vector2& /*position*/)
    {
    }
    virtual void PushRemoveJoystickMessage(ObjectId /*id*/) {}

    // Scroll bars: the visible part of the content as start and end
    // fractions, along the width when horizontal, else the height.
    virtual ObjectId PushSpawnScrollBarMessage(const Matrix& /*transform*/, float /*width*/,
                                               float /*height*/, const Color& /*color*/,
                                               bool /*horizontal*/, float /*start*/, float /*end*/)
    {
        return ObjectId();
    }
    virtual void PushUpdateScrollBarMessage(ObjectId /*id*/, const Matrix& /*transform*/,
                                            float /*width*/, float /*height*/,
                                            const Color& /*color*/, float /*start*/, float /*end*/)
    {
    }
    virtual void PushRemoveScrollBarMessage(ObjectId /*id*/) {}
};
