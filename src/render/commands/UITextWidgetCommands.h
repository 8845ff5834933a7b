/*
 * Defines the commands of the text-bearing widgets from one X-macro table. Each row gives a
 * message name, the send form, the handler and the payload types; the last line expands the rows
 * with FJ_DEFINE_RENDER_COMMAND, and UICommandTables.h joins the same rows to the other render-UI
 * tables. A row names a RenderThread member directly where the payload fits its parameters, and an
 * Execute function declared here where values must be reordered or converted first. Such a
 * function's parameters after the modules follow its row's types one for one, so the two have to
 * change together.
 */
#pragma once
// Render-UI commands of the text-bearing widgets: buttons, stats buttons,
// selection boxes, sliders, text boxes and labels. Every command that carries
// a text holds its own copy (CommandText); the element copies it again when
// the command executes. Lookup, kind checks and spawns as in
// UISceneCommands.h.
//
// Payload fields keep the send operation's order where the two differ: the
// stats button's five values follow its text, a text box's and a label's
// size comes before their alignments.
#include <cstdint>

#include "core/Color.h"
#include "core/Matrix.h"
#include "render/ObjectId.h"
#include "render/commands/RenderBufferMessage.h"
#include "render/commands/UISceneCommands.h"

// The widget takes four stat floats and a whole fifth value: the fifth float
// is truncated toward zero, saturating, and NaN gives 0.
void ExecuteSpawnStatsButton(EngineModules& modules, const ObjectId& id, const CommandText& text,
                             const float& stat0, const float& stat1, const float& stat2,
                             const float& stat3, const float& stat4, const Matrix& transform,
                             const float& width, const float& height, const Color& color,
                             const bool& selected, const bool& enabled, const int32_t& style);
// Replaces the five values alone; text, placement and colour are not in the payload. The floats
// are neighbours of one type, so a swapped pair still compiles. stat4 has to stay last because it
// is the one made whole: 3.9 passed as stat4 arrives as 3, while as stat3 it stays 3.9.
void ExecuteUpdateStatsButtonValues(EngineModules& modules, const ObjectId& id, const float& stat0,
                                    const float& stat1, const float& stat2, const float& stat3,
                                    const float& stat4);
// The context takes the colour before the alignments, which is why this command goes through a
// function instead of an OnRenderThread row. fontSize, width and height are three floats in a row,
// so the compiler cannot catch a wrong order among them. The selected flag reaches the context as
// 1 or 0.
void ExecuteSpawnTextBox(EngineModules& modules, const ObjectId& id, const CommandText& text,
                         const Matrix& transform, const uint32_t& fontId, const float& fontSize,
                         const float& width, const float& height,
                         const int32_t& horizontalAlignment, const int32_t& verticalAlignment,
                         const Color& color, const bool& selected, const int32_t& style);
// Resends what the spawn carries except the style, for which this command has no field. Text, font
// and size travel together, so a caller changing one has to supply the others as well. For
// placement and colour alone UpdateTextBoxMessage is the smaller command, as it carries no text.
void ExecuteUpdateFullTextBox(EngineModules& modules, const ObjectId& id, const CommandText& text,
                              const Matrix& transform, const uint32_t& fontId,
                              const float& fontSize, const float& width, const float& height,
                              const int32_t& horizontalAlignment, const int32_t& verticalAlignment,
                              const Color& color, const bool& selected);
// The payload has the text box's order up to the colour and ends there, since a label has no
// selected flag or style. It needs a function for the same reordering of colour and alignments.
void ExecuteSpawnLabel(EngineModules& modules, const ObjectId& id, const CommandText& text,
                       const Matrix& transform, const uint32_t& fontId, const float& fontSize,
                       const float& width, const float& height, const int32_t& horizontalAlignment,
                       const int32_t& verticalAlignment, const Color& color);
// Carries the same fields as the label's spawn, so a change to one list usually concerns the
// other. When the text alone changes, UpdateLabelTextMessage takes just the id and the text;
// UpdateLabelMessage covers placement and colour without a text copy.
void ExecuteUpdateFullLabel(EngineModules& modules, const ObjectId& id, const CommandText& text,
                            const Matrix& transform, const uint32_t& fontId, const float& fontSize,
                            const float& width, const float& height,
                            const int32_t& horizontalAlignment, const int32_t& verticalAlignment,
                            const Color& color);

