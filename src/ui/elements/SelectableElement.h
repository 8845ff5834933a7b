#pragma once
// The base of the widgets that can take the focus (Button, StatsButton,
// Slider, TextBox, SelectionBox, DragBox): the four navigation neighbours by
// element id, the widget's help-button labels and a press cue.
//
// Its record (read first by the derived widgets): left, right, up, down
// neighbour ids (int32 each, -1 none); from version 21 the help-button
// labels; from version 39 the press cue as a string hashed without regard to
// case. Derived widgets call its UpdateRenderObjects last in theirs, so that
// a pending press cue plays.
//
// Main thread only.
#include <array>

#include "ui/elements/UIElement.h"

class SelectableElement : public UIElement
{
public:
    void CollectPreloads(ObjectId batch, RenderBuffer& buffer) override;
    // Self when pickable and enabled.
    UIElement* FindFocusable() override;
    int32_t GetNeighbour(UIDirection direction) const override;
    const HelpButtonLabels* GetHelpButtonLabels() const override { return &m_helpLabels; }
    // Plays a pending press cue (strength 1).
    void UpdateRenderObjects(RenderBuffer& buffer, const StringPool& strings,
                             int32_t& priorityCounter) override;
    bool LoadTypeSpecific(BinaryReader& reader, UIAnimationLibrary& library,
                          const StringPool& strings, int32_t version) override;

    void SetNeighbour(UIDirection direction, int32_t id);
    HelpButtonLabels& GetLabels() { return m_helpLabels; }
    uint32_t GetPressCue() const { return m_pressSound; }
    void SetPressCue(uint32_t cue) { m_pressSound = cue; }
    bool IsPressCuePending() const { return m_pressSoundPending; }

protected:
    explicit SelectableElement(UIElementType type) : UIElement(type) {}
    // The press cue plays at the next render sync.
    void RequestPressCue() { m_pressSoundPending = true; }

private:
    std::array<int32_t, 4> m_neighbours{-1, -1, -1, -1};
    HelpButtonLabels m_helpLabels;
    uint32_t m_pressSound = 0;
    bool m_pressSoundPending = false;
};
