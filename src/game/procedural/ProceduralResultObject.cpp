/*
 * Turns the items of one block of scenery into render messages and keeps their ids so that the
 * block can be moved and removed later. Spawn opens a collecting phase by storing the scene and
 * buffer, the Add methods do nothing outside it, and Build closes it. Images and textures gather
 * in draw buffers by layer and column and go out in Build, while the other kinds are spawned at
 * once. Records keep transforms relative to the block, so after SetTransform, Update can work out
 * every world position afresh.
 */
#include "game/procedural/ProceduralResultObject.h"

#include <algorithm>
#include <cmath>

#include "core/Rng.h"
#include "game/objects/SkinSelection.h"
#include "render/commands/RenderBuffer.h"
#include "resources/CustomModelData.h"

namespace
{

constexpr int32_t kMinBufferIdCapacity = 100;
// Puppets running on their own clock get the loop value, those on the shared clock the hold value.
constexpr uint32_t kPlayModeLoop = 0;
constexpr uint32_t kPlayModeHold = 2;

// A layer outside the range goes to the nearest valid one, so it can index the draw layers
// directly.
int32_t ClampLayer(int32_t layer)
{
    return std::clamp(layer, 0, ProceduralResultObject::kLayerCount - 1);
}

// For sounds and lights, which are sent as a position only; the item's own rotation has no effect
// on them.
Vector3 WorldPosition(const Matrix& item, const Matrix& block)
{
    return TransformCoord(TranslationOf(item), block);
}

} // namespace

// Appends to the list without clearing it. A selection takes no draw, one or two, depending on its
// data, so editing one selection shifts the draws of everything after it.
void DrawSkinChoices(const std::vector<RandomSkinSelection>& selections, Rng& rng,
                     std::vector<SkinChoice>& choices)
{
    for (const RandomSkinSelection& selection : selections)
    {
        // Skipped before any draw is made; going on would also divide by zero in the modulo below.
        if (selection.skins.empty())
        {
            continue;
        }
        // A chance of 1 or more is certain and takes no draw. With a chance of 0.25, a draw of
        // 0.25 or less keeps the selection.
        if (selection.chance < 1.0f && !(rng.NextFloat() <= selection.chance))
        {
            continue;
        }
        // Made unsigned before the modulo, so the index is always within the list: a draw of 7
        // with 3 skins picks index 1.
        const auto index = static_cast<size_t>(rng.Next()) % selection.skins.size();
        choices.emplace_back(selection.selector, selection.skins[index]);
    }
}

ProceduralResultObject::ProceduralResultObject(float origin, float end, float columnWidth,
                                               int32_t spawnFlags, int32_t flagsMode)
    : m_origin(origin), m_span(end - origin), m_columnWidth(columnWidth),
      m_spawnFlags(static_cast<uint32_t>(spawnFlags)), m_flagsMode(flagsMode)
{
    // Clamped before it becomes an integer: a span or width from data may be
    // anything, not-a-number included.
    const float columns = m_span / m_columnWidth;
    // The upper bound is tested first, so a huge quotient is never cast to an integer. A width of
    // 0 with a positive span gives infinity and lands here; not-a-number fails both tests and
    // leaves the count at its initial value.
    if (columns >= static_cast<float>(kMaxColumns - 1))
    {
        m_columnCount = kMaxColumns;
    }
    else if (columns > 0.0f)
    {
        // The extra column takes the remainder: a span of 100 with a width of 30 gives 3.33, so 4
        // columns.
        m_columnCount = static_cast<int32_t>(columns) + 1;
    }
}

ProceduralResultObject::~ProceduralResultObject() = default;

// Positions outside the span fall into the first or last column, so no item is lost. With origin
// 10 and width 5, an x of 22 gives 2.4 and so column 2.
int32_t ProceduralResultObject::ColumnOf(float x) const
{
    const float column = (x - m_origin) / m_columnWidth;
    // Written as a negated test so that not-a-number also ends up in column 0 instead of reaching
    // the cast.
    if (!(column > 0.0f))
    {
        return 0;
    }
    if (column >= static_cast<float>(m_columnCount - 1))
    {
        return m_columnCount - 1;
    }
    return static_cast<int32_t>(column);
}

