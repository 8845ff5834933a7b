#pragma once
// Ribbons that follow a node over time.
//
// Trail ("TRAI"): every 1/30 s it records its node's position with a width
// and the object's colour, and draws a strip through the recorded points,
// newest first, facing the camera, lying flat or standing upright, its
// colour, alpha and width changing along its length. It keeps
// trunc(Length / 2) recording steps: it grows to one point less than that
// and then slides, dropping its oldest point for each new one.
//
// TrailingBanner ("TRAB"): every 1/90 s it records both its own node's
// position and the other tree's root position, and draws the band swept
// between the two ends, keeping Length steps.
//
// Both record at most one point per update (time beyond one interval is
// dropped) and, once their lifetime is over, stop recording and shrink by
// one point per interval until empty, when they die. Points live in fixed
// rings inside the instance: recording never allocates.
#include <cstdint>

#include "core/Color.h"
#include "core/Vector.h"
#include "visfx/RenderObjectBase.h"
#include "visfx/SampledCurve.h"
#include "visfx/VisFXPool.h"

struct TrailPoint
{
    Vector3 position;
    float width = 0.0f;
    Color color;
};

struct BannerPoint
{
    Vector3 position;
    Color color;
};

// A ring of at most N points, element 0 the newest. A push onto a full ring
// is dropped.
template <class Point, uint32_t N> class PointRing
{
public:
    static constexpr uint32_t kCapacity = N;

    void PushFront(const Point& point)
    {
        if (m_count == 0)
        {
            m_newest = 0;
            m_points[0] = point;
            m_count = 1;
            return;
        }
        if (m_count == N)
        {
            return;
        }
        m_newest = m_newest == 0 ? N - 1 : m_newest - 1;
        m_points[m_newest] = point;
        ++m_count;
    }
    // Forgets the oldest point.
    void PopBack()
    {
        if (m_count > 0)
        {
            --m_count;
        }
    }
    uint32_t Count() const { return m_count; }
    bool Empty() const { return m_count == 0; }
    Point& operator[](uint32_t i) { return m_points[(m_newest + i) % N]; }
    const Point& operator[](uint32_t i) const { return m_points[(m_newest + i) % N]; }

private:
    Point m_points[N];
    uint32_t m_count = 0;
    uint32_t m_newest = 0;
};

struct TrailSettings
{
    static constexpr int32_t kSamples = 100;
    static constexpr int32_t kFacingVersion = 1010;

    enum Facing : int32_t
    {
        kFaceCamera = 0,
        kFlat = 1,
        kUpright = 2,
    };

    TrailSettings();

    SampledFloatCurve widthOverLife; // width of each new point, at the life fraction
    int32_t length = 10;             // the trail keeps trunc(length / 2) steps
    SampledFloatCurve alphaAlong;    // along the trail, newest at 0
    SampledVector3Curve colourAlong;
    SampledFloatCurve widthAlong;
    int32_t facing = kFaceCamera;
};

class TrailTemplate : public RenderObjectBaseTemplate
{
public:
    bool Read(BinaryReader& reader, EffectReadContext& context) override;
    RenderObjectBase* CreateKindInstance() const override;
    const TrailSettings& GetSettings() const { return m_settings; }

private:
    TrailSettings m_settings;
};

class Trail : public RenderObjectBase, public PooledObject<Trail>
{
public:
    static constexpr const char* kPoolName = "Trail";
    static constexpr int kPoolBlocks = 250;
    static constexpr float kInterval = 1.0f / 30.0f;

    explicit Trail(const TrailTemplate* t) : RenderObjectBase(t) {}

    bool IsAlive(const TransformObjectBase* parent) const override;
    void Update(float dt, TransformObjectBase* parent, TransformObjectBase* otherRoot,
                float parameter, VisFXCollisionRegistry* registry) override;
    void Draw(QuadBatch& batch, const Matrix& cameraFrame, TransformObjectBase* parent,
              TransformObjectBase* otherRoot) override;

    const PointRing<TrailPoint, 100>& GetPoints() const { return m_points; }
    int32_t GetStepCount() const { return m_stepCount; }

private:
    const TrailSettings& Settings() const
    {
        return static_cast<const TrailTemplate*>(m_template)->GetSettings();
    }

    float m_sinceRecording = 0.0f;
    int32_t m_stepCount = 0;
    PointRing<TrailPoint, 100> m_points;
};

struct TrailingBannerSettings
{
    static constexpr int32_t kSamples = 100;

    TrailingBannerSettings();

    int32_t length = 10; // recording steps kept
    SampledFloatCurve alphaAlong;
    SampledVector3Curve colourAlong;
};

class TrailingBannerTemplate : public RenderObjectBaseTemplate
{
public:
    bool Read(BinaryReader& reader, EffectReadContext& context) override;
    RenderObjectBase* CreateKindInstance() const override;
    const TrailingBannerSettings& GetSettings() const { return m_settings; }

private:
    TrailingBannerSettings m_settings;
};

class TrailingBanner : public RenderObjectBase, public PooledObject<TrailingBanner>
{
public:
    static constexpr const char* kPoolName = "TrailingBanner";
    static constexpr int kPoolBlocks = 250;
    static constexpr float kInterval = 1.0f / 90.0f;

    explicit TrailingBanner(const TrailingBannerTemplate* t) : RenderObjectBase(t) {}

    bool IsAlive(const TransformObjectBase* parent) const override;
    void Update(float dt, TransformObjectBase* parent, TransformObjectBase* otherRoot,
                float parameter, VisFXCollisionRegistry* registry) override;
    void Draw(QuadBatch& batch, const Matrix& cameraFrame, TransformObjectBase* parent,
              TransformObjectBase* otherRoot) override;

    const PointRing<BannerPoint, 400>& GetOwnSide() const { return m_ownSide; }
    const PointRing<BannerPoint, 400>& GetOtherSide() const { return m_otherSide; }
    int32_t GetStepCount() const { return m_stepCount; }

private:
    const TrailingBannerSettings& Settings() const
    {
        return static_cast<const TrailingBannerTemplate*>(m_template)->GetSettings();
    }

    float m_sinceRecording = 0.0f;
    int32_t m_stepCount = 0;
    PointRing<BannerPoint, 400> m_ownSide;
    PointRing<BannerPoint, 400> m_otherSide;
};

// Takes whole intervals off the time since the last recording: true (and
// the remainder at most one interval) when a recording is due.
bool ConsumeRecordingInterval(float& sinceRecording, float dt, float interval);
