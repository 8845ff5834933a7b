/*
 * Dresses a path of points as a lane: middle tiles repeated along it, a cap at either end and a
 * face across the far end. Load fills in lengths, heights and texture ids. Emit turns the heights
 * into local quad frames, walks the path with a cursor and adds one image per quad at the path
 * points it finds. CollectPreloads queues the same textures for loading.
 */
#include "game/procedural/LaneMeshElement.h"

#include <cmath>
#include <vector>

#include "core/BinaryReader.h"
#include "core/ConsoleFileSystem.h"
#include "game/procedural/ProceduralResultObject.h"
#include "render/commands/RenderBuffer.h"

namespace
{

constexpr float kHalf = LaneMeshElement::kLaneSpacing / 2.0f;
constexpr float kBackHeight = LaneMeshElement::kLaneSpacing * 32.0f / 217.0f;
// The middle tiles are stretched a little and start a little early, so that
// neighbouring tiles overlap without a seam.
constexpr float kMiddleStretch = 1.0024474f;
constexpr float kMiddleLead = -0.001220703125f;
// How far the middle tiles reach under the caps at either end.
constexpr float kCapOverlap = 0.01f;
const Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};
const Color kNoTint{0.0f, 0.0f, 0.0f, 0.0f};

Matrix Mul(const Matrix& a, const Matrix& b)
{
    return Matrix44Multiply(a, b);
}

// The local frames of the quads, for one element's heights.
struct QuadFrames
{
    Matrix middleTop;
    Matrix middleFront;
    Matrix middleBack;
    Matrix capTop;
    Matrix startFront;
    Matrix capBack;
    Matrix endFace;
    Matrix endFront;
};

QuadFrames MakeFrames(const LaneMeshElement& lane)
{
    // The angle of a rise of 0.001 over half a lane, just enough to keep the top quads from lying
    // exactly flat.
    const float tilt = std::atan2(0.001f, kHalf);
    const Matrix middleLead =
        Mul(MatrixTranslation(kMiddleLead, 0.0f, 0.0f), MatrixScaling(kMiddleStretch, 1.0f, 1.0f));
    const Matrix standUp = MatrixRotationX(kPi / 2.0f);
    // Three degrees, shared by the middle and cap backs so that they stay parallel.
    const Matrix leanBack = MatrixRotationX(-kPi / 60.0f);
    QuadFrames frames;
    frames.middleTop =
        Mul(Mul(middleLead, MatrixRotationX(tilt)), MatrixTranslation(0.0f, -kHalf, 0.0f));
    // Each front is placed by the front offset minus its own height: an offset of 0.5 and a height
    // of 2 give z = -1.5. The offset therefore moves all fronts and the end face together.
    frames.middleFront =
        Mul(Mul(middleLead, standUp),
            MatrixTranslation(0.0f, -kHalf, lane.frontOffset - lane.middleFrontHeight));
    frames.middleBack = Mul(leanBack, MatrixTranslation(0.0f, kHalf, 0.001f));
    // The middle tiles run a little way under the caps, so the cap quads sit about 0.001 away from
    // them; in the same plane the two would flicker.
    frames.capTop = Mul(Mul(MatrixRotationX(tilt), MatrixScaling(1.0f, 1.002f, 1.0f)),
                        MatrixTranslation(0.0f, -kHalf - 0.001f, 0.001f));
    frames.startFront =
        Mul(standUp, MatrixTranslation(0.0f, -kHalf - 0.001f,
                                       0.001f + lane.frontOffset - lane.startFrontHeight));
    frames.capBack = Mul(leanBack, MatrixTranslation(0.0f, kHalf, 0.002f));
    // The extra quarter turn about z sets this quad across the lane instead of along it, which is
    // why Emit gives it the lane spacing as its width.
    frames.endFace =
        Mul(Mul(Mul(MatrixScaling(1.002f, 1.0f, 1.0f), standUp), MatrixRotationZ(kPi / 2.0f)),
            MatrixTranslation(-0.0015f, -kHalf, 0.001f + lane.frontOffset - lane.endFaceHeight));
    frames.endFront =
        Mul(standUp, MatrixTranslation(0.0f, -kHalf - 0.001f,
                                       0.001f + lane.frontOffset - lane.endFrontHeight));
    return frames;
}

} // namespace

void LaneMeshElement::Load(BinaryReader& reader, RecordReadState&)
{
    const int32_t version = reader.ReadInt32();
    // Any other version leaves the members as they were and the rest of the record unread.
    if (version != 3 && version != 4)
    {
        return;
    }
    startLength = reader.ReadSingle();
    endLength = reader.ReadSingle();
    startFrontHeight = reader.ReadSingle();
    middleFrontHeight = reader.ReadSingle();
    endFrontHeight = reader.ReadSingle();
    endFaceHeight = reader.ReadSingle();
    for (uint32_t& texture : textures)
    {
        ReadFilenameId(texture, reader);
    }
    // Version 3 has no front offset in its data, so the member keeps the value it had.
    if (version == 4)
    {
        frontOffset = reader.ReadSingle();
    }
}

