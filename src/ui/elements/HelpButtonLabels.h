#pragma once
// The controller help-button captions of a screen or a focusable element:
// one localisation string id per help-button slot (21 slots), -1 for none.
// The screen manager shows the labels of the focused element of the top
// screen and falls back to the screen's own when those are empty.
//
// A plain value, copied freely.
#include <array>
#include <cstdint>

class BinaryReader;

class HelpButtonLabels
{
public:
    static constexpr int kCount = 21;
    static constexpr int32_t kNone = -1;

    HelpButtonLabels() { Reset(); }

    // Every slot -1.
    void Reset() { m_ids.fill(kNone); }
    // The string id of slot `index`; -1 for an index outside 0..20.
    int32_t Get(int index) const;
    // Ignored for an index outside 0..20.
    void Set(int index, int32_t stringId);
    // True when no slot holds an id greater than 0.
    bool IsEmpty() const;
    bool operator==(const HelpButtonLabels&) const = default;

    // The record: an ignored int32, then 21 int32 string ids. A short read
    // leaves the reader failed; the caller refuses the record.
    void Read(BinaryReader& reader);

    // One shared set of all -1, for elements that define none.
    static const HelpButtonLabels& Default();

private:
    std::array<int32_t, kCount> m_ids;
};
