/*
 * Gathers quads and meshes on the CPU and replays them as indexed draws. An add first checks the
 * limits, then appends vertices, indices rebased to the list's vertex count, and a range that
 * grows or starts depending on texture and blend mode. Drawing goes through PrepareDraw, which
 * creates or refills the GPU buffers and binds them, after which the ranges choose which indices
 * are drawn. Refused adds are counted, and CopyStretch compares that count with a mark to tell
 * whether a recorded stretch is complete. A mutex-guarded registry of live lists serves the memory
 * totals.
 */
#include "render/QuadBatchVertexList.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "core/Log.h"
#include "render/RenderInterface.h"
#include "render/RenderShader.h"

namespace
{

// Parameters go through the colour packing, so each is clamped to [0, 1] and keeps 8 bits, with x
// in the lowest byte. For example (1, 0.5, 0, 0) gives 255, 127, 0, 0, the word 0x00007FFF.
uint32_t PackParams(float x, float y, float z, float w)
{
    return PackColor(x, y, z, w);
}

// Every live list, for AllRoom.
struct LiveLists
{
    std::mutex mutex;
    // Not owned: the constructor adds each list and the destructor takes it out again.
    std::vector<const QuadBatchVertexList*> lists;
};

// A function-local static is built on first use, so a list constructed during static
// initialisation still finds the registry ready.
LiveLists& Lists()
{
    static LiveLists lists;
    return lists;
}

} // namespace

// Negative capacities count as 0 and a null name becomes an empty string. The limits worked out
// here are what Fits and ReserveQuads test later.
QuadBatchVertexList::QuadBatchVertexList(RenderInterface* device, const char* name,
                                         int32_t vertexCapacity, int32_t indexCapacity,
                                         bool growable)
    : m_device(device), m_vertexCapacity(std::max(vertexCapacity, 0)),
      m_indexCapacity(std::max(indexCapacity, 0)), m_growable(growable), m_name(name ? name : "")
{
    // A fixed-size list refuses an add once its count would reach its
    // capacity less the add (it never fills the last slots); any list stops
    // at what 16-bit indices address.
    const auto maxVertices = static_cast<size_t>(kMaxVertices);
    // With a fixed capacity of 400 vertices the limit is 399, so 99 quads (396 vertices) fit and
    // the hundredth is refused. A capacity of 0 gives a limit of 0, which refuses every quad.
    m_vertexLimit =
        growable ? maxVertices
                 : std::min(maxVertices, static_cast<size_t>(std::max(m_vertexCapacity - 1, 0)));
    m_indexLimit = growable ? SIZE_MAX : static_cast<size_t>(std::max(m_indexCapacity - 1, 0));
    m_vertices.reserve(static_cast<size_t>(m_vertexCapacity));
    m_indices.reserve(static_cast<size_t>(m_indexCapacity));
    m_ranges.reserve(kReservedRanges);
    // Registered last, once the limits and arrays are set up, because AllRoom may look at the list
    // as soon as the mutex is released.
    LiveLists& live = Lists();
    std::lock_guard<std::mutex> lock(live.mutex);
    live.lists.push_back(this);
}

// Leaves the registry before the members go away, so AllRoom cannot reach a list that is being
// destroyed. The inner scope drops the mutex before the GPU buffers are released.
QuadBatchVertexList::~QuadBatchVertexList()
{
    {
        LiveLists& live = Lists();
        std::lock_guard<std::mutex> lock(live.mutex);
        live.lists.erase(std::remove(live.lists.begin(), live.lists.end(), this), live.lists.end());
    }
    ReleaseBuffers();
}

// Has to run before the arrays are emptied, or the fill would be lost. 40 vertices and 60 indices
// count as 40 * 52 + 60 * 2 = 2200 bytes.
void QuadBatchVertexList::NotePeak()
{
    const uint64_t bytes =
        m_vertices.size() * sizeof(QuadBatchVertex) + m_indices.size() * sizeof(uint16_t);
    m_peakBytes = std::max(m_peakBytes, bytes);
}

