/*
 * Serializes sprite files from the inside out: SpriteKind makes the type-specific bytes, a node
 * description carries them beside its encoded curves, and File calls NodeSet, which calls Node.
 * Curves and kinds arrive as finished bytes and are copied in without lengths or checks. The
 * declared counts change the number written, never how many items follow it.
 */
#include "formats/SpriteWriter.h"

#include <utility>

#include "formats/ByteBuilder.h"

namespace formats
{

std::vector<uint8_t> SpriteKind::Quad(const std::vector<SpriteFrameDesc>& frames,
                                      const std::vector<uint8_t>& frameIndex,
                                      int64_t declaredFrameCount)
{
    ByteBuilder out;
    // A negative declared count means the real one. The parameter is 64 bits wide so that a
    // negative count can still be written: 4294967295 passes the test and is stored as -1.
    out.I32(1).I32(declaredFrameCount >= 0 ? static_cast<int32_t>(declaredFrameCount)
                                           : static_cast<int32_t>(frames.size()));
    for (const SpriteFrameDesc& frame : frames)
    {
        out.I32(frame.version);
        // A frame version above 4 stores only its version, yet the frame stays in the count.
        if (frame.version > 4)
        {
            continue;
        }
        out.String(frame.texture).F32(frame.size).F32(frame.aspect).I32(frame.layer);
        if (frame.version >= 2)
        {
            out.F32(frame.offsetX).F32(frame.offsetY);
        }
        // The z offset, added in version 4, goes before the flip of version 3. After the texture
        // name a frame takes 12 bytes at version 1, 20 at 2, 24 at 3 and 28 at 4.
        if (frame.version >= 4)
        {
            out.F32(frame.offsetZ);
        }
        if (frame.version >= 3)
        {
            out.I32(frame.flip);
        }
    }
    out.Bytes(frameIndex);
    return out.Get();
}

std::vector<uint8_t> SpriteKind::Polygon(const std::vector<SpritePolygonVertexDesc>& vertices,
                                         const std::vector<uint16_t>& indices)
{
    ByteBuilder out;
    out.I32(1).I32(static_cast<int32_t>(vertices.size()));
    for (const SpritePolygonVertexDesc& v : vertices)
    {
        out.F32(v.x).F32(v.y).U32(v.argb);
    }
    // The count is in triangles and rounds down, but every index is written: 7 indices state 2
    // triangles and leave one index over, so pass a multiple of three.
    out.I32(static_cast<int32_t>(indices.size() / 3));
    for (uint16_t index : indices)
    {
        out.U16(index);
    }
    return out.Get();
}

std::vector<uint8_t> SpriteKind::VisFX(int32_t version, const std::string& effect, bool oneOff,
                                       const std::vector<uint8_t>& active,
                                       const std::vector<uint8_t>& value)
{
    ByteBuilder out;
    out.I32(version).String(effect);
    // At version 1 the flag is dropped, and the first curve follows the effect name directly.
    if (version >= 2)
    {
        out.U8(oneOff ? 1 : 0);
    }
    out.Bytes(active).Bytes(value);
    return out.Get();
}

std::vector<uint8_t> SpriteKind::Sound(const std::string& event, bool oneOff,
                                       const std::vector<uint8_t>& active,
                                       const std::vector<uint8_t>& value)
{
    ByteBuilder out;
    out.I32(1).String(event).U8(oneOff ? 1 : 0).Bytes(active).Bytes(value);
    return out.Get();
}

std::vector<uint8_t> SpriteKind::CameraShake(bool oneOff, const std::vector<uint8_t>& active,
                                             const std::vector<uint8_t>& strength, float radius)
{
    ByteBuilder out;
    out.I32(1).U8(oneOff ? 1 : 0).Bytes(active).Bytes(strength).F32(radius);
    return out.Get();
}

std::vector<uint8_t> SpriteWriter::Node(const SpriteNodeDesc& node)
{
    ByteBuilder out;
    out.I32(node.version).I32(node.type).String(node.name);
    out.Bytes(node.position).Bytes(node.angle).Bytes(node.scale).Bytes(node.color);
    out.U32(node.flags);
    if (node.version >= 2)
    {
        out.U32(node.group);
    }
    // Nothing compares these bytes with the node's type; the caller must pair them, since the type
    // is all that tells how to read them.
    out.Bytes(node.kind);
    return out.Get();
}

std::vector<uint8_t> SpriteWriter::NodeSet(const SpriteNodeSetDesc& set)
{
    ByteBuilder out;
    out.I32(set.version);
    // A later version ends the record here, so length, nodes and parents are left out.
    if (set.version > 1)
    {
        return out.Get();
    }
    out.F32(set.length).I32(set.playMode);
    out.I32(set.declaredNodeCount >= 0 ? static_cast<int32_t>(set.declaredNodeCount)
                                       : static_cast<int32_t>(set.nodes.size()));
    for (const SpriteNodeDesc& node : set.nodes)
    {
        out.Bytes(Node(node));
    }
    // Parents follow all the nodes, one for each node really written. Three nodes with parents
    // {-1, 0} write -1, 0, -1, and entries beyond the last node are ignored.
    for (size_t i = 0; i < set.nodes.size(); ++i)
    {
        out.I32(i < set.parents.size() ? set.parents[i] : -1);
    }
    return out.Get();
}

std::vector<uint8_t> SpriteWriter::File(const SpriteFileDesc& file)
{
    ByteBuilder out;
    out.I32(file.version);
    out.I32(file.declaredSetCount >= 0 ? static_cast<int32_t>(file.declaredSetCount)
                                       : static_cast<int32_t>(file.sets.size()));
    for (const SpriteNodeSetDesc& set : file.sets)
    {
        // The name belongs to the file's entry, so the bytes NodeSet returns don't contain it. The
        // file version gates nothing: the sets follow whatever it is.
        out.String(set.name).Bytes(NodeSet(set));
    }
    return out.Get();
}

SpriteNodeDesc MakeSpriteNode(int32_t type, const std::string& name, std::vector<uint8_t> kind)
{
    // Fields not set here keep their defaults: version 3, constant curves and flags 31.
    SpriteNodeDesc node;
    node.type = type;
    node.name = name;
    node.kind = std::move(kind);
    return node;
}

SpriteNodeSetDesc MakeSpriteNodeSet(const std::string& name, std::vector<SpriteNodeDesc> nodes,
                                    std::vector<int32_t> parents, float length, int32_t playMode,
                                    int32_t version)
{
    // The declared node count stays at -1, so the set states its real number of nodes unless the
    // caller changes it afterwards.
    SpriteNodeSetDesc set;
    set.name = name;
    set.version = version;
    set.length = length;
    set.playMode = playMode;
    set.nodes = std::move(nodes);
    set.parents = std::move(parents);
    return set;
}

} // namespace formats
