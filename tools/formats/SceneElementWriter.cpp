/*
 * Serialises scene element trees depth first, each record holding its children whole between its
 * child count and its layer. A body builder first turns the fields of one kind into bytes, and
 * BuildSceneElement then copies those bytes in unexamined, so a record's type and body are not
 * checked against each other. The body builders write the version byte first and let it decide
 * which fields follow.
 */
#include "formats/SceneElementWriter.h"

#include "formats/ByteBuilder.h"

namespace formats
{

namespace
{

// Low word first: 0x0000000100000002 goes out as the word 2, then the word 1.
void U64(ByteBuilder& out, uint64_t value)
{
    out.U32(static_cast<uint32_t>(value)).U32(static_cast<uint32_t>(value >> 32));
}

} // namespace

std::vector<uint8_t> BuildSceneElement(const SceneElementRecord& record)
{
    ByteBuilder out;
    out.U8(record.recordVersion).I32(record.type);
    for (const float value : record.transform.m)
    {
        out.F32(value);
    }
    out.I32(record.axisMode).Bytes(record.body);
    // The override changes the number alone. With two children and a childCount of 5, the field
    // says 5 and two records follow.
    out.I32(record.childCount.value_or(static_cast<int32_t>(record.children.size())));
    for (const SceneElementRecord& child : record.children)
    {
        out.Bytes(BuildSceneElement(child));
    }
    // Comes after the whole subtree, so a reader has to consume the children before it can find
    // the layer.
    out.I32(record.layer);
    return out.Get();
}

std::vector<uint8_t> BuildSceneTree(const SceneElementRecord& root, uint8_t version)
{
    ByteBuilder out;
    out.U8(version).Bytes(BuildSceneElement(root));
    return out.Get();
}

SceneElementRecord SceneRecord(int32_t type, std::vector<uint8_t> body, const Vector3& at,
                               std::vector<SceneElementRecord> children)
{
    SceneElementRecord record;
    record.type = type;
    record.body = std::move(body);
    // Elements 12 to 14 are the translation; the other thirteen stay as a default Matrix has them.
    record.transform.m[12] = at.x;
    record.transform.m[13] = at.y;
    record.transform.m[14] = at.z;
    record.children = std::move(children);
    return record;
}

std::vector<uint8_t> BuildSceneFolderBody(const SceneFolderBody& body)
{
    ByteBuilder out;
    out.U8(body.version);
    if (body.version < 3 || body.version > 6)
    {
        return out.Get();
    }
    out.String(body.name).U32(body.minDifficulty).U32(body.maxDifficulty);
    out.U32(body.minProgress).U32(body.maxProgress);
    // Version 4 keeps the low 32 bits of each set, so 0x100000001 is written as 1. Version 3 takes
    // neither branch and goes from the progress range straight to the end.
    if (body.version == 4)
    {
        out.U32(static_cast<uint32_t>(body.requiredBits0));
        out.U32(static_cast<uint32_t>(body.requiredBits1));
    }
    else if (body.version >= 5)
    {
        U64(out, body.requiredBits0);
        U64(out, body.requiredBits1);
    }
    if (body.version == 6)
    {
        out.U8(body.useMask1);
    }
    return out.Get();
}

std::vector<uint8_t> BuildScenePuppetBody(const ScenePuppetBody& body)
{
    ByteBuilder out;
    out.U8(body.version);
    if (body.version != 5)
    {
        return out.Get();
    }
    out.String(body.puppet).String(body.animation).U32(body.colorA).U32(body.colorB);
    out.F32(body.speedMin).F32(body.speedMax).F32(body.timeMin).F32(body.timeMax);
    out.U8(body.sharedClock).F32(body.vertexValue).I32(body.flipMode);
    // The skin block closes the body. An unset skinCount is passed on unset, which leaves the
    // number to the skin writer.
    out.Bytes(BuildRandomSkinSelections(body.skins, body.skinCount));
    return out.Get();
}

std::vector<uint8_t> BuildSceneImageBody(const SceneImageBody& body)
{
    ByteBuilder out;
    out.U8(body.version);
    if (body.version != 6)
    {
        return out.Get();
    }
    out.String(body.texture).F32(body.size).F32(body.aspect).F32(body.widthScale);
    out.I32(body.blendMode).U32(body.color).I32(body.columns).I32(body.rows);
    out.F32(body.vertexValue).I32(body.flipMode);
    return out.Get();
}

std::vector<uint8_t> BuildSceneModelBody(const SceneModelBody& body)
{
    ByteBuilder out;
    out.U8(body.version);
    // The two tests overlap: version 2 passes both and writes the model, then the flags. Version 3
    // passes neither and leaves a body of one byte.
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

std::vector<uint8_t> BuildScenePathBody(const std::string& path, uint8_t version)
{
    ByteBuilder out;
    out.U8(version);
    if (version <= 1)
    {
        out.String(path);
    }
    return out.Get();
}

std::vector<uint8_t> BuildSceneLightBody(const SceneLightBody& body)
{
    ByteBuilder out;
    out.U8(body.version);
    if (body.version == 2)
    {
        out.U32(body.color).F32(body.firstValue).F32(body.secondValue);
    }
    return out.Get();
}

std::vector<uint8_t> BuildSceneProceduralBody(const SceneProceduralBody& body)
{
    ByteBuilder out;
    out.U8(body.version);
    if (body.version == 3)
    {
        out.String(body.procedural);
        out.F32(body.endPosition.x).F32(body.endPosition.y).F32(body.endPosition.z);
        // The angles go out as given, in degrees, with no conversion.
        out.F32(body.endRotation.x).F32(body.endRotation.y).F32(body.endRotation.z);
    }
    return out.Get();
}

std::vector<uint8_t> BuildSceneEntityBody(const SceneEntityBody& body)
{
    ByteBuilder out;
    out.U8(body.version);
    if (body.version > 1)
    {
        return out.Get();
    }
    // As with child records, a false count does not change how many pairs follow it.
    out.I32(body.count.value_or(static_cast<int32_t>(body.candidates.size())));
    for (const auto& [path, weight] : body.candidates)
    {
        out.String(path).F32(weight);
    }
    return out.Get();
}

std::vector<uint8_t> BuildSceneLightShaftBody(const SceneLightShaftBody& body)
{
    ByteBuilder out;
    out.U8(body.version);
    if (body.version < 2 || body.version > 4)
    {
        return out.Get();
    }
    out.F32(body.width);
    // This float sits between the width and the length, so a reader that misjudges the version
    // finds every later field four bytes off. Versions 2 and 4 both come to 25 bytes and version 3
    // to 21, so the size alone does not tell 2 from 4.
    if (body.version == 2)
    {
        out.F32(body.dropped);
    }
    out.F32(body.length).F32(body.fade).U32(body.color).F32(body.textureWindow);
    if (body.version == 4)
    {
        out.F32(body.changePeriod);
    }
    return out.Get();
}

} // namespace formats