// Adds up per-list peaks that may come from different moments, so the sum can exceed what was ever
// held at one time. A list filled but not yet drawn or cleared still reports its earlier peak.
QuadBatchVertexList::Room QuadBatchVertexList::AllRoom()
{
    LiveLists& live = Lists();
    std::lock_guard<std::mutex> lock(live.mutex);
    Room room;
    for (const QuadBatchVertexList* list : live.lists)
    {
        ++room.lists;
        // Counts the capacity of the two main arrays; the ranges and the scratch arrays of
        // SortRanges are left out.
        room.reserved += list->m_vertices.capacity() * sizeof(QuadBatchVertex) +
                         list->m_indices.capacity() * sizeof(uint16_t);
        room.peak += list->m_peakBytes;
    }
    return room;
}

// Rewrites the tail of the list so that it stands on its own, ready for AppendStretch to place
// anywhere. `out` is emptied first, so after a false return it holds nothing. The mark and the
// copy must not have a SortRanges between them: it moves indices without changing the sizes
// checked here.
bool QuadBatchVertexList::CopyStretch(const Mark& from, QuadBatchStretch& out) const
{
    out.vertices.clear();
    out.indices.clear();
    out.ranges.clear();
    if (from.refusals != m_refusals || from.vertices > m_vertices.size() ||
        from.indices > m_indices.size())
    {
        return false;
    }
    out.vertices.Append(m_vertices.begin() + from.vertices, m_vertices.end());
    // Indices become relative to the stretch's first vertex: with a mark at 8 vertices, index 9 is
    // stored as 1.
    const auto base = static_cast<uint16_t>(from.vertices);
    uint16_t* indices = out.indices.Grow(m_indices.size() - from.indices);
    for (size_t i = from.indices; i < m_indices.size(); ++i)
    {
        *indices++ = static_cast<uint16_t>(m_indices[i] - base);
    }
    const auto first = static_cast<int32_t>(from.indices);
    for (const QuadBatchRange& range : m_ranges)
    {
        // Ranges that end at or before the mark are older and are skipped. One that straddles it
        // is cut: with the mark at index 12, a range of 6 to 18 becomes 0 to 6.
        if (range.end > first)
        {
            out.ranges.push_back(QuadBatchRange{range.texture, range.blendMode,
                                                std::max(range.first, first) - first,
                                                range.end - first});
        }
    }
    return true;
}

// Checks the whole stretch before writing anything, so a refusal leaves the arrays and ranges as
// they were.
bool QuadBatchVertexList::AppendStretch(const QuadBatchStretch& stretch)
{
    if (!FitsStretch(stretch))
    {
        LogRefusal(true);
        return false;
    }
    // Both bases are read before the arrays grow; read afterwards, they would point past the new
    // data instead of at its start.
    const auto base = static_cast<uint16_t>(m_vertices.size());
    m_vertices.Append(stretch.vertices.begin(), stretch.vertices.end());
    const auto firstIndex = static_cast<int32_t>(m_indices.size());
    uint16_t* indices = m_indices.Grow(stretch.indices.size());
    for (const uint16_t index : stretch.indices)
    {
        *indices++ = static_cast<uint16_t>(index + base);
    }
    for (const QuadBatchRange& range : stretch.ranges)
    {
        // Moving only the end is enough because the stretch's indices directly follow the last
        // range. With 12 indices in the list, a matching range of 0 to 6 moves that end from 12 to
        // 18.
        if (!m_ranges.empty() && m_ranges.back().texture == range.texture &&
            m_ranges.back().blendMode == range.blendMode)
        {
            m_ranges.back().end = firstIndex + range.end;
        }
        else
        {
            m_ranges.push_back(QuadBatchRange{range.texture, range.blendMode,
                                              firstIndex + range.first, firstIndex + range.end});
        }
    }
    return true;
}

// Every refusal must pass through here, since the counter is what makes CopyStretch reject an
// incomplete stretch. The counter is mutable so that const callers such as RefuseQuad can raise
// it. The logged sizes are those before the refused add.
void QuadBatchVertexList::LogRefusal(bool named) const
{
    ++m_refusals;
    const auto vertices = static_cast<int>(m_vertices.size());
    const auto indices = static_cast<int>(m_indices.size());
    if (named)
    {
        Log(kLogVerbose, kLogGraphics,
            "%s: Too many vertices/indices added to the QuadBatchVertexList! Verts: %d, "
            "Indices: %d",
            m_name.c_str(), vertices, indices);
    }
    else
    {
        Log(kLogVerbose, kLogGraphics,
            "Too many vertices/indices added to the QuadBatchVertexList! Verts: %d, Indices: %d",
            vertices, indices);
    }
}

