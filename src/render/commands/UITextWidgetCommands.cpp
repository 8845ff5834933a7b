/*
 * Translates text widget payloads into the argument lists the renderer context takes, for commands
 * whose order or types differ from it. Stats buttons have their five floats split into an array of
 * four and a whole number. Text boxes and labels have their colour moved ahead of the alignments,
 * and text boxes also turn the selected flag into an integer. Each handler forwards at once and
 * does nothing without a renderer context.
 */
#include "render/commands/UITextWidgetCommands.h"

#include "render/ui/RenderUIElement.h"

void ExecuteSpawnStatsButton(EngineModules& modules, const ObjectId& id, const CommandText& text,
                             const float& stat0, const float& stat1, const float& stat2,
                             const float& stat3, const float& stat4, const Matrix& transform,
                             const float& width, const float& height, const Color& color,
                             const bool& selected, const bool& enabled, const int32_t& style)
{
    if (modules.renderThread != nullptr)
    {
        // The fifth value stays out of the array: stats 1, 2, 3, 4 and 7.9 go on as {1, 2, 3, 4}
        // and 7. The array is local, so a pointer to it must not be kept past the call.
        const float stats[4] = {stat0, stat1, stat2, stat3};
        // A plain cast would not do here, as it is undefined in C++ for NaN or a value outside the
        // int32_t range.
        modules.renderThread->SpawnStatsButton(id, text, stats, TruncateToInt32(stat4), transform,
                                               width, height, color, selected, enabled, style);
    }
}

void ExecuteUpdateStatsButtonValues(EngineModules& modules, const ObjectId& id, const float& stat0,
                                    const float& stat1, const float& stat2, const float& stat3,
                                    const float& stat4)
{
    if (modules.renderThread != nullptr)
    {
        const float stats[4] = {stat0, stat1, stat2, stat3};
        // The fifth value has to be converted as at the spawn, or the same float could give two
        // different numbers: -2.7 becomes -2 in both.
        modules.renderThread->UpdateStatsButtonValues(id, stats, TruncateToInt32(stat4));
    }
}

void ExecuteSpawnTextBox(EngineModules& modules, const ObjectId& id, const CommandText& text,
                         const Matrix& transform, const uint32_t& fontId, const float& fontSize,
                         const float& width, const float& height,
                         const int32_t& horizontalAlignment, const int32_t& verticalAlignment,
                         const Color& color, const bool& selected, const int32_t& style)
{
    if (modules.renderThread != nullptr)
    {
        // The colour comes before the alignments here but after them in the payload. Both
        // alignments are int32_t, so swapping them would still compile.
        modules.renderThread->SpawnTextBox(id, text, transform, fontId, fontSize, width, height,
                                           color, horizontalAlignment, verticalAlignment,
                                           selected ? 1 : 0, style);
    }
}

void ExecuteUpdateFullTextBox(EngineModules& modules, const ObjectId& id, const CommandText& text,
                              const Matrix& transform, const uint32_t& fontId,
                              const float& fontSize, const float& width, const float& height,
                              const int32_t& horizontalAlignment, const int32_t& verticalAlignment,
                              const Color& color, const bool& selected)
{
    if (modules.renderThread != nullptr)
    {
        // Unlike the spawn, this call passes no style.
        modules.renderThread->UpdateFullTextBox(id, text, transform, fontId, fontSize, width,
                                                height, color, horizontalAlignment,
                                                verticalAlignment, selected ? 1 : 0);
    }
}

void ExecuteSpawnLabel(EngineModules& modules, const ObjectId& id, const CommandText& text,
                       const Matrix& transform, const uint32_t& fontId, const float& fontSize,
                       const float& width, const float& height, const int32_t& horizontalAlignment,
                       const int32_t& verticalAlignment, const Color& color)
{
    if (modules.renderThread != nullptr)
    {
        // A label has neither selected flag nor style, so the list ends with the alignments.
        modules.renderThread->SpawnLabel(id, text, transform, fontId, fontSize, width, height,
                                         color, horizontalAlignment, verticalAlignment);
    }
}

void ExecuteUpdateFullLabel(EngineModules& modules, const ObjectId& id, const CommandText& text,
                            const Matrix& transform, const uint32_t& fontId, const float& fontSize,
                            const float& width, const float& height,
                            const int32_t& horizontalAlignment, const int32_t& verticalAlignment,
                            const Color& color)
{
    if (modules.renderThread != nullptr)
    {
        modules.renderThread->UpdateFullLabel(id, text, transform, fontId, fontSize, width, height,
                                              color, horizontalAlignment, verticalAlignment);
    }
}
