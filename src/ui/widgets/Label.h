#pragma once
// One localised or program-made text in a font of the current language: the
// most used widget ("LabelText", "LabelPlayerName", ...). States and panes
// find labels by name and replace their text with SetText. It takes no
// input.
//
// Record: the text as a localisation string id; the font number (0..2,
// clamped: the language's first, second or third font); the text size; a
// flag nothing uses but copies; the horizontal and vertical alignments
// (0 left or top, 1 centred, 2 right or bottom). Main thread only.
#include <string>

#include "ui/elements/UIElement.h"

class Label : public UIElement
{
public:
    static constexpr int32_t kFontCount = 3;

    Label() : UIElement(UIElementType::Label) {}

    // A different text (byte comparison) is sent whole at the next render
    // sync; the same text changes nothing. Its button escapes name the
    // controls of the tree the label is in (GetButtonGlyphs).
    void SetText(const std::string& text);
    const std::string& GetText() const { return m_text; }
    uint32_t GetFont() const { return m_font; }
    float GetTextSize() const { return m_textSize; }
    // A different size is sent whole at the next render sync, like a text.
    void SetTextSize(float size);
    int32_t GetHorizontalAlignment() const { return m_horizontalAlignment; }
    int32_t GetVerticalAlignment() const { return m_verticalAlignment; }
    bool GetLabelFlag() const { return m_labelFlag; }

    void CollectPreloads(ObjectId batch, RenderBuffer& buffer) override;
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

protected:
    void ApplyButtonGlyphs(ButtonGlyphs glyphs) override;

private:
    ObjectId m_renderId;
    std::string m_text;
    float m_textSize = 10.0f;
    bool m_labelFlag = false;
    int32_t m_horizontalAlignment = 0;
    int32_t m_verticalAlignment = 0;
    uint32_t m_font = 0;
    bool m_textChanged = false;
};

// The language font of a record's font number, clamped to 0..2.
uint32_t FontOfNumber(const StringPool& strings, int32_t number);
