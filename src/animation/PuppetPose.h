#pragma once
// The per-instance state of every posed node of a puppet, and the frame's
// work on it.
//
// Each frame the owning instance resets the states from the nodes' rest
// values (ResetStates), lets the playing animations add their tracks
// (ApplyAnimation), applies its local-transform overrides, and calls Update:
// parent and child states are composed into puppet space, and dynamic bones
// hang and swing under gravity as a Verlet chain stepped at a fixed 1/60 s.
// Draw and Emit then walk the draw list.
//
// Which nodes get a state (Build): a pre-order walk that takes children from
// the last to the first, skipping the subtree of a skin selector whose skin
// is not chosen and of a content filter whose mask shares no bit with the
// content level. Skin selectors and folders have no state of their own:
// their children hang on the nearest posed ancestor. A content filter that
// passes has a state but is passed over as a parent.
//
// States come from the "NodePoseInfo" pool and live from Build to the next
// Clear; pointers to them must not be kept longer. Build and UpdateDynamics
// use scratch vectors shared by every pose: main thread only, not reentrant.
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "core/Color.h"
#include "core/Matrix.h"
#include "core/Transform2D.h"
#include "core/Vector.h"

class MemoryPool;
class PuppetAnimation;
class PuppetNode;
class PuppetData;
class QuadBatch;
class SkinMap;
class SpawnedEffectRegistry;

// The state of one posed node.
struct NodePoseInfo
{
    // The node's state becomes a bone child of `parentState` when the node is
    // a bone; then ResetFromNode.
    NodePoseInfo(PuppetNode& node, NodePoseInfo* parentState);

    // Copies the node's rest values: inherit flags, local transform, colours,
    // value, visible, dynamic, free head, light parameters, skew.
    void ResetFromNode();

    NodePoseInfo* parent = nullptr;
    PuppetNode* node = nullptr;
    uint32_t inheritFlags = 0;
    // Local while being animated, puppet space after composition.
    PuppetTransform2D transform;
    Color color;
    Color addColor;
    float value = 0.0f;
    bool visible = false;
    bool dynamic = false;
    bool freeHead = false;
    float lightParameter1 = 0.0f;
    float lightParameter2 = 0.0f;
    Vector2 skew;
    // Bone dynamics.
    bool dynamicsInitialised = false;
    bool anchored = false;
    Vector2 head;
    Vector2 previousHead;
    bool rigidTail = false;
    Vector2 tail;
    Vector2 previousTail;
    std::vector<NodePoseInfo*> boneChildren;
};

// The pool every pose takes its states from: blocks of sizeof(NodePoseInfo),
// 1500 per chunk, no lock.
MemoryPool& GetNodePoseInfoPool();

class PuppetPose
{
public:
    static constexpr float kStep = 1.0f / 60.0f;
    static constexpr float kStepSquared = 1.0f / 3600.0f;
    static constexpr int kRelaxIterations = 3;
    // The z distance between two nodes drawn one after the other.
    static constexpr float kDepthStep = 0.0001f;
    // Gravity after Clear, puppet units per second squared.
    static constexpr Vector2 kDefaultGravity{0.0f, -10.0f};

    PuppetPose() = default;
    ~PuppetPose();
    PuppetPose(const PuppetPose&) = delete;
    PuppetPose& operator=(const PuppetPose&) = delete;

    // Every state back to the pool; lists and maps emptied; gravity and the
    // dynamics time reset.
    void Clear();
    // Rebuilds every state for the puppet (see the top of this file).
    // `chosenSkins` may be null (every skin selector hidden).
    void Build(PuppetData& puppet, const SkinMap* chosenSkins, uint32_t contentLevel);
    void ResetStates();
    // The animation's tracks at `time` with `weight`, for every node of it
    // that has a state here.
    void ApplyAnimation(const PuppetAnimation& animation, float time, float weight);
    // The named node's state takes `transform` as its puppet-space transform,
    // not combined with its parent's.
    void SetNodeLocalTransform(uint32_t nameHash, const PuppetTransform2D& transform);
    // Compose the bones, run the dynamics, compose the rest.
    void Update(float dt);
    void Draw(QuadBatch& batch, const Matrix& world, const Color& puppetColor,
              const Color& overlayColor, float vertexValue);
    void Emit(SpawnedEffectRegistry& registry, const Matrix& world);

    // The state's puppet-space matrix when the node has a state.
    bool GetNodeMatrix(const PuppetNode* node, Matrix& out) const;
    NodePoseInfo* FindState(const PuppetNode* node) const;

    bool HasStates() const { return !m_states.empty(); }
    const std::vector<NodePoseInfo*>& GetStates() const { return m_states; }
    const std::vector<NodePoseInfo*>& GetBoneStates() const { return m_boneStates; }
    const std::vector<NodePoseInfo*>& GetDrawList() const { return m_drawList; }
    const Vector2& GetGravity() const { return m_gravity; }
    void SetGravity(const Vector2& gravity) { m_gravity = gravity; }
    float GetDynamicsTime() const { return m_dynamicsTime; }

private:
    void ComposeStates(const std::vector<NodePoseInfo*>& states);
    void UpdateDynamics(float dt);
    void IntegrateDynamics();
    void RelaxDynamics();
    template <class Visit> void WalkDrawList(const Matrix& world, Visit visit);

    Vector2 m_gravity = kDefaultGravity;
    std::vector<NodePoseInfo*> m_states;
    std::vector<NodePoseInfo*> m_boneStates;
    std::vector<NodePoseInfo*> m_otherStates;
    // Each node's state, sorted by node (std::less) as an animation's tracks
    // are, so that applying an animation is one walk of both.
    std::vector<std::pair<const PuppetNode*, NodePoseInfo*>> m_nodeIndex;
    std::map<uint32_t, int> m_nameIndex;
    PuppetData* m_puppet = nullptr;
    std::vector<NodePoseInfo*> m_drawList;
    float m_dynamicsTime = 0.0f;
};