// clang-format off
#define FJ_UI_TEXT_WIDGET_COMMANDS(X) \
    X(SpawnButtonMessage, Spawn0, OnRenderThread<&RenderThread::SpawnButton>, ObjectId, CommandText, Matrix, float, float, Color, bool, bool, int32_t) \
    X(UpdateButtonMessage, Send, OnRenderThread<&RenderThread::UpdateButton>, ObjectId, Matrix, Color, bool, bool) \
    X(UpdateFullButtonMessage, Send, OnRenderThread<&RenderThread::UpdateFullButton>, ObjectId, CommandText, Matrix, float, float, Color, bool, bool, int32_t) \
    X(RemoveButtonMessage, Send, OnRenderThread<&RenderThread::RemoveButton>, ObjectId) \
    X(SpawnStatsButtonMessage, Spawn0, CallFunction<&ExecuteSpawnStatsButton>, ObjectId, CommandText, float, float, float, float, float, Matrix, float, float, Color, bool, bool, int32_t) \
    X(UpdateStatsButtonMessage, Send, OnRenderThread<&RenderThread::UpdateStatsButton>, ObjectId, Matrix, Color, bool, bool) \
    X(UpdateFullStatsButtonMessage, Send, OnRenderThread<&RenderThread::UpdateFullStatsButton>, ObjectId, CommandText, Matrix, float, float, Color, bool, bool, int32_t) \
    X(UpdateStatsButtonValuesMessage, Send, CallFunction<&ExecuteUpdateStatsButtonValues>, ObjectId, float, float, float, float, float) \
    X(RemoveStatsButtonMessage, Send, OnRenderThread<&RenderThread::RemoveStatsButton>, ObjectId) \
    X(SpawnSelectionBoxMessage, Spawn0, OnRenderThread<&RenderThread::SpawnSelectionBox>, ObjectId, CommandText, Matrix, float, float, Color, bool, bool, int32_t) \
    X(UpdateSelectionBoxMessage, Send, OnRenderThread<&RenderThread::UpdateSelectionBox>, ObjectId, Matrix, Color, bool, bool) \
    X(UpdateFullSelectionBoxMessage, Send, OnRenderThread<&RenderThread::UpdateFullSelectionBox>, ObjectId, CommandText, Matrix, float, float, Color, bool, bool) \
    X(RemoveSelectionBoxMessage, Send, OnRenderThread<&RenderThread::RemoveSelectionBox>, ObjectId) \
    X(SpawnSliderMessage, Spawn0, OnRenderThread<&RenderThread::SpawnSlider>, ObjectId, CommandText, float, Matrix, float, float, Color, bool, bool, int32_t) \
    X(UpdateSliderMessage, Send, OnRenderThread<&RenderThread::UpdateSlider>, ObjectId, float, Matrix, float, float, Color, bool, bool) \
    X(UpdateSliderTextMessage, Send, OnRenderThread<&RenderThread::UpdateSliderText>, ObjectId, CommandText) \
    X(RemoveSliderMessage, Send, OnRenderThread<&RenderThread::RemoveSlider>, ObjectId) \
    X(SpawnTextBoxMessage, Spawn0, CallFunction<&ExecuteSpawnTextBox>, ObjectId, CommandText, Matrix, uint32_t, float, float, float, int32_t, int32_t, Color, bool, int32_t) \
    X(UpdateTextBoxMessage, Send, OnRenderThread<&RenderThread::UpdateTextBox>, ObjectId, Matrix, Color) \
    X(UpdateFullTextBoxMessage, Send, CallFunction<&ExecuteUpdateFullTextBox>, ObjectId, CommandText, Matrix, uint32_t, float, float, float, int32_t, int32_t, Color, bool) \
    X(RemoveTextBoxMessage, Send, OnRenderThread<&RenderThread::RemoveTextBox>, ObjectId) \
    X(SpawnLabelMessage, Spawn0, CallFunction<&ExecuteSpawnLabel>, ObjectId, CommandText, Matrix, uint32_t, float, float, float, int32_t, int32_t, Color) \
    X(UpdateLabelMessage, Send, OnRenderThread<&RenderThread::UpdateLabel>, ObjectId, Matrix, Color) \
    X(UpdateFullLabelMessage, Send, CallFunction<&ExecuteUpdateFullLabel>, ObjectId, CommandText, Matrix, uint32_t, float, float, float, int32_t, int32_t, Color) \
    X(UpdateLabelTextMessage, Send, OnRenderThread<&RenderThread::UpdateLabelText>, ObjectId, CommandText) \
    X(RemoveLabelMessage, Send, OnRenderThread<&RenderThread::RemoveLabel>, ObjectId)
// clang-format on

FJ_UI_TEXT_WIDGET_COMMANDS(FJ_DEFINE_RENDER_COMMAND)
