#pragma once
// The render kinds drawn around the node they hang on.
//
// Billboard ("BILL"): one textured quad, turned to the camera or laid along
// the node's axes (BillboardOrientation), sized by curves over its life and
// of the effect parameter, optionally scaled and faded by the angle at which
// the node's Y axis is seen.
//
// Ring ("RING"): a band of quads around the node's Z axis whose radius,
// thickness and outer-edge height follow curves; the texture frame repeats
// a given number of times around it.
//
// SunBeams ("SUNB"): a fan of wedges around a centre, spinning, each wedge
// with its own random angle, width and length, drawn once at construction.
//
// Their curves stay curves, evaluated per update.
#include <cstdint>
#include <vector>

#include "core/Curve.h"
#include "visfx/RenderObjectBase.h"
#include "visfx/VisFXPool.h"

// The axes of a billboard's (or a fan's) quad: horizontal H, vertical V and
// the offset axis F, for an orientation (0 to 7; sun beams use 0 to 6), the
// node's world (axes not normalised, row 3 the position) and the camera
// frame (rows right, forward, up, eye). Orientation 7 is also moved along
// the camera's up axis by the caller. Other values give zero axes.
struct BillboardAxes
{
    Vector3 horizontal;
    Vector3 vertical;
    Vector3 offset;
};
BillboardAxes GetBillboardAxes(int32_t orientation, const Matrix& world, const Matrix& cameraFrame);

struct BillboardSettings
{
    static constexpr int32_t kAspectVersion = 1003;
    static constexpr int32_t kOffsetVersion = 1008;
    static constexpr int32_t kAngleVersion = 1012;
    static constexpr int32_t kParameterVersion = 1025;
    static constexpr int32_t kStandingOrientation = 7;

    FloatCurve sizeOverLife{1.0f, 1.0f};
    int32_t orientation = 0;
    FloatCurve aspectOverLife{1.0f, 1.0f}; // width relative to height
    float offset = 0.0f;                   // along the offset axis
    bool fadeByAngle = false;
    FloatCurve sizeByAngle{1.0f, 1.0f};
    FloatCurve aspectByAngle{1.0f, 1.0f};
    FloatCurve alphaByAngle{1.0f, 1.0f};
    FloatCurve sizeByParameter{1.0f, 1.0f};
    FloatCurve aspectByParameter{1.0f, 1.0f};
};

class BillboardTemplate : public RenderObjectBaseTemplate
{
public:
    bool Read(BinaryReader& reader, EffectReadContext& context) override;
    RenderObjectBase* CreateKindInstance() const override;
    const BillboardSettings& GetSettings() const { return m_settings; }

private:
    BillboardSettings m_settings;
};

class Billboard : public RenderObjectBase, public PooledObject<Billboard>
{
public:
    static constexpr const char* kPoolName = "Billboard";
    static constexpr int kPoolBlocks = 100;

    explicit Billboard(const BillboardTemplate* t) : RenderObjectBase(t) {}

    void Update(float dt, TransformObjectBase* parent, TransformObjectBase* otherRoot,
                float parameter, VisFXCollisionRegistry* registry) override;
    void Draw(QuadBatch& batch, const Matrix& cameraFrame, TransformObjectBase* parent,
              TransformObjectBase* otherRoot) override;

    float GetSize() const { return m_size; }
    float GetAspect() const { return m_aspect; }

private:
    const BillboardSettings& Settings() const
    {
        return static_cast<const BillboardTemplate*>(m_template)->GetSettings();
    }

    float m_size = 1.0f;
    float m_aspect = 1.0f;
};

struct RingSettings
{
    static constexpr int32_t kHeightVersion = 1007;
    static constexpr int32_t kRepeatsVersion = 1024;
    static constexpr int32_t kParameterVersion = 1025;