// AppendQuad has already added the indices and the range when it returns, so all four vertices
// must be filled here. Only the corner colours vary in packing; the second colour and the
// parameters are packed once.
bool QuadBatchVertexList::AddQuad(const Vector3 (&positions)[4], const Vector3& normal,
                                  const Vector2 (&uv)[4], const Vector2 (&uv1)[4],
                                  const Color (&colors)[4], const Color& color1, float x, float y,
                                  float z, float w, gpu::SampledView* texture, int32_t blendMode)
{
    QuadBatchVertex* v = AppendQuad(texture, blendMode);
    if (!v)
    {
        return false;
    }
    const uint32_t packed1 = PackColor(color1);
    const uint32_t params = PackParams(x, y, z, w);
    for (int k = 0; k < 4; ++k)
    {
        v[k] = QuadBatchVertex{positions[k],         normal,  uv[k], uv1[k],
                               PackColor(colors[k]), packed1, params};
    }
    return true;
}

// Hands out spare room without changing the sizes, so `room` may be less than `count` and the
// caller must write and commit no more than that. A null return logs nothing and counts no
// refusal; that is left to RefuseQuad.
QuadBatchVertex* QuadBatchVertexList::ReserveQuads(int32_t count, int32_t& room)
{
    room = 0;
    const size_t vertices = m_vertices.size();
    const size_t indices = m_indices.size();
    // Besides catching a full list, this makes sure the sizes are below the limits, so the
    // unsigned subtractions below cannot wrap.
    if (count <= 0 || vertices + 4 > m_vertexLimit || indices + 6 > m_indexLimit)
    {
        return nullptr;
    }
    // A quad fits while its four vertices and six indices stay within the
    // limits, so the room is what is left of each, in whole quads.
    const size_t byVertices = (m_vertexLimit - vertices) / 4;
    // With limits of 399 vertices and 599 indices and a list of 390 and 582, the vertices leave 9
    // / 4 = 2 quads and the indices 17 / 6 = 2, so `room` is at most 2.
    const size_t byIndices = (m_indexLimit - indices) / 6;
    room = static_cast<int32_t>(std::min({static_cast<size_t>(count), byVertices, byIndices}));
    m_indices.Room(6 * static_cast<size_t>(room));
    return m_vertices.Room(4 * static_cast<size_t>(room));
}

// Expects `count` to be no more than the room ReserveQuads gave, with no other add in between, as
// the vertices already lie just past the end of the array. A count of zero or less adds nothing,
// not even an empty range.
void QuadBatchVertexList::CommitQuads(int32_t count, gpu::SampledView* texture, int32_t blendMode)
{
    if (count <= 0)
    {
        return;
    }
    // Two triangles per quad, (0, 1, 2) and (0, 2, 3), in 16-bit arithmetic.
    auto base = static_cast<uint16_t>(m_vertices.size());
    // For a list of 8 vertices the first quad gets 8, 9, 10, 8, 10, 11 and the next starts at 12.
    uint16_t* index = m_indices.Room(6 * static_cast<size_t>(count));
    for (int32_t q = 0; q < count; ++q, index += 6, base = static_cast<uint16_t>(base + 4))
    {
        index[0] = base;
        index[1] = static_cast<uint16_t>(base + 1);
        index[2] = static_cast<uint16_t>(base + 2);
        index[3] = base;
        index[4] = static_cast<uint16_t>(base + 2);
        index[5] = static_cast<uint16_t>(base + 3);
    }
    // The sizes grow only now: `base` needed the old vertex count, and ExtendRanges takes the new
    // index count as the end of the range.
    m_vertices.Extend(4 * static_cast<size_t>(count));
    m_indices.Extend(6 * static_cast<size_t>(count));
    ExtendRanges(texture, blendMode, 6 * count);
}

