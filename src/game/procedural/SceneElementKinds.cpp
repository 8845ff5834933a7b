/*
 * Gives each kind of scene element its body reader, its spawning or entity placement, and its
 * preload requests. Load fills the fields once from the record; Spawn, CollectEntities and
 * CollectPreloads are const and later work from those fields, so what varies between runs comes
 * from the context. The context's generator is the state that elements share: a draw added,
 * removed or moved in one element changes the results of those after it. The Spawn and
 * CollectPreloads overrides here do not go on to the children, whereas a kind that lacks one of
 * them inherits the base's walk over the children.
 */
#include "game/procedural/SceneElementKinds.h"

#include <algorithm>

#include "core/BinaryReader.h"
#include "core/Census.h"
#include "core/ConsoleFileSystem.h"
#include "core/Hash.h"
#include "core/Log.h"
#include "core/MathsIO.h"
#include "core/NameHash.h"
#include "game/objects/EntityTemplate.h"
#include "game/procedural/PlacementElements.h"
#include "game/procedural/ProceduralResultObject.h"
#include "game/procedural/ProceduralTemplate.h"
#include "game/procedural/RecordReadState.h"
#include "render/commands/RenderBuffer.h"
#include "resources/CustomModelData.h"

namespace
{

constexpr float kSceneElementKindsDegreesToRadians = kPi / 180.0f;
// A candidate's path takes at least its length byte, then its float weight.
constexpr int64_t kMinCandidateBytes = 5;
// The least divisor for candidate weights, so that weights which are all zero do not divide by
// zero.
constexpr float kMinWeightSum = 0.001f;

// The mirroring is about the origin, so a caller that wants another centre must move it there and
// back, as the image does. Mode 3 negates two axes, which equals a half turn about Z and keeps the
// triangle winding; modes 1 and 2 reverse it.
Matrix FlipMatrix(int32_t flipMode)
{
    switch (flipMode)
    {
    case 1:
        return MatrixScaling(-1.0f, 1.0f, 1.0f);
    case 2:
        return MatrixScaling(1.0f, -1.0f, 1.0f);
    case 3:
        return MatrixScaling(-1.0f, -1.0f, 1.0f);
    default:
        return Matrix::Identity;
    }
}

// The id is computed on the first call and kept for the life of the program.
uint32_t ShaderId()
{
    static const uint32_t id = FilenameIdOf(SceneElementLightShaft::kShader);
    return id;
}

uint32_t ShaftTextureId()
{
    static const uint32_t id = FilenameIdOf(SceneElementLightShaft::kTexture);
    return id;
}

} // namespace

void SceneElementPuppet::Load(BinaryReader& reader, ITemplateLoader&, RecordReadState& state)
{
    if (reader.ReadByte() != 5)
    {
        return;
    }
    ReadFilenameId(puppet, reader);
    // Only the hash of the name is kept; the text is gone once the body is read.
    const std::string animationName = reader.ReadString();
    animation = HashName(animationName.c_str());
    colorA = ReadColor(reader);
    colorB = ReadColor(reader);
    speedMin = reader.ReadSingle();
    speedMax = reader.ReadSingle();
    timeMin = reader.ReadSingle();
    timeMax = reader.ReadSingle();
    sharedClock = reader.ReadByte() > 0;
    vertexValue = reader.ReadSingle();
    flipMode = reader.ReadInt32();
    ReadSkinSelections(reader, state, skinSelections);
}

// The test for puppet 0 comes before the draws, so such an element leaves the generator as it was
// for the elements after it.
void SceneElementPuppet::Spawn(SceneSpawnContext& context, IProceduralResult& result) const
{
    if (puppet == 0)
    {
        return;
    }
    CensusRun(CensusCategory::SceneElement, GetKind());
    Rng& rng = context.rng;
    // One draw blends all channels together, so the colour lies on the line from colorA to colorB:
    // 0.25 gives a quarter of the way. Each draw has its own statement, which fixes the order; C++
    // leaves the evaluation order of call arguments open, so draws made inside the AddPuppet call
    // could differ between compilers.
    const Color color = LerpVector4(colorA, colorB, rng.NextFloat());
    const float startTime = rng.NextRange(timeMin, timeMax);
    const float speed = rng.NextRange(speedMin, speedMax);
    // The left factor applies first: the flip acts in the puppet's own space, before the element
    // is turned and placed.
    const Matrix transform = Matrix44Multiply(FlipMatrix(flipMode), WorldTransform(context));
    std::vector<SkinChoice> skins;
    DrawSkinChoices(skinSelections, rng, skins);
    result.AddPuppet(puppet, transform, animation, speed, startTime, color, context.tint,
                     vertexValue, sharedClock, skins, layer);
}

