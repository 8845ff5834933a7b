#pragma once
// Builds visual-effect files in memory, field by field, big-endian and
// independently of the engine's readers: the header (signature, version),
// then a source and a target tree of transform records holding render
// records. Every record kind and every field the readers know is here with
// the readers' defaults, and the writer leaves out whatever the file's
// version does not carry yet, so a test sets the fields it cares about and
// the version it wants.
//
// Broken files: counts can be stated falsely, tags can be any four bytes,
// and the bytes can be cut or extended after Build.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/CurveTraits.h"
#include "core/Matrix.h"
#include "core/Vector.h"
#include "formats/BigEndianWriter.h"

namespace formats
{

constexpr const char* kVisualEffectSignature = "Torvemarkenhallsverkstad Visual Effect";
constexpr int32_t kLatestEffectVersion = 1028;

template <class T> struct FxCurve
{
    std::vector<CurveKey<T>> keys;
    uint32_t version = 2;
    int32_t mode = 0;

    // Keys (0, a) and (1, b) with weight 1.
    static FxCurve Line(const T& a, const T& b)
    {
        FxCurve c;
        c.keys = {{0.0f, a, 1.0f}, {1.0f, b, 1.0f}};
        return c;
    }
    static FxCurve Constant(const T& v) { return Line(v, v); }
    // Any keys, weight 1.
    static FxCurve Keys(const std::vector<std::pair<float, T>>& points)
    {
        FxCurve c;
        for (const auto& p : points)
        {
            c.keys.push_back({p.first, p.second, 1.0f});
        }
        return c;
    }
};
using FxFloatCurve = FxCurve<float>;
using FxVector3Curve = FxCurve<Vector3>;

struct FxEmitterShape
{
    int32_t shapeKind = 3;
    int32_t directionMode = 2;
    bool onSurface = false;
    float radius = 0.0f;
    Vector3 size{1.0f, 1.0f, 1.0f};
    float spread = 1.0f;
};

// The fields every render record ends with.
struct FxRenderCommon
{
    std::string name = "render";
    float lifetimeMin = 2.0f;
    float lifetimeMax = 3.0f;
    bool overLifetime = true;
    float cycleDuration = 1.0f;
    FxVector3Curve colour = FxVector3Curve::Constant(Vector3(1, 1, 1));
    FxFloatCurve alpha = FxFloatCurve::Line(1.0f, 0.0f);
    FxFloatCurve parameterAlpha = FxFloatCurve::Constant(1.0f);
    std::string texture; // a path, "" for none
    int32_t frameMode = 0;
    int32_t frameColumns = 1;
    int32_t frameRows = 1;
    int32_t blendType = 0;
    bool looping = false;
    int32_t uvOrientation = 0;
    float startDelay = 0.0f;
    FxFloatCurve value = FxFloatCurve::Constant(1.0f); // from 1026
};

struct FxParticles
{
    FxEmitterShape shape;
    FxFloatCurve emissionRate = FxFloatCurve::Constant(100.0f);
    FxFloatCurve launchSpeed = FxFloatCurve::Constant(5.0f);
    FxFloatCurve rateByParameter = FxFloatCurve::Constant(1.0f);  // from 1002
    FxFloatCurve speedByParameter = FxFloatCurve::Constant(1.0f); // from 1002
    float speedVariance = 50.0f;
    FxFloatCurve storedCurve = FxFloatCurve::Constant(0.0f);
    float drag = 0.5f;
    float minLifetime = 2.0f;
    float maxLifetime = 3.0f;
    FxVector3Curve colourOverLife = FxVector3Curve::Constant(Vector3(1, 1, 1));
    FxFloatCurve alphaOverLife = FxFloatCurve::Line(1.0f, 0.0f);
    FxFloatCurve alphaByParameter = FxFloatCurve::Constant(1.0f); // from 1002
    FxFloatCurve valueOverLife = FxFloatCurve::Constant(1.0f);    // from 1026
    // An int32 from 1020; before, a bool: written true for 0, false otherwise.
    int32_t orientation = 0;
    float stretch = 30.0f;
    FxFloatCurve sizeOverLife = FxFloatCurve::Constant(0.1f);
    FxFloatCurve sizeByParameter = FxFloatCurve::Constant(1.0f); // from 1002
    FxFloatCurve widthOverLife = FxFloatCurve::Constant(1.0f);   // from 1018
    float inheritedVelocity = 0.0f;
    float rotation = 0.0f;
    float rotationVariance = 0.0f;
    float rotationSpeed = 0.0f;
    float rotationSpeedVariance = 0.0f;
    float sizeVariance = 0.0f; // from 1013
    int32_t forceMode = 0;
    Vector3 force{0.0f, 0.0f, -3.0f};
    float forceStrength = 10.0f;
    bool storedFlag = true;      // from 1002
    bool collide = false;        // from 1021
    float bounce = 0.5f;         // from 1021
    float bounceVariance = 0.0f; // from 1021
    bool localSpace = false;     // from 1027
    Vector3 turbulence;          // from 1028
};

struct FxTrail
{
    FxFloatCurve widthOverLife = FxFloatCurve::Constant(1.0f);
    int32_t length = 10;
    FxFloatCurve alphaAlong = FxFloatCurve::Line(1.0f, 0.0f);
    FxVector3Curve colourAlong = FxVector3Curve::Constant(Vector3(1, 1, 1));
    FxFloatCurve widthAlong = FxFloatCurve::Constant(0.1f);
    int32_t facing = 0; // from 1010
};

struct FxBanner
{
    int32_t length = 10;
    FxFloatCurve alphaAlong = FxFloatCurve::Line(1.0f, 0.0f);
    FxVector3Curve colourAlong = FxVector3Curve::Constant(Vector3(1, 1, 1));
};

struct FxBeam
{
    int32_t segments = 1;
    int32_t facing = 0; // from 1006
    FxFloatCurve width = FxFloatCurve::Constant(0.1f);
    FxFloatCurve widthByParameter = FxFloatCurve::Constant(1.0f); // from 1022
    FxVector3Curve colourAlong = FxVector3Curve::Constant(Vector3(1, 1, 1));
    FxFloatCurve alphaAlong = FxFloatCurve::Constant(1.0f);
    bool segmentsByLength = false; // from 1019
    float segmentLength = 1.0f;    // from 1019
};

struct FxLightning
{
    int32_t points = 20;
    FxFloatCurve widthAlong = FxFloatCurve::Constant(0.1f);
    FxVector3Curve colourAlong = FxVector3Curve::Constant(Vector3(1, 1, 1));
    FxFloatCurve alphaAlong = FxFloatCurve::Constant(1.0f);
    // y and z from 1015; before, x stands for all three.
    Vector3 jitter{0.5f, 0.5f, 0.5f};
};

struct FxBillboard
{
    FxFloatCurve sizeOverLife = FxFloatCurve::Constant(1.0f);
    int32_t orientation = 0;
    FxFloatCurve aspectOverLife = FxFloatCurve::Constant(1.0f);    // from 1003
    float offset = 0.0f;                                           // from 1008
    bool fadeByAngle = false;                                      // from 1012
    FxFloatCurve sizeByAngle = FxFloatCurve::Constant(1.0f);       // from 1012
    FxFloatCurve aspectByAngle = FxFloatCurve::Constant(1.0f);     // from 1012
    FxFloatCurve alphaByAngle = FxFloatCurve::Constant(1.0f);      // from 1012
    FxFloatCurve sizeByParameter = FxFloatCurve::Constant(1.0f);   // from 1025
    FxFloatCurve aspectByParameter = FxFloatCurve::Constant(1.0f); // from 1025
};

struct FxRing
{
    FxFloatCurve radius = FxFloatCurve::Line(0.0f, 3.0f);
    FxFloatCurve thickness = FxFloatCurve::Constant(0.2f);
    FxFloatCurve height = FxFloatCurve::Constant(0.0f); // from 1007
    int32_t segments = 32;
    int32_t textureRepeats = 32;                                      // from 1024
    FxFloatCurve radiusByParameter = FxFloatCurve::Constant(1.0f);    // from 1025
    FxFloatCurve thicknessByParameter = FxFloatCurve::Constant(1.0f); // from 1025
    FxFloatCurve heightByParameter = FxFloatCurve::Constant(1.0f);    // from 1025
};

struct FxSunBeams
{
    FxFloatCurve lengthOverLife = FxFloatCurve::Constant(1.0f);
    float offset = 0.0f;
    int32_t orientation = 0;
    float spinSpeed = 0.0f;
    float spinSpeedVariance = 0.0f;
    int32_t beamCount = 5;
    float angleVariance = 0.0f;
    float beamWidth = 0.1f;
    float beamWidthVariance = 0.0f;
    float lengthVariance = 0.0f;
    FxFloatCurve lengthByParameter = FxFloatCurve::Constant(1.0f); // from 1025
};

// A render record: the tag picks which kind's fields are written ("PART",
// "TRAI", "TRAB", "BEAM", "LIGH", "BILL", "RING", "SUNB"); any other tag
// writes only the common fields after it.
struct FxRender
{
    std::string tag = "BILL";
    FxParticles particles;
    FxTrail trail;
    FxBanner banner;
    FxBeam beam;
    FxLightning lightning;
    FxBillboard billboard;
    FxRing ring;
    FxSunBeams sunBeams;
    FxRenderCommon common;

