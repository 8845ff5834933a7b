/*
 * Exercises QuadBatchVertexList from both ends: what adds leave in its vertex, index and range
 * arrays, and what draws ask of the device and shader. An add appends vertices and indices, then
 * extends the last range or opens a new one; SortRanges can regroup the indices before a draw
 * issues one call per range. Storage cases pass a null device, since buffers are not made until a
 * draw, while draw cases use DrawFixture and inspect the recorded calls. The totals from AllRoom
 * are shared by all live lists, so cases that use them compare against a reading taken first.
 */
#include "render/QuadBatchVertexList.h"

#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include "RenderTestSupport.h"
#include "core/Log.h"
#include "core/MathsExpect.h"
#include "support/TempDir.h"

namespace
{

using fjtest::ExpectNear;

// Copies the list's own array type into a std::vector, so that it can be compared with a literal
// list.
std::vector<uint16_t> Indices(const QuadBatchVertexList& list)
{
    return std::vector<uint16_t>(list.GetIndices().begin(), list.GetIndices().end());
}
using gpu::Op;
using rendertest::DeviceFixture;
using rendertest::FakeShader;

// Two distinct identities are enough to separate ranges; there is no view behind either address.
gpu::SampledView* const kTextureA = reinterpret_cast<gpu::SampledView*>(0x1000);
gpu::SampledView* const kTextureB = reinterpret_cast<gpu::SampledView*>(0x2000);

// Adds a unit square shifted by x, with a different colour at each corner and only the fourth half
// transparent. The list's own verdict is returned, so callers can loop until an add is refused.
bool AddQuad(QuadBatchVertexList& list, gpu::SampledView* texture, int32_t blendMode,
             float x = 0.0f)
{
    const Vector3 p[4] = {{x, 0, 0}, {x + 1, 0, 0}, {x + 1, 1, 0}, {x, 1, 0}};
    const Vector2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const Color c[4] = {Color(1.0f, 0.0f, 0.0f, 1.0f), Color(0.0f, 1.0f, 0.0f, 1.0f),
                        Color(0.0f, 0.0f, 1.0f, 1.0f), Color(1.0f, 1.0f, 1.0f, 0.5f)};
    return list.AddQuad(p, Vector3(0, 0, 1), uv, uv, c, Color(), 1.0f, 0.5f, 0.0f, 0.0f, texture,
                        blendMode);
}

// A log file that a case reads back.
class LogCapture
{
public:
    // The log is reset first, so that one opened earlier does not stay in use. The directory
    // member is already constructed when this body runs, so the path is valid.
    LogCapture()
    {
        ResetLogForTesting();
        OpenLogFile(m_dir.File("log.txt").c_str(), kLogVerbose, kLogAll);
    }
    // A destructor body runs before members are destroyed, so logging is reset while the directory
    // object still exists.
    ~LogCapture() { ResetLogForTesting(); }
    // Reads the file while the log is still open, so it relies on logged text having reached the
    // file by then.
    std::string Text() const
    {
        const std::vector<uint8_t> bytes = formats::ReadFile(m_dir.File("log.txt"));
        return std::string(bytes.begin(), bytes.end());
    }

private:
    fjtest::TempDir m_dir;
};

// The second quad's indices start at 4, the number of vertices already held. Both quads share
// texture and mode, so one range covers them.
TEST(QuadBatchVertexListTest, AQuadIsFourVerticesAndTwoTriangles)
{
    QuadBatchVertexList list(nullptr, "Test", 100, 100, false);
    EXPECT_TRUE(list.IsEmpty());
    ASSERT_TRUE(AddQuad(list, kTextureA, 0));
    ASSERT_TRUE(AddQuad(list, kTextureA, 0, 5.0f));
    EXPECT_EQ(Indices(list), (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
    const QuadBatchVertex& v = list.GetVertices()[3];
    EXPECT_EQ(v.position, Vector3(0, 1, 0));
    EXPECT_EQ(v.uv1, Vector2(0, 1));
    // Packed colours read R, G, B, A in memory.
    uint8_t bytes[4];
    std::memcpy(bytes, &v.color, 4);
    EXPECT_EQ(bytes[0], 255);
    // 0.5 * 255 is 127.5, and packing cuts the fraction off rather than rounding up to 128.
    EXPECT_EQ(bytes[3], 127);
    std::memcpy(bytes, &v.params, 4);
    EXPECT_EQ(bytes[0], 255) << "x";
    EXPECT_EQ(bytes[1], 127) << "y";
    ASSERT_EQ(list.GetRanges().size(), 1u);
    EXPECT_EQ(list.GetRanges()[0].first, 0);
    // The end is exclusive and counts indices, not vertices: two quads of six give 12.
    EXPECT_EQ(list.GetRanges()[0].end, 12);
}

// PackColor has to agree with ToAbgr bit for bit, including on values outside 0 to 1, infinities
// and NaN. The 0.00392 lies just under 1/255, where truncating and rounding give different bytes.
TEST(QuadBatchVertexListTest, PackingMatchesTheColourPacking)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Color cases[] = {
        {0.0f, 0.5f, 1.0f, 0.999f}, {-0.1f, 1.2f, 0.25f, 0.75f}, {nan, -inf, inf, 0.00392f},
        {1.0f, 1.0f, 1.0f, 1.0f},   {0.1f, 0.2f, 0.3f, 0.4f},
    };
    for (const Color& c : cases)
    {
        EXPECT_EQ(PackColor(c), c.ToAbgr()) << c.r << " " << c.g << " " << c.b << " " << c.a;
    }
}

// Only the last range can be extended. The third quad returns to texture A but follows B, so it
// opens a range of its own, and the fourth differs in mode: four quads, four ranges.
TEST(QuadBatchVertexListTest, RangesMergeUntilTextureOrModeChanges)
{
    QuadBatchVertexList list(nullptr, "Test", 100, 100, false);
    AddQuad(list, kTextureA, 0);
    AddQuad(list, kTextureB, 0);
    AddQuad(list, kTextureA, 0);
    AddQuad(list, kTextureA, 2);
    ASSERT_EQ(list.GetRanges().size(), 4u);

    list.SortRanges();
    // Mode 0 first (A before B), then mode 2; A's two quads are one range.
    const std::vector<QuadBatchRange>& ranges = list.GetRanges();
    ASSERT_EQ(ranges.size(), 3u);
    EXPECT_EQ(ranges[0].texture, kTextureA);
    EXPECT_EQ(ranges[0].first, 0);
    EXPECT_EQ(ranges[0].end, 12);
    EXPECT_EQ(ranges[1].texture, kTextureB);
    EXPECT_EQ(ranges[1].first, 12);
    EXPECT_EQ(ranges[1].end, 18);
    EXPECT_EQ(ranges[2].blendMode, 2);
    EXPECT_EQ(ranges[2].end, 24);
    // The first and third quads' triangles now lead; vertices did not move.
    const std::vector<uint16_t> indices = Indices(list);
    EXPECT_EQ(std::vector<uint16_t>(indices.begin(), indices.begin() + 12),
              (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 8, 9, 10, 8, 10, 11}));
    // Sorting rearranges only the indices, so all four quads keep their vertices in the order
    // added.
    EXPECT_EQ(list.GetVertices().size(), 16u);
}

struct CapacityCase
{
    int32_t vertexCapacity;
    int32_t indexCapacity;
    int accepted;
};

// The results fit a check that takes a quad only while the vertices held are below capacity - 4
// and the indices below capacity - 6, so a quad that would fill the list exactly is refused. With
// room for 60000 vertices, 14999 quads hold 59996, which is no longer below 59996.
TEST(QuadBatchVertexListTest, FixedListsStopShortOfTheirCapacities)
{
    const CapacityCase cases[] = {
        {1000, 1000, 166}, // 167th: 996 indices >= 994
        {1500, 2000, 333}, // 1332 vertices, 1998 indices
        {60000, 90000, 14999},
        {20000, 30000, 4999},
    };
    for (const CapacityCase& c : cases)
    {
        QuadBatchVertexList list(nullptr, "Layer", c.vertexCapacity, c.indexCapacity, false);
        int accepted = 0;
        while (AddQuad(list, kTextureA, 0))
        {
            ++accepted;
        }
        EXPECT_EQ(accepted, c.accepted) << c.vertexCapacity << " / " << c.indexCapacity;
        // Refusals change nothing, and later adds are refused the same way.
        EXPECT_EQ(list.GetVertices().size(), static_cast<size_t>(4 * accepted));
        // A different texture and mode would need a new range, so finding just one afterwards
        // shows that a refused add leaves no empty range behind.
        EXPECT_FALSE(AddQuad(list, kTextureB, 1));
        EXPECT_EQ(list.GetRanges().size(), 1u);
    }
}

// Room for 8 vertices takes a single quad, since the 4 then held are not below 8 - 4. The message
// reports what the list held when it refused, not what the add would have made it.
TEST(QuadBatchVertexListTest, AnOverflowIsLoggedWithTheListsName)
{
    LogCapture log;
    QuadBatchVertexList list(nullptr, "Transparent", 8, 100, false);
    EXPECT_TRUE(AddQuad(list, kTextureA, 0));
    EXPECT_FALSE(AddQuad(list, kTextureA, 0));
    const std::string text = log.Text();
    EXPECT_NE(text.find("Transparent: Too many vertices/indices added to the "
                        "QuadBatchVertexList! Verts: 4, Indices: 6"),
              std::string::npos)
        << text;
}

// A run of quads written in place takes what the same quads added one by one
// would: as many as fit, the same bytes, indices and ranges.
TEST(QuadBatchVertexListTest, AReservedRunMatchesQuadByQuadAdds)
{
    struct Case
    {
        int32_t vertexCapacity;
        int32_t indexCapacity;
        bool growable;
        int32_t before; // quads already in the list
        int32_t count;  // the run
    };
    // The run must be cut to the quads that still fit: 160 + 10 leaves room for 6, 330 + 5 for 3.
    // The growable list is bounded by its indices instead, at 16384 quads, so 16380 + 9 leaves
    // room for 4.
    const Case cases[] = {
        {1000, 1000, false, 0, 10},   {1000, 1000, false, 160, 10}, // 166 fit in all
        {1500, 2000, false, 330, 5},  {1000, 1000, false, 166, 3},  // full already
        {1000, 1000, true, 16380, 9}, {1000, 1000, true, 3, 40},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.vertexCapacity << " " << c.growable << " " << c.before
                                        << " + " << c.count);
        QuadBatchVertexList oneByOne(nullptr, "L", c.vertexCapacity, c.indexCapacity, c.growable);
        QuadBatchVertexList run(nullptr, "L", c.vertexCapacity, c.indexCapacity, c.growable);
        for (int32_t i = 0; i < c.before; ++i)
        {
            AddQuad(oneByOne, kTextureA, 0);
            AddQuad(run, kTextureA, 0);
        }
        const Vector2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        const Vector2 uv1[4] = {{0.5f, 0}, {1, 0.5f}, {0.5f, 1}, {0, 0.5f}};
        const Color colour(0.2f, 0.4f, 0.6f, 0.8f);
        // Starts at a value that no answer can have, so the checks below notice if ReserveQuads
        // leaves it unset.
        int32_t room = -1;
        QuadBatchVertex* v = run.ReserveQuads(c.count, room);
        // A null pointer comes back exactly when nothing fits; a partial fit still returns a place
        // to write to.
        EXPECT_EQ(v == nullptr, room == 0);
        int32_t written = 0;
        for (int32_t q = 0; q < c.count; ++q)
        {
            // Shifting each quad by its number gives it distinct positions, so one written to the
            // wrong slot fails the byte comparison.
            const float x = static_cast<float>(q);
            const Vector3 p[4] = {{x, 0, 0}, {x + 1, 0, 0}, {x + 1, 1, 0}, {x, 1, 0}};
            const Color colours[4] = {colour, colour, colour, colour};
            const bool added = oneByOne.AddQuad(p, Vector3(0, 0, 1), uv, uv1, colours, Color(), x,
                                                0.5f, 0.0f, 0.25f, kTextureB, 2);
            EXPECT_EQ(added, q < room);
            if (q < room)
            {
                // Each quad takes four consecutive vertices, hence 4 * q. When the room is 0 the
                // pointer is null, but then this branch is never entered. Until the commit, no
                // other add touches the reserved list.
                WriteQuadVertices(v + 4 * q, p, Vector3(0, 0, 1), uv, uv1, PackColor(colour),
                                  PackColor(Color()), PackColor(x, 0.5f, 0.0f, 0.25f));
                ++written;
            }
        }
        // Writing fills only the vertices; the commit adds the indices and the range. With 166
        // quads already held nothing is written, and a commit of 0 must not open a range, since
        // the refused adds on the other list open none.
        run.CommitQuads(written, kTextureB, 2);
        ASSERT_EQ(run.GetVertices().size(), oneByOne.GetVertices().size());
        // The sizes must be known to match first, because this reads the same number of bytes from
        // both arrays. Comparing bytes also covers the packed colours and parameters.
        EXPECT_EQ(std::memcmp(run.GetVertices().data(), oneByOne.GetVertices().data(),
                              run.GetVertices().size() * sizeof(QuadBatchVertex)),
                  0);
        EXPECT_EQ(Indices(run), Indices(oneByOne));
        ASSERT_EQ(run.GetRanges().size(), oneByOne.GetRanges().size());
        EXPECT_EQ(run.GetRanges().back().first, oneByOne.GetRanges().back().first);
        EXPECT_EQ(run.GetRanges().back().end, oneByOne.GetRanges().back().end);
        EXPECT_EQ(run.GetRanges().back().texture, oneByOne.GetRanges().back().texture);
    }
}

