/*
 * Turns each widget's stored values into one call on the context's skin, passing the UI camera's
 * view-projection and the shared quad batch. A Draw begins with CanDraw, because the rest of it
 * dereferences the context's pointers; the widgets that cull then ask OnScreen. The text box also
 * needs a loaded font, which it gets through ResolveFont. Its cached font and the id that font
 * came from are the only widget state written here.
 */
#include "render/ui/RenderUIWidgets.h"

#include "render/Camera.h"
#include "render/scene/RenderModules.h"
#include "resources/FontResource.h"

namespace
{

// The skin and batch of a draw; false when the context has neither (before
// the first prepared frame), and the widget then draws nothing.
bool CanDraw(const RenderUIDrawContext& context)
{
    // The camera is tested with the other two because OnScreen and UIViewProjection's argument
    // dereference it right after this check.
    return context.skin != nullptr && context.quadBatch != nullptr && context.uiCamera != nullptr;
}

// Call it only after CanDraw has returned true, since the camera is dereferenced without a test.
// The callers rely on the short-circuit of || for that order.
bool OnScreen(const RenderUIRect& rect, const RenderUIDrawContext& context)
{
    return IsRectOnScreen(rect.transform, rect.width, rect.height, *context.uiCamera);
}

} // namespace

// `font` and `resolvedId` are the caller's own cache, passed by reference and updated together.
// With font 7 resolved and `fontId` changed to 9, the test 7 != 9 requests font 9 and stores 9 for
// the next call. A request that gives null is repeated at the next call, even for the same id.
FontResource* ResolveFont(RenderModules& modules, uint32_t fontId, FontResource*& font,
                          uint32_t& resolvedId)
{
    // The null test is needed beside the id test: a text box starts with a resolved id of 0, so a
    // font id of 0 would match it without ever having been requested.
    if (font == nullptr || resolvedId != fontId)
    {
        font = RequestResourceOf<FontResource>(modules, ResourceType::Font, fontId);
        resolvedId = fontId;
    }
    return font;
}

void RenderUIButton::Draw(RenderModules& modules, RenderUIDrawContext& context)
{
    if (!CanDraw(context) || !OnScreen(rect, context))
    {
        return;
    }
    context.skin->DrawButton(modules, UIViewProjection(*context.uiCamera), *context.quadBatch,
                             text.c_str(), rect.transform, rect.width, rect.height, rect.color,
                             selected, enabled, style);
}

void RenderUIStatsButton::Draw(RenderModules& modules, RenderUIDrawContext& context)
{
    if (!CanDraw(context))
    {
        return;
    }
    context.skin->DrawStatsButton(modules, UIViewProjection(*context.uiCamera), *context.quadBatch,
                                  text.c_str(), stats, fifthValue, rect.transform, rect.width,
                                  rect.height, rect.color, selected, enabled, style);
}

void RenderUISelectionBox::Draw(RenderModules& modules, RenderUIDrawContext& context)
{
    if (!CanDraw(context))
    {
        return;
    }
    context.skin->DrawSelectionBox(modules, UIViewProjection(*context.uiCamera), *context.quadBatch,
                                   text.c_str(), rect.transform, rect.width, rect.height,
                                   rect.color, selected, enabled, style);
}

void RenderUISlider::Draw(RenderModules& modules, RenderUIDrawContext& context)
{
    if (!CanDraw(context))
    {
        return;
    }
    context.skin->DrawSlider(modules, UIViewProjection(*context.uiCamera), *context.quadBatch,
                             text.c_str(), value, rect.transform, rect.width, rect.height,
                             rect.color, selected, enabled, style);
}

void RenderUIProgressBar::Draw(RenderModules& modules, RenderUIDrawContext& context)
{
    if (!CanDraw(context) || !OnScreen(rect, context))
    {
        return;
    }
    // The progress value goes out as stored; no clamping happens on this side.
    context.skin->DrawProgressBar(modules, UIViewProjection(*context.uiCamera), *context.quadBatch,
                                  progress, rect.transform, rect.width, rect.height, rect.color,
                                  selected, enabled, style);
}

void RenderUILoadingIcon::Draw(RenderModules& modules, RenderUIDrawContext& context)
{
    if (!CanDraw(context))
    {
        return;
    }
    context.skin->DrawLoadingIcon(modules, UIViewProjection(*context.uiCamera), *context.quadBatch,
                                  rect.transform, rect.width, rect.height, rect.color, style);
}

void RenderUITextBox::Draw(RenderModules& modules, RenderUIDrawContext& context)
{
    if (!CanDraw(context))
    {
        return;
    }
    // Resolved before the screen test, so a text box that is off screen still requests its font.
    FontResource* resolved = ResolveFont(modules, fontId, font, m_resolvedFontId);
    // Readiness is asked at each draw, so the text appears by itself once the font has loaded,
    // without a further update.
    if (resolved == nullptr || !resolved->IsReady() || !OnScreen(rect, context))
    {
        return;
    }
    context.skin->DrawTextBox(modules, UIViewProjection(*context.uiCamera), *context.quadBatch,
                              text.c_str(), rect.transform, resolved, textSize, rect.width,
                              rect.height, horizontalAlignment, verticalAlignment, rect.color,
                              selected, extraValue);
}

void RenderUIHelpButtonBar::Draw(RenderModules& modules, RenderUIDrawContext& context)
{
    if (!CanDraw(context))
    {
        return;
    }
    // An empty entry list is not filtered out; the skin gets the call all the same.
    context.skin->DrawHelpButtonBar(modules, UIViewProjection(*context.uiCamera),
                                    *context.quadBatch, rect.transform, rect.width, rect.height,
                                    rect.color, entries);
}

void RenderUIJoystick::Draw(RenderModules& modules, RenderUIDrawContext& context)
{
    if (!CanDraw(context))
    {
        return;
    }
    // The joystick has its own placement fields instead of a RenderUIRect, so there is no tint to
    // pass.
    context.skin->DrawJoystick(modules, UIViewProjection(*context.uiCamera), *context.quadBatch,
                               transform, width, height, center, radius, secondValue, touched,
                               touchPosition);
}

void RenderUIScrollBar::Draw(RenderModules& modules, RenderUIDrawContext& context)
{
    if (!CanDraw(context) || !OnScreen(rect, context))
    {
        return;
    }
    context.skin->DrawScrollBar(modules, UIViewProjection(*context.uiCamera), *context.quadBatch,
                                rect.transform, rect.width, rect.height, start, end, rect.color,
                                horizontal);
}
