#pragma once
// An editable one-line text field. Focused, it takes keys (letters, digits,
// a few signs, with shift; backspace, delete, home, end; left and right move
// the caret), shows a caret for 0.3 s of every 0.5 s and queues
// TextSubmitted on Enter. A held key repeats; a second key takes the repeats
// over.
//
// The caret is a byte index into the UTF-8 text that always sits on a
// character boundary: moving and erasing go by whole characters, so text
// set by the program in any script is never cut inside a character. Only
// single-byte characters can be typed.
//
// Record, after the selectable record: the text as a localisation string
// id; the font number (0..2, clamped); the text size; the horizontal and
// vertical alignments. The caret starts at the end. Main thread only.
#include <string>

#include "ui/elements/SelectableElement.h"

class TextBox : public SelectableElement
{
public:
    static constexpr int32_t kNoKey = 255;
    static constexpr float kBlinkPeriod = 0.5f;
    static constexpr float kCaretShownFor = 0.3f;
    // Drawn by the text renderer as a vertical bar.
    static constexpr const char* kCaretMark = "\\c";

    TextBox() : SelectableElement(UIElementType::TextBox) {}

    // Stores the text (its button escapes naming the controls of the tree
    // the box is in) and puts the caret at its end.
    void SetText(const std::string& text);
    const std::string& GetText() const { return m_text; }
    int32_t GetCaret() const { return m_caret; }
    int32_t GetHeldKey() const { return m_heldKey; }
    bool IsShiftDown() const { return m_shift; }
    float GetBlinkTime() const { return m_blinkTime; }
    uint32_t GetFont() const { return m_font; }
    // The text as the next render sync sends it, with the caret mark while
    // it shows.
    std::string GetDisplayText() const;

    bool IsPickable() const override { return true; }
    std::unique_ptr<UIElement> CreateCopy() const override;
    void SpawnRenderObjects(RenderBuffer& buffer) override;
    // The caret blink.
    void Update(float dt, float aspect, float safeZone, float& depthCounter) override;
    bool IsUpdateSettled() const override { return false; }
    void UpdateRenderObjects(RenderBuffer& buffer, const StringPool& strings,
                             int32_t& priorityCounter) override;
    void RemoveRenderObjects(RenderBuffer& buffer) override;
    bool HandleInput(const InputEvent& event, UINavigation navigation, float aspect,
                     std::vector<UIEvent>& pending) override;
    bool LoadTypeSpecific(BinaryReader& reader, UIAnimationLibrary& library,
                          const StringPool& strings, int32_t version) override;

protected:
    void ApplyButtonGlyphs(ButtonGlyphs glyphs) override;

private:
    // Applies a key down or repeat; returns whether it was consumed.
    bool ApplyKey(int32_t key);
    void Insert(char character);
    size_t PreviousBoundary(size_t index) const;
    size_t NextBoundary(size_t index) const;

    ObjectId m_renderId;
    std::string m_text;
    uint32_t m_font = 0;
    float m_textSize = 10.0f;
    int32_t m_horizontalAlignment = 1;
    int32_t m_verticalAlignment = 1;
    int32_t m_caret = 0;
    int32_t m_heldKey = kNoKey;
    bool m_shift = false;
    float m_blinkTime = 0.0f;
};
