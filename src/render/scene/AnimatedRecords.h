#pragma once
// The scene's records of animated 2D sprites and puppets. Both are batched:
// their instances emit quads into the scene's quad batch.
//
// Puppets can hang from one another: a linked child follows a node of its
// parent (moved by the node's world matrix, optionally taking the parent's
// colours and value) and is updated by the parent, never by the scene. A
// link that would close a loop (a puppet to itself or to one of its own
// ancestors) is refused, since the update would then recurse without end.
//
// Main thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "render/QuadBatch.h"
#include "render/scene/AnimatedInstances.h"
#include "render/scene/VisibleObjectBase.h"

class SpriteInformation : public VisibleObjectBase
{
public:
    // The pinned time of a sprite that plays freely.
    static constexpr float kNotPinned = -1.0f;

    SpriteInformation(std::unique_ptr<SceneSpriteInstance> instance, const Matrix& world,
                      const Color& color, bool removeWhenFinished, ObjectId handle);

    bool IsVisible(const Frustum& /*frustum*/) const override { return true; }
    void AddToBatch(const Camera& camera, QuadBatch& batch) override;
    uint32_t GetRenderFlags() const override { return 1; }
    bool IsBatched() const override { return true; }
    const Matrix& GetWorldMatrix() const override { return m_instance->GetWorldMatrix(); }

    // A pinned sprite stays on its pinned time; true when the instance
    // finished and the sprite is to be removed.
    bool Advance(float dt);
    // Unpins.
    void SetAnimation(uint32_t nameHash, float startTime);
    // Sets the time and pins the sprite there.
    void SetTime(float time);
    void SetGroupVisibility(uint32_t group, bool visible);

    SceneSpriteInstance& GetInstance() const { return *m_instance; }
    float GetPinnedTime() const { return m_pinnedTime; }

private:
    std::unique_ptr<SceneSpriteInstance> m_instance;
    float m_pinnedTime = kNotPinned;
    bool m_removeWhenFinished;
};

class PuppetInformation;

struct PuppetAttachment
{
    enum InheritFlag : uint32_t
    {
        kInheritColor = 1,
        kInheritOverlayColor = 2,
        kInheritValue = 4,
    };

    float verticalOffset = 0.0f;
    uint32_t nodeNameHash = 0;
    uint32_t inheritFlags = 0;
    PuppetInformation* child = nullptr; // not owned
};

class PuppetInformation : public VisibleObjectBase
{
public:
    PuppetInformation(std::unique_ptr<ScenePuppetInstance> instance, const Matrix& world,
                      const Color& color, const Color& overlayColor, float value,
                      bool removeWhenFinished, uint32_t renderFlags, ObjectId handle);
    // Frees its children (they become roots) and leaves its parent.
    ~PuppetInformation() override;

    bool IsVisible(const Frustum& frustum) const override;
    void AddToBatch(const Camera& camera, QuadBatch& batch) override;
    uint32_t GetRenderFlags() const override { return m_renderFlags; }
    bool IsBatched() const override { return true; }
    const Matrix& GetWorldMatrix() const override { return m_instance->GetWorldMatrix(); }
    void SetPassMask(uint32_t mask) override;

    // Hangs `child` from `parent`'s node. False (nothing changes) when the
    // child already has a parent, or when the link would close a loop.
    static bool Link(PuppetInformation& parent, PuppetInformation& child, uint32_t nodeNameHash,
                     float verticalOffset, uint32_t inheritFlags);
    // Takes the first attachment of `child` off this puppet; nothing when it
    // is not attached here.
    void RemoveAttachment(PuppetInformation& child);
    // Updates the instance, then places and updates every attached child.
    // True when finished and to be removed.
    bool Update(float dt);

    void SetPlacement(const Matrix& world, const Color& color, const Color& overlayColor,
                      float value);

    // The next AddToBatch keeps the quads it adds, and later ones add them
    // again instead of posing anew, until ForgetPose (or Update, placement
    // or pass mask changes): the scene asks at the start of a frame, so its
    // shadow pass and colour passes pose each puppet once. Whoever changes
    // the instance through GetInstance within a frame forgets the pose.
    void KeepNextPose();
    void ForgetPose();
    bool IsPoseKept() const { return m_poseKept; }

    ScenePuppetInstance& GetInstance() const { return *m_instance; }
    PuppetInformation* GetParent() const { return m_parent; }
    const std::vector<PuppetAttachment>& GetAttachments() const { return m_attachments; }

private:
    std::unique_ptr<ScenePuppetInstance> m_instance;
    bool m_removeWhenFinished;
    uint32_t m_renderFlags;
    PuppetInformation* m_parent = nullptr;
    std::vector<PuppetAttachment> m_attachments;
    QuadBatchKept m_keptPose;
    bool m_keepPose = false;
    bool m_poseKept = false;
};
