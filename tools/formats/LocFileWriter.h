#pragma once
// Builds localisation files byte by byte, independently of the string pool
// that reads them: the magic "LOCA", then records of id (i32 LE), a 7-bit
// length and the text. Raw bytes and wrong lengths can be added so that
// tests can build the damaged files the reader must survive.
#include <cstdint>
#include <string>
#include <vector>

namespace formats
{

class LocFileWriter
{
public:
    // One record with the text's real length.
    LocFileWriter& Add(int32_t id, const std::string& text);
    // One record whose length field says `declaredLength`, followed by `text`.
    LocFileWriter& AddWithLength(int32_t id, uint32_t declaredLength, const std::string& text);
    // Bytes appended as they are.
    LocFileWriter& AddRaw(const std::vector<uint8_t>& bytes);
    // The four magic bytes written first (default "LOCA"; "" writes none).
    LocFileWriter& SetMagic(const std::string& magic);

    std::vector<uint8_t> Build() const;

private:
    std::string m_magic = "LOCA";
    std::vector<uint8_t> m_records;
};

} // namespace formats
