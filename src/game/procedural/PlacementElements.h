#pragma once
// The placement element kinds: one image, model or puppet at every point of
// a procedural run, or a strip of texture tiles laid along the whole path.
// They keep the base filter, so their children run on the same points after
// them. Every Emit does nothing while its resource id is 0.
//
// Bodies: the three Place kinds start with the PlaceElement part (int32
// version; at 2: orientation mode, offset matrix), then their own part (an
// int32 version and, at the one version each reads, its fields). A part of
// another version leaves its fields at their defaults and the next part is
// read all the same.
#include <cstdint>
#include <vector>

#include "core/Color.h"
#include "core/Matrix.h"
#include "game/objects/SkinSelection.h"
#include "game/procedural/ProceduralElement.h"

// An offset and an orientation mode that turn a point's frame into the item's
// frame: offset x frame, then stood up by a quarter turn about X (mode 1),
// also turned a quarter about Z first (mode 2), or left (any other mode).
class PlaceElement : public ProceduralElement
{
public:
    Matrix ComputeTransform(const Matrix& point) const;

    int32_t orientationMode = 1;
    Matrix offset;

protected:
    using ProceduralElement::ProceduralElement;
    void LoadPlacePart(BinaryReader& reader);
};

// One image per point, its colour drawn between colour A and B (one draw per
// point even when they are equal). Image part version 4: image, size,
// aspect, blend mode, colour A, colour B, vertex value.
class PlaceImageElement : public PlaceElement
{
public:
    PlaceImageElement() : PlaceElement(ProceduralElementType::PlaceImage) {}
    void Load(BinaryReader& reader, RecordReadState& state) override;
    void Emit(ProceduralContext& context, IProceduralResult& result) const override;
    void CollectPreloads(ObjectId batch, RenderBuffer& buffer,
                         ITemplateLoader* extra) const override;

    float aspect = 1.0f;
    float size = 1.0f;
    int32_t blendMode = 3;
    uint32_t image = 0;
    Color colorA{1.0f, 1.0f, 1.0f, 1.0f};
    Color colorB{1.0f, 1.0f, 1.0f, 1.0f};
    float vertexValue = 0.0f;
};

// One model per point; no draws. Model part version 2 or below: the model;
// at 2 also the spawn flags.
class PlaceModelElement : public PlaceElement
{
public:
    PlaceModelElement() : PlaceElement(ProceduralElementType::PlaceModel) {}
    void Load(BinaryReader& reader, RecordReadState& state) override;
    void Emit(ProceduralContext& context, IProceduralResult& result) const override;
    void CollectPreloads(ObjectId batch, RenderBuffer& buffer,
                         ITemplateLoader* extra) const override;

    uint32_t model = 0;
    int32_t spawnFlags = 6;
};

// One puppet per point; draws per point: colour, start time, speed, then the
// skin choices. Puppet part version 5: puppet, animation name, colour A,
// colour B, speed range, time range, vertex value, skin selections (an int32
// count checked against the bytes left, then the records).
class PlacePuppetElement : public PlaceElement
{
public:
    PlacePuppetElement() : PlaceElement(ProceduralElementType::PlacePuppet) {}
    void Load(BinaryReader& reader, RecordReadState& state) override;
    void Emit(ProceduralContext& context, IProceduralResult& result) const override;
    void CollectPreloads(ObjectId batch, RenderBuffer& buffer,
                         ITemplateLoader* extra) const override;

    uint32_t puppet = 0;
    uint32_t animation = 0;
    Color colorA{1.0f, 1.0f, 1.0f, 1.0f};
    Color colorB{1.0f, 1.0f, 1.0f, 1.0f};
    float vertexValue = 0.0f;
    float speedMin = 1.0f;
    float speedMax = 1.0f;
    float timeMin = 0.0f;
    float timeMax = 0.0f;
    std::vector<RandomSkinSelection> skinSelections;
};

// Tiles of aspect x size along the path from its start, each framed by the
// path's frame where it starts, the last one cut to what is left; no draws.
// A tile length of 0 or less (or not a number) lays nothing, and a strip
// stops after kMaxPoints tiles. Version 2: texture, size, aspect,
// orientation (1 stands the tiles up by a quarter turn about X), vertex
// value.
class TilingTextureElement : public ProceduralElement
{
public:
    TilingTextureElement() : ProceduralElement(ProceduralElementType::TilingTexture) {}
    void Load(BinaryReader& reader, RecordReadState& state) override;
    void Emit(ProceduralContext& context, IProceduralResult& result) const override;
    void CollectPreloads(ObjectId batch, RenderBuffer& buffer,
                         ITemplateLoader* extra) const override;

    uint32_t texture = 0;
    float aspect = 1.0f;
    float size = 1.0f;
    int32_t orientation = 1;
    float vertexValue = 0.0f;
};

// Reads an int32 count and that many skin selection records; a count that is
// negative or cannot fit in the bytes left fails the reader and keeps none.
void ReadSkinSelections(BinaryReader& reader, RecordReadState& state,
                        std::vector<RandomSkinSelection>& selections);