// In mode 1 the layer picks the flag: layer 0 gives 1, layer 1 gives 2 and layer 2 gives 4. In any
// other mode the mode number itself is the flags value for every layer.
uint32_t ProceduralResultObject::LayerFlags(int32_t layer) const
{
    if (m_flagsMode != 1)
    {
        return static_cast<uint32_t>(m_flagsMode);
    }
    switch (ClampLayer(layer))
    {
    case 1:
        return 2;
    case 2:
        return 4;
    default:
        return 1;
    }
}

// Destroys the draw buffers not yet handed over and leaves every layer without columns, so nothing
// may index the layers until Spawn sizes them again.
void ProceduralResultObject::DropDrawLayers()
{
    for (auto& layer : m_drawLayers)
    {
        layer.clear();
    }
}

void ProceduralResultObject::Spawn(ObjectId scene, RenderBuffer& buffer)
{
    m_scene = scene;
    // Only the address is kept, so the buffer has to stay alive until Build or RemoveRenderObjects
    // lets go of it.
    m_buffer = &buffer;
    // Resizing alone would keep buffers from an earlier, unfinished phase; dropping them first
    // makes every slot start empty.
    DropDrawLayers();
    for (auto& layer : m_drawLayers)
    {
        layer.resize(static_cast<size_t>(m_columnCount));
    }
}

DrawBuffer& ProceduralResultObject::DrawBufferAt(int32_t layer, const Matrix& transform)
{
    // The column comes from the x translation relative to the block, before the block's transform
    // is applied. Draw buffers are made on first use, so unused columns cost only an empty slot.
    auto& slot = m_drawLayers[ClampLayer(layer)][static_cast<size_t>(ColumnOf(transform.m[12]))];
    if (!slot)
    {
        slot = std::make_unique<DrawBuffer>();
    }
    return *slot;
}

void ProceduralResultObject::AddTexture(uint32_t texture, const Matrix& transform, float width,
                                        float height, int32_t blendMode, const Color& color,
                                        const Color& tint, float vertexValue, Matrix textureMatrix,
                                        int32_t layer)
{
    if (m_buffer == nullptr)
    {
        return;
    }
    // The transform stays relative to the block, since Build sends the block's transform with the
    // draw buffer as a whole; multiplying it in here would apply it twice.
    DrawBufferAt(layer, transform)
        .AddTexture(transform, width, height, texture, color, tint, vertexValue, blendMode,
                    textureMatrix);
}

void ProceduralResultObject::AddImage(uint32_t texture, const Matrix& transform, float width,
                                      float height, int32_t blendMode, const Color& color,
                                      const Color& tint, float vertexValue,
                                      const std::vector<CutLine>* cutLines, int32_t layer)
{
    if (m_buffer == nullptr)
    {
        return;
    }
    DrawBuffer& drawBuffer = DrawBufferAt(layer, transform);
    // Null means an uncut image.
    if (cutLines != nullptr)
    {
        drawBuffer.AddClippedImage(transform, width, height, texture, color, tint, vertexValue,
                                   blendMode, *cutLines);
    }
    else
    {
        drawBuffer.AddImage(transform, width, height, texture, color, tint, vertexValue, blendMode);
    }
}

void ProceduralResultObject::AddPuppet(uint32_t puppet, const Matrix& transform, uint32_t animation,
                                       float speed, float startTime, const Color& color,
                                       const Color& tint, float vertexValue, bool sharedClock,
                                       const std::vector<SkinChoice>& skins, int32_t layer)
{
    if (m_buffer == nullptr)
    {
        return;
    }
    // Spawned at once, so unlike an image the puppet needs its full world matrix here.
    const ObjectId id =
        m_buffer->PushSpawnPuppetMessage(m_scene, puppet, Matrix44Multiply(transform, m_transform),
                                         color, tint, vertexValue, m_spawnFlags);
    m_buffer->PushSetPuppetFlagsMessage(m_scene, id, LayerFlags(layer));
    for (const SkinChoice& skin : skins)
    {
        m_buffer->PushSetPuppetSkinMessage(m_scene, id, skin.first, skin.second);
    }
    // On the shared clock the speed and start time passed in are ignored, and the time comes from
    // m_sharedTime.
    if (!sharedClock)
    {
        m_buffer->PushSetPuppetAnimationMessage(m_scene, id, animation, kPlayModeLoop, 0.0f, 0);
        m_buffer->PushSetPuppetAnimationSpeedMultiplierMessage(m_scene, id, speed, 0);
        m_buffer->PushSetPuppetTimeMessage(m_scene, id, startTime, 0);
    }
    else
    {
        m_sharedClockPuppets.push_back(id);
        m_buffer->PushSetPuppetAnimationMessage(m_scene, id, animation, kPlayModeHold, 0.0f, 0);
        m_buffer->PushSetPuppetTimeMessage(m_scene, id, m_sharedTime, 0);
    }
    // Keeps the transform as passed in, not the world matrix, so that Update multiplies by the
    // block's current transform just once. Colour, tint and vertex value are kept because the
    // update message carries them again.
    m_puppets.push_back({id, transform, color, tint, vertexValue});
}

