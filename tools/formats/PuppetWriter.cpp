/*
 * Serialises puppet files from nested descriptions. The kind builders return the bytes that a node
 * description carries; the node writer sets them between the node's common fields and its
 * children, and the file writer places the root node first, then the animations and the lists that
 * later versions add. No state is kept between calls: each function returns a new vector that its
 * caller appends. File, node, transform, kind and animation versions are separate values, so any
 * combination can be written.
 */
#include "formats/PuppetWriter.h"

#include <utility>

#include "formats/ByteBuilder.h"

namespace formats
{

// The braces make a vector of one element holding the version, not a vector of that many zeros.
std::vector<uint8_t> PuppetKind::Plain(uint8_t version)
{
    return {version};
}

// The gates add up, one float each: 1 byte at version 1, 5 at version 2 and 13 from version 4.
std::vector<uint8_t> PuppetKind::Bone(uint8_t version, float length, float mass, float damping)
{
    ByteBuilder out;
    out.U8(version);
    if (version >= 2)
    {
        out.F32(length);
    }
    if (version >= 3)
    {
        out.F32(mass);
    }
    if (version >= 4)
    {
        out.F32(damping);
    }
    return out.Get();
}

// Version 1 is the version byte alone, and version 2 stops after the depth, dropping height and
// aspect.
std::vector<uint8_t> PuppetKind::Image(uint8_t version, const std::string& texture, uint8_t flip,
                                       uint8_t blendMode, float depth, float height, float aspect)
{
    ByteBuilder out;
    out.U8(version);
    if (version >= 2)
    {
        out.String(texture).U8(flip).U8(blendMode).F32(depth);
    }
    if (version >= 3)
    {
        out.F32(height).F32(aspect);
    }
    return out.Get();
}

std::vector<uint8_t> PuppetKind::CameraShake(bool oneOff, float radius)
{
    ByteBuilder out;
    out.U8(1).U8(oneOff ? 1 : 0).F32(radius);
    return out.Get();
}

std::vector<uint8_t> PuppetKind::Sound(bool oneOff, const std::string& event)
{
    ByteBuilder out;
    out.U8(1).U8(oneOff ? 1 : 0).String(event);
    return out.Get();
}

std::vector<uint8_t> PuppetKind::VisFX(uint8_t version, bool oneOff, const std::string& effect,
                                       float depth)
{
    ByteBuilder out;
    out.U8(version).U8(oneOff ? 1 : 0).String(effect);
    if (version >= 2)
    {
        out.F32(depth);
    }
    return out.Get();
}

std::vector<uint8_t> PuppetKind::SkinSelector(const std::string& selector, const std::string& skin)
{
    ByteBuilder out;
    out.U8(1).String(selector).String(skin);
    return out.Get();
}

std::vector<uint8_t> PuppetKind::Light(int32_t kind)
{
    ByteBuilder out;
    out.U8(1).I32(kind);
    return out.Get();
}

std::vector<uint8_t> PuppetKind::Arc(const std::string& texture, uint8_t flip, uint8_t blendMode,
                                     float depth, float innerRadius, float outerRadius,
                                     int32_t repeats, int32_t segments)
{
    ByteBuilder out;
    out.U8(1).String(texture).U8(flip).U8(blendMode).F32(depth).F32(innerRadius);
    out.F32(outerRadius).I32(repeats).I32(segments);
    return out.Get();
}

std::vector<uint8_t> PuppetKind::ContentFilter(uint32_t mask)
{
    ByteBuilder out;
    out.U8(1).U32(mask);
    return out.Get();
}

std::vector<uint8_t> PuppetKind::Text(int32_t fontSlot, float size, float boxWidth, float boxHeight,
                                      int32_t horizontalAlignment, int32_t verticalAlignment,
                                      int32_t textId)
{
    ByteBuilder out;
    out.U8(1).I32(fontSlot).F32(size).F32(boxWidth).F32(boxHeight);
    out.I32(horizontalAlignment).I32(verticalAlignment).I32(textId);
    return out.Get();
}

// The layout is that of the camera shake, so a change to that builder changes this record too.
std::vector<uint8_t> PuppetKind::ChromaticAberration(bool oneOff, float radius)
{
    return CameraShake(oneOff, radius);
}

std::vector<uint8_t> PuppetKind::VignetteOverride(float radius, float softness, float opacity)
{
    ByteBuilder out;
    out.U8(1).F32(radius).F32(softness).F32(opacity);
    return out.Get();
}

std::vector<uint8_t> PuppetKind::ColorGradingOverride(const std::string& table)
{
    ByteBuilder out;
    out.U8(1).String(table);
    return out.Get();
}

// Writes the node's own fields and then each child's whole record, depth first, so nesting alone
// tells the parent. The gates follow field order, not version order: the added colour of version 6
// comes before the value of version 4.
std::vector<uint8_t> PuppetWriter::Node(const PuppetNodeDesc& node)
{
    ByteBuilder out;
    out.U8(node.version).I32(node.type);
    if (node.version >= 2)
    {
        out.I32(node.id);
    }
    out.String(node.name);
    // From version 3 three bools share one int32: visible and freeHead without dynamic give 5.
    // Older versions write one byte for visibility and drop the other two.
    if (node.version >= 3)
    {
        out.I32((node.visible ? 1 : 0) | (node.dynamic ? 2 : 0) | (node.freeHead ? 4 : 0));
    }
    else
    {
        out.U8(node.visible ? 1 : 0);
    }
    // The transform has its own version, independent of the node's; above 1 its five floats are
    // left out.
    out.I32(node.transformVersion);
    if (node.transformVersion <= 1)
    {
        out.F32(node.x).F32(node.y).F32(node.angle).F32(node.sx).F32(node.sy);
    }
    out.U32(node.color);
    if (node.version >= 6)
    {
        out.U32(node.addColor);
    }
    out.U32(node.inheritFlags);
    if (node.version >= 4)
    {
        out.F32(node.value);
    }
    if (node.version >= 5)
    {
        out.F32(node.lightParameter1).F32(node.lightParameter2);
    }
    if (node.version >= 7)
    {
        out.F32(node.skewX).F32(node.skewY);
    }
    out.Bytes(node.kind);
    // A negative declared count selects the real number of children. A declared 3 with one child
    // writes 3 and then a single child record.
    out.I32(node.declaredChildCount >= 0 ? static_cast<int32_t>(node.declaredChildCount)
                                         : static_cast<int32_t>(node.children.size()));
    for (const PuppetNodeDesc& child : node.children)
    {
        out.Bytes(Node(child));
    }
    return out.Get();
}

// Version 1 writes its number and a zero, dropping the track sets. Version 2 puts the sets after
// that zero; from version 3 the zero is gone and the loop start follows the sets.
std::vector<uint8_t> PuppetWriter::Animation(const PuppetAnimationDesc& animation)
{
    ByteBuilder out;
    out.I32(animation.version);
    if (animation.version <= 2)
    {
        out.I32(0);
    }
    if (animation.version >= 2)
    {
        out.I32(static_cast<int32_t>(animation.trackSets.size()));
        for (const PuppetTrackSetDesc& set : animation.trackSets)
        {
            // A set for node 7 with two tracks begins with 7, 0, 2.
            out.I32(set.nodeId).I32(0).I32(static_cast<int32_t>(set.tracks.size()));
            for (const PuppetTrackDesc& track : set.tracks)
            {
                out.I32(track.type).Bytes(track.record);
            }
        }
    }
    if (animation.version >= 3)
    {
        out.F32(animation.loopStart);
    }
    return out.Get();
}

std::vector<uint8_t> PuppetWriter::File(const PuppetFileDesc& file)
{
    ByteBuilder out;
    out.I32(file.version).Bytes(Node(file.root));
    out.I32(static_cast<int32_t>(file.animations.size()));
    for (const PuppetAnimationDesc& animation : file.animations)
    {
        // The name is written here, so the animation's own bytes begin with its version.
        out.String(animation.name).Bytes(Animation(animation));
    }
    if (file.version >= 2)
    {
        out.I32(static_cast<int32_t>(file.drawList.size()));
        for (int32_t id : file.drawList)
        {
            out.I32(id);
        }
    }
    if (file.version >= 3)
    {
        out.I32(static_cast<int32_t>(file.skinSelectors.size()));
        for (const PuppetSkinSelectorDesc& selector : file.skinSelectors)
        {
            out.String(selector.name);
            // Version 5 adds no section of its own: its index goes inside each selector, between
            // the name and the skin count.
            if (file.version >= 5)
            {
                out.I32(selector.defaultIndex);
            }
            out.I32(static_cast<int32_t>(selector.skins.size()));
            for (const std::string& skin : selector.skins)
            {
                out.String(skin);
            }
        }
    }
    if (file.version >= 4)
    {
        out.F32(file.boundsMin.x).F32(file.boundsMin.y).F32(file.boundsMin.z);
        out.F32(file.boundsMax.x).F32(file.boundsMax.y).F32(file.boundsMax.z);
    }
    // Appended at any file version, after the last section that version has.
    out.Bytes(file.trailing);
    return out.Get();
}

// The kind bytes are taken by value and moved in, so a builder's result passed directly is not
// copied. Fields not set here keep the description's defaults.
PuppetNodeDesc MakePuppetNode(int32_t type, const std::string& name, int32_t id,
                              std::vector<uint8_t> kind)
{
    PuppetNodeDesc node;
    node.type = type;
    node.name = name;
    node.id = id;
    node.kind = std::move(kind);
    return node;
}

} // namespace formats
