/*
 * Turns an emitter template's settings into flying nodes and then moves them. Each emitter update
 * integrates the rate curve over the frame, SplitEmitCount cuts that area into whole launches and
 * a carry, and EmitObject builds each node and adds it to the emitter as a child. From there
 * ParticleTransform::Update steers the node by the force and drag of the same template, so one set
 * of settings drives both launch and flight.
 */
#include "visfx/ObjectEmitter.h"

#include <cmath>

#include "core/BinaryReader.h"
#include "core/MathsIO.h"
#include "visfx/EffectReadContext.h"
#include "visfx/EffectRng.h"
#include "visfx/ParticleTransform.h"

bool ObjectEmitterTemplate::Read(BinaryReader& reader, EffectReadContext& context)
{
    ObjectEmitterSettings& s = m_settings;
    s.emitterShape.Read(reader);
    s.emitDuration = reader.ReadSingle();
    if (!s.emitRateCurve.Read(reader) || !s.launchSpeedCurve.Read(reader))
    {
        return context.Fail("an emitter's curve does not fit in the file");
    }
    s.speedVariance = reader.ReadSingle();
    if (!s.storedCurve.Read(reader))
    {
        return context.Fail("an emitter's curve does not fit in the file");
    }
    s.inheritVelocity = reader.ReadSingle();
    s.forceMode = reader.ReadInt32();
    s.force = ReadVector3(reader);
    s.drag = reader.ReadSingle();
    s.forceStrength = reader.ReadSingle();
    // Older files lack this field; reading it there would shift the base record that follows.
    if (context.version >= ObjectEmitterSettings::kStartDelayVersion)
    {
        s.startDelay = reader.ReadSingle();
    }
    if (!CheckNotCutShort(reader, context, "an emitter record"))
    {
        return false;
    }
    return TransformObjectBaseTemplate::Read(reader, context);
}

TransformObjectBase* ObjectEmitterTemplate::CreateInstance(uint32_t /*contentLevel*/) const
{
    return new ObjectEmitter(this);
}

int SplitEmitCount(float n, int limit, float& carry)
{
    const auto max = static_cast<float>(limit);
    if (n >= max)
    {
        carry = 0.0f;
        return limit;
    }
    // Written as a negation so that NaN, which fails every comparison, lands here too and never
    // reaches the integer cast.
    if (!(n > -max))
    {
        carry = 0.0f;
        return 0;
    }
    // The cast truncates toward zero: 2.7 launches 2 and carries 0.7, while -0.4 launches none and
    // carries -0.4.
    const int count = static_cast<int>(n);
    carry = n - static_cast<float>(count);
    return count;
}

bool ObjectEmitter::IsAlive() const
{
    const ObjectEmitterSettings& s = Settings();
    return s.startDelay + s.emitDuration > m_elapsed || TransformObjectBase::IsAlive();
}

void ObjectEmitter::Update(float dt, TransformObjectBase* parent,
                           TransformObjectBase* /*otherRoot*/, float /*parameter*/,
                           VisFXCollisionRegistry* /*registry*/)
{
    const ObjectEmitterSettings& s = Settings();
    // Zero elapsed time marks the first update. Launches use the parent's current world instead of
    // this kept one.
    if (m_elapsed == 0.0f)
    {
        m_world = parent != nullptr ? parent->GetWorld() : Matrix::Identity;
    }
    const float t = m_elapsed - s.startDelay;
    if (parent != nullptr && t >= 0.0f && t < s.emitDuration)
    {
        // At a steady 5 per second and a dt of 0.1 the area is 0.5: the first frame launches none,
        // the second launches one.
        const float n = s.emitRateCurve.Integrate(t, t + dt) + m_emitCarry;
        const int count = SplitEmitCount(n, kMaxEmitPerUpdate, m_emitCarry);
        for (int i = 0; i < count; ++i)
        {
            EmitObject(dt, static_cast<float>(i) / static_cast<float>(count), parent->GetWorld(),
                       parent->GetVelocity());
        }
    }
    // Advanced last, because EmitObject reads m_elapsed as the start of the frame.
    m_elapsed += dt;
}

void ObjectEmitter::EmitObject(float dt, float fraction, const Matrix& sourceWorld,
                               const Vector3& sourceVelocity)
{
    const ObjectEmitterSettings& s = Settings();
    const float t = m_elapsed - s.startDelay;
    if (m_template->GetChildren().empty() && m_template->GetRenderTemplates().empty())
    {
        return;
    }

    Vector3 p;
    Vector3 d;
    s.emitterShape.Sample(p, d);
    const Vector3 position = TransformCoord(p, sourceWorld);
    const Vector3 direction = TransformNormal(d, sourceWorld);
    float speed = s.launchSpeedCurve.Evaluate(t + dt * fraction);
    const float r = GetEffectRng().NextFloat();
    // A speed of 6 with variance 50 and r at 0.5 gives 7.5.
    speed = speed + r * speed * s.speedVariance / 100.0f;
    const Vector3 velocity = direction * speed + sourceVelocity * s.inheritVelocity * 0.01f;
    // Moves the node along by the part of the frame left after its launch, so that launches in one
    // frame spread out instead of clumping.
    const Vector3 start = position + velocity * ((1.0f - fraction) * dt);

    auto* flying = new ParticleTransform(static_cast<const ObjectEmitterTemplate*>(m_template));
    if (flying == nullptr)
    {
        return;
    }
    flying->Init(start, velocity);
    for (const auto& child : m_template->GetChildren())
    {
        flying->AddChild(child->CreateInstanceTree(m_contentLevel));
    }
    for (const auto& renderTemplate : m_template->GetRenderTemplates())
    {
        flying->AddRenderObject(renderTemplate->CreateInstance());
    }
    // Comes last: the node may be deleted here when the emitter is full, so it must not be touched
    // afterwards.
    AddChild(flying);
}

void ParticleTransform::Init(const Vector3& position, const Vector3& velocity)
{
    m_position = position;
    m_velocity = velocity;
    m_world = MatrixTranslationVector(position);
}

void ParticleTransform::Update(float dt, TransformObjectBase* parent,
                               TransformObjectBase* otherRoot, float /*parameter*/,
                               VisFXCollisionRegistry* /*registry*/)
{
    const ObjectEmitterSettings& s =
        static_cast<const ObjectEmitterTemplate*>(m_template)->GetSettings();
    // Stays in effect when the mode names no target, the target is null or the node sits exactly
    // on it.
    Vector3 force = s.force;
    const TransformObjectBase* target = nullptr;
    if (s.forceMode == 1)
    {
        target = otherRoot;
    }
    else if (s.forceMode == 2)
    {
        target = parent;
    }
    if (target != nullptr)
    {
        const Vector3 d = target->GetPosition() - m_position;
        const float length = Length3(d);
        if (length != 0.0f)
        {
            // Dividing by the length makes the pull equally strong at any distance: 4 units away
            // along Z with strength 10 gives (0, 0, 10).
            force = d * s.forceStrength / length;
        }
    }
    // Velocity goes first and the position step uses the new value; swapping them changes the
    // path.
    m_velocity = m_velocity + (force - m_velocity * s.drag) * dt;
    m_position = m_position + m_velocity * dt;
    m_world = MatrixTranslationVector(m_position);
}
