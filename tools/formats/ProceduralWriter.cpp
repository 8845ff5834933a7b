/*
 * Builds procedural element trees from the inside out. A body builder makes the bytes of one
 * element kind, ProceduralRecord pairs them with a type and children, and BuildProceduralElement
 * flattens the tree recursively for BuildProceduralFile, which adds the file header and the root
 * count. Bodies are opaque by then: nothing checks that a body suits its type. Body versions are
 * int32s, and a version that a builder does not handle leaves out the fields that depend on it.
 */
#include "formats/ProceduralWriter.h"

#include "formats/ByteBuilder.h"

namespace formats
{

namespace
{

void ProceduralWriterWriteVector(ByteBuilder& out, const Vector3& v)
{
    out.F32(v.x).F32(v.y).F32(v.z);
}

// This part has its own version, separate from that of the body it opens. Any value but 2 writes
// the version alone, without the mode and the offset values.
void WritePlacePart(ByteBuilder& out, const PlacePart& part)
{
    out.I32(part.version);
    if (part.version == 2)
    {
        out.I32(part.orientationMode);
        for (const float value : part.offset.m)
        {
            out.F32(value);
        }
    }
}

} // namespace

std::vector<uint8_t> BuildProceduralElement(const ProceduralElementRecord& record)
{
    ByteBuilder out;
    out.I32(record.recordVersion).I32(record.type).Bytes(record.body);
    out.I32(record.childCount.value_or(static_cast<int32_t>(record.children.size())));
    // A child is written whole, with its own descendants, before the next one starts. A root with
    // children A and B, where A has a child C, comes out as root, A, C, B. A childCount override
    // changes the number written, not this loop.
    for (const ProceduralElementRecord& child : record.children)
    {
        out.Bytes(BuildProceduralElement(child));
    }
    return out.Get();
}

// recordVersion and childCount keep their defaults here; a damaged record is made by changing them
// on the result. The body and children are taken by value and moved on, so a caller can hand over
// temporaries without copying the subtree.
ProceduralElementRecord ProceduralRecord(int32_t type, std::vector<uint8_t> body,
                                         std::vector<ProceduralElementRecord> children)
{
    ProceduralElementRecord record;
    record.type = type;
    record.body = std::move(body);
    record.children = std::move(children);
    return record;
}

std::vector<uint8_t> BuildProceduralFile(const ProceduralFileRecord& record)
{
    ByteBuilder out;
    // The file and list versions are single bytes, while the records below them use int32
    // versions. Neither byte changes what is written after it.
    out.I32(record.base).U8(record.version).U8(record.listVersion);
    out.I32(record.rootCount.value_or(static_cast<int32_t>(record.roots.size())));
    for (const ProceduralElementRecord& root : record.roots)
    {
        out.Bytes(BuildProceduralElement(root));
    }
    return out.Get();
}

std::vector<uint8_t> BuildFolderBody(int32_t version, const std::string& name)
{
    ByteBuilder out;
    out.I32(version);
    if (version == 2)
    {
        out.String(name);
    }
    return out.Get();
}

std::vector<uint8_t> BuildVersionOnlyBody(int32_t version)
{
    return ByteBuilder().I32(version).Get();
}

std::vector<uint8_t> BuildRepeatBody(const RepeatBody& body)
{
    ByteBuilder out;
    out.I32(body.version);
    if (body.version == 2)
    {
        out.F32(body.spacing).I32(body.mode).U8(body.keepFirst ? 1 : 0).U8(body.keepLast ? 1 : 0);
    }
    return out.Get();
}

std::vector<uint8_t> BuildTransformBody(const TransformBody& body)
{
    ByteBuilder out;
    out.I32(body.version);
    // Versions 0 and 1 share one layout of nine floats, 40 bytes with the version. A version such
    // as 2 writes only its own 4 bytes.
    if (body.version <= 1)
    {
        ProceduralWriterWriteVector(out, body.translation);
        ProceduralWriterWriteVector(out, body.rotation);
        ProceduralWriterWriteVector(out, body.scale);
    }
    return out.Get();
}

std::vector<uint8_t> BuildRandomBody(const RandomBody& body)
{
    ByteBuilder out;
    out.I32(body.version);
    if (body.version <= 1)
    {
        out.U8(body.perPoint ? 1 : 0);
    }
    return out.Get();
}

std::vector<uint8_t> BuildPlaceImageBody(const PlaceImageBody& body)
{
    ByteBuilder out;
    // The place part goes ahead of the body's own version, and the two are independent: a place
    // version other than 2 shortens that part but still leaves the image fields in full.
    WritePlacePart(out, body.place);
    out.I32(body.version);
    if (body.version == 4)
    {
        out.String(body.image).F32(body.size).F32(body.aspect).I32(body.blendMode);
        out.U32(body.colorA).U32(body.colorB).F32(body.vertexValue);
    }
    return out.Get();
}

std::vector<uint8_t> BuildPlaceModelBody(const PlaceModelBody& body)
{
    ByteBuilder out;
    WritePlacePart(out, body.place);
    out.I32(body.version);
    // The two checks overlap on purpose of layout: version 1 writes the path, version 2 the path
    // and the spawn flags, and version 3 neither.
    if (body.version <= 2)
    {
        out.String(body.model);
    }
    if (body.version == 2)
    {
        out.I32(body.spawnFlags);
    }
    return out.Get();
}

std::vector<uint8_t> BuildPlacePuppetBody(const PlacePuppetBody& body)
{
    ByteBuilder out;
    WritePlacePart(out, body.place);
    out.I32(body.version);
    if (body.version != 5)
    {
        return out.Get();
    }
    out.String(body.puppet).String(body.animation).U32(body.colorA).U32(body.colorB);
    out.F32(body.speedMin).F32(body.speedMax).F32(body.timeMin).F32(body.timeMax);
    out.F32(body.vertexValue);
    // The skin selections close the body, and skinCount is handed on beside the list so that their
    // count can be given apart from it.
    out.Bytes(BuildRandomSkinSelections(body.skins, body.skinCount));
    return out.Get();
}

std::vector<uint8_t> BuildTilingTextureBody(const TilingTextureBody& body)
{
    ByteBuilder out;
    out.I32(body.version);
    if (body.version == 2)
    {
        out.String(body.texture).F32(body.size).F32(body.aspect).I32(body.orientation);
        out.F32(body.vertexValue);
    }
    return out.Get();
}

std::vector<uint8_t> BuildLaneMeshBody(const LaneMeshBody& body)
{
    ByteBuilder out;
    out.I32(body.version);
    if (body.version != 3 && body.version != 4)
    {
        return out.Get();
    }
    out.F32(body.startLength).F32(body.endLength);
    out.F32(body.startFrontHeight).F32(body.middleFrontHeight).F32(body.endFrontHeight);
    out.F32(body.endFaceHeight);
    // No count goes before the texture paths, so their number is a fixed part of the layout, and
    // an unused one still needs its string written.
    for (const std::string& texture : body.textures)
    {
        out.String(texture);
    }
    // The extra float comes last, so versions 3 and 4 are alike up to the end of the textures
    // except for the version number.
    if (body.version == 4)
    {
        out.F32(body.frontOffset);
    }
    return out.Get();
}

} // namespace formats