    explicit FxRender(std::string tag_ = "BILL") : tag(std::move(tag_)) {}
};

struct FxObjectEmitter
{
    FxEmitterShape shape;
    float emitDuration = 4.0f;
    FxFloatCurve emitRate = FxFloatCurve::Constant(5.0f);
    FxFloatCurve launchSpeed = FxFloatCurve::Constant(6.0f);
    float speedVariance = 0.0f;
    FxFloatCurve storedCurve = FxFloatCurve::Constant(0.0f);
    float inheritVelocity = 0.0f;
    int32_t forceMode = 0;
    Vector3 force{0.0f, 0.0f, -3.0f};
    float drag = 0.5f;
    float forceStrength = 10.0f;
    float startDelay = 0.0f; // from 1011
};

// A transform record: the tag picks which kind's fields are written.
struct FxTransform
{
    std::string tag = "ROOT";
    std::string name = "node";
    // STAT
    Matrix localMatrix;
    Vector3 staticExtra; // from 1005
    // OBJE
    FxObjectEmitter emitter;
    // CIRC
    float radius = 1.0f;
    float period = 4.0f;
    bool faceDirection = true;
    bool reverse = false;
    // DROP
    float height = 0.01f;
    // AIMA
    int32_t aimAxis = 0;
    // RNDT
    Vector3 offsetRange;
    Vector3 rotationRange;
    // SR2T
    FxFloatCurve progress = FxFloatCurve::Line(0.0f, 1.0f);
    bool looping = false;
    float duration = 1.0f;
    bool straightLine = true;
    // ATCO
    bool snapToSurface = false; // from 1023
    // ANIT
    FxVector3Curve positionCurve = FxVector3Curve::Constant(Vector3());
    FxVector3Curve rotationCurve = FxVector3Curve::Constant(Vector3());
    float animationDuration = 1.0f;
    int32_t playMode = 0;
    // CONT
    uint32_t contentMask = 1;
    // ATTA: the byte that ends the record in versions 1014 and 1015
    uint8_t cameraExtraByte = 0;

    std::vector<FxTransform> children;
    std::vector<FxRender> renders;
    // Written instead of the true counts when set (the records written stay
    // the real ones).
    std::optional<int32_t> childCount;
    std::optional<int32_t> renderCount;

    explicit FxTransform(std::string tag_ = "ROOT") : tag(std::move(tag_)) {}
};

struct FxFile
{
    std::string signature = kVisualEffectSignature;
    int32_t version = kLatestEffectVersion;
    FxTransform source{"ROOT"};
    FxTransform target{"ROOT"};

    std::vector<uint8_t> Build() const;
};

// The pieces, for tests that assemble or break records themselves.
void WriteFxTransform(BigEndianWriter& out, const FxTransform& record, int32_t version);
void WriteFxRender(BigEndianWriter& out, const FxRender& record, int32_t version);
void WriteFxRenderCommon(BigEndianWriter& out, const FxRenderCommon& common, int32_t version);
template <class T> void WriteFxCurve(BigEndianWriter& out, const FxCurve<T>& curve);
void WriteFxEmitterShape(BigEndianWriter& out, const FxEmitterShape& shape);

} // namespace formats