// The fourth parameter is fixed at 0 for meshes. The normal comes from the same matrix elements
// that scale z in AddMesh, so a row of (0, 0, 2) gives (0, 0, 1).
MeshLook MeshLook::Of(const Matrix& matrix, const Color& color, const Color& color1, float x,
                      float y, float z)
{
    MeshLook look;
    look.color = PackColor(color);
    look.color1 = PackColor(color1);
    look.params = PackParams(x, y, z, 0.0f);
    const Vector3 axis(matrix.m[8], matrix.m[9], matrix.m[10]);
    // Length3, inline.
    look.normal = axis / std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    return look;
}

bool QuadBatchVertexList::AddMesh(const std::vector<SplitMeshVertex>& vertices,
                                  const std::vector<SplitMeshTriangle>& triangles,
                                  const Matrix& matrix, const Color& color, const Color& color1,
                                  float x, float y, float z, gpu::SampledView* texture,
                                  int32_t blendMode)
{
    // Tested here as well as in the overload below, so that an empty part skips the packing and
    // the square root.
    if (vertices.empty() || triangles.empty())
    {
        return false;
    }
    return AddMesh(vertices, triangles, matrix, MeshLook::Of(matrix, color, color1, x, y, z),
                   texture, blendMode);
}

// Appends the whole part or nothing. Empty parts, parts with no valid triangle and parts over the
// vertex maximum return false without being counted as refusals; only a lack of room in the list
// is logged and counted.
bool QuadBatchVertexList::AddMesh(const std::vector<SplitMeshVertex>& vertices,
                                  const std::vector<SplitMeshTriangle>& triangles,
                                  const Matrix& matrix, const MeshLook& look,
                                  gpu::SampledView* texture, int32_t blendMode)
{
    if (vertices.empty() || triangles.empty())
    {
        return false;
    }
    const size_t n = vertices.size();
    auto valid = [n](const SplitMeshTriangle& t)
    { return t.index[0] < n && t.index[1] < n && t.index[2] < n; };
    // Counting the valid triangles first gives the exact number of indices for both the room check
    // and the array growth.
    const auto triangleCount =
        static_cast<int32_t>(std::count_if(triangles.begin(), triangles.end(), valid));
    if (triangleCount == 0 || n > static_cast<size_t>(kMaxVertices))
    {
        return false;
    }
    if (!Fits(n, 3 * static_cast<size_t>(triangleCount)))
    {
        LogRefusal(false);
        return false;
    }

    // The whole part at once, written straight into the arrays.
    const auto base = static_cast<uint16_t>(m_vertices.size());
    QuadBatchVertex* out = m_vertices.Grow(n);
    const float* e = matrix.m;
#if defined(__SSE2__) || defined(_M_X64)
    // Each point moved as TransformCoord moves it, ((x e0 + y e4) + z e8) + e12
    // and so on, three lanes at once; the fourth lane of the first 16 bytes
    // is the normal's x. Then (normal y, z, uv), (uv1, colours), params.
    const __m128 row0 = _mm_setr_ps(e[0], e[1], e[2], 0.0f);
    const __m128 row1 = _mm_setr_ps(e[4], e[5], e[6], 0.0f);
    const __m128 row2 = _mm_setr_ps(e[8], e[9], e[10], 0.0f);
    const __m128 row3 = _mm_setr_ps(e[12], e[13], e[14], 0.0f);
    // Clears the fourth lane of the moved point so that the normal's x can be merged in with a
    // bitwise or. The arithmetic alone does not guarantee zero bits there: an infinite coordinate
    // times 0 is not a number.
    const __m128 xyz = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
    const __m128 normalX = _mm_setr_ps(0.0f, 0.0f, 0.0f, look.normal.x);
    // The packed colours travel as raw bits in float lanes. They only pass through bitwise
    // operations and stores, never arithmetic, which could alter bit patterns that are not
    // ordinary numbers.
    const __m128 colours = _mm_castsi128_ps(
        _mm_setr_epi32(0, 0, static_cast<int>(look.color), static_cast<int>(look.color1)));
    for (const SplitMeshVertex& vertex : vertices)
    {
        const Vector3& p = vertex.position;
        __m128 moved =
            _mm_add_ps(_mm_mul_ps(_mm_set1_ps(p.x), row0), _mm_mul_ps(_mm_set1_ps(p.y), row1));
        moved = _mm_add_ps(_mm_add_ps(moved, _mm_mul_ps(_mm_set1_ps(p.z), row2)), row3);
        auto* to = reinterpret_cast<float*>(out++);
        _mm_storeu_ps(to, _mm_or_ps(_mm_and_ps(moved, xyz), normalX));
        _mm_storeu_ps(to + 4, _mm_setr_ps(look.normal.y, look.normal.z, vertex.uv.x, vertex.uv.y));
        // The mesh has one set of texture coordinates, so it fills the second set too.
        _mm_storeu_ps(to + 8,
                      _mm_or_ps(_mm_setr_ps(vertex.uv.x, vertex.uv.y, 0.0f, 0.0f), colours));
        // Only 4 bytes remain after the three 16-byte stores (48 + 4 = 52). A fourth full store
        // would run into the next vertex, or past the array on the last one.
        std::memcpy(to + 12, &look.params, sizeof(look.params));
    }
#else
    for (const SplitMeshVertex& vertex : vertices)
    {
        *out++ = QuadBatchVertex{TransformCoord(vertex.position, matrix),
                                 look.normal,
                                 vertex.uv,
                                 vertex.uv,
                                 look.color,
                                 look.color1,
                                 look.params};
    }
#endif
    uint16_t* index = m_indices.Grow(3 * static_cast<size_t>(triangleCount));
    for (const SplitMeshTriangle& triangle : triangles)
    {
        // Must be the same test as the count above, or the writes would not match the space that
        // was grown.
        if (!valid(triangle))
        {
            continue;
        }
        index[0] = static_cast<uint16_t>(base + triangle.index[0]);
        index[1] = static_cast<uint16_t>(base + triangle.index[1]);
        index[2] = static_cast<uint16_t>(base + triangle.index[2]);
        index += 3;
    }
    ExtendRanges(texture, blendMode, 3 * triangleCount);
    return true;
}

