#pragma once
// A focusable widget showing one option out of a list, stepped with left and
// right or with a click on its left or right half; options dialogs use it
// for choices such as the resolution. Game code fills the options and reads
// the selected value back; the screen file holds none of them.
//
// Record: the selectable record, then from version 53 a change cue (a string
// hashed without regard to case). Main thread only.
#include <string>
#include <vector>

#include "ui/elements/SelectableElement.h"

class SelectionBox : public SelectableElement
{
public:
    struct Option
    {
        std::string text;
        int32_t value = 0;
    };

    SelectionBox() : SelectableElement(UIElementType::SelectionBox) {}

    // Returns the new option's index.
    int32_t AddOption(const std::string& text, int32_t value);
    // Empties the list; the selection goes back to 0.
    void ClearOptions();
    // Clamped to the options (-1 when there are none); returns what is stored.
    int32_t SetSelectedIndex(int32_t index);
    int32_t GetSelectedIndex() const { return m_selectedIndex; }
    // 0 when the selection lies outside the options.
    int32_t GetSelectedValue() const;
    const std::vector<Option>& GetOptions() const { return m_options; }
    uint32_t GetChangeCue() const { return m_changeSound; }
    void SetChangeCue(uint32_t cue) { m_changeSound = cue; }

    bool IsPickable() const override { return true; }
    std::unique_ptr<UIElement> CreateCopy() const override;
    void SpawnRenderObjects(RenderBuffer& buffer) override;
    void UpdateRenderObjects(RenderBuffer& buffer, const StringPool& strings,
                             int32_t& priorityCounter) override;
    void RemoveRenderObjects(RenderBuffer& buffer) override;
    // Only while focused: left and right step, a pointer press steps by the
    // half it lands on.
    bool HandleInput(const InputEvent& event, UINavigation navigation, float aspect,
                     std::vector<UIEvent>& pending) override;
    bool LoadTypeSpecific(BinaryReader& reader, UIAnimationLibrary& library,
                          const StringPool& strings, int32_t version) override;

private:
    // Moves by +1 or -1 with wrap; queues SelectionChanged when it moved.
    void Step(int32_t delta, const InputEvent& event, std::vector<UIEvent>& pending);

    ObjectId m_renderId;
    std::vector<Option> m_options;
    int32_t m_selectedIndex = 0;
    uint32_t m_changeSound = 0;
    bool m_changeSoundPending = false;
};
