/*
 * Adding calls append to one growing record buffer in the order they are made, and Build alone
 * puts the magic in front, so SetMagic may come at any point before Build.
 */
#include "formats/LocFileWriter.h"

namespace formats
{

LocFileWriter& LocFileWriter::Add(int32_t id, const std::string& text)
{
    return AddWithLength(id, static_cast<uint32_t>(text.size()), text);
}

LocFileWriter& LocFileWriter::AddWithLength(int32_t id, uint32_t declaredLength,
                                            const std::string& text)
{
    // Shifting an unsigned copy keeps negative ids well defined: -1 becomes FF FF FF FF.
    const auto rawId = static_cast<uint32_t>(id);
    for (int i = 0; i < 4; ++i)
    {
        m_records.push_back(static_cast<uint8_t>(rawId >> (8 * i)));
    }
    uint32_t length = declaredLength;
    // Seven bits go out at a time, lowest first, with the top bit set while more follow: 300
    // becomes AC 02, and 0 still takes one byte.
    while (length >= 0x80)
    {
        m_records.push_back(static_cast<uint8_t>(length | 0x80));
        length >>= 7;
    }
    m_records.push_back(static_cast<uint8_t>(length));
    m_records.insert(m_records.end(), text.begin(), text.end());
    return *this;
}

LocFileWriter& LocFileWriter::AddRaw(const std::vector<uint8_t>& bytes)
{
    m_records.insert(m_records.end(), bytes.begin(), bytes.end());
    return *this;
}

LocFileWriter& LocFileWriter::SetMagic(const std::string& magic)
{
    m_magic = magic;
    return *this;
}

std::vector<uint8_t> LocFileWriter::Build() const
{
    std::vector<uint8_t> bytes(m_magic.begin(), m_magic.end());
    bytes.insert(bytes.end(), m_records.begin(), m_records.end());
    return bytes;
}

} // namespace formats
