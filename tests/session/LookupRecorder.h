#pragma once
// A recording of every lookup by name that the built front end, its
// states and dialogs make while a test drives them: the screens they ask
// the screen manager for, the elements they ask a screen or an element
// for, whether the lookup found one, and the widget class the code then
// casts the element to. It needs no help from the code under test: this
// test executable is linked with the linker's symbol wrapping (see
// CMakeLists.txt), which routes the calls of ScreenManager::FindByName,
// ScreenManager::FindElement, UIElement::FindChild, StringPool::GetString
// and the runtime's dynamic_cast through this recorder on their way to the
// real functions.
//
// One recording at a time, on the main thread.
#include <cstdint>
#include <string>
#include <vector>

namespace lookuptest
{

struct Lookup
{
    // The screen's name; empty for an element looked up below another
    // element (a row cloned from a template, a pane's root).
    std::string screen;
    // Empty for a lookup of the screen itself.
    std::string element;
    bool found = false;
    // The element's type in the screen file (formats::UIType), -1 when none.
    int32_t type = -1;
    // The class the code cast the element to right after the lookup
    // ("Label", "Button"), empty when it used it as any element.
    std::string castTo;
    bool castFailed = false;
};

// A localised text the code asked for by id, and whether the language had
// it.
struct StringLookup
{
    int32_t id = 0;
    bool found = false;
};

class LookupRecording
{
public:
    LookupRecording();
    ~LookupRecording();
    LookupRecording(const LookupRecording&) = delete;
    LookupRecording& operator=(const LookupRecording&) = delete;

    const std::vector<Lookup>& Lookups() const { return m_lookups; }
    const std::vector<StringLookup>& Strings() const { return m_strings; }
    // Whether the wrapping is linked in: false means the recording sees
    // nothing, and a test that relies on it must say so.
    static bool IsWired();

    // Called by the wrappers.
    void Note(Lookup lookup, const void* result);
    void NoteCast(const void* source, const char* target, bool succeeded);
    void NoteString(int32_t id, bool found) { m_strings.push_back({id, found}); }

private:
    std::vector<Lookup> m_lookups;
    std::vector<StringLookup> m_strings;
    const void* m_lastResult = nullptr;
};

} // namespace lookuptest
