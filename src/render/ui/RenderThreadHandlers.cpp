// The spawn and update handlers of the renderer context's element table,
// one per render command.
#include "render/ui/RenderThread.h"
#include "render/ui/RenderUI3DScene.h"
#include "render/ui/RenderUIAnimated.h"
#include "render/ui/RenderUILabel.h"
#include "render/ui/RenderUITexture.h"
#include "render/ui/RenderUIWidgets.h"

namespace
{

// Commands carry null for an empty text only when something upstream broke;
// an element never keeps a null.
const char* TextOf(const char* text)
{
    // The pointer passes through without a copy, so the result is good only for as long as the
    // caller's buffer. Each handler stores it into the element before returning.
    return text != nullptr ? text : "";
}

// Writes the whole rectangle, size included. Handlers that carry no size must not go through here:
// they assign transform and color directly and so leave the stored width and height as they were.
void SetRect(RenderUIRect& rect, const Matrix& transform, float width, float height,
             const Color& color)
{
    rect.transform = transform;
    rect.width = width;
    rect.height = height;
    rect.color = color;
}

// What the short updates of the captioned widgets carry.
void SetState(RenderUICaptionedWidget& widget, const Matrix& transform, const Color& color,
              bool selected, bool enabled)
{
    // Text, size and style are left alone, so a button spawned at 200 by 50 is still 200 by 50
    // after any number of short updates.
    widget.rect.transform = transform;
    widget.rect.color = color;
    widget.selected = selected;
    widget.enabled = enabled;
}

// What their spawns and full updates carry.
void SetCaptioned(RenderUICaptionedWidget& widget, const char* text, const Matrix& transform,
                  float width, float height, const Color& color, bool selected, bool enabled,
                  int32_t style)
{
    // Every field of the shared captioned part is overwritten, so a caller must supply them all.
    // Fields that a particular widget adds, such as the slider's value or the stats of a stats
    // button, are not touched and have to be set separately.
    widget.text = TextOf(text);
    SetRect(widget.rect, transform, width, height, color);
    widget.selected = selected;
    widget.enabled = enabled;
    widget.style = style;
}

} // namespace

// ---- spawns ----

void RenderThread::Spawn3DScene(ObjectId handle, const Matrix& transform, float width, float height,
                                int32_t sceneFlags, const Color& color)
{
    // The scene element is built from the modules object, while sprites, puppets and visual
    // effects are given the render thread itself. m_modules is dereferenced here, so it has to be
    // set before the first of these commands runs.
    AddUIElement(handle, std::make_unique<RenderUI3DScene>(*m_modules, transform, width, height,
                                                           sceneFlags, color));
}

// The animation is handed over at construction. Neither of the sprite's placement updates carries
// it, so a later change goes through SetUISpriteAnimation.
void RenderThread::SpawnUISprite(ObjectId handle, uint32_t spriteId, const Matrix& transform,
                                 float width, float height, const Color& color, uint32_t animation)
{
    AddUIElement(handle, std::make_unique<RenderUISprite>(*this, spriteId, transform, width, height,
                                                          color, animation));
}

// Unlike a sprite, a puppet is spawned without an animation; that arrives in a separate
// SetUIPuppetAnimation command, which can find the puppet only once this one has added it. The two
// colors have the same type, so swapping them would still compile.
void RenderThread::SpawnUIPuppet(ObjectId handle, uint32_t puppetId, const Matrix& transform,
                                 float width, float height, const Color& color,
                                 const Color& secondColor)
{
    AddUIElement(handle, std::make_unique<RenderUIPuppet>(*this, puppetId, transform, width, height,
                                                          color, secondColor));
}

// Takes two matrices of the same type, one before the size and one after it. The compiler cannot
// catch a swap, so keep the order in step with the constructor and with both update handlers.
void RenderThread::SpawnUIVisualEffect(ObjectId handle, uint32_t effectId, const Matrix& transform,
                                       float width, float height, const Matrix& secondMatrix,
                                       const Color& color)
{
    AddUIElement(handle, std::make_unique<RenderUIVisualEffect>(*this, effectId, transform, width,
                                                                height, secondMatrix, color));
}