void SceneElementPuppet::CollectPreloads(ObjectId batch, RenderBuffer& buffer,
                                         ITemplateLoader*) const
{
    buffer.PushPreloadResourceMessage(batch, puppet, PreloadResourceType::Puppet);
}

void SceneElementImage::Load(BinaryReader& reader, ITemplateLoader&, RecordReadState& state)
{
    if (reader.ReadByte() != 6)
    {
        return;
    }
    // The body goes into a temporary first, because the grid can be judged only after later fields
    // are read. A refused grid then leaves this element's fields untouched.
    SceneElementImage read;
    ReadFilenameId(read.texture, reader);
    read.size = reader.ReadSingle();
    read.aspect = reader.ReadSingle();
    read.widthScale = reader.ReadSingle();
    read.blendMode = reader.ReadInt32();
    read.color = ReadColor(reader);
    read.columns = reader.ReadInt32();
    read.rows = reader.ReadInt32();
    read.vertexValue = reader.ReadSingle();
    read.flipMode = reader.ReadInt32();
    // The product is taken in 64 bits: 65536 x 65536 would wrap to 0 in 32 bits and pass. 64 x 64
    // is just accepted, 64 x 65 is refused. Counts below one skip the test, since two negative
    // ones would give a positive product; Spawn places nothing for them.
    if (read.columns > 0 && read.rows > 0 &&
        int64_t{read.columns} * int64_t{read.rows} > kMaxImages)
    {
        Log(kLogAlways, kLogGame, "%s: scene image grid of %d x %d images refused (at most %lld)",
            state.GetSource().c_str(), read.columns, read.rows, static_cast<long long>(kMaxImages));
        return;
    }
    // Elements cannot be assigned whole, because the base deletes its copy assignment. A new body
    // field therefore needs a line here as well as in the reads above.
    texture = read.texture;
    size = read.size;
    aspect = read.aspect;
    widthScale = read.widthScale;
    blendMode = read.blendMode;
    color = read.color;
    columns = read.columns;
    rows = read.rows;
    vertexValue = read.vertexValue;
    flipMode = read.flipMode;
}

void SceneElementImage::Spawn(SceneSpawnContext& context, IProceduralResult& result) const
{
    if (texture == 0 || columns < 1 || rows < 1)
    {
        return;
    }
    CensusRun(CensusCategory::SceneElement, GetKind());
    // With aspect 2, size 3 and width scale 0.5 each image is 3 wide and 3 high.
    const float w = aspect * size * widthScale;
    const float h = size;
    Matrix flip;
    switch (flipMode)
    {
    case 1:
        // Moving by half the width, mirroring and moving back maps x to w - x, so the span from 0
        // to w lands on itself: with w = 4, x = 1 becomes 3. Without the moves the image would
        // leave its cell.
        flip = Matrix44Multiply(
            Matrix44Multiply(MatrixTranslation(-w / 2.0f, 0.0f, 0.0f), FlipMatrix(1)),
            MatrixTranslation(w / 2.0f, 0.0f, 0.0f));
        break;
    case 2:
        flip = Matrix44Multiply(
            Matrix44Multiply(MatrixTranslation(0.0f, -h / 2.0f, 0.0f), FlipMatrix(2)),
            MatrixTranslation(0.0f, h / 2.0f, 0.0f));
        break;
    case 3:
        flip = Matrix44Multiply(
            Matrix44Multiply(MatrixTranslation(-w / 2.0f, -h / 2.0f, 0.0f), FlipMatrix(3)),
            MatrixTranslation(w / 2.0f, h / 2.0f, 0.0f));
        break;
    default:
        break;
    }
    const Matrix world = WorldTransform(context);
    for (int32_t r = 0; r < rows; ++r)
    {
        for (int32_t c = 0; c < columns; ++c)
        {
            // Each image is mirrored in its cell, then moved to its column and row, then placed in
            // the world. The flip thus does not reverse the order of the cells, and the steps
            // follow the element's own axes: column 2, row 1 with 3 x 3 images is offset by (6, 3,
            // 0).
            const Matrix cell = Matrix44Multiply(
                Matrix44Multiply(flip, MatrixTranslation(static_cast<float>(c) * w,
                                                         static_cast<float>(r) * h, 0.0f)),
                world);
            result.AddImage(texture, cell, w, h, blendMode, color, context.tint, vertexValue,
                            nullptr, layer);
        }
    }
}

