/*
 * Fills the placement kinds from a template stream and turns the points of a run into calls on the
 * result object. The Place kinds read a shared part first and then their own, so each Load has to
 * call LoadPlacePart before it reads its own version. Emit walks the points already filtered for
 * the element and sends each placed item with the context's layer. Reads follow the file's order
 * and draws follow a fixed order, so moving either changes what existing templates produce.
 */
#include "game/procedural/PlacementElements.h"

#include <algorithm>

#include "core/BinaryReader.h"
#include "core/ConsoleFileSystem.h"
#include "core/Hash.h"
#include "core/Log.h"
#include "core/MathsIO.h"
#include "game/procedural/ProceduralResultObject.h"
#include "game/procedural/RecordReadState.h"
#include "render/commands/RenderBuffer.h"

namespace
{

const Color kPlacementElementsWhite{1.0f, 1.0f, 1.0f, 1.0f};

// Built on the first call and shared by reference afterwards, so it does not depend on the
// initialisation order of other files.
const Matrix& QuarterTurnX()
{
    static const Matrix turn = MatrixRotationX(kPi / 2.0f);
    return turn;
}

// The order of the two factors matters: swapping them gives a different orientation.
const Matrix& PlacementElementsQuarterTurnXZ()
{
    static const Matrix turn =
        Matrix44Multiply(MatrixRotationX(kPi / 2.0f), MatrixRotationZ(kPi / 2.0f));
    return turn;
}

// The whole string is read so that the reader moves past it, but only its hash is kept.
uint32_t ReadNameHash(BinaryReader& reader)
{
    const std::string name = reader.ReadString();
    return HashName(name.c_str());
}

} // namespace

void ReadSkinSelections(BinaryReader& reader, RecordReadState& state,
                        std::vector<RandomSkinSelection>& selections)
{
    // Cleared before anything can fail, so entries from an earlier read never survive a bad count.
    selections.clear();
    // A count of 0 or less is none, as in the other readers.
    const int32_t count = std::max(reader.ReadInt32(), 0);
    // Every selection takes at least its version byte.
    if (!reader.CountFits(count, 1))
    {
        Log(kLogAlways, kLogGame, "%s: %d skin selections with %lld bytes left",
            state.GetSource().c_str(), count, static_cast<long long>(reader.BytesLeft()));
        reader.MarkFailed();
        return;
    }
    // Reached only after the count was checked against the bytes left, so a damaged count cannot
    // size the list.
    selections.resize(static_cast<size_t>(count));
    for (RandomSkinSelection& selection : selections)
    {
        selection.Read(reader);
        if (reader.Failed())
        {
            // One bad record discards the good ones before it: the caller gets the whole list or
            // none of it.
            selections.clear();
            return;
        }
    }
}

Matrix PlaceElement::ComputeTransform(const Matrix& point) const
{
    // The turns below are the left factor of the product, so they act on the item's own axes and
    // leave its origin where the offset and the point put it.
    const Matrix placed = Matrix44Multiply(offset, point);
    switch (orientationMode)
    {
    case 1:
        return Matrix44Multiply(QuarterTurnX(), placed);
    case 2:
        return Matrix44Multiply(PlacementElementsQuarterTurnXZ(), placed);
    default:
        return placed;
    }
}

void PlaceElement::LoadPlacePart(BinaryReader& reader)
{
    // Only the version number has been consumed at this return; the caller's next read starts
    // right behind it.
    if (reader.ReadInt32() != 2)
    {
        return;
    }
    orientationMode = reader.ReadInt32();
    offset = ReadMatrix(reader);
}

void PlaceImageElement::Load(BinaryReader& reader, RecordReadState&)
{
    LoadPlacePart(reader);
    if (reader.ReadInt32() != 4)
    {
        return;
    }
    // In the file size comes before aspect, the reverse of the order in which the class declares
    // them.
    ReadFilenameId(image, reader);
    size = reader.ReadSingle();
    aspect = reader.ReadSingle();
    blendMode = reader.ReadInt32();
    colorA = ReadColor(reader);
    colorB = ReadColor(reader);
    vertexValue = reader.ReadSingle();
}

void PlaceImageElement::Emit(ProceduralContext& context, IProceduralResult& result) const
{
    if (image == 0)
    {
        return;
    }
    for (const ProceduralPoint& point : context.points)
    {
        const Color color = LerpVector4(colorA, colorB, context.rng.NextFloat());
        // Size is the height and aspect scales it to the width: aspect 2 with size 3 gives an
        // image 6 wide and 3 high.
        result.AddImage(image, ComputeTransform(point.transform), aspect * size, size, blendMode,
                        color, context.tint, vertexValue, nullptr, context.layer);
    }
}

void PlaceImageElement::CollectPreloads(ObjectId batch, RenderBuffer& buffer,
                                        ITemplateLoader*) const
{
    buffer.PushPreloadResourceMessage(batch, image, PreloadResourceType::Texture);
}

void PlaceModelElement::Load(BinaryReader& reader, RecordReadState&)
{
    LoadPlacePart(reader);
    const int32_t version = reader.ReadInt32();
    // Lower versions are accepted too: version 1 reads the model and keeps the default spawn
    // flags.
    if (version > 2)
    {
        return;
    }
    ReadFilenameId(model, reader);
    if (version == 2)
    {
        spawnFlags = reader.ReadInt32();
    }
}