void ProceduralResultObject::AddVisFX(uint32_t effect, const Matrix& transform)
{
    if (m_buffer == nullptr)
    {
        return;
    }
    const Matrix world = Matrix44Multiply(transform, m_transform);
    const ObjectId id =
        m_buffer->PushSpawnVisFXMessage(m_scene, effect, world, Vector3(), world, Vector3(), 1.0f);
    m_effects.push_back({id, transform});
}

void ProceduralResultObject::AddSound(uint32_t cue, const Matrix& transform)
{
    if (m_buffer == nullptr)
    {
        return;
    }
    const ObjectId id = m_buffer->PushSpawn3DCueMessage(cue, WorldPosition(transform, m_transform),
                                                        Vector3(), 1.0f);
    m_sounds.push_back({id, transform});
}

void ProceduralResultObject::AddLight(const Matrix& transform, float firstValue, float secondValue,
                                      const Color& color)
{
    if (m_buffer == nullptr)
    {
        return;
    }
    const ObjectId id = m_buffer->PushSpawnOmniLightMessage(
        m_scene, WorldPosition(transform, m_transform), color, 1.0f, firstValue, secondValue);
    // The colour and both values are stored because every light update sends them along with the
    // position.
    m_lights.push_back({id, transform, color, firstValue, secondValue});
}

void ProceduralResultObject::AddModel(uint32_t model, const Matrix& transform, int32_t spawnFlags,
                                      int32_t layer)
{
    if (m_buffer == nullptr)
    {
        return;
    }
    // Uses the caller's spawn flags; the block's own apply to puppets and draw buffers.
    const ObjectId id =
        m_buffer->PushSpawnModelMessage(m_scene, model, Matrix44Multiply(transform, m_transform),
                                        static_cast<uint32_t>(spawnFlags));
    m_buffer->PushSetModelFlagsMessage(m_scene, id, LayerFlags(layer));
    m_models.push_back({id, transform});
}

void ProceduralResultObject::AddCustomModel(const CustomModelData& data, const Matrix& transform,
                                            int32_t spawnFlags, int32_t layer)
{
    if (m_buffer == nullptr)
    {
        return;
    }
    const ObjectId id = m_buffer->PushSpawnCustomModelMessage(
        m_scene, data, Matrix44Multiply(transform, m_transform), static_cast<uint32_t>(spawnFlags));
    m_buffer->PushSetModelFlagsMessage(m_scene, id, LayerFlags(layer));
    // Custom models share the list of ordinary models, so Update and RemoveRenderObjects handle
    // both alike.
    m_models.push_back({id, transform});
}

void ProceduralResultObject::Build()
{
    if (m_buffer != nullptr)
    {
        if (m_drawBufferIds.capacity() < static_cast<size_t>(kMinBufferIdCapacity))
        {
            m_drawBufferIds.reserve(kMinBufferIdCapacity);
        }
        for (int32_t layer = 0; layer < kLayerCount; ++layer)
        {
            for (auto& drawBuffer : m_drawLayers[layer])
            {
                // Columns that received nothing have no buffer and are passed over, so no empty
                // draw buffer is spawned.
                if (!drawBuffer || drawBuffer->GetElements().empty())
                {
                    continue;
                }
                // The message takes ownership of the draw buffer; from here on the block knows it
                // only by its id.
                const ObjectId id = m_buffer->PushSpawnDrawBufferMessage(
                    m_scene, std::move(drawBuffer), m_transform, m_spawnFlags);
                m_drawBufferIds.push_back(id);
                m_buffer->PushSetDrawBufferFlagsMessage(m_scene, id, LayerFlags(layer));
            }
        }
    }
    DropDrawLayers();
    m_scene = ObjectId();
    // Ends the collecting phase: any Add call after this returns without effect until the next
    // Spawn.
    m_buffer = nullptr;
    m_dirty = false;
}