void SceneElementImage::CollectPreloads(ObjectId batch, RenderBuffer& buffer,
                                        ITemplateLoader*) const
{
    buffer.PushPreloadResourceMessage(batch, texture, PreloadResourceType::Texture);
}

void SceneElementModel::Load(BinaryReader& reader, ITemplateLoader&, RecordReadState&)
{
    const int32_t version = reader.ReadByte();
    if (version > 2)
    {
        return;
    }
    ReadFilenameId(model, reader);
    // Older versions end after the model, so the default spawn flags stay.
    if (version == 2)
    {
        spawnFlags = reader.ReadInt32();
    }
}

void SceneElementModel::Spawn(SceneSpawnContext& context, IProceduralResult& result) const
{
    if (model != 0)
    {
        CensusRun(CensusCategory::SceneElement, GetKind());
        result.AddModel(model, WorldTransform(context), spawnFlags, layer);
    }
}

void SceneElementModel::CollectPreloads(ObjectId batch, RenderBuffer& buffer,
                                        ITemplateLoader*) const
{
    buffer.PushPreloadResourceMessage(batch, model, PreloadResourceType::Model);
}

void SceneElementVisFX::Load(BinaryReader& reader, ITemplateLoader&, RecordReadState&)
{
    if (reader.ReadByte() > 1)
    {
        return;
    }
    ReadFilenameId(effect, reader);
}

void SceneElementVisFX::Spawn(SceneSpawnContext& context, IProceduralResult& result) const
{
    // Counted by the type it was read as: its GetKind reads the sound's.
    if (effect != 0)
    {
        CensusRun(CensusCategory::SceneElement, SceneElementType::VisFX);
        // The layer is not passed on for effects, nor for sounds and lights below.
        result.AddVisFX(effect, WorldTransform(context));
    }
}

void SceneElementVisFX::CollectPreloads(ObjectId batch, RenderBuffer& buffer,
                                        ITemplateLoader*) const
{
    buffer.PushPreloadResourceMessage(batch, effect, PreloadResourceType::VisualEffect);
}

void SceneElementSound::Load(BinaryReader& reader, ITemplateLoader&, RecordReadState&)
{
    if (reader.ReadByte() > 1)
    {
        return;
    }
    // An empty result is marked by a hash of 0, for which Spawn adds no sound.
    cue = ReadNameHashNoCase(reader);
}

void SceneElementSound::Spawn(SceneSpawnContext& context, IProceduralResult& result) const
{
    if (cue != 0)
    {
        CensusRun(CensusCategory::SceneElement, GetKind());
        result.AddSound(cue, WorldTransform(context));
    }
}

// The empty override also stops the base's walk, so children of a sound are not preloaded, just as
// they are not spawned.
void SceneElementSound::CollectPreloads(ObjectId, RenderBuffer&, ITemplateLoader*) const {}

void SceneElementLight::Load(BinaryReader& reader, ITemplateLoader&, RecordReadState&)
{
    if (reader.ReadByte() != 2)
    {
        return;
    }
    color = ReadColor(reader);
    firstValue = reader.ReadSingle();
    secondValue = reader.ReadSingle();
}

// There is no test for an unread body: a light whose version was refused is still added, with both
// values 0.
void SceneElementLight::Spawn(SceneSpawnContext& context, IProceduralResult& result) const
{
    CensusRun(CensusCategory::SceneElement, GetKind());
    result.AddLight(WorldTransform(context), firstValue, secondValue, color);
}

void SceneElementProcedural::Load(BinaryReader& reader, ITemplateLoader& loader, RecordReadState&)
{
    if (reader.ReadByte() != 3)
    {
        return;
    }
    uint32_t id = 0;
    ReadFilenameId(id, reader);
    // The result is null when the loader has no such template or it is of another class, and both
    // methods below test for that. The pointer does not own the template, which must outlive this
    // element. The remaining fields are read either way, so the reader stays in step.
    proceduralTemplate =
        dynamic_cast<const ProceduralTemplate*>(loader.GetTemplate(TemplateType::Procedural, id));
    const Vector3 position = ReadVector3(reader);
    const Vector3 rotation = ReadVector3(reader);
    // The rotation comes first, so it turns the end frame without swinging its position: an end at
    // (10, 0, 0) stays there whatever the angles.
    endOffset = Matrix44Multiply(
        MatrixRotationYawPitchRoll(rotation.y * kSceneElementKindsDegreesToRadians,
                                   rotation.x * kSceneElementKindsDegreesToRadians,
                                   rotation.z * kSceneElementKindsDegreesToRadians),
        MatrixTranslationVector(position));
}

