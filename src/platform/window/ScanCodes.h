#pragma once
// SDL scan codes to the key codes the whole program speaks (the virtual-key
// numbering of the original platform: letters 65-90, digits 48-57, F1 112,
// the grave accent 192 that opens the debug console, ...).
#include <cstdint>

namespace window
{

// The key code of a scan code; 0 for a key the table does not know (the
// left and right Ctrl and the system keys among them), after a verbose log
// line. Any value is accepted.
int32_t TranslateScancode(int32_t scancode);

} // namespace window