void RenderThread::SpawnButton(ObjectId handle, const char* text, const Matrix& transform,
                               float width, float height, const Color& color, bool selected,
                               bool enabled, int32_t style)
{
    // The widget is filled completely before it is handed over. After std::move the local pointer
    // is null, so any field added later must be written above the AddUIElement call.
    auto element = std::make_unique<RenderUIButton>();
    SetCaptioned(*element, text, transform, width, height, color, selected, enabled, style);
    AddUIElement(handle, std::move(element));
}

void RenderThread::SpawnForcePostEffects(ObjectId handle)
{
    // The element carries no data from the command beyond its handle, and none of the update
    // handlers below addresses this kind.
    AddUIElement(handle, std::make_unique<RenderUIForcePostEffects>());
}

void RenderThread::SpawnHelpButtonBar(ObjectId handle, const Matrix& transform, float width,
                                      float height, const Color& color)
{
    // No buttons come with the spawn. They follow as separate AddHelpButtonBarButton commands,
    // which need the bar to be in the table already.
    auto element = std::make_unique<RenderUIHelpButtonBar>();
    SetRect(element->rect, transform, width, height, color);
    AddUIElement(handle, std::move(element));
}

void RenderThread::SpawnJoystick(ObjectId handle, const Matrix& transform, float width,
                                 float height, const Vector2& position, float radius,
                                 float secondValue)
{
    auto element = std::make_unique<RenderUIJoystick>();
    element->transform = transform;
    element->width = width;
    element->height = height;
    element->center = position;
    // The touch position starts on the center, so the stick begins with no deflection: a position
    // of (100, 200) puts both points there and their difference is (0, 0). The touched flag is not
    // written here and keeps the value the element was constructed with.
    element->touchPosition = position;
    element->radius = radius;
    element->secondValue = secondValue;
    AddUIElement(handle, std::move(element));
}

// A label holds its transform, size and color directly instead of in a RenderUIRect, which is why
// SetRect is not used. UpdateFullLabel writes the same nine fields, so a field added here normally
// belongs there too.
void RenderThread::SpawnLabel(ObjectId handle, const char* text, const Matrix& transform,
                              uint32_t fontId, float textSize, float width, float height,
                              const Color& color, int32_t horizontalAlignment,
                              int32_t verticalAlignment)
{
    auto element = std::make_unique<RenderUILabel>();
    element->text = TextOf(text);
    element->transform = transform;
    element->fontId = fontId;
    element->textSize = textSize;
    element->width = width;
    element->height = height;
    element->color = color;
    element->horizontalAlignment = horizontalAlignment;
    element->verticalAlignment = verticalAlignment;
    AddUIElement(handle, std::move(element));
}

void RenderThread::SpawnLoadingIcon(ObjectId handle, const Matrix& transform, float width,
                                    float height, const Color& color, int32_t style)
{
    auto element = std::make_unique<RenderUILoadingIcon>();
    SetRect(element->rect, transform, width, height, color);
    // Set only at spawn: UpdateLoadingIcon rewrites the rectangle and leaves the style.
    element->style = style;
    AddUIElement(handle, std::move(element));
}

void RenderThread::SpawnProgressBar(ObjectId handle, float progress, const Matrix& transform,
                                    float width, float height, const Color& color, bool selected,
                                    bool enabled, int32_t style)
{
    // The progress bar has no caption and is filled field by field, not through SetCaptioned. The
    // progress value is stored exactly as sent, with no range applied at this point.
    auto element = std::make_unique<RenderUIProgressBar>();
    element->progress = progress;
    SetRect(element->rect, transform, width, height, color);
    element->selected = selected;
    element->enabled = enabled;
    element->style = style;
    AddUIElement(handle, std::move(element));
}

void RenderThread::SpawnRenderablePanel(ObjectId handle, const Matrix& transform, float width,
                                        float height, const Color& color, uint32_t textureId,
                                        float splitU, float splitV, float borderWidth,
                                        float borderHeight, int32_t cornerBlend, int32_t edgeBlend,
                                        int32_t centreBlend)
{
    // Texture, split, border and blend values are given once, at construction.
    // UpdateRenderablePanel passes on only the rectangle and color, so these stay as spawned
    // through such updates.
    AddUIElement(handle, std::make_unique<RenderUIRenderablePanel>(
                             transform, width, height, color, textureId, splitU, splitV,
                             borderWidth, borderHeight, cornerBlend, edgeBlend, centreBlend));
}