void ProceduralResultObject::SetTransform(const Matrix& transform)
{
    // Setting an equal transform does not mark the block, so a block at rest sends no messages in
    // Update.
    if (!CompareTransforms(transform, m_transform))
    {
        m_transform = transform;
        m_dirty = true;
    }
}

void ProceduralResultObject::Update(ObjectId scene, RenderBuffer& buffer)
{
    if (!m_dirty)
    {
        return;
    }
    m_dirty = false;
    for (const ObjectId id : m_drawBufferIds)
    {
        // Draw buffers get the block's transform alone, as their contents are already placed
        // relative to it; the records below need the product of both.
        buffer.PushUpdateDrawBufferMessage(scene, id, m_transform);
    }
    for (const PuppetRecord& puppet : m_puppets)
    {
        buffer.PushUpdatePuppetMessage(scene, puppet.id,
                                       Matrix44Multiply(puppet.transform, m_transform),
                                       puppet.color, puppet.tint, puppet.vertexValue);
    }
    for (const PlacedRecord& model : m_models)
    {
        buffer.PushUpdateModelMessage(scene, model.id,
                                      Matrix44Multiply(model.transform, m_transform));
    }
    for (const PlacedRecord& effect : m_effects)
    {
        const Matrix world = Matrix44Multiply(effect.transform, m_transform);
        buffer.PushUpdateVisFXMessage(scene, effect.id, world, Vector3(), world, Vector3(), 1.0f);
    }
    for (const PlacedRecord& sound : m_sounds)
    {
        buffer.PushUpdate3DCueMessage(sound.id, WorldPosition(sound.transform, m_transform),
                                      Vector3(), 1.0f);
    }
    for (const LightRecord& light : m_lights)
    {
        buffer.PushUpdateOmniLightMessage(scene, light.id,
                                          WorldPosition(light.transform, m_transform), light.color,
                                          1.0f, light.firstValue, light.secondValue);
    }
}

// Takes the scene and buffer as arguments because Build has already let go of the stored ones.
// Each list is emptied once its messages are sent, so a second call removes nothing twice and the
// object can be spawned again.
void ProceduralResultObject::RemoveRenderObjects(ObjectId scene, RenderBuffer& buffer)
{
    for (const ObjectId id : m_drawBufferIds)
    {
        buffer.PushRemoveDrawBufferMessage(scene, id);
    }
    m_drawBufferIds.clear();
    for (const PuppetRecord& puppet : m_puppets)
    {
        buffer.PushRemovePuppetMessage(scene, puppet.id);
    }
    m_puppets.clear();
    // These ids are also in the puppet list, whose removal messages have just been sent, so they
    // are only forgotten here.
    m_sharedClockPuppets.clear();
    for (const PlacedRecord& model : m_models)
    {
        buffer.PushRemoveModelMessage(scene, model.id);
    }
    m_models.clear();
    for (const PlacedRecord& effect : m_effects)
    {
        buffer.PushRemoveVisFXMessage(scene, effect.id);
    }
    m_effects.clear();
    for (const PlacedRecord& sound : m_sounds)
    {
        buffer.PushRemove3DCueMessage(sound.id);
    }
    m_sounds.clear();
    for (const LightRecord& light : m_lights)
    {
        buffer.PushRemoveOmniLightMessage(scene, light.id);
    }
    m_lights.clear();
    // A block removed before it was built leaves nothing behind either.
    DropDrawLayers();
    // Also ends a collecting phase that never reached Build, so later Add calls are ignored.
    m_buffer = nullptr;
    m_scene = ObjectId();
}