// Records the peak while the sizes are still there. The refusal count is not reset, so marks keep
// comparing against a running total.
void QuadBatchVertexList::Clear()
{
    NotePeak();
    m_vertices.clear();
    m_indices.clear();
    m_ranges.clear();
}

// Sorts a copy of the ranges, rebuilds the indices in that order, then joins neighbours of equal
// key. Ranges A 0 to 6, B 6 to 12 and A 12 to 18, with A sorting first, become A 0 to 12 and B 12
// to 18. A static list has to be sorted before its first draw, because its index buffer keeps the
// order it was created with.
void QuadBatchVertexList::SortRanges()
{
    if (m_ranges.empty())
    {
        return;
    }
    m_sortedRanges = m_ranges;
    // Stable, so geometry of one texture and blend mode keeps the order in which it was added.
    // Textures are ordered by address, which serves to group them and has no meaning beyond that.
    std::stable_sort(m_sortedRanges.begin(), m_sortedRanges.end(),
                     [](const QuadBatchRange& a, const QuadBatchRange& b)
                     {
                         if (a.blendMode != b.blendMode)
                         {
                             return a.blendMode < b.blendMode;
                         }
                         return reinterpret_cast<uintptr_t>(a.texture) <
                                reinterpret_cast<uintptr_t>(b.texture);
                     });

    m_sortedIndices.clear();
    m_sortedIndices.reserve(m_indices.size());
    for (QuadBatchRange& range : m_sortedRanges)
    {
        // The old bounds are used for the copy before they are overwritten with the new position.
        const auto first = static_cast<int32_t>(m_sortedIndices.size());
        m_sortedIndices.Append(m_indices.begin() + range.first, m_indices.begin() + range.end);
        range.first = first;
        range.end = static_cast<int32_t>(m_sortedIndices.size());
    }

    m_ranges.clear();
    // `group` is the merged range being built, and `previousEnd` is the end of its latest member,
    // which becomes the group's end once the key changes or the loop runs out.
    QuadBatchRange group = m_sortedRanges.front();
    int32_t previousEnd = group.end;
    for (size_t i = 1; i < m_sortedRanges.size(); ++i)
    {
        const QuadBatchRange& range = m_sortedRanges[i];
        if (range.texture != group.texture || range.blendMode != group.blendMode)
        {
            group.end = previousEnd;
            m_ranges.push_back(group);
            group = range;
        }
        previousEnd = range.end;
    }
    group.end = previousEnd;
    m_ranges.push_back(group);

    // Swapping rather than copying leaves the old index array as scratch storage for the next
    // sort.
    m_indices.swap(m_sortedIndices);
    m_sortedIndices.clear();
    m_sortedRanges.clear();
}

