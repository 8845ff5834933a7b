#pragma once
// The maths types in the one layout that every file format of the game
// shares: each component a float through the reader's ReadSingle or the
// writer's WriteSingle, so in the reader's byte order.
//
// Colours are the exception and do not round-trip: files store a colour as
// one packed ARGB word (ReadColor), while the blobs the program writes itself
// (meshes, shader parameters) store four floats r, g, b, a (WriteColor).
//
// A read past the end gives zeros for what is missing and leaves the reader
// Failed(), like every other record read.
#include "core/Color.h"
#include "core/Matrix.h"
#include "core/Vector.h"

class BinaryReader;
class BinaryWriter;

// x, y (then z, then w).
Vector2 ReadVector2(BinaryReader& reader);
Vector3 ReadVector3(BinaryReader& reader);
Vector4 ReadVector4(BinaryReader& reader);
// Sixteen floats in memory order: row 0 first, the translation row last.
Matrix ReadMatrix(BinaryReader& reader);
// One ReadUInt32 unpacked by Color::FromArgb.
Color ReadColor(BinaryReader& reader);

void WriteVector2(BinaryWriter& writer, const Vector2& v);
void WriteVector3(BinaryWriter& writer, const Vector3& v);
void WriteVector4(BinaryWriter& writer, const Vector4& v);
void WriteMatrix(BinaryWriter& writer, const Matrix& m);
// Four floats r, g, b, a.
void WriteColor(BinaryWriter& writer, const Color& c);
