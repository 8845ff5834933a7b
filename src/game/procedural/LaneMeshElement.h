#pragma once
// Dresses one depth lane along the path of a procedural run with textured
// quads: a walkable top one lane deep, a front face hanging below its near
// edge and a narrow strip leaning back from its far edge, laid in tiles of
// 3.072 along the path; caps of all three 0.768 long at the path's start
// and end; and an end face across the lane at the last point. Even and odd
// lanes (the context's lane) use different top and back-strip textures, so
// neighbouring lanes read as separate bands. Every quad is an opaque white
// image; a quad whose texture is 0 is added all the same. It draws no random
// numbers, and a strip stops after kMaxPoints tiles.
//
// Body: int32 version; versions 3 and 4 read the start and end lengths, the
// start, middle and end front heights, the end face height and the 16
// texture paths; version 4 then the front offset. Other versions leave the
// defaults.
#include <cstdint>

#include "core/Matrix.h"
#include "game/procedural/ProceduralElement.h"

class LaneMeshElement : public ProceduralElement
{
public:
    // Texture indices; the pairs are (even lane, odd lane).
    enum TextureIndex : int32_t
    {
        kStartFront = 0,
        kMiddleFront = 1,
        kEndFront = 2,
        kEndFace = 3,
        kStartTop = 4,
        kMiddleTop = 6,
        kEndTop = 8,
        kStartBack = 10,
        kMiddleBack = 12,
        kEndBack = 14,
        kTextureCount = 16,
    };
    static constexpr float kLaneSpacing = 2.0f;
    static constexpr float kTileLength = 3.072f;
    static constexpr float kCapLength = 0.768f;

    LaneMeshElement() : ProceduralElement(ProceduralElementType::LaneMesh) {}
    void Load(BinaryReader& reader, RecordReadState& state) override;
    void Emit(ProceduralContext& context, IProceduralResult& result) const override;
    // All 16 textures, the even ones first.
    void CollectPreloads(ObjectId batch, RenderBuffer& buffer,
                         ITemplateLoader* extra) const override;

    float startFrontHeight = 1.0f;
    float middleFrontHeight = 1.0f;
    float endFrontHeight = 1.0f;
    float endFaceHeight = 1.0f;
    uint32_t textures[kTextureCount] = {};
    float startLength = 0.0f;
    float endLength = 0.0f;
    float frontOffset = 0.0f;
};
