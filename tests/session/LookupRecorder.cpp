/*
 * Sits between the code under test and the real lookup functions: each wrapper calls the real
 * function, hands its result back unchanged, and notes it in the current recording if there is
 * one. The recording is reached through a file-wide pointer that its constructor sets and its
 * destructor clears, since the wrappers are free functions with no other way to find it. Casts
 * arrive separately from lookups, so the recording remembers the last element found and attaches
 * the next cast of that same address to the newest entry.
 */
#include "LookupRecorder.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <typeinfo>

#include <cxxabi.h>

#include "app/loc/StringPool.h"
#include "ui/elements/UIElement.h"
#include "ui/elements/UIScreen.h"
#include "ui/frontend/ScreenManager.h"

namespace lookuptest
{
namespace
{

LookupRecording* g_recording = nullptr;
// Set by the lookup and string wrappers but not by the cast wrapper, and not reset, so it turns
// true at the first wrapped lookup even when no recording is active.
bool g_wired = false;

// "5Label" -> "Label"; the runtime's own name when it cannot demangle.
std::string ClassName(const char* mangled)
{
    int status = 0;
    char* plain = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && plain != nullptr ? plain : mangled;
    // The demangler allocates its result with malloc, so it must be freed here after the copy;
    // free accepts the null of a failed call.
    std::free(plain);
    return name;
}

} // namespace

LookupRecording::LookupRecording()
{
    g_recording = this;
}

LookupRecording::~LookupRecording()
{
    g_recording = nullptr;
}

bool LookupRecording::IsWired()
{
    return g_wired;
}

void LookupRecording::Note(Lookup lookup, const void* result)
{
    m_lookups.push_back(std::move(lookup));
    // Replaces the element awaiting a cast. A null result, from a screen lookup or a miss, leaves
    // none waiting, so a later cast cannot land on the wrong entry.
    m_lastResult = result;
}

void LookupRecording::NoteCast(const void* source, const char* target, bool succeeded)
{
    // Only the cast that follows the lookup of that element is the code's
    // use of it; later casts of the same element are other matters.
    if (source == nullptr || source != m_lastResult || m_lookups.empty())
    {
        return;
    }
    // One cast per lookup: if a found element is cast to Label and then to Button, castTo stays
    // "Label".
    m_lastResult = nullptr;
    m_lookups.back().castTo = ClassName(target);
    m_lookups.back().castFailed = !succeeded;
}

} // namespace lookuptest

using lookuptest::g_recording;
using lookuptest::Lookup;

namespace
{

Lookup ElementLookup(std::string screen, const char* name, const UIElement* found)
{
    Lookup lookup;
    lookup.screen = std::move(screen);
    lookup.element = name != nullptr ? name : "";
    lookup.found = found != nullptr;
    lookup.type = found != nullptr ? static_cast<int32_t>(found->GetType()) : -1;
    return lookup;
}

} // namespace

// The wrapped functions, under the names the linker gives them. Member
// functions take `this` first.
extern "C"
{
    // The linker sends calls of a symbol X to __wrap_X and resolves __real_X to the original.
    // These names encode class, constness and parameters, so changing a signature means changing
    // both names here and the linker's list. Return types are not encoded, so a mismatch there
    // goes unnoticed at link time.
    int32_t
    __real__ZNK13ScreenManager10FindByNameERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE(
        const ScreenManager* self, const std::string& name);
    UIElement* __real__ZNK13ScreenManager11FindElementEiPKc(const ScreenManager* self,
                                                            int32_t index, const char* name);
    UIElement* __real__ZN9UIElement9FindChildEPKc(UIElement* self, const char* name);
    void* __real___dynamic_cast(const void* source, const std::type_info* sourceType,
                                const std::type_info* targetType, std::ptrdiff_t hint);
    const char* __real__ZNK10StringPool9GetStringEi(const StringPool* self, int32_t id);

    const char* __wrap__ZNK10StringPool9GetStringEi(const StringPool* self, int32_t id)
    {
        lookuptest::g_wired = true;
        const char* text = __real__ZNK10StringPool9GetStringEi(self, id);
        if (g_recording != nullptr)
        {
            // A null text and the pool's placeholder both count as not found; the placeholder is
            // compared by content, not by address.
            g_recording->NoteString(id, text != nullptr &&
                                            std::strcmp(text, StringPool::kMissingString) != 0);
        }
        return text;
    }

    int32_t
    __wrap__ZNK13ScreenManager10FindByNameERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE(
        const ScreenManager* self, const std::string& name)
    {
        lookuptest::g_wired = true;
        const int32_t index =
            __real__ZNK13ScreenManager10FindByNameERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE(
                self, name);
        if (g_recording != nullptr)
        {
            Lookup lookup;
            lookup.screen = name;
            lookup.found = index >= 0;
            g_recording->Note(std::move(lookup), nullptr);
        }
        return index;
    }

    UIElement* __wrap__ZNK13ScreenManager11FindElementEiPKc(const ScreenManager* self,
                                                            int32_t index, const char* name)
    {
        lookuptest::g_wired = true;
        // The real lookup runs before the note, so this lookup becomes the newest entry, the one a
        // following cast is attached to.
        UIElement* found = __real__ZNK13ScreenManager11FindElementEiPKc(self, index, name);
        // A lookup in a screen that was not found was reported by the
        // screen's own lookup.
        if (g_recording != nullptr && index >= 0)
        {
            const UIScreen* screen = self->GetScreen(index);
            g_recording->Note(
                ElementLookup(screen != nullptr ? screen->GetName() : "?", name, found), found);
        }
        return found;
    }

    UIElement* __wrap__ZN9UIElement9FindChildEPKc(UIElement* self, const char* name)
    {
        lookuptest::g_wired = true;
        UIElement* found = __real__ZN9UIElement9FindChildEPKc(self, name);
        if (g_recording != nullptr)
        {
            g_recording->Note(ElementLookup("", name, found), found);
        }
        return found;
    }

    // The sanitizer's own type checks call dynamic_cast too (through this
    // wrapper): none may run inside it.
    __attribute__((no_sanitize("vptr"))) void*
    __wrap___dynamic_cast(const void* source, const std::type_info* sourceType,
                          const std::type_info* targetType, std::ptrdiff_t hint)
    {
        // Stops a cast made while noting from being noted in turn, which could recurse without
        // end; such a cast still gets its real result. Each thread has its own flag.
        static thread_local bool inside = false;
        void* result = __real___dynamic_cast(source, sourceType, targetType, hint);
        if (g_recording != nullptr && !inside)
        {
            inside = true;
            g_recording->NoteCast(source, targetType->name(), result != nullptr);
            inside = false;
        }
        return result;
    }
}
