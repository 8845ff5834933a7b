/*
 * Turns an effect description into the big-endian bytes of an effect file. FxFile::Build writes
 * the header and then two transform trees; WriteFxTransform calls itself for child transforms and
 * passes renders to WriteFxRender, which picks a body by tag. These functions append to one
 * BigEndianWriter, so the order of the calls is the layout, and the file version decides which
 * fields a record has. Curves are the exception: a separate writer builds them and their bytes are
 * copied in.
 */
#include "formats/VisualEffectWriter.h"

#include "formats/CurveWriter.h"

namespace formats
{

// The curve carries a version of its own, independent of the file version the other functions
// receive. The temporary writer must be big-endian as well, since its bytes are copied into the
// stream as they are.
template <class T> void WriteFxCurve(BigEndianWriter& out, const FxCurve<T>& curve)
{
    CurveWriter writer(ByteOrder::Big);
    writer.Record(curve.keys, curve.version, curve.mode);
    out.WriteBytes(writer.Bytes());
}

// The template body is in this source file, so other source files link against these two
// instantiations. A curve of another value type used elsewhere needs its own line here.
template void WriteFxCurve<float>(BigEndianWriter&, const FxCurve<float>&);
template void WriteFxCurve<Vector3>(BigEndianWriter&, const FxCurve<Vector3>&);

namespace
{

void WriteVector3(BigEndianWriter& out, const Vector3& v)
{
    out.WriteFloat(v.x);
    out.WriteFloat(v.y);
    out.WriteFloat(v.z);
}

// A tag is four bytes with no length. A short one is padded with zeros, so AB gives 41 42 00 00,
// and a long one is cut. The callers compare the whole string, so PARTS is written as PART but
// gets no particle body.
void WriteTag(BigEndianWriter& out, const std::string& tag)
{
    for (size_t i = 0; i < 4; ++i)
    {
        out.WriteU8(i < tag.size() ? static_cast<uint8_t>(tag[i]) : 0);
    }
}

// Newer fields are inserted beside related ones rather than added at the end, so the version tests
// are not in rising order and moving one changes the layout.
void WriteParticles(BigEndianWriter& out, const FxParticles& p, int32_t version)
{
    WriteFxEmitterShape(out, p.shape);
    WriteFxCurve(out, p.emissionRate);
    WriteFxCurve(out, p.launchSpeed);
    if (version >= 1002)
    {
        WriteFxCurve(out, p.rateByParameter);
        WriteFxCurve(out, p.speedByParameter);
    }
    out.WriteFloat(p.speedVariance);
    WriteFxCurve(out, p.storedCurve);
    out.WriteFloat(p.drag);
    out.WriteFloat(p.minLifetime);
    out.WriteFloat(p.maxLifetime);
    WriteFxCurve(out, p.colourOverLife);
    WriteFxCurve(out, p.alphaOverLife);
    if (version >= 1002)
    {
        WriteFxCurve(out, p.alphaByParameter);
    }
    if (version >= 1026)
    {
        WriteFxCurve(out, p.valueOverLife);
    }
    // From 1020 the orientation is stored as a number. Older versions hold a bool that is true for
    // 0, so 1 and 2 both go out as false and cannot be told apart.
    if (version >= 1020)
    {
        out.WriteI32(p.orientation);
    }
    else
    {
        out.WriteBool(p.orientation == 0);
    }
    out.WriteFloat(p.stretch);
    WriteFxCurve(out, p.sizeOverLife);
    if (version >= 1002)
    {
        WriteFxCurve(out, p.sizeByParameter);
    }
    if (version >= 1018)
    {
        WriteFxCurve(out, p.widthOverLife);
    }
    out.WriteFloat(p.inheritedVelocity);
    out.WriteFloat(p.rotation);
    out.WriteFloat(p.rotationVariance);
    out.WriteFloat(p.rotationSpeed);
    out.WriteFloat(p.rotationSpeedVariance);
    if (version >= 1013)
    {
        out.WriteFloat(p.sizeVariance);
    }
    out.WriteI32(p.forceMode);
    WriteVector3(out, p.force);
    out.WriteFloat(p.forceStrength);
    if (version >= 1002)
    {
        out.WriteBool(p.storedFlag);
    }
    // The flag does not control the two floats: they are written even when collide is false, which
    // keeps the record layout fixed for a version.
    if (version >= 1021)
    {
        out.WriteBool(p.collide);
        out.WriteFloat(p.bounce);
        out.WriteFloat(p.bounceVariance);
    }
    if (version >= 1027)
    {
        out.WriteBool(p.localSpace);
    }
    if (version >= 1028)
    {
        WriteVector3(out, p.turbulence);
    }
}

// Unlike in the banner record, the length comes after a curve, and the facing is added at the end
// from 1010.
void WriteTrail(BigEndianWriter& out, const FxTrail& t, int32_t version)
{
    WriteFxCurve(out, t.widthOverLife);
    out.WriteI32(t.length);
    WriteFxCurve(out, t.alphaAlong);
    WriteFxCurve(out, t.colourAlong);
    WriteFxCurve(out, t.widthAlong);
    if (version >= 1010)
    {
        out.WriteI32(t.facing);
    }
}

void WriteBanner(BigEndianWriter& out, const FxBanner& b)
{
    out.WriteI32(b.length);
    WriteFxCurve(out, b.alphaAlong);
    WriteFxCurve(out, b.colourAlong);
}

void WriteBeam(BigEndianWriter& out, const FxBeam& b, int32_t version)
{
    out.WriteI32(b.segments);
    if (version >= 1006)
    {
        out.WriteI32(b.facing);
    }
    WriteFxCurve(out, b.width);
    // The by-parameter curve goes directly after the width it belongs with, so from 1022 the
    // colour and alpha curves start later.
    if (version >= 1022)
    {
        WriteFxCurve(out, b.widthByParameter);
    }
    WriteFxCurve(out, b.colourAlong);
    WriteFxCurve(out, b.alphaAlong);
    if (version >= 1019)
    {
        out.WriteBool(b.segmentsByLength);
        out.WriteFloat(b.segmentLength);
    }
}

void WriteLightning(BigEndianWriter& out, const FxLightning& l, int32_t version)
{
    out.WriteI32(l.points);
    WriteFxCurve(out, l.widthAlong);
    WriteFxCurve(out, l.colourAlong);
    WriteFxCurve(out, l.alphaAlong);
    // Before 1015 the jitter is a single float, so y and z are dropped from the file.
    out.WriteFloat(l.jitter.x);
    if (version >= 1015)
    {
        out.WriteFloat(l.jitter.y);
        out.WriteFloat(l.jitter.z);
    }
}

void WriteBillboard(BigEndianWriter& out, const FxBillboard& b, int32_t version)
{
    WriteFxCurve(out, b.sizeOverLife);
    out.WriteI32(b.orientation);
    if (version >= 1003)
    {
        WriteFxCurve(out, b.aspectOverLife);
    }
    if (version >= 1008)
    {
        out.WriteFloat(b.offset);
    }
    // The three angle curves are written along with the flag even when it is false, so a reader
    // can rely on the version alone.
    if (version >= 1012)
    {
        out.WriteBool(b.fadeByAngle);
        WriteFxCurve(out, b.sizeByAngle);
        WriteFxCurve(out, b.aspectByAngle);
        WriteFxCurve(out, b.alphaByAngle);
    }
    if (version >= 1025)
    {
        WriteFxCurve(out, b.sizeByParameter);
        WriteFxCurve(out, b.aspectByParameter);
    }
}

void WriteRing(BigEndianWriter& out, const FxRing& r, int32_t version)
{
    WriteFxCurve(out, r.radius);
    WriteFxCurve(out, r.thickness);
    // The height follows the other two curves and precedes the segment count, whereas the
    // by-parameter curves of 1025 go at the end.
    if (version >= 1007)
    {
        WriteFxCurve(out, r.height);
    }
    out.WriteI32(r.segments);
    if (version >= 1024)
    {
        out.WriteI32(r.textureRepeats);
    }
    if (version >= 1025)
    {
        WriteFxCurve(out, r.radiusByParameter);
        WriteFxCurve(out, r.thicknessByParameter);
        WriteFxCurve(out, r.heightByParameter);
    }
}

void WriteSunBeams(BigEndianWriter& out, const FxSunBeams& s, int32_t version)
{
    WriteFxCurve(out, s.lengthOverLife);
    out.WriteFloat(s.offset);
    out.WriteI32(s.orientation);
    out.WriteFloat(s.spinSpeed);
    out.WriteFloat(s.spinSpeedVariance);
    out.WriteI32(s.beamCount);
    out.WriteFloat(s.angleVariance);
    out.WriteFloat(s.beamWidth);
    out.WriteFloat(s.beamWidthVariance);
    out.WriteFloat(s.lengthVariance);
    // The single versioned field is last, so an older record is a prefix of a newer one.
    if (version >= 1025)
    {
        WriteFxCurve(out, s.lengthByParameter);
    }
}

// Shares the shape and many fields with the particle record, but in another order: here the drag
// stands between the force and its strength, there it directly follows the stored curve. The two
// cannot share one routine.
void WriteObjectEmitter(BigEndianWriter& out, const FxObjectEmitter& e, int32_t version)
{
    WriteFxEmitterShape(out, e.shape);
    out.WriteFloat(e.emitDuration);
    WriteFxCurve(out, e.emitRate);
    WriteFxCurve(out, e.launchSpeed);
    out.WriteFloat(e.speedVariance);
    WriteFxCurve(out, e.storedCurve);
    out.WriteFloat(e.inheritVelocity);
    out.WriteI32(e.forceMode);
    WriteVector3(out, e.force);
    out.WriteFloat(e.drag);
    out.WriteFloat(e.forceStrength);
    if (version >= 1011)
    {
        out.WriteFloat(e.startDelay);
    }
}

} // namespace

// Both the particle and the object emitter records embed this block. The radius and the size are
// both written whatever the shape kind, and the layout does not depend on the version.
void WriteFxEmitterShape(BigEndianWriter& out, const FxEmitterShape& shape)
{
    out.WriteI32(shape.shapeKind);
    out.WriteI32(shape.directionMode);
    out.WriteBool(shape.onSurface);
    out.WriteFloat(shape.radius);
    WriteVector3(out, shape.size);
    out.WriteFloat(shape.spread);
}

void WriteFxRenderCommon(BigEndianWriter& out, const FxRenderCommon& c, int32_t version)
{
    out.WriteString(c.name);
    out.WriteFloat(c.lifetimeMin);
    out.WriteFloat(c.lifetimeMax);
    out.WriteBool(c.overLifetime);
    out.WriteFloat(c.cycleDuration);
    WriteFxCurve(out, c.colour);
    WriteFxCurve(out, c.alpha);
    WriteFxCurve(out, c.parameterAlpha);
    out.WriteString(c.texture);
    out.WriteI32(c.frameMode);
    out.WriteI32(c.frameColumns);
    out.WriteI32(c.frameRows);
    out.WriteI32(c.blendType);
    out.WriteBool(c.looping);
    out.WriteI32(c.uvOrientation);
    out.WriteFloat(c.startDelay);
    // Version 1026 also adds a value curve to the particle body, so a particle render gains two
    // curves at that step.
    if (version >= 1026)
    {
        WriteFxCurve(out, c.value);
    }
}

// A render is its tag, the body for that tag and then the common block. A tag that matches no
// branch gets no body, and the common block follows it directly.
void WriteFxRender(BigEndianWriter& out, const FxRender& r, int32_t version)
{
    WriteTag(out, r.tag);
    if (r.tag == "PART")
    {
        WriteParticles(out, r.particles, version);
    }
    else if (r.tag == "TRAI")
    {
        WriteTrail(out, r.trail, version);
    }
    else if (r.tag == "TRAB")
    {
        WriteBanner(out, r.banner);
    }
    else if (r.tag == "BEAM")
    {
        WriteBeam(out, r.beam, version);
    }
    else if (r.tag == "LIGH")
    {
        WriteLightning(out, r.lightning, version);
    }
    else if (r.tag == "BILL")
    {
        WriteBillboard(out, r.billboard, version);
    }
    else if (r.tag == "RING")
    {
        WriteRing(out, r.ring, version);
    }
    else if (r.tag == "SUNB")
    {
        WriteSunBeams(out, r.sunBeams, version);
    }
    WriteFxRenderCommon(out, r.common, version);
}

// A transform is its tag, the fields of that tag, the name, the children and the renders. A tag
// that matches no branch goes straight on to the name.
void WriteFxTransform(BigEndianWriter& out, const FxTransform& t, int32_t version)
{
    WriteTag(out, t.tag);
    if (t.tag == "STAT")
    {
        // The matrix elements go out in the order they are stored, without a count.
        for (float element : t.localMatrix.m)
        {
            out.WriteFloat(element);
        }
        if (version >= 1005)
        {
            WriteVector3(out, t.staticExtra);
        }
    }
    else if (t.tag == "OBJE")
    {
        WriteObjectEmitter(out, t.emitter, version);
    }
    else if (t.tag == "CIRC")
    {
        out.WriteFloat(t.radius);
        out.WriteFloat(t.period);
        out.WriteBool(t.faceDirection);
        out.WriteBool(t.reverse);
    }
    else if (t.tag == "DROP")
    {
        out.WriteFloat(t.height);
    }
    else if (t.tag == "AIMA")
    {
        out.WriteI32(t.aimAxis);
    }
    else if (t.tag == "RNDT")
    {
        WriteVector3(out, t.offsetRange);
        WriteVector3(out, t.rotationRange);
    }
    else if (t.tag == "SR2T")
    {
        WriteFxCurve(out, t.progress);
        out.WriteBool(t.looping);
        out.WriteFloat(t.duration);
        out.WriteBool(t.straightLine);
    }
    else if (t.tag == "ATCO")
    {
        // Below 1023 this tag has no fields, and the name follows it at once.
        if (version >= 1023)
        {
            out.WriteBool(t.snapToSurface);
        }
    }
    else if (t.tag == "ANIT")
    {
        WriteFxCurve(out, t.positionCurve);
        WriteFxCurve(out, t.rotationCurve);
        out.WriteFloat(t.animationDuration);
        out.WriteI32(t.playMode);
    }
    else if (t.tag == "CONT")
    {
        out.WriteU32(t.contentMask);
    }

    // The name comes after the tag's fields, so a reader must know their size at this version to
    // find it.
    out.WriteString(t.name);
    // A set childCount replaces the number but not the records: 0 over two children writes 0 and
    // then both. Zero counts as set, as the field is an optional; when it is empty the real size
    // is written.
    out.WriteI32(t.childCount.value_or(static_cast<int32_t>(t.children.size())));
    // Each child is written whole, with its own children and renders, before the next one. The
    // renders of this transform therefore come after its entire subtree.
    for (const FxTransform& child : t.children)
    {
        WriteFxTransform(out, child, version);
    }
    out.WriteI32(t.renderCount.value_or(static_cast<int32_t>(t.renders.size())));
    for (const FxRender& render : t.renders)
    {
        WriteFxRender(out, render, version);
    }
    // The byte belongs to two versions of this tag and closes the record, behind the children and
    // renders, so it cannot be written with the tag's other fields above.
    if (t.tag == "ATTA" && (version == 1014 || version == 1015))
    {
        out.WriteU8(t.cameraExtraByte);
    }
}

// The version stored in the header is the one that shapes both trees, so the two cannot disagree.
// The target follows the source without a count or separator, and both are written even when left
// at their defaults. Nothing in the description changes, so it can be built again.
std::vector<uint8_t> FxFile::Build() const
{
    BigEndianWriter out;
    out.WriteString(signature);
    out.WriteI32(version);
    WriteFxTransform(out, source, version);
    WriteFxTransform(out, target, version);
    return out.Bytes();
}

} // namespace formats
