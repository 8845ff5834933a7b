#include "core/StringUtil.h"

#include <cmath>

float InverseLerpClamped(float value, float start, float end)
{
    // An empty range has no position in it: 0 rather than the +1 that the
    // infinite quotient of a value beyond it would clamp to.
    if (start == end)
    {
        return 0.0f;
    }
    const float t = (value - start) / (end - start);
    if (!(t > 0.0f)) // also catches NaN
    {
        return 0.0f;
    }
    return t < 1.0f ? t : 1.0f;
}

namespace
{
// Clamps before converting: a float outside the target range (or NaN) would
// make the conversion undefined.
template <typename T>
T StringUtilQuantize(float value, float range, float scale, float lo, float hi)
{
    const float scaled = value * scale / range;
    if (std::isnan(scaled))
    {
        return 0;
    }
    if (scaled <= lo)
    {
        return static_cast<T>(lo);
    }
    if (scaled >= hi)
    {
        return static_cast<T>(hi);
    }
    return static_cast<T>(static_cast<int32_t>(scaled));
}
} // namespace

int16_t QuantizeToInt16(float value, float range)
{
    return StringUtilQuantize<int16_t>(value, range, 32768.0f, -32768.0f, 32767.0f);
}

int8_t QuantizeToInt8(float value, float range)
{
    return StringUtilQuantize<int8_t>(value, range, 128.0f, -128.0f, 127.0f);
}

uint16_t QuantizeToUInt16(float value, float range)
{
    return StringUtilQuantize<uint16_t>(value, range, 65535.0f, 0.0f, 65535.0f);
}

uint8_t QuantizeToUInt8(float value, float range)
{
    return StringUtilQuantize<uint8_t>(value, range, 255.0f, 0.0f, 255.0f);
}

float DequantizeInt16(int16_t q, float range)
{
    return static_cast<float>(q) * range / 32768.0f;
}

float DequantizeInt8(int8_t q, float range)
{
    return static_cast<float>(q) * range / 128.0f;
}

float DequantizeUInt16(uint16_t q, float range)
{
    return static_cast<float>(q) * range / 65535.0f;
}

float DequantizeUInt8(uint8_t q, float range)
{
    return static_cast<float>(q) * range / 255.0f;
}

std::string& TrimLeft(std::string& text, const char* set)
{
    if (text.empty() || !set)
    {
        return text;
    }
    const size_t first = text.find_first_not_of(set);
    if (first == std::string::npos)
    {
        text.clear();
    }
    else
    {
        text.erase(0, first);
    }
    return text;
}

std::string& TrimRight(std::string& text, const char* set)
{
    if (text.empty() || !set)
    {
        return text;
    }
    const size_t last = text.find_last_not_of(set);
    if (last == std::string::npos)
    {
        text.clear();
    }
    else
    {
        text.erase(last + 1);
    }
    return text;
}

std::string& TrimString(std::string& text, const char* set)
{
    return TrimRight(TrimLeft(text, set), set);
}

namespace
{
// Decodes the code point at p and sets `length` to its byte count. The
// terminator, an invalid lead byte and a sequence that the terminator cuts
// short all give code point 0 with length 0. Each continuation byte is
// checked for the terminator before the next one is touched, so nothing
// beyond the terminator is ever read.
uint32_t DecodeUtf8(const unsigned char* p, int& length)
{
    length = 0;
    const unsigned b = p[0];
    int count;
    uint32_t codePoint;
    if (b == 0)
    {
        return 0;
    }
    if ((b & 0x80) == 0)
    {
        length = 1;
        return b;
    }
    if ((b & 0xE0) == 0xC0)
    {
        count = 2;
        codePoint = b & 0x1F;
    }
    else if ((b & 0xF0) == 0xE0)
    {
        count = 3;
        codePoint = b & 0x0F;
    }
    else if ((b & 0xF8) == 0xF0)
    {
        count = 4;
        codePoint = b & 0x07;
    }
    else
    {
        return 0;
    }
    for (int i = 1; i < count; ++i)
    {
        if (p[i] == 0)
        {
            return 0;
        }
        codePoint = (codePoint << 6) | (p[i] & 0x3Fu);
    }
    length = count;
    return codePoint;
}
} // namespace

int Utf8Length(const char* text)
{
    if (!text)
    {
        return 0;
    }
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    int count = 0;
    int length;
    while (DecodeUtf8(p, length) != 0)
    {
        p += length;
        ++count;
    }
    return count;
}

uint32_t Utf8NextCodePoint(const char*& cursor)
{
    if (!cursor)
    {
        return 0;
    }
    int length;
    const uint32_t codePoint = DecodeUtf8(reinterpret_cast<const unsigned char*>(cursor), length);
    // An over-long zero (0xC0 0x80) is a whole sequence: it decodes to 0 but
    // still moves on, like any other sequence with a valid lead byte.
    cursor += length;
    return codePoint;
}

void Utf16ToUtf8(const char16_t* text, char* out, int bufferSize)
{
    if (!out || bufferSize <= 0)
    {
        return;
    }
    // Room for content: everything before the second-to-last byte.
    const int capacity = bufferSize >= 2 ? bufferSize - 2 : 0;
    int used = 0;
    for (const char16_t* p = text; p && *p; ++p)
    {
        const unsigned unit = *p;
        unsigned char bytes[3];
        int count;
        if (unit == 0xFFFF)
        {
            continue;
        }
        if (unit < 0x80)
        {
            bytes[0] = static_cast<unsigned char>(unit);
            count = 1;
        }
        else if (unit < 0x800)
        {
            bytes[0] = static_cast<unsigned char>(0xC0 | (unit >> 6));
            bytes[1] = static_cast<unsigned char>(0x80 | (unit & 0x3F));
            count = 2;
        }
        else
        {
            bytes[0] = static_cast<unsigned char>(0xE0 | (unit >> 12));
            bytes[1] = static_cast<unsigned char>(0x80 | ((unit >> 6) & 0x3F));
            bytes[2] = static_cast<unsigned char>(0x80 | (unit & 0x3F));
            count = 3;
        }
        // Only whole sequences: a cut one would leave malformed text behind.
        if (used + count > capacity)
        {
            break;
        }
        for (int i = 0; i < count; ++i)
        {
            out[used++] = static_cast<char>(bytes[i]);
        }
    }
    out[used] = '\0';
}

int Utf8ToUtf16(const char* text, char16_t* out, int bufferUnits)
{
    if (!out || bufferUnits <= 0)
    {
        return 0;
    }
    const int capacity = bufferUnits >= 2 ? bufferUnits - 2 : 0;
    int used = 0;
    if (text)
    {
        const auto* p = reinterpret_cast<const unsigned char*>(text);
        int length;
        uint32_t codePoint;
        while (used < capacity && (codePoint = DecodeUtf8(p, length)) != 0)
        {
            out[used++] = static_cast<char16_t>(codePoint & 0xFFFF);
            p += length;
        }
    }
    out[used] = 0;
    return 0;
}