// Returns without creating anything when there is no device or context; PrepareDraw checks the
// buffers afterwards for that reason.
void QuadBatchVertexList::CreateBuffers(bool isStatic)
{
    if (!m_device || !m_device->GetDevice())
    {
        return;
    }
    ContextLock lock;
    m_device->LockContext(lock);
    if (!lock.GetContext())
    {
        return;
    }
    gpu::Device* device = m_device->GetDevice();

    // A dynamic list's buffers hold its capacity, or all it holds should a
    // growable list be drawn dynamic after all.
    const size_t vertexCount =
        isStatic ? m_vertices.size()
                 : std::max(m_vertices.size(), static_cast<size_t>(m_vertexCapacity));
    const size_t indexCount =
        isStatic ? m_indices.size()
                 : std::max(m_indices.size(), static_cast<size_t>(m_indexCapacity));

    gpu::BufferDesc desc;
    // An immutable buffer takes its contents at creation, so the static path passes the arrays as
    // initial data. A dynamic one starts without data and is filled by UploadBuffers.
    desc.usage = isStatic ? gpu::Usage::Immutable : gpu::Usage::Dynamic;
    desc.cpuAccess = isStatic ? 0u : static_cast<uint32_t>(gpu::kCpuWrite);

    m_vertexBuffer.reset();
    desc.byteWidth = static_cast<uint32_t>(kStride * vertexCount);
    desc.bindFlags = gpu::kBindVertexBuffer;
    gpu::SubresourceData vertexData{m_vertices.data(), 0, 0};
    m_vertexBuffer = device->NewBuffer(desc, isStatic ? &vertexData : nullptr);

    m_indexBuffer.reset();
    // The descriptor is reused: usage and CPU access stay the same, and only size and bind flag
    // change.
    desc.byteWidth = static_cast<uint32_t>(sizeof(uint16_t) * indexCount);
    desc.bindFlags = gpu::kBindIndexBuffer;
    gpu::SubresourceData indexData{m_indices.data(), 0, 0};
    m_indexBuffer = device->NewBuffer(desc, isStatic ? &indexData : nullptr);
}

// Mapping with discard drops the previous contents, so the full arrays are copied each time and
// not just what was added.
void QuadBatchVertexList::UploadBuffers()
{
    if (!m_device || !m_vertexBuffer || !m_indexBuffer)
    {
        return;
    }
    ContextLock lock;
    m_device->LockContext(lock);
    gpu::Context* context = lock.GetContext();
    if (!context)
    {
        return;
    }
    gpu::MappedData mapped;
    if (!context->Map(m_vertexBuffer.get(), 0, gpu::MapKind::WriteDiscard, mapped) || !mapped.data)
    {
        return;
    }
    // The copy is capped at the buffer's own size, so a call made without PrepareDraw's size check
    // cannot write past the mapping.
    const size_t vertexBytes =
        std::min<size_t>(m_vertices.size() * kStride, m_vertexBuffer->GetDesc().byteWidth);
    std::memcpy(mapped.data, m_vertices.data(), vertexBytes);
    context->Unmap(m_vertexBuffer.get(), 0);

    if (!context->Map(m_indexBuffer.get(), 0, gpu::MapKind::WriteDiscard, mapped) || !mapped.data)
    {
        return;
    }
    const size_t indexBytes =
        std::min<size_t>(m_indices.size() * sizeof(uint16_t), m_indexBuffer->GetDesc().byteWidth);
    std::memcpy(mapped.data, m_indices.data(), indexBytes);
    context->Unmap(m_indexBuffer.get(), 0);
}

void QuadBatchVertexList::ReleaseBuffers()
{
    m_vertexBuffer.reset();
    m_indexBuffer.reset();
}