void RenderThread::SpawnScissor(ObjectId handle, const Matrix& transform, float width, float height,
                                bool enabled)
{
    auto element = std::make_unique<RenderUIScissor>();
    element->transform = transform;
    element->width = width;
    element->height = height;
    // UpdateScissor carries no such flag, so moving or resizing the scissor does not change
    // whether it is enabled.
    element->enabled = enabled;
    AddUIElement(handle, std::move(element));
}

void RenderThread::SpawnScrollBar(ObjectId handle, const Matrix& transform, float width,
                                  float height, const Color& color, bool horizontal, float start,
                                  float end)
{
    auto element = std::make_unique<RenderUIScrollBar>();
    SetRect(element->rect, transform, width, height, color);
    // The direction is fixed by the spawn; UpdateScrollBar changes the rectangle and the start and
    // end values but not this.
    element->horizontal = horizontal;
    element->start = start;
    element->end = end;
    AddUIElement(handle, std::move(element));
}

void RenderThread::SpawnSelectionBox(ObjectId handle, const char* text, const Matrix& transform,
                                     float width, float height, const Color& color, bool selected,
                                     bool enabled, int32_t style)
{
    // The style given here outlasts both kinds of update: the short one does not touch it, and the
    // full one passes the stored value back in.
    auto element = std::make_unique<RenderUISelectionBox>();
    SetCaptioned(*element, text, transform, width, height, color, selected, enabled, style);
    AddUIElement(handle, std::move(element));
}

void RenderThread::SpawnSlider(ObjectId handle, const char* text, float value,
                               const Matrix& transform, float width, float height,
                               const Color& color, bool selected, bool enabled, int32_t style)
{
    auto element = std::make_unique<RenderUISlider>();
    SetCaptioned(*element, text, transform, width, height, color, selected, enabled, style);
    // SetCaptioned knows nothing of the slider's own value, so it is stored separately, before the
    // element is handed over.
    element->value = value;
    AddUIElement(handle, std::move(element));
}

void RenderThread::SpawnStatsButton(ObjectId handle, const char* text, const float stats[4],
                                    int32_t fifthValue, const Matrix& transform, float width,
                                    float height, const Color& color, bool selected, bool enabled,
                                    int32_t style)
{
    auto element = std::make_unique<RenderUIStatsButton>();
    SetCaptioned(*element, text, transform, width, height, color, selected, enabled, style);
    // The element has to be in the table before the values are stored, because
    // UpdateStatsButtonValues looks it up by handle. With the two calls swapped, the lookup would
    // not reach this element and its values would never be filled in. The local pointer is null
    // from here on.
    AddUIElement(handle, std::move(element));
    // The values are stored after construction.
    UpdateStatsButtonValues(handle, stats, fifthValue);
}

void RenderThread::SpawnTextBox(ObjectId handle, const char* text, const Matrix& transform,
                                uint32_t fontId, float textSize, float width, float height,
                                const Color& color, int32_t horizontalAlignment,
                                int32_t verticalAlignment, int32_t selected, int32_t extraValue)
{
    // A text box pairs a RenderUIRect with its own text and font fields and is not filled through
    // SetCaptioned. Its selected value is an int32_t, not the bool of the captioned widgets, so it
    // can hold more than two states.
    auto element = std::make_unique<RenderUITextBox>();
    element->text = TextOf(text);
    SetRect(element->rect, transform, width, height, color);
    element->fontId = fontId;
    element->textSize = textSize;
    element->horizontalAlignment = horizontalAlignment;
    element->verticalAlignment = verticalAlignment;
    element->selected = selected;
    // Written only at spawn; neither text box update carries it.
    element->extraValue = extraValue;
    AddUIElement(handle, std::move(element));
}

// Flipbook settings and the mask mode are passed only here. Later commands can change the texture,
// rectangle, color, orientation and blend type through UpdateFullTexture, and the mask amount
// through UpdateTextureMask.
void RenderThread::SpawnTexture(ObjectId handle, uint32_t textureId, const Matrix& transform,
                                float width, float height, const Color& color, int32_t orientation,
                                int32_t blendType, bool flipbook, int32_t columns, int32_t rows,
                                float period, int32_t maskMode, float maskAmount)
{
    AddUIElement(handle, std::make_unique<RenderUITexture>(
                             textureId, transform, width, height, color, orientation, blendType,
                             flipbook, columns, rows, period, maskMode, maskAmount));
}

// ---- updates ----