// The last quad brings the list to 16384 * 4 = 65536 vertices, whose highest index, 65535, is the
// largest that 16 bits hold. Unlike a fixed list, a growable one may be filled exactly to its
// limit.
TEST(QuadBatchVertexListTest, GrowableListsStopAtSixteenBitIndices)
{
    LogCapture log;
    QuadBatchVertexList list(nullptr, "Opaque", 1000, 1000, true);
    int accepted = 0;
    // The bound of 20000 ends the loop even if the list never refuses.
    while (accepted < 20000 && AddQuad(list, kTextureA, 3))
    {
        ++accepted;
    }
    EXPECT_EQ(accepted, 16384);
    EXPECT_EQ(list.GetVertices().size(), 65536u);
    EXPECT_EQ(list.GetIndices().back(), 65535);
    EXPECT_NE(log.Text().find("Opaque: Too many vertices/indices"), std::string::npos);

    // A mesh that would pass the limit is refused too.
    const std::vector<SplitMeshVertex> vertices(3);
    SplitMeshTriangle t;
    t.index[1] = 1;
    t.index[2] = 2;
    EXPECT_FALSE(
        list.AddMesh(vertices, {t}, Matrix::Identity, Color(), Color(), 0, 0, 0, kTextureA, 3));
}

// A list is refilled again and again, so Clear must drop the contents without releasing the
// storage. The second fill accepts the same 166 quads, and the unchanged capacities show that it
// needed no reallocation.
TEST(QuadBatchVertexListTest, ClearKeepsTheCapacity)
{
    QuadBatchVertexList list(nullptr, "Opaque", 1000, 1000, false);
    while (AddQuad(list, kTextureA, 0))
    {
    }
    const size_t vertexCapacity = list.GetVertices().capacity();
    const size_t indexCapacity = list.GetIndices().capacity();
    list.Clear();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_TRUE(list.GetRanges().empty());
    int accepted = 0;
    while (AddQuad(list, kTextureA, 0))
    {
        ++accepted;
    }
    EXPECT_EQ(accepted, 166);
    EXPECT_EQ(list.GetVertices().capacity(), vertexCapacity);
    EXPECT_EQ(list.GetIndices().capacity(), indexCapacity);
}

