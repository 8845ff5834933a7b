/*
 * Replaces the panel's layout with a centred rectangle cut from the whole screen.
 */
#include "ui/widgets/SafeZonePanel.h"

std::unique_ptr<UIElement> SafeZonePanel::CreateCopy() const
{
    auto copy = std::make_unique<SafeZonePanel>();
    CopyPanelInto(*copy);
    return copy;
}

void SafeZonePanel::UpdateLayout(float aspect, float safeZone)
{
    const float screenHeight = kUIHeight;
    const float screenWidth = kUIHeight * aspect;
    m_layoutHeight = screenHeight * safeZone;
    m_layoutWidth = screenWidth * safeZone;
    // Half the leftover goes to each side: a fraction of 0.9 leaves 5% of the width free left and
    // right.
    m_layoutX = (screenWidth - m_layoutWidth) / 2.0f;
    m_layoutY = (screenHeight - m_layoutHeight) / 2.0f;
}