void RenderThread::Update3DScene(ObjectId handle, const Matrix& transform, float width,
                                 float height, const Color& color)
{
    // The pattern of all the updates: look the element up by handle and kind, and do nothing when
    // the lookup gives null, so a command whose element is not found is dropped silently. The
    // template argument and the constant must name the same kind, since the result is used as that
    // type without another check.
    if (auto* e = Find<RenderUI3DScene>(handle, kRenderUI3DScene))
    {
        e->SetRectangle(transform, width, height, color);
    }
}

// The short form for a sprite that only moves or changes color; sprite id and size are not part of
// the command.
void RenderThread::UpdateUISprite(ObjectId handle, const Matrix& transform, const Color& color)
{
    if (auto* e = Find<RenderUISprite>(handle, kRenderUISprite))
    {
        e->SetPlacement(transform, color);
    }
}

// Replaces the sprite id and size as well as the placement, but takes no animation, unlike the
// spawn.
void RenderThread::UpdateFullUISprite(ObjectId handle, uint32_t spriteId, const Matrix& transform,
                                      float width, float height, const Color& color)
{
    if (auto* e = Find<RenderUISprite>(handle, kRenderUISprite))
    {
        e->SetFull(spriteId, transform, width, height, color);
    }
}

void RenderThread::SetUISpriteAnimation(ObjectId handle, uint32_t animation)
{
    if (auto* e = Find<RenderUISprite>(handle, kRenderUISprite))
    {
        e->SetAnimation(animation);
    }
}

// Offset and scale travel apart from the transform, so they can change without the placement being
// sent again.
void RenderThread::SetUISpritePositioning(ObjectId handle, float offsetX, float offsetY,
                                          float scale)
{
    if (auto* e = Find<RenderUISprite>(handle, kRenderUISprite))
    {
        e->SetPositioning(offsetX, offsetY, scale);
    }
}

// Both colors are sent even in the short form, so a caller changing one must repeat the current
// value of the other.
void RenderThread::UpdateUIPuppet(ObjectId handle, const Matrix& transform, const Color& color,
                                  const Color& secondColor)
{
    if (auto* e = Find<RenderUIPuppet>(handle, kRenderUIPuppet))
    {
        e->SetPlacement(transform, color, secondColor);
    }
}

void RenderThread::UpdateFullUIPuppet(ObjectId handle, uint32_t puppetId, const Matrix& transform,
                                      float width, float height, const Color& color,
                                      const Color& secondColor)
{
    if (auto* e = Find<RenderUIPuppet>(handle, kRenderUIPuppet))
    {
        e->SetFull(puppetId, transform, width, height, color, secondColor);
    }
}

// Animation, target time and current time are three separate commands. Each is passed to the
// puppet as it arrives, so their effect follows the order in which they are handled.
void RenderThread::SetUIPuppetAnimation(ObjectId handle, uint32_t animation, int32_t mode,
                                        float blendTime)
{
    if (auto* e = Find<RenderUIPuppet>(handle, kRenderUIPuppet))
    {
        e->SetAnimation(animation, mode, blendTime);
    }
}

void RenderThread::SetUIPuppetAnimationTargetTime(ObjectId handle, float time)
{
    if (auto* e = Find<RenderUIPuppet>(handle, kRenderUIPuppet))
    {
        e->SetTargetTime(time);
    }
}

void RenderThread::SetUIPuppetAnimationTime(ObjectId handle, float time)
{
    if (auto* e = Find<RenderUIPuppet>(handle, kRenderUIPuppet))
    {
        e->SetTime(time);
    }
}

void RenderThread::SetUIPuppetPositioning(ObjectId handle, float offsetX, float offsetY,
                                          float scale)
{
    if (auto* e = Find<RenderUIPuppet>(handle, kRenderUIPuppet))
    {
        e->SetPositioning(offsetX, offsetY, scale);
    }
}

// Sets one skin value for one selector key per call; changing several selectors takes one command
// each.
void RenderThread::SetUIPuppetSkin(ObjectId handle, uint32_t selectorKey, uint32_t skinValue)
{
    if (auto* e = Find<RenderUIPuppet>(handle, kRenderUIPuppet))
    {
        e->SetSkin(selectorKey, skinValue);
    }
}