// AllRoom sums over live lists: how many there are, the bytes they have reserved, and the most
// bytes that each has held. Lists alive outside this case may already contribute, hence the
// differences.
TEST(QuadBatchVertexListTest, LiveListsReportTheirRoomAndTheMostTheyHeld)
{
    const QuadBatchVertexList::Room before = QuadBatchVertexList::AllRoom();
    // A quad costs 4 * 52 bytes of vertices and 6 * 2 of indices, 220 in all.
    constexpr uint64_t kQuadBytes = 4 * sizeof(QuadBatchVertex) + 6 * sizeof(uint16_t);
    {
        // The inner scope destroys both lists before the final reading, which expects their share
        // to be gone from all three totals.
        QuadBatchVertexList opaque(nullptr, "Opaque", 1000, 1500, false);
        QuadBatchVertexList layer(nullptr, "Layer", 400, 600, false);
        QuadBatchVertexList::Room room = QuadBatchVertexList::AllRoom();
        EXPECT_EQ(room.lists, before.lists + 2);
        // Reserved bytes count the full capacities from construction on, before anything has been
        // added.
        EXPECT_EQ(room.reserved - before.reserved,
                  (1000 + 400) * sizeof(QuadBatchVertex) + (1500 + 600) * sizeof(uint16_t));
        EXPECT_EQ(room.peak, before.peak);

        // The most held at a clear counts, not what is held after it.
        for (int i = 0; i < 3; ++i)
        {
            AddQuad(opaque, kTextureA, 0);
        }
        opaque.Clear();
        AddQuad(opaque, kTextureA, 0);
        opaque.Clear();
        AddQuad(layer, kTextureA, 0);
        layer.Clear();
        // The first list's most is 3 quads, which the later single quad does not lower or add to.
        // The second list's most is 1, so together they held 4 quads, or 880 bytes.
        EXPECT_EQ(QuadBatchVertexList::AllRoom().peak - before.peak, 4 * kQuadBytes);
    }
    const QuadBatchVertexList::Room after = QuadBatchVertexList::AllRoom();
    EXPECT_EQ(after.lists, before.lists);
    EXPECT_EQ(after.reserved, before.reserved);
    EXPECT_EQ(after.peak, before.peak);
}

