#pragma once
// The text of one language: string id -> string, loaded from one
// localisation file, plus the language's fonts, which the file names itself
// as strings 2, 3 and 4.
//
// Localisation file (little-endian): the bytes 'L' 'O' 'C' 'A', then records
// back to back to the end of the file, each an int32 id, a 7-bit encoded
// length and that many bytes of text. Only ids in [0, 19999) are kept, and a
// repeated id keeps its first text. The file is outside input: a record cut
// short by the end of the data is dropped and ends the reading. A text keeps
// at most 4095 bytes (the binary reader's string limit).
//
// Filled once on the main thread, then only read.
#include <array>
#include <cstdint>
#include <map>
#include <string>

class BinaryReader;
class BinaryWriter;

class StringPool
{
public:
    static constexpr int32_t kFirstStringId = 0;
    static constexpr int32_t kEndStringId = 19999;
    static constexpr int kFontSlots = 10;
    static constexpr const char* kMissingString = "** MISSING LOC STRING **";

    StringPool() = default;

    // Reads the language file through the archive file system and sets the
    // fonts (font prefix + string 2, 3, 4 + ".font" into slots 1, 2, 3).
    // False only when the file cannot be read; a file without the magic
    // loads no strings but still sets the fonts from the missing-string text.
    bool Load(uint32_t fileId, const char* fontPrefix);
    // Adds the records of `data` whose ids lie in [firstId, endId). Always true.
    bool LoadBinary(const uint8_t* data, int32_t size, int32_t firstId, int32_t endId);

    // The text, or "** MISSING LOC STRING **"; valid while the pool lives.
    const char* GetString(int32_t id) const;
    bool HasString(int32_t id) const;
    // The filename id of the font in slot 0-9 (0 when empty or out of range).
    uint32_t GetFont(int slot) const;
    size_t GetCount() const { return m_strings.size(); }

private:
    std::map<int32_t, std::string> m_strings;
    std::array<uint32_t, kFontSlots> m_fonts{};
};

// String ids inside templates and screen files are plain int32 values.
int32_t ReadStringId(BinaryReader& reader);
void WriteStringId(BinaryWriter& writer, int32_t id);
