#pragma once
// The controls reference card of the in-game menu: the controller art of
// the chosen button glyph set and, per row of the player's controls
// (PlayerControlGroups), the action's name and the keys currently bound to
// its buttons. Back closes it.
//
// Screen "ControlsScreen" with "StaticArtXBox", "StaticArtPS4" and, per
// row i, the caption "LabelCaption<i>" and the row's key label. Main thread
// only.
#include <cstdint>
#include <vector>

#include "ui/frontend/Dialog.h"

class Label;
class UIElement;

class ControlsDialog : public Dialog
{
public:
    static constexpr int32_t kGlyphSetKey = 19;

    explicit ControlsDialog(FrontEnd* frontEnd);

    // Rebuilds every label from the current bindings and shows the card.
    void Show();

    void CollectPreloads(ObjectId /*batch*/, PooledRenderBuffer& /*buffer*/) override {}
    bool IsShown() const override;
    void Close() override;
    bool HandleUIEvent(UIEvent& event) override;

private:
    int32_t m_screen;
    UIElement* m_artXBox;
    UIElement* m_artPS4;
    // Per row of PlayerControlGroups: its caption and its keys.
    std::vector<Label*> m_captions;
    std::vector<Label*> m_labels;
};