// Sets all three corners, for cases that need indices other than 0, 1 and 2 or a deliberately bad
// one.
SplitMeshTriangle Tri(uint16_t a, uint16_t b, uint16_t c)
{
    SplitMeshTriangle t;
    t.index[0] = a;
    t.index[1] = b;
    t.index[2] = c;
    return t;
}

// A mesh's indices count from its own first vertex and must be shifted by the vertices already in
// the list, here 4.
TEST(QuadBatchVertexListTest, MeshesAreMovedWithUnitNormals)
{
    QuadBatchVertexList list(nullptr, "Transparent", 100, 100, false);
    AddQuad(list, kTextureA, 0); // so the mesh's indices are offset by 4
    const std::vector<SplitMeshVertex> vertices = {
        {{0, 0, 0}, {0, 1}}, {{1, 0, 0}, {1, 1}}, {{1, 1, 0}, {1, 0}}};
    // Scaling comes first, then the move: (1, 1, 0) becomes (2, 2, 0) and then (7, 2, 0). The Z
    // row has length 3 after scaling, so the normal is of unit length only if it is divided by
    // that.
    const Matrix m = Matrix44Multiply(MatrixScaling(2, 2, 3), MatrixTranslation(5, 0, 0));
    // The second triangle names vertex 7 of a three-vertex mesh. Such a triangle is left out on
    // its own; the mesh is still accepted.
    ASSERT_TRUE(list.AddMesh(vertices, {Tri(0, 1, 2), Tri(0, 2, 7)}, m,
                             Color(0.0f, 0.0f, 1.0f, 1.0f), Color(), 0.25f, 0.5f, 1.0f, kTextureA,
                             0));
    ASSERT_EQ(list.GetVertices().size(), 7u);
    const QuadBatchVertex& v = list.GetVertices()[6];
    ExpectNear(v.position, Vector3(7, 2, 0));
    ExpectNear(v.normal, Vector3(0, 0, 1));
    EXPECT_EQ(v.uv, Vector2(1, 0));
    EXPECT_EQ(v.uv1, v.uv);
    EXPECT_EQ(v.params, Color(0.25f, 0.5f, 1.0f, 0.0f).ToAbgr());
    // The broken triangle is skipped; the good one is offset past the quad.
    EXPECT_EQ(list.GetIndices().size(), 9u);
    EXPECT_EQ(std::vector<uint16_t>(list.GetIndices().begin() + 6, list.GetIndices().end()),
              (std::vector<uint16_t>{4, 5, 6}));
    ASSERT_EQ(list.GetRanges().size(), 1u) << "same texture and mode: one range";
    EXPECT_EQ(list.GetRanges()[0].end, 9);

    // A mesh without triangles or without vertices is refused before anything is appended, so the
    // vertex count stays at 7.
    EXPECT_FALSE(list.AddMesh(vertices, {}, m, Color(), Color(), 0, 0, 0, kTextureA, 0));
    EXPECT_FALSE(list.AddMesh({}, {Tri(0, 0, 0)}, m, Color(), Color(), 0, 0, 0, kTextureA, 0));
    EXPECT_EQ(list.GetVertices().size(), 7u);
}

