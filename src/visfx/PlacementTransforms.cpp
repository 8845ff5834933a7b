/*
 * Reads the placement templates from an effect file, creates their pooled instances, and works out
 * each instance's world matrix and velocity. A template's Read takes its fields from the stream in
 * file order, CreateInstance hands the new object a pointer to that template, and Update reads the
 * settings back through m_template. The template must therefore outlive its instances. Updates
 * take the parent's current world and velocity, so a parent has to be updated before its children
 * for them to follow it in the same frame.
 */
#include "visfx/PlacementTransforms.h"

#include "core/BinaryReader.h"
#include "core/MathsIO.h"
#include "visfx/EffectReadContext.h"

bool StaticTransformTemplate::Read(BinaryReader& reader, EffectReadContext& context)
{
    m_localMatrix = ReadMatrix(reader);
    if (context.version >= kExtraFloatsVersion)
    {
        // The values are dropped, but the 12 bytes must still be consumed or the base record would
        // be read from the wrong offset. Version 1004 skips this loop, 1005 runs it.
        for (int i = 0; i < 3; ++i)
        {
            reader.ReadSingle();
        }
    }
    return TransformObjectBaseTemplate::Read(reader, context);
}

TransformObjectBase* StaticTransformTemplate::CreateInstance(uint32_t /*contentLevel*/) const
{
    return new StaticTransform(this);
}

void StaticTransform::Update(float /*dt*/, TransformObjectBase* parent,
                             TransformObjectBase* /*otherRoot*/, float /*parameter*/,
                             VisFXCollisionRegistry* /*registry*/)
{
    const Matrix& local = static_cast<const StaticTransformTemplate*>(m_template)->GetLocalMatrix();
    if (parent != nullptr)
    {
        // Local comes first, so the node's own offset is turned and scaled by the parent's world
        // before the parent's position is added.
        m_world = Matrix44Multiply(local, parent->GetWorld());
        m_velocity = parent->GetVelocity();
    }
    else
    {
        // Only the world is replaced here; the velocity keeps its last value.
        m_world = local;
    }
}

TransformObjectBase* RootTransformTemplate::CreateInstance(uint32_t /*contentLevel*/) const
{
    return new RootTransform(this);
}

TransformObjectBase* NoRotationTemplate::CreateInstance(uint32_t /*contentLevel*/) const
{
    return new NoRotation(this);
}

void NoRotation::Update(float /*dt*/, TransformObjectBase* parent,
                        TransformObjectBase* /*otherRoot*/, float /*parameter*/,
                        VisFXCollisionRegistry* /*registry*/)
{
    if (parent != nullptr)
    {
        // Starting from identity drops the parent's rotation and scale along with its axes.
        m_world = WithTranslation(Matrix::Identity, parent->GetPosition());
        m_velocity = parent->GetVelocity();
    }
    else
    {
        m_world = Matrix::Identity;
        m_velocity = Vector3::Zero;
    }
}

bool DropShadowTemplate::Read(BinaryReader& reader, EffectReadContext& context)
{
    m_height = reader.ReadSingle();
    return TransformObjectBaseTemplate::Read(reader, context);
}

TransformObjectBase* DropShadowTemplate::CreateInstance(uint32_t /*contentLevel*/) const
{
    return new DropShadow(this);
}

void DropShadow::Update(float /*dt*/, TransformObjectBase* parent,
                        TransformObjectBase* /*otherRoot*/, float /*parameter*/,
                        VisFXCollisionRegistry* /*registry*/)
{
    const float height = static_cast<const DropShadowTemplate*>(m_template)->GetHeight();
    if (parent != nullptr)
    {
        const Vector3 p = parent->GetPosition();
        // With a height of 0.01, a parent at (3, 4, 7) puts this node at (3, 4, 0.01). A parent
        // velocity of (1, 2, 5) becomes (1, 2, 0), as the node never moves vertically.
        m_world = WithTranslation(Matrix::Identity, Vector3(p.x, p.y, height));
        const Vector3& v = parent->GetVelocity();
        m_velocity = Vector3(v.x, v.y, 0.0f);
    }
    else
    {
        m_world = WithTranslation(Matrix::Identity, Vector3(0.0f, 0.0f, height));
        m_velocity = Vector3::Zero;
    }
}

bool ContentFilterTemplate::Read(BinaryReader& reader, EffectReadContext& context)
{
    m_contentMask = reader.ReadUInt32();
    return TransformObjectBaseTemplate::Read(reader, context);
}

TransformObjectBase* ContentFilterTemplate::CreateInstance(uint32_t contentLevel) const
{
    // One shared bit is enough: mask 6 accepts level 2 but rejects level 1. A mask of 0 rejects
    // every level, so callers must handle null.
    if ((contentLevel & m_contentMask) == 0)
    {
        return nullptr;
    }
    return new ContentFilter(this);
}

void ContentFilter::Update(float /*dt*/, TransformObjectBase* parent,
                           TransformObjectBase* /*otherRoot*/, float /*parameter*/,
                           VisFXCollisionRegistry* /*registry*/)
{
    if (parent != nullptr)
    {
        m_world = parent->GetWorld();
        m_velocity = parent->GetVelocity();
    }
    else
    {
        m_world = Matrix::Identity;
        m_velocity = Vector3::Zero;
    }
}

bool AttachToCameraTemplate::Read(BinaryReader& reader, EffectReadContext& context)
{
    // Here the base fields come first in the stream, unlike the other records, and the extra byte
    // follows them.
    if (!TransformObjectBaseTemplate::Read(reader, context))
    {
        return false;
    }
    if (context.version >= kExtraByteFirstVersion && context.version <= kExtraByteLastVersion)
    {
        reader.ReadByte();
    }
    // The byte is read after the base has returned its result, so the end of the record needs its
    // own check.
    return CheckNotCutShort(reader, context, "a camera attachment record");
}

TransformObjectBase* AttachToCameraTemplate::CreateInstance(uint32_t /*contentLevel*/) const
{
    return new AttachToCameraTransform(this);
}

bool AttachToCameraTransform::PrepareDraw(const Matrix& cameraFrame)
{
    // Only the translation is written, so the camera's rotation never reaches m_world.
    m_world.m[12] = cameraFrame.m[12];
    m_world.m[13] = cameraFrame.m[13];
    m_world.m[14] = cameraFrame.m[14];
    return true;
}
