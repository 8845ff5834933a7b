#include "platform/window/ScanCodes.h"

#include "core/Log.h"

namespace window
{

namespace
{

struct Span
{
    int32_t firstScancode;
    int32_t lastScancode;
    int32_t firstKey;
};

// Runs of scan codes whose keys are numbered in the same order.
constexpr Span kSpans[] = {
    {4, 29, 65},     // A-Z
    {30, 38, 49},    // 1-9
    {39, 39, 48},    // 0
    {40, 40, 13},    // Return
    {41, 41, 27},    // Escape
    {42, 42, 8},     // Backspace
    {43, 43, 9},     // Tab
    {44, 44, 32},    // Space
    {45, 45, 189},   // minus
    {46, 46, 187},   // equals
    {47, 47, 219},   // left bracket
    {48, 48, 221},   // right bracket
    {49, 49, 220},   // backslash
    {51, 51, 186},   // semicolon
    {52, 52, 222},   // apostrophe
    {53, 53, 192},   // grave accent
    {54, 54, 188},   // comma
    {55, 55, 190},   // full stop
    {56, 56, 191},   // slash
    {57, 57, 20},    // Caps Lock
    {58, 69, 112},   // F1-F12
    {70, 70, 44},    // Print Screen
    {71, 71, 145},   // Scroll Lock
    {72, 72, 19},    // Pause
    {73, 73, 45},    // Insert
    {74, 74, 36},    // Home
    {75, 75, 33},    // Page Up
    {76, 76, 46},    // Delete
    {77, 77, 35},    // End
    {78, 78, 34},    // Page Down
    {79, 79, 39},    // Right
    {80, 80, 37},    // Left
    {81, 81, 40},    // Down
    {82, 82, 38},    // Up
    {84, 84, 111},   // keypad divide
    {85, 85, 106},   // keypad multiply
    {86, 86, 109},   // keypad minus
    {87, 87, 107},   // keypad plus
    {88, 88, 13},    // keypad Enter
    {89, 97, 97},    // keypad 1-9
    {98, 98, 96},    // keypad 0
    {99, 99, 110},   // keypad full stop
    {225, 225, 160}, // left Shift
    {226, 226, 164}, // left Alt
    {229, 229, 161}, // right Shift
    {230, 230, 165}, // right Alt
};

} // namespace

int32_t TranslateScancode(int32_t scancode)
{
    for (const Span& span : kSpans)
    {
        if (scancode >= span.firstScancode && scancode <= span.lastScancode)
        {
            return span.firstKey + (scancode - span.firstScancode);
        }
    }
    Log(kLogVerbose, kLogGeneral, "Unknown Key pressed with Scancode: %d", scancode);
    return 0;
}

} // namespace window
