#pragma once
// The transform kinds that only place a node relative to its parent (or the
// camera), with their templates:
//
//   tag    template                 instance                 world each frame
//   STAT   StaticTransformTemplate  StaticTransform          localMatrix x parent world
//   ROOT   RootTransformTemplate    RootTransform            kept as the effect's placement
//   NORO   NoRotationTemplate       NoRotation               the parent's position only
//   DROP   DropShadowTemplate       DropShadow               the parent's x, y at a fixed height
//   CONT   ContentFilterTemplate    ContentFilter            the parent's world
//   ATTA   AttachToCameraTemplate   AttachToCameraTransform  the camera's position, unrotated
//
// Velocity is the parent's where a kind follows it (see each Update). An
// effect's roots are normally RootTransforms, so that the placement given
// at spawn and by later updates stays; a StaticTransform used as a root puts
// its own matrix in its place every frame.
#include <cstdint>

#include "core/Matrix.h"
#include "visfx/TransformObjectBase.h"
#include "visfx/TransformObjectBaseTemplate.h"
#include "visfx/VisFXPool.h"

class StaticTransformTemplate : public TransformObjectBaseTemplate
{
public:
    // From this version three more floats follow the matrix, unused.
    static constexpr int32_t kExtraFloatsVersion = 1005;

    bool Read(BinaryReader& reader, EffectReadContext& context) override;
    TransformObjectBase* CreateInstance(uint32_t contentLevel) const override;
    const Matrix& GetLocalMatrix() const { return m_localMatrix; }

private:
    Matrix m_localMatrix;
};

class StaticTransform : public TransformObjectBase, public PooledObject<StaticTransform>
{
public:
    static constexpr const char* kPoolName = "StaticTransform";
    static constexpr int kPoolBlocks = 200;

    explicit StaticTransform(const StaticTransformTemplate* t) : TransformObjectBase(t) {}
    void Update(float dt, TransformObjectBase* parent, TransformObjectBase* otherRoot,
                float parameter, VisFXCollisionRegistry* registry) override;
};

class RootTransformTemplate : public TransformObjectBaseTemplate
{
public:
    TransformObjectBase* CreateInstance(uint32_t contentLevel) const override;
};

class RootTransform : public TransformObjectBase, public PooledObject<RootTransform>
{
public:
    static constexpr const char* kPoolName = "RootTransform";
    static constexpr int kPoolBlocks = 1000;

    explicit RootTransform(const RootTransformTemplate* t) : TransformObjectBase(t) {}
    // Nothing: world and velocity stay as SetPlacement left them.
    void Update(float, TransformObjectBase*, TransformObjectBase*, float,
                VisFXCollisionRegistry*) override
    {
    }
};

class NoRotationTemplate : public TransformObjectBaseTemplate
{
public:
    TransformObjectBase* CreateInstance(uint32_t contentLevel) const override;
};

class NoRotation : public TransformObjectBase, public PooledObject<NoRotation>
{
public:
    static constexpr const char* kPoolName = "NoRotation";
    static constexpr int kPoolBlocks = 5;

    explicit NoRotation(const NoRotationTemplate* t) : TransformObjectBase(t) {}
    void Update(float dt, TransformObjectBase* parent, TransformObjectBase* otherRoot,
                float parameter, VisFXCollisionRegistry* registry) override;
};

class DropShadowTemplate : public TransformObjectBaseTemplate
{
public:
    bool Read(BinaryReader& reader, EffectReadContext& context) override;
    TransformObjectBase* CreateInstance(uint32_t contentLevel) const override;
    float GetHeight() const { return m_height; }

private:
    float m_height = 0.01f;
};

class DropShadow : public TransformObjectBase, public PooledObject<DropShadow>
{
public:
    static constexpr const char* kPoolName = "DropShadow";
    static constexpr int kPoolBlocks = 5;

    explicit DropShadow(const DropShadowTemplate* t) : TransformObjectBase(t) {}
    void Update(float dt, TransformObjectBase* parent, TransformObjectBase* otherRoot,
                float parameter, VisFXCollisionRegistry* registry) override;
};

class ContentFilterTemplate : public TransformObjectBaseTemplate
{
public:
    bool Read(BinaryReader& reader, EffectReadContext& context) override;
    // Null, without taking a block, when the level and the mask share no bit.
    TransformObjectBase* CreateInstance(uint32_t contentLevel) const override;
    uint32_t GetContentMask() const { return m_contentMask; }

private:
    uint32_t m_contentMask = 1;
};

class ContentFilter : public TransformObjectBase, public PooledObject<ContentFilter>
{
public:
    static constexpr const char* kPoolName = "ContentFilter";
    static constexpr int kPoolBlocks = 50;

    explicit ContentFilter(const ContentFilterTemplate* t) : TransformObjectBase(t) {}
    void Update(float dt, TransformObjectBase* parent, TransformObjectBase* otherRoot,
                float parameter, VisFXCollisionRegistry* registry) override;
};

class AttachToCameraTemplate : public TransformObjectBaseTemplate
{
public:
    // Files of exactly these versions end the record with one more byte.
    static constexpr int32_t kExtraByteFirstVersion = 1014;
    static constexpr int32_t kExtraByteLastVersion = 1015;

    bool Read(BinaryReader& reader, EffectReadContext& context) override;
    TransformObjectBase* CreateInstance(uint32_t contentLevel) const override;
};

class AttachToCameraTransform : public TransformObjectBase,
                                public PooledObject<AttachToCameraTransform>
{
public:
    static constexpr const char* kPoolName = "AttachToCameraTransform";
    static constexpr int kPoolBlocks = 5;

    explicit AttachToCameraTransform(const AttachToCameraTemplate* t) : TransformObjectBase(t) {}
    // Moves to the camera's position (the frame's fourth row); its children
    // take it at their next update, a frame later.
    bool PrepareDraw(const Matrix& cameraFrame) override;
    void Update(float, TransformObjectBase*, TransformObjectBase*, float,
                VisFXCollisionRegistry*) override
    {
    }
};