// The second matrix is part of the short update too, so a caller moving the effect must send both
// matrices. Effect id and size need the full update.
void RenderThread::UpdateUIVisualEffect(ObjectId handle, const Matrix& transform,
                                        const Matrix& secondMatrix, const Color& color)
{
    if (auto* e = Find<RenderUIVisualEffect>(handle, kRenderUIVisualEffect))
    {
        e->SetPlacement(transform, secondMatrix, color);
    }
}

void RenderThread::UpdateFullUIVisualEffect(ObjectId handle, uint32_t effectId,
                                            const Matrix& transform, float width, float height,
                                            const Matrix& secondMatrix, const Color& color)
{
    if (auto* e = Find<RenderUIVisualEffect>(handle, kRenderUIVisualEffect))
    {
        e->SetFull(effectId, transform, width, height, secondMatrix, color);
    }
}

// Sends selection and enabled state along with the placement, so both must hold current values
// even when only the transform has changed.
void RenderThread::UpdateButton(ObjectId handle, const Matrix& transform, const Color& color,
                                bool selected, bool enabled)
{
    if (auto* e = Find<RenderUIButton>(handle, kRenderUIButton))
    {
        SetState(*e, transform, color, selected, enabled);
    }
}

void RenderThread::UpdateFullButton(ObjectId handle, const char* text, const Matrix& transform,
                                    float width, float height, const Color& color, bool selected,
                                    bool enabled, int32_t style)
{
    if (auto* e = Find<RenderUIButton>(handle, kRenderUIButton))
    {
        // Unlike the full update of a selection box, this one takes a new style from the command.
        // A null text becomes an empty caption; it does not mean that the old one is kept.
        SetCaptioned(*e, text, transform, width, height, color, selected, enabled, style);
    }
}

void RenderThread::UpdateHelpButtonBar(ObjectId handle, const Matrix& transform, float width,
                                       float height, const Color& color)
{
    if (auto* e = Find<RenderUIHelpButtonBar>(handle, kRenderUIHelpButtonBar))
    {
        // Only the rectangle changes; the button entries stay, so resizing the bar does not
        // require adding them again.
        SetRect(e->rect, transform, width, height, color);
    }
}

void RenderThread::AddHelpButtonBarButton(ObjectId handle, int32_t buttonId, const char* text)
{
    if (auto* e = Find<RenderUIHelpButtonBar>(handle, kRenderUIHelpButtonBar))
    {
        // Entries are appended without looking for an existing buttonId, so they stand in the
        // order of the commands, and adding id 3 twice gives two entries. To replace the list,
        // send ClearHelpButtonBarButtons first and then add the new buttons.
        e->entries.push_back(HelpButtonEntry{buttonId, TextOf(text)});
    }
}

void RenderThread::ClearHelpButtonBarButtons(ObjectId handle)
{
    if (auto* e = Find<RenderUIHelpButtonBar>(handle, kRenderUIHelpButtonBar))
    {
        // Empties the list but leaves the bar in place with its rectangle, ready for new entries.
        e->entries.clear();
    }
}

// The joystick's state is split over three updates: the area here, the center and radius in
// UpdateJoystickCenter, and the finger in UpdateJoystickTouch. None of them writes the fields of
// another.
void RenderThread::UpdateJoystick(ObjectId handle, const Matrix& transform, float width,
                                  float height)
{
    if (auto* e = Find<RenderUIJoystick>(handle, kRenderUIJoystick))
    {
        e->transform = transform;
        e->width = width;
        e->height = height;
    }
}

void RenderThread::UpdateJoystickCenter(ObjectId handle, const Vector2& center, float radius,
                                        float secondValue)
{
    if (auto* e = Find<RenderUIJoystick>(handle, kRenderUIJoystick))
    {
        // The touch position does not follow the center. After a spawn at (100, 200), moving the
        // center to (150, 200) leaves the touch position at (100, 200) until UpdateJoystickTouch
        // sends a new one.
        e->center = center;
        e->radius = radius;
        e->secondValue = secondValue;
    }
}

void RenderThread::UpdateJoystickTouch(ObjectId handle, bool touched, const Vector2& touchPosition)
{
    if (auto* e = Find<RenderUIJoystick>(handle, kRenderUIJoystick))
    {
        e->touched = touched;
        // Stored even when touched is false, so a release command must also carry a meaningful
        // position, such as the center.
        e->touchPosition = touchPosition;
    }
}

