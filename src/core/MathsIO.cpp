/*
 * Moves vectors, matrices and colours between the program and a binary stream, one component after
 * another. Nothing marks what was written: no tag, count or check goes with the values, so whoever
 * reads must call the functions in the order the data was laid down. No state is kept here; the
 * position in the stream belongs to the reader or writer passed in.
 */
#include "core/MathsIO.h"

#include "core/BinaryReader.h"
#include "core/BinaryWriter.h"

// Components are read one statement at a time so that the order of the reads
// is the order of the fields.

Vector2 ReadVector2(BinaryReader& reader)
{
    Vector2 v;
    v.x = reader.ReadSingle();
    v.y = reader.ReadSingle();
    return v;
}

Vector3 ReadVector3(BinaryReader& reader)
{
    Vector3 v;
    v.x = reader.ReadSingle();
    v.y = reader.ReadSingle();
    v.z = reader.ReadSingle();
    return v;
}

Vector4 ReadVector4(BinaryReader& reader)
{
    Vector4 v;
    v.x = reader.ReadSingle();
    v.y = reader.ReadSingle();
    v.z = reader.ReadSingle();
    v.w = reader.ReadSingle();
    return v;
}

Matrix ReadMatrix(BinaryReader& reader)
{
    Matrix m;
    // Replaces the constructor's identity from element 0 to 15, so the thirteenth to fifteenth
    // floats read become the translation.
    for (float& e : m.m)
    {
        e = reader.ReadSingle();
    }
    return m;
}

Color ReadColor(BinaryReader& reader)
{
    return Color::FromArgb(reader.ReadUInt32());
}

void WriteVector2(BinaryWriter& writer, const Vector2& v)
{
    writer.WriteSingle(v.x);
    writer.WriteSingle(v.y);
}

void WriteVector3(BinaryWriter& writer, const Vector3& v)
{
    writer.WriteSingle(v.x);
    writer.WriteSingle(v.y);
    writer.WriteSingle(v.z);
}

void WriteVector4(BinaryWriter& writer, const Vector4& v)
{
    writer.WriteSingle(v.x);
    writer.WriteSingle(v.y);
    writer.WriteSingle(v.z);
    writer.WriteSingle(v.w);
}

void WriteMatrix(BinaryWriter& writer, const Matrix& m)
{
    for (float e : m.m)
    {
        writer.WriteSingle(e);
    }
}

void WriteColor(BinaryWriter& writer, const Color& c)
{
    // The order on file is the order of the fields that ToVector4 fills.
    WriteVector4(writer, c.ToVector4());
}
