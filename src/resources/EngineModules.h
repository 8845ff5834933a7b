#pragma once
// What every resource reaches through the engine modules: the resource
// manager that owns it (as the requester interface of ResourceObject.h), the render interface whose
// device creates its GPU objects, and the button-icon table that text decoding asks. The engine's
// module holder fills one of these at start-up and keeps it for the whole
// run; resources keep a pointer to it and never own what it points to.
//
// Any pointer may be null in tests and tools: a resource then skips what it
// would have done with it (no GPU objects without a render interface, no
// loading requests without a manager, unmapped button characters).
#include <cstdint>

class ButtonAssignmentMap;
class GameResourceManager;
class RenderInterface;
class RenderThread;
class ResourceRequester;
class SoundManager;
class StringPool;

// Maps a character of a button escape in displayed text to the code point of
// its icon glyph (U+FFF0 and up). The render command side owns the table and
// implements this; resources only ask.
class ButtonGlyphLookup
{
public:
    virtual ~ButtonGlyphLookup() = default;
    // The icon's code point, or `character` itself when it is not mapped (a
    // character that cannot be a key may give a value above 0xFFFF, which
    // draws nothing).
    virtual uint32_t GetButtonGlyph(uint32_t character) const = 0;
};

struct EngineModules
{
    ResourceRequester* resourceManager = nullptr;
    RenderInterface* renderInterface = nullptr;
    const ButtonGlyphLookup* buttonAssignmentMap = nullptr;
    // What the executed render commands reach besides the above; the module
    // holder fills them once its modules exist. Null in tests that need none.
    RenderThread* renderThread = nullptr;
    GameResourceManager* gameResourceManager = nullptr;
    SoundManager* soundManager = nullptr;
    StringPool* stringPool = nullptr;
    // The same table as buttonAssignmentMap, writable, for the command that
    // sets its entries.
    ButtonAssignmentMap* buttonAssignments = nullptr;
};