void LaneMeshElement::Emit(ProceduralContext& context, IProceduralResult& result) const
{
    const ProceduralPointList& points = context.points;
    // The lane's parity without the overflow of adding an offset first.
    const int32_t parity = ((context.lane % 2) + 2) % 2;
    const QuadFrames frames = MakeFrames(*this);
    const auto add = [&](int32_t texture, const Matrix& local, const Matrix& at, float width,
                         float height, const std::vector<CutLine>* cut)
    {
        // The local frame is the left factor and the path transform the right one; swapping them
        // would place the quads elsewhere.
        result.AddImage(textures[texture], Mul(local, at), width, height, 3, kWhite, kNoTint, 0.0f,
                        cut, context.layer);
    };

    const float length = PathLength(points);
    PathCursor cursor;
    AdvancePathCursor(points, cursor, startLength - kCapOverlap);
    // One overlap makes up for the early start and the other reaches under the end cap. With
    // length 10, start 2 and end 3, the tiles start at 1.99 and cover 5.02, ending at 7.01.
    float remaining = length - startLength - endLength + 2.0f * kCapOverlap;
    std::vector<CutLine> cut;
    // Spend comes last so that budget is charged only for a tile that is really due. Running out
    // ends the middle tiles early, but the caps below are still added.
    for (int32_t tiles = 0; remaining > 0.0f && tiles < kMaxPoints && context.Spend(1); ++tiles)
    {
        float step = kTileLength;
        if (!(remaining >= kTileLength))
        {
            step = remaining;
            // The last tile keeps its full size and is cut at the fraction that is left, 0.5 for
            // half a tile, so its texture is not squeezed. It uses up the remainder, so no full
            // tile follows with the cut still set.
            cut.assign(1, CutLine{remaining / kTileLength, -1.0f, 0.0f});
        }
        ProceduralPoint point;
        // If no point is found the tile is skipped, but the cursor still advances, so later tiles
        // keep their places.
        if (PointAtPathCursor(points, cursor, point.transform, point.param))
        {
            const std::vector<CutLine>* lines = cut.empty() ? nullptr : &cut;
            // Parity picks one of two neighbouring textures. It is 0 or 1 for negative lanes too:
            // -3 % 2 is -1 in C++, and adding 2 before the second remainder gives 1.
            add(kMiddleTop + parity, frames.middleTop, point.transform, kTileLength, kLaneSpacing,
                lines);
            add(kMiddleFront, frames.middleFront, point.transform, kTileLength, middleFrontHeight,
                lines);
            add(kMiddleBack + parity, frames.middleBack, point.transform, kTileLength, kBackHeight,
                lines);
        }
        remaining -= step;
        AdvancePathCursor(points, cursor, step);
    }

    // front() and back() need at least one point. The cap quads have the fixed length kCapLength;
    // startLength and endLength only decide where the middle tiles run.
    if (!points.empty())
    {
        const Matrix& first = points.front().transform;
        add(kStartTop + parity, frames.capTop, first, kCapLength, kLaneSpacing, nullptr);
        add(kStartFront, frames.startFront, first, kCapLength, startFrontHeight, nullptr);
        add(kStartBack + parity, frames.capBack, first, kCapLength, kBackHeight, nullptr);
        add(kEndFace, frames.endFace, points.back().transform, kLaneSpacing, endFaceHeight,
            nullptr);
    }
    // The end cap starts one cap length before the end of the path so that it finishes there; a
    // path no longer than that gets none. It needs a cursor of its own, since the first one has
    // already moved along the path.
    if (length - kCapLength > 0.0f)
    {
        PathCursor endCursor;
        ProceduralPoint point;
        if (AdvancePathCursor(points, endCursor, length - kCapLength) &&
            PointAtPathCursor(points, endCursor, point.transform, point.param))
        {
            add(kEndTop + parity, frames.capTop, point.transform, kCapLength, kLaneSpacing,
                nullptr);
            add(kEndFront, frames.endFront, point.transform, kCapLength, endFrontHeight, nullptr);
            add(kEndBack + parity, frames.capBack, point.transform, kCapLength, kBackHeight,
                nullptr);
        }
    }
}

void LaneMeshElement::CollectPreloads(ObjectId batch, RenderBuffer& buffer, ITemplateLoader*) const
{
    // Each index from 0 to 15 appears once. If kTextureCount grows, this list must grow too,
    // because entries left out would be 0 and queue the first texture again.
    static constexpr int32_t kOrder[kTextureCount] = {0,  1,  2, 3, 4, 6,  8,  10,
                                                      12, 14, 5, 7, 9, 11, 13, 15};
    for (const int32_t index : kOrder)
    {
        buffer.PushPreloadResourceMessage(batch, textures[index], PreloadResourceType::Texture);
    }
}