// Every vertex of a mesh holds exactly its point moved by TransformCoord, the
// unit normal of the matrix's Z row and the packed colours and parameters.
TEST(QuadBatchVertexListTest, MeshVerticesHoldTheirPointsMovedExactly)
{
    std::vector<SplitMeshVertex> vertices;
    // A fixed seed gives the same points on every run and platform, so a failing index can be
    // reproduced.
    uint32_t random = 12345;
    const auto next = [&random]
    {
        random = random * 1664525u + 1013904223u;
        // Dropping the low 8 bits leaves 24, which a float holds exactly. Dividing by 2^24 gives a
        // value from 0 up to but not including 1, which is then stretched to -2 up to 2.
        return static_cast<float>(random >> 8) / 16777216.0f * 4.0f - 2.0f;
    };
    for (int i = 0; i < 60; ++i)
    {
        // Drawn in separate statements because the order in which function arguments are evaluated
        // is unspecified; calling next() inside Vector3(...) could shuffle the coordinates between
        // compilers.
        const float x = next();
        const float y = next();
        const float z = next();
        vertices.push_back({Vector3(x, y, z), Vector2(0.5f * x, 0.5f * y)});
    }
    std::vector<SplitMeshTriangle> triangles(5);
    // The triangles reach only vertices 0 to 6, yet all 60 are checked below: vertices are stored
    // whether or not a triangle uses them.
    for (uint16_t t = 0; t < 5; ++t)
    {
        triangles[t].index[0] = t;
        triangles[t].index[1] = static_cast<uint16_t>(t + 1);
        triangles[t].index[2] = static_cast<uint16_t>(t + 2);
    }
    // Uneven and negative scaling, two rotations and a large offset make each matrix element
    // matter to the result, so a skipped or swapped term would show.
    const Matrix m = Matrix44Multiply(
        Matrix44Multiply(MatrixScaling(1.3f, -0.7f, 3.0f),
                         Matrix44Multiply(MatrixRotationX(0.3f), MatrixRotationZ(0.4f))),
        MatrixTranslation(1234.567f, -2.25f, 0.1f));
    const Color colour(0.3f, 0.6f, 0.9f, 0.7f);
    const Color second(0.2f, 0.1f, 0.0f, 0.5f);
    QuadBatchVertexList list(nullptr, "Opaque", 1000, 1000, false);
    ASSERT_TRUE(
        list.AddMesh(vertices, triangles, m, colour, second, 0.75f, 0.5f, 0.25f, kTextureA, 3));
    // Elements 8 to 10 are the Z row. The scaling by 3 gives it a length of about 3, so it has to
    // be divided by its length.
    const Vector3 axis(m.m[8], m.m[9], m.m[10]);
    const Vector3 normal = axis / Length3(axis);
    ASSERT_EQ(list.GetVertices().size(), vertices.size());
    for (size_t i = 0; i < vertices.size(); ++i)
    {
        const QuadBatchVertex want{TransformCoord(vertices[i].position, m),
                                   normal,
                                   vertices[i].uv,
                                   vertices[i].uv,
                                   PackColor(colour),
                                   PackColor(second),
                                   PackColor(0.75f, 0.5f, 0.25f, 0.0f)};
        // A byte comparison allows no tolerance: a moved position that differs from TransformCoord
        // in its last bit fails. Reordering the sums in AddMesh can be enough to cause that.
        EXPECT_EQ(std::memcmp(&list.GetVertices()[i], &want, sizeof(want)), 0) << i;
    }
}