void PlaceModelElement::Emit(ProceduralContext& context, IProceduralResult& result) const
{
    if (model == 0)
    {
        return;
    }
    for (const ProceduralPoint& point : context.points)
    {
        result.AddModel(model, ComputeTransform(point.transform), spawnFlags, context.layer);
    }
}

void PlaceModelElement::CollectPreloads(ObjectId batch, RenderBuffer& buffer,
                                        ITemplateLoader*) const
{
    buffer.PushPreloadResourceMessage(batch, model, PreloadResourceType::Model);
}

void PlacePuppetElement::Load(BinaryReader& reader, RecordReadState& state)
{
    LoadPlacePart(reader);
    if (reader.ReadInt32() != 5)
    {
        return;
    }
    ReadFilenameId(puppet, reader);
    animation = ReadNameHash(reader);
    colorA = ReadColor(reader);
    colorB = ReadColor(reader);
    speedMin = reader.ReadSingle();
    speedMax = reader.ReadSingle();
    timeMin = reader.ReadSingle();
    timeMax = reader.ReadSingle();
    vertexValue = reader.ReadSingle();
    // Read last, so a refused count marks the reader failed but leaves the fields above as they
    // were read.
    ReadSkinSelections(reader, state, skinSelections);
}

void PlacePuppetElement::Emit(ProceduralContext& context, IProceduralResult& result) const
{
    if (puppet == 0)
    {
        return;
    }
    // One list serves all points. It is emptied for each of them because DrawSkinChoices only
    // appends.
    std::vector<SkinChoice> skins;
    for (const ProceduralPoint& point : context.points)
    {
        Rng& rng = context.rng;
        // Each draw is its own statement because C++ leaves the order of evaluating call arguments
        // open; drawing inside the AddPuppet call could change the sequence between compilers.
        const Color color = LerpVector4(colorA, colorB, rng.NextFloat());
        const float startTime = rng.NextRange(timeMin, timeMax);
        const float speed = rng.NextRange(speedMin, speedMax);
        skins.clear();
        DrawSkinChoices(skinSelections, rng, skins);
        // The false says the puppet does not follow the shared clock, so its drawn speed and start
        // time take effect.
        result.AddPuppet(puppet, ComputeTransform(point.transform), animation, speed, startTime,
                         color, context.tint, vertexValue, false, skins, context.layer);
    }
}

void PlacePuppetElement::CollectPreloads(ObjectId batch, RenderBuffer& buffer,
                                         ITemplateLoader*) const
{
    buffer.PushPreloadResourceMessage(batch, puppet, PreloadResourceType::Puppet);
}

void TilingTextureElement::Load(BinaryReader& reader, RecordReadState&)
{
    if (reader.ReadInt32() != 2)
    {
        return;
    }
    ReadFilenameId(texture, reader);
    size = reader.ReadSingle();
    aspect = reader.ReadSingle();
    orientation = reader.ReadInt32();
    vertexValue = reader.ReadSingle();
}

void TilingTextureElement::Emit(ProceduralContext& context, IProceduralResult& result) const
{
    const float tile = aspect * size;
    // A tile that covers nothing would never reach the end of the path.
    if (texture == 0 || !(tile > 0.0f))
    {
        return;
    }
    const Matrix& orient = orientation == 1 ? QuarterTurnX() : Matrix::Identity;
    const ProceduralPointList& points = context.points;
    float remaining = PathLength(points);
    PathCursor cursor;
    std::vector<CutLine> cut;
    // Spend stands last in the condition, so a unit is paid only when a tile is still due and the
    // cap is not reached.
    for (int32_t tiles = 0; remaining > 0.0f && tiles < kMaxPoints && context.Spend(1); ++tiles)
    {
        // With tiles of 4 on a path of 10 the steps are 4, 4 and 2.
        const float step = tile <= remaining ? tile : remaining;
        if (tile > step)
        {
            // The kept fraction, 2 / 4 = 0.5 for a last step of 2 with tiles of 4. This can only
            // happen on the last tile, since the step then uses up what remains, so earlier tiles
            // see an empty list.
            cut.assign(1, CutLine{step / tile, -1.0f, 0.0f});
        }
        ProceduralPoint point;
        // The remaining length and the cursor are rounded separately, so the cursor can pass the
        // end while a sliver remains; no tile is added then.
        if (PointAtPathCursor(points, cursor, point.transform, point.param))
        {
            // A cut tile is still passed with its full width; the cut line shortens it, so the
            // texture is not squeezed.
            result.AddImage(texture, Matrix44Multiply(orient, point.transform), tile, size, 3,
                            kPlacementElementsWhite, context.tint, vertexValue,
                            cut.empty() ? nullptr : &cut, context.layer);
        }
        remaining -= step;
        AdvancePathCursor(points, cursor, step);
    }
}

void TilingTextureElement::CollectPreloads(ObjectId batch, RenderBuffer& buffer,
                                           ITemplateLoader*) const
{
    buffer.PushPreloadResourceMessage(batch, texture, PreloadResourceType::Texture);
}