void SceneElementProcedural::Spawn(SceneSpawnContext& context, IProceduralResult& result) const
{
    if (proceduralTemplate == nullptr)
    {
        return;
    }
    CensusRun(CensusCategory::SceneElement, GetKind());
    // This starts from the local transform because WorldTransform already includes the axis turn,
    // which is applied separately below.
    const Matrix world = Matrix44Multiply(GetLocalTransform(), context.matrix);
    const Matrix correction = GetAxisMode() == 0 ? MatrixRotationX(-kPi / 2.0f) : Matrix::Identity;
    const Matrix start = Matrix44Multiply(correction, world);
    // The end offset sits between the correction and the world, so it is measured along the
    // element's uncorrected axes. An identity offset makes start and end equal.
    const Matrix end = Matrix44Multiply(Matrix44Multiply(correction, endOffset), world);

    ProceduralContext run;
    // As the run draws from a copy, the template can use any number of draws without shifting
    // later elements. Two procedural elements in a row start from the same generator state.
    run.rng = context.rng;
    run.lane = 0;
    run.tint = Color();
    run.layer = layer;
    run.points.reserve(kPathPoints);
    run.points.push_back({start, 0.0f});
    // Point 0 is the start itself; the others step by 1/32, so point 16 is at 0.5 and point 32 at
    // exactly 1, the end.
    for (int32_t i = 1; i < kPathPoints; ++i)
    {
        const float t = static_cast<float>(i) / static_cast<float>(kPathPoints - 1);
        run.points.push_back({MatrixSplineInterpolateX(start, end, t), 0.0f});
    }
    proceduralTemplate->Execute(run, result);
}

void SceneElementProcedural::CollectPreloads(ObjectId batch, RenderBuffer& buffer,
                                             ITemplateLoader* extra) const
{
    if (proceduralTemplate != nullptr)
    {
        proceduralTemplate->CollectPreloads(batch, buffer, extra);
    }
}

void SceneElementEntity::Load(BinaryReader& reader, ITemplateLoader& loader, RecordReadState& state)
{
    if (reader.ReadByte() > 1)
    {
        return;
    }
    // A count of 0 or less is none, as in the other readers.
    const int32_t count = std::max(reader.ReadInt32(), 0);
    // This must precede the resize, or a damaged count could demand a huge allocation.
    if (!reader.CountFits(count, kMinCandidateBytes))
    {
        Log(kLogAlways, kLogGame, "%s: %d entity candidates with %lld bytes left",
            state.GetSource().c_str(), count, static_cast<long long>(reader.BytesLeft()));
        reader.MarkFailed();
        return;
    }
    candidates.resize(static_cast<size_t>(count));
    float sum = 0.0f;
    for (WeightedEntityTemplate& candidate : candidates)
    {
        candidate.Read(reader, loader);
        sum += candidate.weight;
    }
    // Written as a negated comparison so that a NaN sum also takes the floor. Weights 1 and 3
    // become 0.25 and 0.75; a sum below the floor leaves the shares adding up to less than 1, and
    // the last candidate takes the remainder.
    if (!(sum > kMinWeightSum))
    {
        sum = kMinWeightSum;
    }
    for (WeightedEntityTemplate& candidate : candidates)
    {
        candidate.weight /= sum;
    }
}

void SceneElementEntity::CollectEntities(SceneSpawnContext& context,
                                         std::vector<EntityPlacement>& placements) const
{
    // The draw comes before every early return, so the host and the other peers advance their
    // generators alike even when only the host places the entity.
    const float draw = context.rng.NextFloat();
    if (candidates.empty())
    {
        return;
    }
    // The last candidate is the fallback when rounding or tiny weights keep the running sum from
    // passing the draw.
    const EntityTemplate* chosen = candidates.back().entityTemplate;
    float running = 0.0f;
    for (const WeightedEntityTemplate& candidate : candidates)
    {
        running += candidate.weight;
        // With shares 0.25 and 0.75, a draw of 0.1 picks the first and 0.25 the second. The strict
        // comparison keeps a leading candidate of weight 0 from winning on a draw of 0.
        if (running > draw)
        {
            chosen = candidate.entityTemplate;
            break;
        }
    }
    if (chosen == nullptr ||
        (chosen->GetReplicationMode() != ReplicationMode::Local && !context.host))
    {
        return;
    }
    // Only the origin is needed, so the translation row of the local transform is carried through
    // the context's matrix. The axis turns act before the local transform and would not move it.
    const Matrix& local = GetLocalTransform();
    const Vector4 origin = TransformVector4(
        Vector4(local.m[12], local.m[13], local.m[14], local.m[15]), context.matrix);
    CensusRun(CensusCategory::SceneElement, GetKind());
    placements.push_back({chosen, Vector3(origin.x, origin.y, origin.z)});
}