// Leaves text, font and size alone; a new text goes through UpdateLabelText or the full update.
void RenderThread::UpdateLabel(ObjectId handle, const Matrix& transform, const Color& color)
{
    if (auto* e = Find<RenderUILabel>(handle, kRenderUILabel))
    {
        e->transform = transform;
        e->color = color;
    }
}

void RenderThread::UpdateLabelText(ObjectId handle, const char* text)
{
    if (auto* e = Find<RenderUILabel>(handle, kRenderUILabel))
    {
        // Only the text is replaced; the label's width and height are not adjusted to it.
        e->text = TextOf(text);
    }
}

void RenderThread::UpdateFullLabel(ObjectId handle, const char* text, const Matrix& transform,
                                   uint32_t fontId, float textSize, float width, float height,
                                   const Color& color, int32_t horizontalAlignment,
                                   int32_t verticalAlignment)
{
    if (auto* e = Find<RenderUILabel>(handle, kRenderUILabel))
    {
        // Overwrites every field that the spawn sets, so nothing of the earlier label's content or
        // layout remains.
        e->text = TextOf(text);
        e->transform = transform;
        e->fontId = fontId;
        e->textSize = textSize;
        e->width = width;
        e->height = height;
        e->color = color;
        e->horizontalAlignment = horizontalAlignment;
        e->verticalAlignment = verticalAlignment;
    }
}

void RenderThread::UpdateLoadingIcon(ObjectId handle, const Matrix& transform, float width,
                                     float height, const Color& color)
{
    if (auto* e = Find<RenderUILoadingIcon>(handle, kRenderUILoadingIcon))
    {
        SetRect(e->rect, transform, width, height, color);
    }
}

void RenderThread::UpdateProgressBar(ObjectId handle, float progress, const Matrix& transform,
                                     float width, float height, const Color& color, bool selected,
                                     bool enabled)
{
    if (auto* e = Find<RenderUIProgressBar>(handle, kRenderUIProgressBar))
    {
        // Everything but the style is replaced. Size is included, so this widget needs no separate
        // full update.
        e->progress = progress;
        SetRect(e->rect, transform, width, height, color);
        e->selected = selected;
        e->enabled = enabled;
    }
}

void RenderThread::UpdateRenderablePanel(ObjectId handle, const Matrix& transform, float width,
                                         float height, const Color& color)
{
    if (auto* e = Find<RenderUIRenderablePanel>(handle, kRenderUIRenderablePanel))
    {
        e->SetRectangle(transform, width, height, color);
    }
}

void RenderThread::UpdateScissor(ObjectId handle, const Matrix& transform, float width,
                                 float height)
{
    if (auto* e = Find<RenderUIScissor>(handle, kRenderUIScissor))
    {
        // The enabled flag is deliberately absent from the writes here and stays as it was.
        e->transform = transform;
        e->width = width;
        e->height = height;
    }
}

void RenderThread::UpdateScrollBar(ObjectId handle, const Matrix& transform, float width,
                                   float height, const Color& color, float start, float end)
{
    if (auto* e = Find<RenderUIScrollBar>(handle, kRenderUIScrollBar))
    {
        // Start and end are sent together with the rectangle, so a pure scroll step must repeat
        // the current rectangle and color.
        SetRect(e->rect, transform, width, height, color);
        e->start = start;
        e->end = end;
    }
}

void RenderThread::UpdateSelectionBox(ObjectId handle, const Matrix& transform, const Color& color,
                                      bool selected, bool enabled)
{
    if (auto* e = Find<RenderUISelectionBox>(handle, kRenderUISelectionBox))
    {
        // Text, size and style stay. A new text or size needs UpdateFullSelectionBox.
        SetState(*e, transform, color, selected, enabled);
    }
}

void RenderThread::UpdateFullSelectionBox(ObjectId handle, const char* text,
                                          const Matrix& transform, float width, float height,
                                          const Color& color, bool selected, bool enabled)
{
    if (auto* e = Find<RenderUISelectionBox>(handle, kRenderUISelectionBox))
    {
        // The full update keeps the style value.
        SetCaptioned(*e, text, transform, width, height, color, selected, enabled, e->style);
    }
}

// Falls between the two shared helpers: it carries a size, which SetState would not store, but no
// text or style, which SetCaptioned would demand. The fields are therefore set one by one and the
// caption stays.
void RenderThread::UpdateSlider(ObjectId handle, float value, const Matrix& transform, float width,
                                float height, const Color& color, bool selected, bool enabled)
{
    if (auto* e = Find<RenderUISlider>(handle, kRenderUISlider))
    {
        e->value = value;
        SetRect(e->rect, transform, width, height, color);
        e->selected = selected;
        e->enabled = enabled;
    }
}

