#pragma once
// Small stateless helpers beside the name hashes: a clamped inverse
// interpolation, fixed-point quantisers, string trimming and the UTF-8 /
// UTF-16 conversions that text rendering uses.
//
// The UTF-8 decoders take continuation bytes without checking their top bits
// (the game's own text is trusted), but they never read past the terminating
// zero: a multi-byte sequence that the terminator cuts short counts as the end
// of the text. UTF-16 here is one 16-bit unit per character: surrogate pairs
// are neither formed nor combined.
#include <cstdint>
#include <string>

// (v - a) / (b - a), clamped to [0, 1]. An empty range (a == b) and a
// quotient that is not a number give 0.
float InverseLerpClamped(float value, float start, float end);

// Fixed-point quantisers: value * scale / range, truncated toward zero and
// clamped to the type (NaN gives 0). Scales: 32768 (int16), 128 (int8),
// 65535 (uint16), 255 (uint8). The inverses give q * range / scale.
int16_t QuantizeToInt16(float value, float range);
int8_t QuantizeToInt8(float value, float range);
uint16_t QuantizeToUInt16(float value, float range);
uint8_t QuantizeToUInt8(float value, float range);
float DequantizeInt16(int16_t q, float range);
float DequantizeInt8(int8_t q, float range);
float DequantizeUInt16(uint16_t q, float range);
float DequantizeUInt8(uint8_t q, float range);

// Trimming in place against a zero-terminated set of characters; each returns
// the string. A string made only of set characters becomes empty. A null set
// trims nothing.
std::string& TrimLeft(std::string& text, const char* set);
std::string& TrimRight(std::string& text, const char* set);
std::string& TrimString(std::string& text, const char* set);

// Number of code points before the first one that decodes as 0: the
// terminator, an invalid lead byte or a sequence cut short by the terminator.
int Utf8Length(const char* text);

// Decodes one code point and moves the cursor past it. On an invalid lead
// byte, a cut-short sequence or the terminator it returns 0 and leaves the
// cursor where it was, so repeated calls never walk past the end.
uint32_t Utf8NextCodePoint(const char*& cursor);

// Encodes each unit on its own in one to three bytes; 0xFFFF is dropped.
// The output holds at most bufferSize - 2 bytes of whole sequences and then a
// zero byte; a size of 1 gets only the zero, a size of 0 or less nothing.
void Utf16ToUtf8(const char16_t* text, char* out, int bufferSize);

// Stores each code point as one unit (a four-byte sequence keeps its low 16
// bits). The output holds at most bufferUnits - 2 units and then a zero unit;
// a size of 1 gets only the zero, 0 or less nothing. Returns 0.
int Utf8ToUtf16(const char* text, char16_t* out, int bufferUnits);
