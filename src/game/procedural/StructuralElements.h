#pragma once
// The structural element kinds: they shape the points handed down a
// procedural run and emit nothing themselves. Folders group, repeats resample
// the path at a spacing, the start and end kinds keep one point, in-between
// puts a point halfway along every segment, aim-up stands points upright,
// the transforms move points by a fixed or a random amount, and the random
// kind runs one child picked at random.
//
// Each body starts with an int32 version; a version the kind does not read
// leaves its defaults (see each Load). Degrees become radians through the
// float pi / 180.
#include <cstdint>

#include "core/Vector.h"
#include "game/procedural/ProceduralElement.h"

// Groups its children; they run on its points unchanged. Version 2 stores a
// name, which is read and dropped.
class FolderElement : public ProceduralElement
{
public:
    FolderElement() : ProceduralElement(ProceduralElementType::Folder) {}
    void Load(BinaryReader& reader, RecordReadState& state) override;
};

// Walks the path at the spacing (mode 0; any other mode but 1 as well), or
// at the spacing fitted to the path length (mode 1, which also appends the
// path's end point when the walk ends short of it), then drops the first or
// the last point when asked. A spacing of 0 or less (or not a number) gives
// no points; a walk stops at kMaxPoints. With fewer than two points there is
// no path to walk and no point comes out. Version 2: spacing, mode, keep
// first, keep last.
class RepeatElement : public ProceduralElement
{
public:
    RepeatElement() : ProceduralElement(ProceduralElementType::Repeat) {}
    void Load(BinaryReader& reader, RecordReadState& state) override;
    void FilterPoints(ProceduralContext& incoming, ProceduralPointList& out) const override;

    int32_t mode = 0;
    float spacing = 5.0f;
    bool keepFirst = true;
    bool keepLast = true;
};

// Turns every point upright (Z up) with its Y axis along the horizontal
// direction it had. A point whose Y axis is vertical (to within rounding) has
// no such direction and keeps its axes. The body is its version alone.
class AlwaysAimUpElement : public ProceduralElement
{
public:
    AlwaysAimUpElement() : ProceduralElement(ProceduralElementType::AlwaysAimUp) {}
    void Load(BinaryReader& reader, RecordReadState& state) override;
    void FilterPoints(ProceduralContext& incoming, ProceduralPointList& out) const override;
};

// The first point, if any. The body is its version alone.
class OnlyAtStartElement : public ProceduralElement
{
public:
    OnlyAtStartElement() : ProceduralElement(ProceduralElementType::OnlyAtStart) {}
    void Load(BinaryReader& reader, RecordReadState& state) override;
    void FilterPoints(ProceduralContext& incoming, ProceduralPointList& out) const override;
};

// The last point, if any. The body is its version alone.
class OnlyAtEndElement : public ProceduralElement
{
public:
    OnlyAtEndElement() : ProceduralElement(ProceduralElementType::OnlyAtEnd) {}
    void Load(BinaryReader& reader, RecordReadState& state) override;
    void FilterPoints(ProceduralContext& incoming, ProceduralPointList& out) const override;
};

// One point halfway along every segment, its Y axis pointing along the
// segment away from the segment's first point. Where that direction is
// zero (coincident points) or lies along the halfway frame's Z axis (to
// within rounding), the point keeps the axes of the segment's first point. The body is its
// version alone.
class InBetweenElement : public ProceduralElement
{
public:
    InBetweenElement() : ProceduralElement(ProceduralElementType::InBetween) {}
    void Load(BinaryReader& reader, RecordReadState& state) override;
    void FilterPoints(ProceduralContext& incoming, ProceduralPointList& out) const override;
};

// Every point moved in its own frame: scaled, rotated (yaw from rotation.z,
// pitch from .x, roll from .y, in degrees), translated. Version 0 or 1 (or
// below): translation, rotation, scale.
class TransformElement : public ProceduralElement
{
public:
    TransformElement() : ProceduralElement(ProceduralElementType::Transform) {}
    void Load(BinaryReader& reader, RecordReadState& state) override;
    void FilterPoints(ProceduralContext& incoming, ProceduralPointList& out) const override;
    // The matrix applied before each point's frame.
    Matrix LocalTransform() const;

    Vector3 translation;
    Vector3 rotation;
    Vector3 scale{1.0f, 1.0f, 1.0f};
};

// Every point moved by a random amount within the ranges, centred on zero:
// nine draws per point from the incoming generator, also where a range is
// zero (translation x, y, z; rotation x, y, z in degrees, y as yaw, x as
// pitch, z as roll; scale x, y, z around 1). Version 1 or below: the three
// ranges.
class RandomTransformElement : public ProceduralElement
{
public:
    RandomTransformElement() : ProceduralElement(ProceduralElementType::RandomTransform) {}
    void Load(BinaryReader& reader, RecordReadState& state) override;
    void FilterPoints(ProceduralContext& incoming, ProceduralPointList& out) const override;

    Vector3 translationRange;
    Vector3 rotationRange;
    Vector3 scaleRange;
};

// Runs one child, picked with the working generator (Next modulo the child
// count): once for all points, or once per point (each point alone) with
// per point set. Nothing without points or children. Version 1 or below:
// per point.
class RandomElement : public ProceduralElement
{
public:
    RandomElement() : ProceduralElement(ProceduralElementType::Random) {}
    void Execute(ProceduralContext& context, IProceduralResult& result) const override;
    void Load(BinaryReader& reader, RecordReadState& state) override;

    bool perPoint = false;
};
