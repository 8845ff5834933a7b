#pragma once
// The render kinds that join the two ends of an effect: the node they hang
// on (the source) and the root of the effect's other tree (the target).
//
// Beam ("BEAM"): a straight strip cut into segments whose width, colour and
// alpha follow curves along its length (0 at the source, 1 at the target),
// the width also scaled by a curve of the effect parameter. The strip faces
// the camera, lies horizontal or stands across X, by its facing.
//
// Lightning ("LIGH"): a strip through a jagged line of points (2 to 64,
// both ends included) rebuilt 30 times a second by random midpoint
// displacement between the two ends; between rebuilds the points stay put,
// also when the ends move.
//
// Their curves stay curves, evaluated when drawing.
#include <cstdint>

#include "core/Curve.h"
#include "visfx/RenderObjectBase.h"
#include "visfx/VisFXPool.h"

struct BeamSettings
{
    static constexpr int32_t kFacingVersion = 1006;
    static constexpr int32_t kSegmentsByLengthVersion = 1019;
    static constexpr int32_t kWidthByParameterVersion = 1022;
    // A beam whose segment count comes from its length has at most this many.
    static constexpr int32_t kMaxSegmentsByLength = 100;

    int32_t segments = 1;
    int32_t facing = 0; // 0 to the camera, 1 horizontal, 2 across X; other: no width
    FloatCurve width{0.1f, 0.1f};
    FloatCurve widthByParameter{1.0f, 1.0f};
    Vector3Curve colourAlong{Vector3(1, 1, 1), Vector3(1, 1, 1)};
    FloatCurve alphaAlong{1.0f, 1.0f};
    bool segmentsByLength = false;
    float segmentLength = 1.0f;
};

class BeamTemplate : public RenderObjectBaseTemplate
{
public:
    bool Read(BinaryReader& reader, EffectReadContext& context) override;
    RenderObjectBase* CreateKindInstance() const override;
    const BeamSettings& GetSettings() const { return m_settings; }

private:
    BeamSettings m_settings;
};

class Beam : public RenderObjectBase, public PooledObject<Beam>
{
public:
    static constexpr const char* kPoolName = "Beam";
    static constexpr int kPoolBlocks = 20;

    explicit Beam(const BeamTemplate* t) : RenderObjectBase(t) {}

    void Update(float dt, TransformObjectBase* parent, TransformObjectBase* otherRoot,
                float parameter, VisFXCollisionRegistry* registry) override;
    void Draw(QuadBatch& batch, const Matrix& cameraFrame, TransformObjectBase* parent,
              TransformObjectBase* otherRoot) override;

    // The segments a beam of this source-to-target vector is cut into.
    int32_t GetSegmentCount(const Vector3& sourceToTarget) const;
    float GetWidthFactor() const { return m_widthFactor; }

private:
    const BeamSettings& Settings() const
    {
        return static_cast<const BeamTemplate*>(m_template)->GetSettings();
    }

    float m_widthFactor = 0.0f;
};

struct LightningSettings
{
    static constexpr int32_t kMinPoints = 2;
    static constexpr int32_t kMaxPoints = 64;
    static constexpr int32_t kJitterPerAxisVersion = 1015;

    int32_t points = 20; // clamped to 2..64 when read
    FloatCurve widthAlong{0.1f, 0.1f};
    Vector3Curve colourAlong{Vector3(1, 1, 1), Vector3(1, 1, 1)};
    FloatCurve alphaAlong{1.0f, 1.0f};
    Vector3 jitter{0.5f, 0.5f, 0.5f}; // range of the first midpoint's offset per axis
};

class LightningTemplate : public RenderObjectBaseTemplate
{
public:
    bool Read(BinaryReader& reader, EffectReadContext& context) override;
    RenderObjectBase* CreateKindInstance() const override;
    const LightningSettings& GetSettings() const { return m_settings; }

private:
    LightningSettings m_settings;
};

class Lightning : public RenderObjectBase, public PooledObject<Lightning>
{
public:
    static constexpr const char* kPoolName = "Lightning";
    static constexpr int kPoolBlocks = 20;
    static constexpr float kRebuildInterval = 1.0f / 30.0f;

    explicit Lightning(const LightningTemplate* t) : RenderObjectBase(t) {}

    void Update(float dt, TransformObjectBase* parent, TransformObjectBase* otherRoot,
                float parameter, VisFXCollisionRegistry* registry) override;
    void Draw(QuadBatch& batch, const Matrix& cameraFrame, TransformObjectBase* parent,
              TransformObjectBase* otherRoot) override;
    // Random midpoint displacement between points a and b, the range halving
    // at each level.
    void Subdivide(int32_t a, int32_t b, float jitterX, float jitterY, float jitterZ);

    const Vector3& GetPoint(int32_t index) const { return m_points[index]; }
    int32_t GetPointCount() const { return Settings().points; }

private:
    const LightningSettings& Settings() const
    {
        return static_cast<const LightningTemplate*>(m_template)->GetSettings();
    }

    Vector3 m_points[LightningSettings::kMaxPoints];
    float m_sinceRebuild = 0.0f;
};