void RenderThread::UpdateSliderText(ObjectId handle, const char* text)
{
    if (auto* e = Find<RenderUISlider>(handle, kRenderUISlider))
    {
        // The only update that changes a slider's caption after its spawn.
        e->text = TextOf(text);
    }
}

void RenderThread::UpdateStatsButton(ObjectId handle, const Matrix& transform, const Color& color,
                                     bool selected, bool enabled)
{
    if (auto* e = Find<RenderUIStatsButton>(handle, kRenderUIStatsButton))
    {
        SetState(*e, transform, color, selected, enabled);
    }
}

void RenderThread::UpdateFullStatsButton(ObjectId handle, const char* text, const Matrix& transform,
                                         float width, float height, const Color& color,
                                         bool selected, bool enabled, int32_t style)
{
    if (auto* e = Find<RenderUIStatsButton>(handle, kRenderUIStatsButton))
    {
        // The four stats and the fifth value are not part of this command and survive it; they
        // change through UpdateStatsButtonValues.
        SetCaptioned(*e, text, transform, width, height, color, selected, enabled, style);
    }
}

// Also called by SpawnStatsButton to store the first values. The parameter is really a plain
// pointer despite the [4], so the compiler does not check the length: a non-null argument must
// point to at least four floats.
void RenderThread::UpdateStatsButtonValues(ObjectId handle, const float stats[4],
                                           int32_t fifthValue)
{
    if (auto* e = Find<RenderUIStatsButton>(handle, kRenderUIStatsButton))
    {
        for (int i = 0; i < 4; ++i)
        {
            // A null array clears all four stats instead of keeping the old ones: {1, 2, 3, 4}
            // becomes {0, 0, 0, 0}.
            e->stats[i] = stats != nullptr ? stats[i] : 0.0f;
        }
        // Stored whether or not an array was given.
        e->fifthValue = fifthValue;
    }
}

void RenderThread::UpdateTextBox(ObjectId handle, const Matrix& transform, const Color& color)
{
    if (auto* e = Find<RenderUITextBox>(handle, kRenderUITextBox))
    {
        // Written directly because SetRect would also need a size. The selected value is not in
        // this short form, so changing it takes UpdateFullTextBox.
        e->rect.transform = transform;
        e->rect.color = color;
    }
}

void RenderThread::UpdateFullTextBox(ObjectId handle, const char* text, const Matrix& transform,
                                     uint32_t fontId, float textSize, float width, float height,
                                     const Color& color, int32_t horizontalAlignment,
                                     int32_t verticalAlignment, int32_t selected)
{
    if (auto* e = Find<RenderUITextBox>(handle, kRenderUITextBox))
    {
        // Rewrites all that the spawn sets except extraValue, which keeps its earlier value.
        e->text = TextOf(text);
        SetRect(e->rect, transform, width, height, color);
        e->fontId = fontId;
        e->textSize = textSize;
        e->horizontalAlignment = horizontalAlignment;
        e->verticalAlignment = verticalAlignment;
        e->selected = selected;
    }
}

void RenderThread::UpdateTexture(ObjectId handle, const Matrix& transform, const Color& color)
{
    if (auto* e = Find<RenderUITexture>(handle, kRenderUITexture))
    {
        e->ApplyUpdate(transform, color);
    }
}

// Carries no flipbook or mask arguments, so swapping the texture this way gives no means of
// changing its columns, rows or period.
void RenderThread::UpdateFullTexture(ObjectId handle, uint32_t textureId, const Matrix& transform,
                                     float width, float height, const Color& color,
                                     int32_t orientation, int32_t blendType)
{
    if (auto* e = Find<RenderUITexture>(handle, kRenderUITexture))
    {
        e->ApplyFullUpdate(textureId, transform, width, height, color, orientation, blendType);
    }
}

// Lets the mask amount change on its own, without the placement being sent again; the mask mode is
// not part of the command.
void RenderThread::UpdateTextureMask(ObjectId handle, float maskAmount)
{
    if (auto* e = Find<RenderUITexture>(handle, kRenderUITexture))
    {
        e->SetMaskAmount(maskAmount);
    }
}
