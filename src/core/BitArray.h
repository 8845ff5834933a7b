#pragma once
// A fixed count of flags packed into 32-bit words: flag i is bit (i mod 32)
// of word (i div 32).
//
// There are always count / 32 + 1 words, so a count that is a multiple of 32
// still has one spare word. The spare bits above the count start with the
// initial value like every other bit and are never touched by the single-flag
// operations; only the whole-word operations (AnySet, ClearAll and the
// word-by-word combinations) see them.
#include <cstdint>
#include <vector>

class BitArray
{
public:
    // count flags (a negative count is taken as 0), every word all ones when
    // `initial` is true, else all zeros.
    BitArray(int count, bool initial);

    int Count() const { return m_count; }
    int WordCount() const { return static_cast<int>(m_words.size()); }
    const uint32_t* Words() const { return m_words.data(); }

    // Single flags. An index outside [0, count) reads as clear and is not
    // written.
    bool IsSet(int index) const;
    void Set(int index);
    void Clear(int index);

    // True when each of the flags 0 to count - 1 is set (so for count 0).
    bool AllSet() const;
    // True when any word is non-zero, spare bits included.
    bool AnySet() const;
    // The first set flag after `index` and below the count, or -1. Pass -1 to
    // search from flag 0.
    int FindNextSet(int index) const;
    // Every word 0.
    void ClearAll();

    // Word by word over the words both arrays have; words beyond the shorter
    // array are left alone (this array's) or not read (the other's).
    void And(const BitArray& other);
    void Or(const BitArray& other);
    void Xor(const BitArray& other);
    // this &= ~other.
    void AndNot(const BitArray& other);
    // True when some word of other has a bit that the same word of this array
    // lacks, over the words both arrays have.
    bool MissesAnyOf(const BitArray& other) const;

private:
    int SharedWords(const BitArray& other) const;

    int m_count;
    std::vector<uint32_t> m_words;
};
