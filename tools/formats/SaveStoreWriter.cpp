/*
 * Turns the ints and blobs collected by the setters into a save-store file in three layers:
 * BuildBody lays out the fields and fills in the CRC, BuildUnscrambled puts the size in front and
 * compresses, and Build scrambles the result. Nothing is laid out before a build call, so setters
 * may come in any order; a repeated key or override keeps its last value. An override changes only
 * the field it names, and the real entries are still written around it.
 */
#include "formats/SaveStoreWriter.h"

#include "core/Hash.h"
#include "core/Scrambler.h"
#include "formats/ArchiveWriter.h"

namespace formats
{
namespace
{
void PushU32(std::vector<uint8_t>& out, uint32_t value)
{
    // Low byte first whatever the host's byte order: 0x01020304 goes out as 04 03 02 01.
    for (int i = 0; i < 4; ++i)
    {
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}
} // namespace

SaveStoreWriter& SaveStoreWriter::SetInt(int32_t key, int32_t value)
{
    // The map iterates in ascending key order, so the file does not depend on the order of the
    // calls.
    m_ints[key] = value;
    return *this;
}

SaveStoreWriter& SaveStoreWriter::SetBlob(int32_t key, const std::vector<uint8_t>& bytes)
{
    m_blobs[key] = bytes;
    return *this;
}

SaveStoreWriter& SaveStoreWriter::SetVersion(uint8_t version)
{
    m_version = version;
    return *this;
}

SaveStoreWriter& SaveStoreWriter::SetDeclaredSize(int32_t size)
{
    m_declaredSize = size;
    return *this;
}

SaveStoreWriter& SaveStoreWriter::SetIntCount(uint32_t count)
{
    m_intCount = count;
    return *this;
}

SaveStoreWriter& SaveStoreWriter::SetBlobCount(uint32_t count)
{
    m_blobCount = count;
    return *this;
}

SaveStoreWriter& SaveStoreWriter::SetBlobLength(uint32_t length)
{
    m_blobLength = length;
    return *this;
}

SaveStoreWriter& SaveStoreWriter::SetCrc(uint32_t crc)
{
    m_crc = crc;
    return *this;
}

SaveStoreWriter& SaveStoreWriter::SetScramblerName(const std::string& name)
{
    m_scramblerName = name;
    return *this;
}

SaveStoreWriter& SaveStoreWriter::AppendToBody(const std::vector<uint8_t>& bytes)
{
    m_extraBody.insert(m_extraBody.end(), bytes.begin(), bytes.end());
    return *this;
}

std::vector<uint8_t> SaveStoreWriter::BuildBody() const
{
    std::vector<uint8_t> body(std::begin(kIntegrityConstant), std::end(kIntegrityConstant));
    body.push_back(m_version);
    PushU32(body, m_intCount.value_or(static_cast<uint32_t>(m_ints.size())));
    for (const auto& [key, value] : m_ints)
    {
        PushU32(body, static_cast<uint32_t>(key));
        PushU32(body, static_cast<uint32_t>(value));
    }
    PushU32(body, m_blobCount.value_or(static_cast<uint32_t>(m_blobs.size())));
    for (const auto& [key, bytes] : m_blobs)
    {
        PushU32(body, static_cast<uint32_t>(key));
        // Only the field changes: a blob of 3 bytes with a length override of 100 writes 100, then
        // its 3 bytes.
        PushU32(body, m_blobLength.value_or(static_cast<uint32_t>(bytes.size())));
        body.insert(body.end(), bytes.begin(), bytes.end());
    }
    body.insert(body.end(), m_extraBody.begin(), m_extraBody.end());
    // Has to follow the last append, as the sum covers overridden counts and extra bytes too. Such
    // damage therefore carries a matching CRC unless SetCrc replaces it.
    const uint32_t crc = m_crc.value_or(Crc32(0, body.data(), static_cast<uint32_t>(body.size())));
    // Overwrites the constant in place, so the body keeps its length.
    for (int i = 0; i < 4; ++i)
    {
        body[static_cast<size_t>(i)] = static_cast<uint8_t>(crc >> (8 * i));
    }
    return body;
}

std::vector<uint8_t> SaveStoreWriter::BuildUnscrambled() const
{
    const std::vector<uint8_t> body = BuildBody();
    std::vector<uint8_t> file;
    PushU32(file,
            static_cast<uint32_t>(m_declaredSize.value_or(static_cast<int32_t>(body.size()))));
    const std::vector<uint8_t> compressed = ZlibCompress(body);
    file.insert(file.end(), compressed.begin(), compressed.end());
    return file;
}

std::vector<uint8_t> SaveStoreWriter::Build() const
{
    std::vector<uint8_t> file = BuildUnscrambled();
    Scramble(m_scramblerName.value_or(m_fileName), file);
    return file;
}

void SaveStoreWriter::Scramble(const std::string& name, std::vector<uint8_t>& bytes)
{
    Scrambler(name.c_str()).Apply(bytes.data(), static_cast<int32_t>(bytes.size()));
}

} // namespace formats
