#pragma once
// A 3D render scene inside the element's rectangle ("Scene3D" of the
// credits, map, voyage and in-game screens). Its render id is also the scene
// handle the states and the simulation send their scene commands to. It
// takes no input.
//
// Record: from version 12, first (up to version 48) an int32 that is
// skipped, then the scene flags (int32); records before version 25 always
// have flag value 2 set. Main thread only.
#include "ui/elements/UIElement.h"

class Scene : public UIElement
{
public:
    // The flag every scene of an old record has.
    static constexpr int32_t kOldRecordFlag = 2;

    Scene() : UIElement(UIElementType::Scene) {}

    // A different speed is sent once at the next render sync.
    void SetUpdateSpeed(float multiplier);
    float GetUpdateSpeed() const { return m_updateSpeed; }
    int32_t GetSceneFlags() const { return m_sceneFlags; }
    // The scene handle while the scene exists, else 0.
    ObjectId GetRenderId() const { return m_renderId; }

    bool IsPickable() const override { return false; }
    std::unique_ptr<UIElement> CreateCopy() const override;
    void SpawnRenderObjects(RenderBuffer& buffer) override;
    void UpdateRenderObjects(RenderBuffer& buffer, const StringPool& strings,
                             int32_t& priorityCounter) override;
    void RemoveRenderObjects(RenderBuffer& buffer) override;
    bool HandleInput(const InputEvent&, UINavigation, float, std::vector<UIEvent>&) override
    {
        return false;
    }
    bool LoadTypeSpecific(BinaryReader& reader, UIAnimationLibrary& library,
                          const StringPool& strings, int32_t version) override;

private:
    ObjectId m_renderId;
    int32_t m_sceneFlags = 0;
    float m_updateSpeed = 1.0f;
    bool m_updateSpeedChanged = false;
};
