#pragma once
// Builds save-store files byte by byte, independently of the store that
// reads them. Layout: the whole file is XORed by the byte scrambler keyed by
// the store's file name; under it, the body size (i32 LE) and the body as a
// zlib stream. The body: CRC-32 (u32 LE, computed with the integrity
// constant in its place), version (u8), n (u32), n pairs of key and value
// (i32), m (u32), m entries of key (i32), length (u32) and the bytes.
//
// Every field can be overridden, so tests can build the damaged files the
// store must refuse.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace formats
{

class SaveStoreWriter
{
public:
    // The four bytes the CRC field holds while the CRC is computed.
    static constexpr uint8_t kIntegrityConstant[4] = {0x46, 0x6A, 0x4B, 0x76};

    explicit SaveStoreWriter(std::string fileName) : m_fileName(std::move(fileName)) {}

    SaveStoreWriter& SetInt(int32_t key, int32_t value);
    SaveStoreWriter& SetBlob(int32_t key, const std::vector<uint8_t>& bytes);

    // Damage, each off unless set.
    SaveStoreWriter& SetVersion(uint8_t version);
    SaveStoreWriter& SetDeclaredSize(int32_t size);
    SaveStoreWriter& SetIntCount(uint32_t count);
    SaveStoreWriter& SetBlobCount(uint32_t count);
    // The length field written for every blob.
    SaveStoreWriter& SetBlobLength(uint32_t length);
    SaveStoreWriter& SetCrc(uint32_t crc);
    // The scrambler keyed by another name.
    SaveStoreWriter& SetScramblerName(const std::string& name);
    // Bytes appended to the body before the CRC is computed.
    SaveStoreWriter& AppendToBody(const std::vector<uint8_t>& bytes);

    // The body before compression (CRC filled in).
    std::vector<uint8_t> BuildBody() const;
    // The whole file.
    std::vector<uint8_t> Build() const;
    // The file before scrambling, for tests that damage the compressed part.
    std::vector<uint8_t> BuildUnscrambled() const;
    // Scrambles (or unscrambles) bytes with the file name's key.
    static void Scramble(const std::string& name, std::vector<uint8_t>& bytes);

private:
    std::string m_fileName;
    std::map<int32_t, int32_t> m_ints;
    std::map<int32_t, std::vector<uint8_t>> m_blobs;
    uint8_t m_version = 1;
    std::optional<int32_t> m_declaredSize;
    std::optional<uint32_t> m_intCount;
    std::optional<uint32_t> m_blobCount;
    std::optional<uint32_t> m_blobLength;
    std::optional<uint32_t> m_crc;
    std::optional<std::string> m_scramblerName;
    std::vector<uint8_t> m_extraBody;
};

} // namespace formats
