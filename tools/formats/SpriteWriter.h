#pragma once
// Builds sprite files (little-endian) from a description of their node sets,
// nodes and kinds, with every version gate reachable: the file and node set
// versions (<= 1 known), each node's version (0-3: the group from 2, the
// inherit flags kept as written from 3), each quad frame's version (1-4) and
// the visual-effect kind's version (one-off from 2). Counts and parent
// indices can be anything, so tests build the broken files the reader must
// refuse.
//
// File: int32 version, int32 set count, per set a string name and a node set
// record: int32 version, float length, int32 play mode, int32 node count, the
// node records, the parent indices. A node record: int32 version, int32
// type, string name, four curve records (position, angle, scale, colour),
// uint32 flags, [>= 2] uint32 group, the kind's fields. Curve records as
// CurveWriter writes them. Written apart from the engine's readers so that
// fixtures check them rather than mirror them.
#include <cstdint>
#include <string>
#include <vector>

#include "core/Color.h"
#include "core/CurveTraits.h"
#include "core/Vector.h"
#include "formats/CurveWriter.h"

namespace formats
{

// A curve record of version 2 with these keys (weights 1) and the mode.
template <class T>
std::vector<uint8_t> CurveRecord(const std::vector<std::pair<float, T>>& keys, int32_t mode = 0)
{
    std::vector<CurveKey<T>> k;
    for (const auto& [time, value] : keys)
    {
        k.push_back({time, value, 1.0f});
    }
    return CurveWriter().Record(k, 2, mode).Bytes();
}

// A curve of one key: the value at every time.
template <class T> std::vector<uint8_t> ConstantCurve(const T& value)
{
    return CurveRecord<T>({{0.0f, value}});
}

struct SpriteFrameDesc
{
    int32_t version = 4;
    std::string texture;
    float size = 1.0f;
    float aspect = 1.0f;
    int32_t layer = 3;
    float offsetX = 0.0f, offsetY = 0.0f, offsetZ = 0.0f;
    int32_t flip = 0;
};

struct SpritePolygonVertexDesc
{
    float x = 0.0f, y = 0.0f;
    uint32_t argb = 0xFFFFFFFFu;
};

// The kind fields of each node type.
struct SpriteKind
{
    static std::vector<uint8_t> Quad(const std::vector<SpriteFrameDesc>& frames,
                                     const std::vector<uint8_t>& frameIndex,
                                     int64_t declaredFrameCount = -1);
    static std::vector<uint8_t> Polygon(const std::vector<SpritePolygonVertexDesc>& vertices,
                                        const std::vector<uint16_t>& indices);
    static std::vector<uint8_t> VisFX(int32_t version, const std::string& effect, bool oneOff,
                                      const std::vector<uint8_t>& active,
                                      const std::vector<uint8_t>& value);
    static std::vector<uint8_t> Sound(const std::string& event, bool oneOff,
                                      const std::vector<uint8_t>& active,
                                      const std::vector<uint8_t>& value);
    static std::vector<uint8_t> CameraShake(bool oneOff, const std::vector<uint8_t>& active,
                                            const std::vector<uint8_t>& strength, float radius);
};

struct SpriteNodeDesc
{
    int32_t version = 3;
    int32_t type = 0;
    std::string name;
    std::vector<uint8_t> position = ConstantCurve(Vector2(0.0f, 0.0f));
    std::vector<uint8_t> angle = ConstantCurve(0.0f);
    std::vector<uint8_t> scale = ConstantCurve(Vector2(1.0f, 1.0f));
    std::vector<uint8_t> color = ConstantCurve(Color(1.0f, 1.0f, 1.0f, 1.0f));
    uint32_t flags = 31;
    uint32_t group = 0; // written from version 2
    std::vector<uint8_t> kind;
};

struct SpriteNodeSetDesc
{
    std::string name;
    int32_t version = 1;
    float length = 1.0f;
    int32_t playMode = 0;
    std::vector<SpriteNodeDesc> nodes;
    // One per node; missing entries are written as -1 (roots).
    std::vector<int32_t> parents;
    int64_t declaredNodeCount = -1;
};

struct SpriteFileDesc
{
    int32_t version = 1;
    std::vector<SpriteNodeSetDesc> sets;
    int64_t declaredSetCount = -1;
};

struct SpriteWriter
{
    static std::vector<uint8_t> Node(const SpriteNodeDesc& node);
    static std::vector<uint8_t> NodeSet(const SpriteNodeSetDesc& set);
    static std::vector<uint8_t> File(const SpriteFileDesc& file);
};

SpriteNodeDesc MakeSpriteNode(int32_t type, const std::string& name,
                              std::vector<uint8_t> kind = {});
SpriteNodeSetDesc MakeSpriteNodeSet(const std::string& name, std::vector<SpriteNodeDesc> nodes,
                                    std::vector<int32_t> parents = {}, float length = 1.0f,
                                    int32_t playMode = 0, int32_t version = 1);

} // namespace formats
