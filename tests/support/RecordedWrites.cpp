/*
 * Unpacks a zlib-compressed log of bit-writer calls into a flat list of operations that can be
 * replayed in order. The whole log is inflated and its header checked before decoding starts. Byte
 * runs go into one shared array, and each operation holds only its offset there. A load is all or
 * nothing.
 */
#include "support/RecordedWrites.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include <zlib.h>

namespace fjtest
{

bool RecordedWrites::Load(const std::string& path)
{
    // Cleared before the first check, so a failed load cannot leave an earlier recording behind.
    m_writes.clear();
    m_bytes.clear();
    std::ifstream file(path, std::ios::binary);
    const std::vector<uint8_t> packed((std::istreambuf_iterator<char>(file)),
                                      std::istreambuf_iterator<char>());
    // A file that did not open reads as empty and fails here too.
    if (packed.size() < 4)
    {
        return false;
    }
    uint32_t length = 0;
    std::memcpy(&length, packed.data(), 4);
    std::vector<uint8_t> log(length);
    uLongf size = length;
    // The length test comes first because the header comparison reads eight bytes.
    if (length < 8 ||
        uncompress(log.data(), &size, packed.data() + 4, static_cast<uLong>(packed.size() - 4)) !=
            Z_OK ||
        size != length || std::memcmp(log.data(), "FJBW\1\0\0\0", 8) != 0)
    {
        return false;
    }
    size_t at = 8;
    bool whole = true;
    // Past the end nothing is copied, the target keeps its default and `whole` turns false, so the
    // operation is dropped below.
    const auto take = [&](auto& value)
    {
        if (at + sizeof(value) > log.size())
        {
            whole = false;
            return;
        }
        std::memcpy(&value, log.data() + at, sizeof(value));
        at += sizeof(value);
    };
    while (whole && at < log.size())
    {
        RecordedWrite write;
        uint8_t kind = 0;
        take(kind);
        take(write.writer);
        write.kind = static_cast<RecordedWrite::Kind>(kind);
        switch (kind)
        {
        case RecordedWrite::kBegin:
        case RecordedWrite::kEnd:
        case RecordedWrite::kFlush:
            break;
        case RecordedWrite::kBits:
            take(write.n);
            take(write.value);
            break;
        case RecordedWrite::kBool:
        {
            uint8_t flag = 0;
            take(flag);
            write.value = flag;
            break;
        }
        case RecordedWrite::kQuantizedFloat:
            take(write.number);
            take(write.n);
            take(write.min);
            take(write.max);
            break;
        case RecordedWrite::kBytes:
            take(write.count);
            if (write.count < 0 || at + static_cast<size_t>(write.count) > log.size())
            {
                whole = false;
                break;
            }
            // An offset rather than a pointer, since the insert may move the array.
            write.bytes = m_bytes.size();
            m_bytes.insert(m_bytes.end(), log.begin() + static_cast<std::ptrdiff_t>(at),
                           log.begin() + static_cast<std::ptrdiff_t>(at + write.count));
            at += static_cast<size_t>(write.count);
            break;
        default:
            whole = false;
            break;
        }
        if (whole)
        {
            m_writes.push_back(write);
        }
    }
    if (!whole)
    {
        m_writes.clear();
        m_bytes.clear();
    }
    return whole;
}

} // namespace fjtest