// The second mesh would need 12 vertices where 10 fit. None of it may be stored, as its indices
// would refer to vertices that are not there. The message again gives the counts held before the
// add.
TEST(QuadBatchVertexListTest, AMeshThatDoesNotFitIsRefusedWhole)
{
    LogCapture log;
    QuadBatchVertexList list(nullptr, "Distort", 10, 100, false);
    const std::vector<SplitMeshVertex> vertices(6);
    ASSERT_TRUE(list.AddMesh(vertices, {Tri(0, 1, 2)}, Matrix::Identity, Color(), Color(), 0, 0, 0,
                             kTextureA, 5));
    EXPECT_FALSE(list.AddMesh(vertices, {Tri(0, 1, 2)}, Matrix::Identity, Color(), Color(), 0, 0, 0,
                              kTextureA, 5));
    EXPECT_EQ(list.GetVertices().size(), 6u);
    const std::string text = log.Text();
    EXPECT_NE(text.find("Too many vertices/indices added to the QuadBatchVertexList! Verts: 6, "
                        "Indices: 3"),
              std::string::npos);
    EXPECT_EQ(text.find("Distort:"), std::string::npos) << "the mesh message names no list";
}

// Declare this before the list in a test: locals are destroyed in reverse order, so the list and
// its buffers then go before the device they came from.
struct DrawFixture : DeviceFixture
{
    FakeShader shader{"test"};

    DrawFixture() { Create(); }
};

// Both draw paths return before creating buffers or touching the shader, so an unused layer costs
// nothing on the device.
TEST(QuadBatchVertexListTest, DrawingAnEmptyListDoesNothing)
{
    DrawFixture f;
    QuadBatchVertexList list(f.device.get(), "Opaque", 100, 100, false);
    list.Draw(false, &f.shader, 0, 1, 2);
    list.DrawRange(false, &f.shader);
    EXPECT_EQ(list.GetVertexBuffer(), nullptr);
    EXPECT_TRUE(f.backend.Calls().empty());
    EXPECT_TRUE(f.shader.calls.empty());
}