void SceneElementLightShaft::Load(BinaryReader& reader, ITemplateLoader&, RecordReadState&)
{
    const int32_t version = reader.ReadByte();
    if (version < 2 || version > 4)
    {
        return;
    }
    width = reader.ReadSingle();
    if (version == 2)
    {
        // The value is read only to step past it; otherwise the length would take its bytes.
        reader.ReadSingle();
    }
    length = reader.ReadSingle();
    fade = reader.ReadSingle();
    color = ReadColor(reader);
    textureWindow = reader.ReadSingle();
    if (version == 4)
    {
        changePeriod = reader.ReadSingle();
    }
}

void SceneElementLightShaft::Spawn(SceneSpawnContext& context, IProceduralResult& result) const
{
    // Counted by the type it was read as: its GetKind reads the model's.
    CensusRun(CensusCategory::SceneElement, SceneElementType::LightShaft);
    Rng& rng = context.rng;
    CustomModelData mesh;
    const int32_t part = mesh.AddPart(ShaderId());
    mesh.SetTextureParameter(part, "TextureMap", ShaftTextureId());
    mesh.SetColorParameter(part, "ShaftColor", color);
    mesh.SetFloatParameter(part, "TextureRndOffset", rng.NextFloat());
    mesh.SetFloatParameter(part, "ChangePeriod", changePeriod);
    // The window's start is limited so that its end stays within 1: with a window of 0.4 and a
    // draw of 0.5 it runs from 0.3 to 0.7. This is the second draw, after the texture offset.
    const float u0 = rng.NextFloat() * (1.0f - textureWindow);
    float u1 = textureWindow + u0;
    // Catches NaN as well as ends that reach 1 or pass it through rounding or a window wider than
    // 1.
    if (!(u1 < 1.0f))
    {
        u1 = 1.0f;
    }
    const float halfWidth = width / 2.0f;
    // With length 5 and fade 0.2 the middle row lies at 4.
    const float middle = (1.0f - fade) * length;
    // Three rows of two vertices: far end, middle, origin. The normals hold values for the shader,
    // not directions: x runs 0 to 1 across the width, y holds the window's ends, and z rises from
    // 0 at the origin to 1 at the middle row and stays 1 to the far end.
    const struct
    {
        Vector3 position;
        Vector3 normal;
    } vertices[6] = {
        {{-halfWidth, 0.0f, length}, {0.0f, u0, 1.0f}},
        {{halfWidth, 0.0f, length}, {1.0f, u1, 1.0f}},
        {{-halfWidth, 0.0f, middle}, {0.0f, u0, 1.0f}},
        {{halfWidth, 0.0f, middle}, {1.0f, u1, 1.0f}},
        {{-halfWidth, 0.0f, 0.0f}, {0.0f, u0, 0.0f}},
        {{halfWidth, 0.0f, 0.0f}, {1.0f, u1, 0.0f}},
    };
    for (const auto& vertex : vertices)
    {
        const int32_t index = mesh.AddVertex(part, vertex.position);
        mesh.SetVertexNormal(part, index, vertex.normal);
    }
    // The indices rely on the order of the vertex table. All four triangles wind the same way, two
    // for each strip between rows.
    mesh.AddTriangle(part, 0, 1, 2);
    mesh.AddTriangle(part, 1, 3, 2);
    mesh.AddTriangle(part, 2, 3, 4);
    mesh.AddTriangle(part, 3, 5, 4);
    result.AddCustomModel(mesh, WorldTransform(context), 1, layer);
}

void SceneElementLightShaft::CollectPreloads(ObjectId batch, RenderBuffer& buffer,
                                             ITemplateLoader*) const
{
    buffer.PushPreloadResourceMessage(batch, ShaftTextureId(), PreloadResourceType::Texture);
}
