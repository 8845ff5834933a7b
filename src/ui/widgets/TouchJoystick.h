#pragma once
// A virtual stick for touch screens. A finger that lands inside is tracked
// (it may then leave the rectangle and keep steering); the widget keeps the
// finger and the stick centre, sends both to the render side, which draws
// the stick, and turns the offset into a stick vector with a dead zone.
//
// Record: from version 30 flags (uint32: bit 0 floating centre, bit 1 dead
// zone per axis), the dead zone and the radius (int32 each, UI units); from
// version 31 the centre (two floats). Main thread only.
#include "ui/elements/UIElement.h"

class TouchJoystick : public UIElement
{
public:
    static constexpr uint32_t kFloatingCentreFlag = 1u;
    static constexpr uint32_t kPerAxisFlag = 2u;

    TouchJoystick() : UIElement(UIElementType::TouchJoystick) {}

    // Each component in [-1, 1]; (0, 0) without a finger. Within the dead
    // zone nothing; at the radius full deflection. A radius at or inside the
    // dead zone gives full deflection as soon as the finger leaves it.
    Vector2 GetStick() const;
    const Vector2& GetCentre() const { return m_centre; }
    const Vector2& GetTouchPosition() const { return m_touchPos; }
    int32_t GetTouchId() const { return m_touchId; }
    bool HasFloatingCentre() const { return m_floatingCentre; }
    bool IsPerAxis() const { return m_perAxis; }
    int32_t GetDeadZone() const { return m_deadZone; }
    int32_t GetRadius() const { return m_radius; }

    bool IsPickable() const override { return true; }
    std::unique_ptr<UIElement> CreateCopy() const override;
    void SpawnRenderObjects(RenderBuffer& buffer) override;
    void UpdateRenderObjects(RenderBuffer& buffer, const StringPool& strings,
                             int32_t& priorityCounter) override;
    void RemoveRenderObjects(RenderBuffer& buffer) override;
    // Only touch events; only a finger landing inside is consumed.
    bool HandleInput(const InputEvent& event, UINavigation navigation, float aspect,
                     std::vector<UIEvent>& pending) override;
    bool LoadTypeSpecific(BinaryReader& reader, UIAnimationLibrary& library,
                          const StringPool& strings, int32_t version) override;

private:
    Vector2 m_touchPos;
    Vector2 m_centre;
    int32_t m_touchId = 0;
    ObjectId m_renderId;
    bool m_centreChanged = false;
    bool m_touchChanged = false;
    bool m_floatingCentre = true;
    bool m_perAxis = false;
    int32_t m_deadZone = 50;
    int32_t m_radius = 100;
};