TEST(QuadBatchVertexListTest, OneIndexedDrawPerRangeWithItsState)
{
    DrawFixture f;
    QuadBatchVertexList list(f.device.get(), "Transparent", 100, 120, false);
    // Each mode differs from the one before, so the seven quads form seven ranges even though they
    // share a texture.
    const int32_t modes[] = {0, 1, 2, 3, 4, 5, 9};
    for (int32_t mode : modes)
    {
        AddQuad(list, kTextureA, mode);
    }
    // The three numbers are the shader handles for the texture, the colour and the distance-field
    // float, in that order; the counts below look for them in the recorded calls.
    list.Draw(false, &f.shader, 7, 1, 2);

    // Dynamic buffers of the full capacity, uploaded before binding.
    ASSERT_NE(list.GetVertexBuffer(), nullptr);
    EXPECT_EQ(list.GetVertexBuffer()->GetDesc().byteWidth, 52u * 100u);
    EXPECT_EQ(list.GetVertexBuffer()->GetDesc().usage, gpu::Usage::Dynamic);
    EXPECT_EQ(list.GetIndexBuffer()->GetDesc().byteWidth, 2u * 120u);
    const std::vector<uint8_t>& uploaded =
        *gpu::RecordingBackend::ContentsOf(list.GetVertexBuffer());
    // Seven quads give 28 vertices of 52 bytes. Only that part of the buffer is compared, since
    // the rest of its capacity holds nothing from the list.
    EXPECT_EQ(std::memcmp(uploaded.data(), list.GetVertices().data(), 52 * 28), 0);

    const std::vector<gpu::Call> indexBuffer = f.backend.CallsOf(Op::BindIndexBuffer);
    ASSERT_EQ(indexBuffer.size(), 1u);
    EXPECT_EQ(indexBuffer[0].args,
              (std::vector<double>{static_cast<double>(gpu::Format::R16Uint), 0}));
    EXPECT_EQ(f.backend.CallsOf(Op::BindVertexBuffers)[0].args, (std::vector<double>{0, 1, 52, 0}));
    EXPECT_EQ(f.backend.CallsOf(Op::SetTopology)[0].args,
              (std::vector<double>{static_cast<double>(gpu::Topology::TriangleList)}));
    const std::vector<gpu::Call> draws = f.backend.CallsOf(Op::DrawIndexed);
    ASSERT_EQ(draws.size(), 7u);
    // The fourth range has 6 indices starting at 3 * 6 = 18. The base vertex stays 0 because the
    // stored indices already count from the start of the whole list.
    EXPECT_EQ(draws[3].args, (std::vector<double>{6, 18, 0}));

    // Per-mode variables: distance field for 0-4, colour for 0, 1, 2, 4.
    EXPECT_EQ(f.shader.CountCalls("SetFloat 2"), 5);
    EXPECT_EQ(f.shader.CountCalls("SetFloat 2 1.0"), 1);
    EXPECT_EQ(f.shader.CountCalls("SetColor 1"), 4);
    EXPECT_EQ(f.shader.CountCalls("SetColor 1 1.0"), 1) << "multiply interpolates to white";
    EXPECT_EQ(f.shader.CountCalls("SetTexture 7"), 7);
    EXPECT_EQ(f.shader.CountCalls("Commit"), 7);
    // Blend states for modes 0 to 4; modes 5 and 9 leave the blend alone.
    EXPECT_EQ(f.backend.CallsOf(Op::SetBlendState).size(), 5u);
}

// A handle of -1 stands for a variable the shader does not have. Mode 4 would otherwise set both
// the float and the colour; the draw itself still happens.
TEST(QuadBatchVertexListTest, MissingVariablesAreNotSet)
{
    DrawFixture f;
    QuadBatchVertexList list(f.device.get(), "Transparent", 100, 100, false);
    AddQuad(list, kTextureA, 4);
    list.Draw(false, &f.shader, -1, -1, -1);
    EXPECT_EQ(f.shader.CountCalls("SetFloat"), 0);
    EXPECT_EQ(f.shader.CountCalls("SetColor"), 0);
    EXPECT_EQ(f.backend.Count(Op::DrawIndexed), 1);
}

// The buffers are created once and reused, giving two in all, but each draw maps both again. A
// depth draw counts as a draw here, so it can come first and do the creating.
TEST(QuadBatchVertexListTest, DynamicListsUploadAtEveryDraw)
{
    DrawFixture f;
    QuadBatchVertexList list(f.device.get(), "Opaque", 100, 100, false);
    AddQuad(list, kTextureA, 3);
    list.DrawRange(false, &f.shader); // creates and uploads first
    list.Draw(false, &f.shader, 0, -1, -1);
    EXPECT_EQ(f.backend.Count(Op::NewBuffer), 2);
    EXPECT_EQ(gpu::RecordingBackend::MapCountOf(list.GetVertexBuffer()), 2);
    EXPECT_EQ(gpu::RecordingBackend::MapCountOf(list.GetIndexBuffer()), 2);
    const std::vector<gpu::Call> draws = f.backend.CallsOf(Op::DrawIndexed);
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].args, (std::vector<double>{6, 0, 0}));
    EXPECT_EQ(f.shader.CountCalls("SetTexture"), 1) << "depth draws set no texture";
}

// Vertices are mapped before indices, so failing the next Map hits the vertex upload. With nothing
// mapped there is nothing to unmap either.
TEST(QuadBatchVertexListTest, AFailedVertexMapSkipsTheIndexMap)
{
    DrawFixture f;
    QuadBatchVertexList list(f.device.get(), "Opaque", 100, 100, false);
    AddQuad(list, kTextureA, 3);
    f.backend.FailNext(Op::Map);
    list.Draw(false, &f.shader, 0, -1, -1);
    EXPECT_EQ(gpu::RecordingBackend::MapCountOf(list.GetIndexBuffer()), 0);
    EXPECT_EQ(f.backend.Count(Op::Unmap), 0);
    EXPECT_EQ(f.backend.Count(Op::DrawIndexed), 1) << "the draw still goes ahead";
}