    FloatCurve radius{0.0f, 3.0f};    // of the band's middle
    FloatCurve thickness{0.2f, 0.2f}; // half the band's width
    FloatCurve height{0.0f, 0.0f};    // of the outer edge along Z
    int32_t segments = 32;            // quads around; 0 or less draws nothing
    int32_t textureRepeats = 32;      // frame repeats around the ring
    FloatCurve radiusByParameter{1.0f, 1.0f};
    FloatCurve thicknessByParameter{1.0f, 1.0f};
    FloatCurve heightByParameter{1.0f, 1.0f};
};

class RingTemplate : public RenderObjectBaseTemplate
{
public:
    bool Read(BinaryReader& reader, EffectReadContext& context) override;
    RenderObjectBase* CreateKindInstance() const override;
    const RingSettings& GetSettings() const { return m_settings; }

private:
    RingSettings m_settings;
};

class Ring : public RenderObjectBase, public PooledObject<Ring>
{
public:
    static constexpr const char* kPoolName = "Ring";
    static constexpr int kPoolBlocks = 20;

    explicit Ring(const RingTemplate* t) : RenderObjectBase(t) {}

    void Update(float dt, TransformObjectBase* parent, TransformObjectBase* otherRoot,
                float parameter, VisFXCollisionRegistry* registry) override;
    void Draw(QuadBatch& batch, const Matrix& cameraFrame, TransformObjectBase* parent,
              TransformObjectBase* otherRoot) override;

    float GetInnerRadius() const { return m_innerRadius; }
    float GetOuterRadius() const { return m_outerRadius; }
    float GetHeight() const { return m_height; }

private:
    const RingSettings& Settings() const
    {
        return static_cast<const RingTemplate*>(m_template)->GetSettings();
    }

    float m_innerRadius = 0.0f;
    float m_outerRadius = 0.0f;
    float m_height = 0.0f;
};

struct SunBeamsSettings
{
    static constexpr int32_t kParameterVersion = 1025;

    FloatCurve lengthOverLife{1.0f, 1.0f};
    float offset = 0.0f;
    int32_t orientation = 0;        // billboard orientations 0 to 6
    float spinSpeed = 0.0f;         // radians per second
    float spinSpeedVariance = 0.0f; // half of it either way
    int32_t beamCount = 5;          // 0 or less draws nothing
    float angleVariance = 0.0f;     // radians, half of it either way
    float beamWidth = 0.1f;         // radians
    float beamWidthVariance = 0.0f; // half of it either way
    float lengthVariance = 0.0f;    // percent, half of it either way
    FloatCurve lengthByParameter{1.0f, 1.0f};
};

class SunBeamsTemplate : public RenderObjectBaseTemplate
{
public:
    bool Read(BinaryReader& reader, EffectReadContext& context) override;
    RenderObjectBase* CreateKindInstance() const override;
    const SunBeamsSettings& GetSettings() const { return m_settings; }

private:
    SunBeamsSettings m_settings;
};

class SunBeams : public RenderObjectBase, public PooledObject<SunBeams>
{
public:
    static constexpr const char* kPoolName = "SunBeams";
    static constexpr int kPoolBlocks = 50;

    struct Wedge
    {
        float angleOffset;
        float width;
        float lengthFactor;
    };

    // Draws the spin speed, then each wedge's angle, width and length.
    explicit SunBeams(const SunBeamsTemplate* t);

    void Update(float dt, TransformObjectBase* parent, TransformObjectBase* otherRoot,
                float parameter, VisFXCollisionRegistry* registry) override;
    void Draw(QuadBatch& batch, const Matrix& cameraFrame, TransformObjectBase* parent,
              TransformObjectBase* otherRoot) override;

    float GetLength() const { return m_length; }
    // Always in [0, 2 pi).
    float GetSpinAngle() const { return m_spinAngle; }
    float GetSpinSpeed() const { return m_spinSpeed; }
    const std::vector<Wedge>& GetWedges() const { return m_wedges; }

private:
    const SunBeamsSettings& Settings() const
    {
        return static_cast<const SunBeamsTemplate*>(m_template)->GetSettings();
    }

    float m_length = 0.0f;
    float m_spinAngle = 0.0f;
    float m_spinSpeed;
    std::vector<Wedge> m_wedges;
};
