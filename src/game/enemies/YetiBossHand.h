#pragma once
// One of the yeti's two hands, its weapons, owned by the yeti extension. A
// hand rises to a point above its target, clenches, slams down onto the
// floor and starts an attack pattern there; for a sweep it then slides
// along the floor and strikes each entity it touches once. A broken hand
// drops back to its rest point and hides until the yeti restores it. The
// yeti chooses the attack and its timings; the hand carries it out, draws
// itself and its shadow, and replicates its state.
//
// Net record (inside the yeti's): position, busy (1), shadow (1), animation
// (mode 3, hash 32, blend 4 over [0, 0.25]). Main thread only.
#include <cstdint>
#include <set>
#include <vector>

#include "core/Matrix.h"
#include "core/Vector.h"
#include "render/ObjectId.h"

class BitStreamReader;
class BitStreamWriter;
class Entity;
class NetInputs;
class RenderBuffer;
class YetiBossExtension;
class YetiBossExtensionTemplate;

class YetiBossHand
{
public:
    enum State : int32_t
    {
        Hidden = 0,
        Start = 1,
        Raise = 2,
        Grip = 3,
        Down = 4,
        Impact = 5,
        Sweep = 6,
        Recover = 7,
        Ready = 8,
        Broken = 9,
        Gone = 10,
    };
    // What the yeti hands over to start an attack.
    struct Attack
    {
        Vector3 target;
        float lift = 2.0f;
        float raiseTime = 0.25f;
        float gripTime = 0.3f;
        float downTime = 0.1f;
        float recoveryTime = 0.25f;
        float sweepDistance = 0.0f;
        float sweepTime = 0.5f;
        uint32_t gripAnimation = 0;
        uint32_t downAnimation = 0;
        uint32_t impactAnimation = 0;
    };
    static constexpr int32_t kGroup = 5;
    static constexpr float kRenderValue = 0.0f;
    static constexpr uint32_t kRenderGroup = 6;
    static constexpr float kMaxBlend = 0.25f;

    // The collision body is added at `position`, the rest point.
    YetiBossHand(YetiBossExtension& yeti, const YetiBossExtensionTemplate& yetiTemplate,
                 Entity& boss, bool side, const Vector3& position, int32_t bodyId);

    // The yeti's transform with its translation at `position`.
    void SetTransform(const Matrix& transform, const Vector3& position);
    void StartAttack(const Attack& attack);
    void Break();
    // Back to the idle loop, unless it already plays it.
    void GoIdle();
    // Every peer, once a step, before the yeti's own step.
    void Update(ObjectId scene, RenderBuffer& buffer);
    void RemoveBody();
    void RemoveRenderObjects(ObjectId scene, RenderBuffer& buffer);
    void WriteNetState(BitStreamWriter& writer) const;
    // What WriteNetState reads (NetInputs.h).
    void AddNetInputs(NetInputs& inputs) const;
    // What the owner's record says of the hand, read whole before any of it
    // is applied (the yeti applies its hands only when its whole record read).
    struct NetState
    {
        Vector3 received;
        bool busy = false;
        bool shadow = false;
        uint8_t mode = 0;
        uint32_t animation = 0;
        float blend = 0.0f;
    };
    static NetState ReadNetState(BitStreamReader& reader);
    void ApplyNetState(const NetState& state);

    bool IsReady() const { return m_state == Ready; }
    bool IsBusy() const { return m_busy; }
    void SetSkin(uint32_t skin) { m_skin = skin; }
    void FlashHit() { m_flashPending = true; }

    int32_t GetState() const { return m_state; }
    bool GetSide() const { return m_side; }
    int32_t GetBodyId() const { return m_bodyId; }
    const Vector3& GetPosition() const { return m_position; }
    const Vector3& GetRestPoint() const { return m_rest; }
    bool HasShadow() const { return m_shadow; }
    uint32_t GetAnimation() const { return m_animation; }
    uint8_t GetAnimationMode() const { return m_mode; }
    float GetSpeed() const { return m_speed; }
    ObjectId GetPuppet() const { return m_puppet; }
    const Attack& GetAttack() const { return m_attack; }

private:
    void Step();
    void Request(uint32_t animation, uint8_t mode, float blend, float speed);
    void Place(const Vector3& position);

    YetiBossExtension& m_yeti;
    const YetiBossExtensionTemplate& m_template;
    Entity& m_boss;
    bool m_side;
    int32_t m_bodyId;
    int32_t m_state = Hidden;
    float m_timer = 0.0f;
    ObjectId m_puppet;
    ObjectId m_shadowDecal;
    int32_t m_handle = 0;
    Matrix m_transform;
    Vector3 m_position;
    Vector3 m_received;
    Vector3 m_moveStart;
    Vector3 m_moveEnd;
    Vector3 m_rest;
    std::set<uint16_t> m_struck;
    bool m_hurtPending = false;
    bool m_flashPending = false;
    int32_t m_hitCounter = 0;
    Attack m_attack;
    bool m_busy = false;
    bool m_shadow = false;
    uint32_t m_animation = 0;
    uint8_t m_mode = 0;
    float m_blend = 0.0f;
    float m_speed = 1.0f;
    bool m_dirty = false;
    uint32_t m_skin = 0;
};