// 300 quads make 1200 vertices and 1800 indices, both past the initial 1000. The immutable buffers
// are sized to those contents rather than to the capacity, and two ranges drawn twice give four
// calls.
TEST(QuadBatchVertexListTest, StaticListsBuildImmutableBuffersOnce)
{
    DrawFixture f;
    const QuadBatchVertexList::Room before = QuadBatchVertexList::AllRoom();
    QuadBatchVertexList list(f.device.get(), "Opaque", 1000, 1000, true);
    for (int i = 0; i < 300; ++i) // past the initial capacity
    {
        AddQuad(list, i % 2 ? kTextureA : kTextureB, 3, static_cast<float>(i));
    }
    // Sort before the first static draw: the buffers built there are not uploaded again, so a
    // later change in index order would not reach them.
    list.SortRanges();
    ASSERT_EQ(list.GetRanges().size(), 2u);
    list.Draw(true, &f.shader, 0, -1, -1);
    list.Draw(true, &f.shader, 0, -1, -1);
    EXPECT_EQ(f.backend.Count(Op::NewBuffer), 2);
    EXPECT_EQ(f.backend.Count(Op::Map), 0);
    EXPECT_EQ(list.GetVertexBuffer()->GetDesc().usage, gpu::Usage::Immutable);
    EXPECT_EQ(list.GetVertexBuffer()->GetDesc().byteWidth, 52u * 1200u);
    const std::vector<uint8_t>& indices = *gpu::RecordingBackend::ContentsOf(list.GetIndexBuffer());
    EXPECT_EQ(std::memcmp(indices.data(), list.GetIndices().data(), 2 * 1800), 0);
    EXPECT_EQ(f.backend.Count(Op::DrawIndexed), 4);
    // Drawn and never cleared, it held what it drew; grown, its room grew.
    const QuadBatchVertexList::Room room = QuadBatchVertexList::AllRoom();
    EXPECT_EQ(room.peak - before.peak, 52u * 1200u + 2u * 1800u);
    // Only a lower bound is checked, because growth may reserve more than is needed.
    EXPECT_GE(room.reserved - before.reserved, 52u * 1200u + 2u * 1800u);
}

// The first draw makes buffers for a small list. After ten more adds it holds 11 quads, 44
// vertices and 66 indices, so reusing the old buffers would write past their end; the draw has to
// replace them with larger ones.
TEST(QuadBatchVertexListTest, AGrowableListDrawnDynamicGetsBuffersThatHoldIt)
{
    DrawFixture f;
    QuadBatchVertexList list(f.device.get(), "Transparent", 8, 12, true);
    AddQuad(list, kTextureA, 0);
    list.Draw(false, &f.shader, 0, -1, -1);
    for (int i = 0; i < 10; ++i) // past the buffers made for the first draw
    {
        AddQuad(list, kTextureA, 0);
    }
    list.Draw(false, &f.shader, 0, -1, -1);
    EXPECT_GE(list.GetVertexBuffer()->GetDesc().byteWidth, 52u * 44u);
    const std::vector<uint8_t>& uploaded =
        *gpu::RecordingBackend::ContentsOf(list.GetVertexBuffer());
    EXPECT_EQ(std::memcmp(uploaded.data(), list.GetVertices().data(), 52 * 44), 0);
    EXPECT_EQ(f.backend.CallsOf(Op::DrawIndexed).back().args, (std::vector<double>{66, 0, 0}));
}

// A failed creation must leave the list able to try again, not marked as done. Without buffers the
// draw is skipped, unlike after a failed map, where the buffers exist and the draw goes on.
TEST(QuadBatchVertexListTest, FailedBufferCreationIsRetriedAtTheNextDraw)
{
    DrawFixture f;
    QuadBatchVertexList list(f.device.get(), "Opaque", 100, 100, false);
    AddQuad(list, kTextureA, 3);
    f.backend.FailNext(Op::NewBuffer);
    list.Draw(false, &f.shader, 0, -1, -1);
    EXPECT_EQ(f.backend.Count(Op::DrawIndexed), 0) << "nothing to draw from";
    list.Draw(false, &f.shader, 0, -1, -1);
    EXPECT_NE(list.GetVertexBuffer(), nullptr);
    EXPECT_EQ(f.backend.Count(Op::DrawIndexed), 1);
}

} // namespace
