#pragma once
// A panel whose rectangle is always the screen shrunk by the safe-zone
// fraction and centred, whatever its record's anchoring says; its children
// lay out inside it as in any panel. The front end passes the fraction with
// every update (1 fills the screen). Its record is the panel's. Main thread
// only.
#include "ui/elements/Panel.h"

class SafeZonePanel : public Panel
{
public:
    SafeZonePanel() : Panel(UIElementType::SafeZonePanel) {}

    std::unique_ptr<UIElement> CreateCopy() const override;
    void UpdateLayout(float aspect, float safeZone) override;
};
