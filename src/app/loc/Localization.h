#pragma once
// The global facade through which all game code gets text: strings by id,
// strings with numbers or a name put in, the language's fonts, and numbers
// and times formatted for display.
//
// Formatting writes into one shared 1024-byte buffer and returns it: a
// result holds at most 1023 bytes and is valid until the next formatting
// call, so callers use or copy it at once. Passing a previous result back in
// as an argument is safe. A longer result is cut before the first UTF-8
// character that does not fit whole.
//
// Localised text is data, never a printf format: the only markers are those
// substituted here ("%d" for numbers, "%s" or "%S" for an inserted text);
// a marker without a value vanishes, and every other character is copied.
//
// Main thread only.
#include <cstdint>
#include <memory>

#include "app/loc/StringPool.h"

class Localization
{
public:
    static constexpr int kLanguageCount = 10;
    static constexpr int kBufferSize = 1024;
    // String ids of the two shortcut formats.
    static constexpr int32_t kOneNumberStringId = 10;
    static constexpr int32_t kTwoNumberStringId = 654;

    // Creates the facade for a language index 0-9 (any other index is logged
    // and reads as English), makes it the global instance and loads
    // "DATA:Loc/<language>/localize.dat". Always true: a missing file leaves
    // every string missing.
    static bool Create(int languageIndex);
    // The global facade, or null before Create and after Destroy.
    static Localization* Instance();
    // Deletes the global facade. Always true.
    static bool Destroy();

    // "English", "French", ...; the language table's name of a valid index.
    static const char* GetLanguageName(int languageIndex);
    // "Loc/English/localize.dat", ...
    static const char* GetLanguageFile(int languageIndex);

    // The pool's text (not copied into the shared buffer).
    const char* GetString(int32_t id) const { return m_pool->GetString(id); }
    bool HasString(int32_t id) const { return m_pool->HasString(id); }
    uint32_t GetFont(int slot) const { return m_pool->GetFont(slot); }
    StringPool* GetStringPool() { return m_pool.get(); }

    // The text with each backslash-n pair turned into a line feed.
    const char* GetMultilineString(int32_t id) const;
    const char* FormatInt(int32_t id, int32_t value) const;
    const char* FormatInt2(int32_t id, int32_t first, int32_t second) const;
    const char* FormatText(int32_t id, const char* insert) const;
    const char* FormatOneNumber(int32_t value) const;
    const char* FormatTwoNumbers(int32_t first, int32_t second) const;

private:
    Localization();

    std::unique_ptr<StringPool> m_pool;
};

// The text with its "%d" markers filled in order from `values`; markers
// beyond `count` vanish. Only a per-cent sign followed by a lower-case d is a
// marker. Null or empty text gives "".
const char* FormatNumbers(const char* text, const int32_t* values, int count);
const char* FormatNumbers(const char* text, int32_t first);
const char* FormatNumbers(const char* text, int32_t first, int32_t second);
const char* FormatNumbers(const char* text, int32_t first, int32_t second, int32_t third);
// The text with `insert` put in at its first "%s" or "%S"; later markers vanish.
const char* FormatTextInsert(const char* text, const char* insert);
// A value in tenths: 125 -> "12.5", -125 -> "-12.5".
const char* FormatTenths(int32_t value);
// "hh:mm:ss.ttt" of `count` units at `perSecond` units a second; hours stop
// at 99 and a negative count shows as 0. A rate of 0 or less cannot be shown
// and gives "--:--:--.---".
const char* FormatTimeHMS(int32_t count, int32_t perSecond);
// "mm:ss.ttt" with minutes not wrapped at 60; not above 0 (or NaN) gives
// "--:--.---". Times beyond 2^31 - 1 milliseconds are shown as that.
const char* FormatTimeMS(float seconds);
// "<number>. <text>".
const char* FormatNumberedLine(int32_t number, const char* text);
