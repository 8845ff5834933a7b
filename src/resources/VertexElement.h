#pragma once
// One element of a model's vertex declaration: where it sits in a vertex,
// how many components of which kind it has, and what it means.
#include <cstdint>

enum VertexSemantic : int32_t
{
    kVertexSemanticPosition = 0,
    kVertexSemanticNormal = 1,
    kVertexSemanticTexCoord0 = 2,
    kVertexSemanticTexCoord1 = 3,
    kVertexSemanticColor0 = 4,
    kVertexSemanticColor1 = 5,
};

enum VertexComponentKind : int32_t
{
    kVertexComponentUnsignedByte = 0,
    kVertexComponentFloat = 1,
    kVertexComponentNone = 3, // a default-constructed element
};

// "POSITION", "NORMAL", "TEXCOORD0", "TEXCOORD1", "COLOR0", "COLOR1"; "" for
// any other value.
const char* VertexSemanticName(int32_t semantic);

struct VertexElement
{
    VertexElement() = default;
    VertexElement(VertexSemantic semantic_, VertexComponentKind kind, int32_t count,
                  uint16_t offset_)
        : offset(offset_), componentCount(count), componentKind(kind), semantic(semantic_)
    {
    }

    uint16_t offset = 0; // bytes from the start of the vertex
    int16_t stream = 0;
    uint8_t reserved = 0;
    int32_t componentCount = 0;
    VertexComponentKind componentKind = kVertexComponentNone;
    int32_t reserved2 = 0;
    VertexSemantic semantic = kVertexSemanticPosition;

    bool operator==(const VertexElement&) const = default;
};
