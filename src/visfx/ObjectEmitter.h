#pragma once
// The transform kind "OBJE": an emitter that launches flying nodes
// (ParticleTransforms) from its shape, each carrying a fresh instance of the
// emitter's own child templates and render templates, so that whole
// sub-effects fly like particles.
//
// The emitter takes its parent's world at its first update and keeps it. It
// emits from startDelay for emitDuration seconds, the count per frame being
// the area under its rate curve over the frame plus the fraction carried
// from the frame before. It holds at most 4 flying nodes; a fifth is
// deleted as soon as it is made. It lives while it may still emit or while
// it holds flying nodes.
//
// An emitter without a parent (used as a root) has no source to emit from:
// it sits at the origin and emits nothing.
#include <cstdint>

#include "core/Curve.h"
#include "visfx/EmitterShape.h"
#include "visfx/TransformObjectBase.h"
#include "visfx/TransformObjectBaseTemplate.h"
#include "visfx/VisFXPool.h"

// The emitter template's own fields, in file order.
struct ObjectEmitterSettings
{
    // From this version the start delay follows the force strength.
    static constexpr int32_t kStartDelayVersion = 1011;

    EmitterShape emitterShape;
    float emitDuration = 4.0f;
    FloatCurve emitRateCurve{5.0f, 5.0f};    // objects per second
    FloatCurve launchSpeedCurve{6.0f, 6.0f}; // over the emitter's time
    float speedVariance = 0.0f;              // percent, upward only
    FloatCurve storedCurve{0.0f, 0.0f};      // kept; nothing reads it
    float inheritVelocity = 0.0f;            // percent of the parent's velocity
    // 0 constant force, 1 pulled to the other tree, 2 pulled to the emitter.
    int32_t forceMode = 0;
    Vector3 force{0.0f, 0.0f, -3.0f};
    float drag = 0.5f;
    float forceStrength = 10.0f;
    float startDelay = 0.0f;
};

class ObjectEmitterTemplate : public TransformObjectBaseTemplate
{
public:
    bool Read(BinaryReader& reader, EffectReadContext& context) override;
    TransformObjectBase* CreateInstance(uint32_t contentLevel) const override;
    bool InstantiatesChildren() const override { return false; }
    const ObjectEmitterSettings& GetSettings() const { return m_settings; }

private:
    ObjectEmitterSettings m_settings;
};

class ObjectEmitter : public TransformObjectBase, public PooledObject<ObjectEmitter>
{
public:
    static constexpr const char* kPoolName = "ObjectEmitter";
    static constexpr int kPoolBlocks = 10;
    // A rate curve that asks for more in one frame is cut to this: the
    // emitter holds 4 flying nodes anyway.
    static constexpr int kMaxEmitPerUpdate = 1000;

    explicit ObjectEmitter(const ObjectEmitterTemplate* t) : TransformObjectBase(t) {}

    bool IsAlive() const override;
    void Update(float dt, TransformObjectBase* parent, TransformObjectBase* otherRoot,
                float parameter, VisFXCollisionRegistry* registry) override;
    // Launches one flying node at fraction f of the frame from the source
    // world M with the source velocity S.
    void EmitObject(float dt, float fraction, const Matrix& sourceWorld,
                    const Vector3& sourceVelocity);

    float GetElapsed() const { return m_elapsed; }
    float GetEmitCarry() const { return m_emitCarry; }

private:
    const ObjectEmitterSettings& Settings() const
    {
        return static_cast<const ObjectEmitterTemplate*>(m_template)->GetSettings();
    }

    float m_elapsed = 0.0f;
    float m_emitCarry = 0.0f;
};

// Splits a count that a rate integral gave (n, carry included) into the
// whole objects to launch now, at most `limit`, and the fraction to carry.
// A count that is not a number, or beyond the limit either way, launches
// the limit (or nothing) and carries nothing.
int SplitEmitCount(float n, int limit, float& carry);
