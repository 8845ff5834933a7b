/*
 * Edits and reads the button-to-key map; rebinding a key first takes it from its old button.
 */
#include "ui/frontend/FrontEndApplication.h"

#include <iterator>

void AssignKeyBinding(KeyBindingMap& bindings, int32_t button, int32_t key)
{
    for (auto it = bindings.begin(); it != bindings.end();)
    {
        // Erasing invalidates the iterator, so the walk continues from the one erase returns.
        it = it->second == key ? bindings.erase(it) : std::next(it);
    }
    bindings[button] = key;
}

int32_t KeyOfButton(const KeyBindingMap& bindings, int32_t button)
{
    auto found = bindings.find(button);
    return found != bindings.end() ? found->second : 0;
}