// On success the buffers and topology are left bound for the caller's draw calls. The lock taken
// here ends with the function, so Draw and DrawRange take it again.
bool QuadBatchVertexList::PrepareDraw(bool isStatic)
{
    NotePeak();
    if (m_vertices.empty() || m_indices.empty() || !m_device)
    {
        return false;
    }
    // Only dynamic buffers are replaced when outgrown. A buffer for 400 vertices has 20800 bytes;
    // at 404 vertices a growable list needs 21008, so both buffers are made anew.
    const bool tooSmall =
        !isStatic && m_vertexBuffer && m_indexBuffer &&
        (m_vertexBuffer->GetDesc().byteWidth < m_vertices.size() * kStride ||
         m_indexBuffer->GetDesc().byteWidth < m_indices.size() * sizeof(uint16_t));
    if (!m_vertexBuffer || tooSmall)
    {
        CreateBuffers(isStatic);
    }
    if (!isStatic)
    {
        UploadBuffers();
    }
    // Checked again because CreateBuffers may have returned early.
    if (!m_vertexBuffer || !m_indexBuffer)
    {
        return false;
    }
    ContextLock lock;
    m_device->LockContext(lock);
    gpu::Context* context = lock.GetContext();
    if (!context)
    {
        return false;
    }
    context->BindIndexBuffer(m_indexBuffer.get(), gpu::Format::R16Uint, 0);
    gpu::Buffer* buffer = m_vertexBuffer.get();
    const uint32_t stride = kStride;
    const uint32_t offset = 0;
    context->BindVertexBuffers(0, 1, &buffer, &stride, &offset);
    context->SetTopology(gpu::Topology::TriangleList);
    return true;
}

// Mode 4 sets the distance-field variable to 1 and the other modes to 0. Mode 1 sets the colour
// variable to all ones, modes 0, 2 and 4 to zeros, and mode 3 leaves it at its earlier value.
// Modes outside 0 to 4 set neither.
void QuadBatchVertexList::SetPerModeVariables(RenderShader* shader, int32_t blendMode,
                                              int32_t colorIndex, int32_t distanceFieldIndex)
{
    if (blendMode < 0 || blendMode > 4)
    {
        return;
    }
    if (distanceFieldIndex >= 0)
    {
        shader->SetVariable(distanceFieldIndex, blendMode == 4 ? 1.0f : 0.0f);
    }
    if (colorIndex >= 0 && blendMode != 3)
    {
        const float v = blendMode == 1 ? 1.0f : 0.0f;
        shader->SetVariable(colorIndex, Color(v, v, v, v));
    }
}

void QuadBatchVertexList::Draw(bool isStatic, RenderShader* shader, int32_t textureIndex,
                               int32_t colorIndex, int32_t distanceFieldIndex)
{
    if (!shader || !PrepareDraw(isStatic))
    {
        return;
    }
    for (const QuadBatchRange& range : m_ranges)
    {
        m_device->SetBlendMode(static_cast<BlendMode>(range.blendMode));
        shader->SetTexture(textureIndex, range.texture);
        SetPerModeVariables(shader, range.blendMode, colorIndex, distanceFieldIndex);
        // Commits after the variables of this range are set and before its draw, so that the draw
        // sees them.
        shader->CommitConstantBuffers();
        // Taken only now and released at the end of each pass, so the next range's state setters
        // run without the lock.
        ContextLock lock;
        m_device->LockContext(lock);
        if (gpu::Context* context = lock.GetContext())
        {
            context->DrawIndexed(static_cast<uint32_t>(range.end - range.first),
                                 static_cast<uint32_t>(range.first), 0);
        }
    }
}

// One call is enough because the ranges are consecutive: the span from the first range's start to
// the last one's end covers all the indices. The empty check comes first, as front() and back()
// need at least one range.
void QuadBatchVertexList::DrawRange(bool isStatic, RenderShader* shader)
{
    if (!shader || m_ranges.empty() || !PrepareDraw(isStatic))
    {
        return;
    }
    shader->CommitConstantBuffers();
    ContextLock lock;
    m_device->LockContext(lock);
    if (gpu::Context* context = lock.GetContext())
    {
        const int32_t first = m_ranges.front().first;
        context->DrawIndexed(static_cast<uint32_t>(m_ranges.back().end - first),
                             static_cast<uint32_t>(first), 0);
    }
}
