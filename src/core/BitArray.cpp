/*
 * Single-flag calls check the index against the count, while the combining calls are bounded only
 * by SharedWords and work on whole words. A combination can therefore change bits above the count,
 * which later whole-word tests then see.
 */
#include "core/BitArray.h"

#include <algorithm>

// m_count is declared before m_words, so the clamped count is ready when the words are sized: 40
// flags give 2 words, 64 give 3.
BitArray::BitArray(int count, bool initial)
    : m_count(std::max(count, 0)),
      m_words(static_cast<size_t>(m_count / 32 + 1), initial ? 0xFFFFFFFFu : 0u)
{
}

bool BitArray::IsSet(int index) const
{
    if (index < 0 || index >= m_count)
    {
        return false;
    }
    return (m_words[index / 32] >> (index % 32)) & 1u;
}

void BitArray::Set(int index)
{
    if (index >= 0 && index < m_count)
    {
        m_words[index / 32] |= 1u << (index % 32);
    }
}

void BitArray::Clear(int index)
{
    if (index >= 0 && index < m_count)
    {
        m_words[index / 32] &= ~(1u << (index % 32));
    }
}

bool BitArray::AllSet() const
{
    const int fullWords = m_count / 32;
    for (int w = 0; w < fullWords; ++w)
    {
        if (m_words[w] != 0xFFFFFFFFu)
        {
            return false;
        }
    }
    // For 40 flags, rest is 8 and the mask 0xFF, so higher bits of the last word are ignored. For
    // 64 the mask is 0 and the test passes, with the spare word keeping the read in bounds.
    const int rest = m_count % 32;
    const uint32_t mask = (1u << rest) - 1u; // rest < 32
    return (m_words[fullWords] & mask) == mask;
}

bool BitArray::AnySet() const
{
    return std::any_of(m_words.begin(), m_words.end(), [](uint32_t w) { return w != 0; });
}

int BitArray::FindNextSet(int index) const
{
    // 64-bit so that stepping past the last word cannot overflow.
    int64_t i = static_cast<int64_t>(std::max(index, -1)) + 1;
    const int64_t count = m_count;
    if (i >= count)
    {
        return -1;
    }
    // Up to a word boundary one flag at a time, then whole empty words at a
    // time, then flag by flag again.
    for (; i < count && i % 32 != 0; ++i)
    {
        if (IsSet(static_cast<int>(i)))
        {
            return static_cast<int>(i);
        }
    }
    // Here i is a multiple of 32 or already at the count. The skip may overshoot: with 40 flags
    // and word 1 empty, i goes from 32 to 64 and the result is -1.
    while (i < count && m_words[static_cast<size_t>(i / 32)] == 0)
    {
        i += 32;
    }
    for (; i < count; ++i)
    {
        if (IsSet(static_cast<int>(i)))
        {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void BitArray::ClearAll()
{
    std::fill(m_words.begin(), m_words.end(), 0u);
}

int BitArray::SharedWords(const BitArray& other) const
{
    return static_cast<int>(std::min(m_words.size(), other.m_words.size()));
}

void BitArray::And(const BitArray& other)
{
    for (int w = 0, n = SharedWords(other); w < n; ++w)
    {
        m_words[w] &= other.m_words[w];
    }
}

void BitArray::Or(const BitArray& other)
{
    for (int w = 0, n = SharedWords(other); w < n; ++w)
    {
        m_words[w] |= other.m_words[w];
    }
}

void BitArray::Xor(const BitArray& other)
{
    for (int w = 0, n = SharedWords(other); w < n; ++w)
    {
        m_words[w] ^= other.m_words[w];
    }
}

void BitArray::AndNot(const BitArray& other)
{
    for (int w = 0, n = SharedWords(other); w < n; ++w)
    {
        m_words[w] &= ~other.m_words[w];
    }
}

bool BitArray::MissesAnyOf(const BitArray& other) const
{
    for (int w = 0, n = SharedWords(other); w < n; ++w)
    {
        // Spare bits count too, so an other built all ones with 40 flags still has bits 40 to 63
        // to miss.
        if (other.m_words[w] & ~m_words[w])
        {
            return true;
        }
    }
    return false;
}
