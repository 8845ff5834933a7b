#pragma once
// The controls reference card of the in-game menu: the controller art of
// the chosen button glyph set and, per action group, the keys currently
// bound to its buttons. Back closes it.
//
// Screen "ControlsScreen" with "StaticArtXBox", "StaticArtPS4" and nine key
// labels. Main thread only.
#include <array>
#include <cstdint>
#include <vector>

#include "ui/frontend/Dialog.h"

class Label;
class UIElement;

class ControlsDialog : public Dialog
{
public:
    struct KeyGroup
    {
        const char* label;
        std::vector<int32_t> buttons;
    };
    static constexpr int32_t kGlyphSetKey = 19;

    explicit ControlsDialog(FrontEnd* frontEnd);

    // Rebuilds every label from the current bindings and shows the card.
    void Show();

    void CollectPreloads(ObjectId /*batch*/, PooledRenderBuffer& /*buffer*/) override {}
    bool IsShown() const override;
    void Close() override;
    bool HandleUIEvent(UIEvent& event) override;

    // The labels and the buttons each lists, in order.
    static const std::vector<KeyGroup>& KeyGroups();

private:
    int32_t m_screen;
    UIElement* m_artXBox;
    UIElement* m_artPS4;
    std::vector<Label*> m_labels;
};
