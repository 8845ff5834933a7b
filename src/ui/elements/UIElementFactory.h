#pragma once
// Turns the type id in front of every element record of a screen file into
// a widget and lets it read its record.
//
// Screen files are outside input. A record that cannot be read whole, names
// a type id outside the table (11, 16 and anything outside 1..28) or nests
// panels deeper than kMaxElementNesting gives no element; the rest of the
// record cannot be skipped, so the caller refuses the whole screen.
//
// Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "ui/elements/UIElement.h"

class BinaryReader;
class StringPool;
class UIAnimationLibrary;

// The least bytes an element record can take (type id, the common record's
// fixed fields, two preset sets of one empty name each), against which
// element counts are checked before anything is built.
inline constexpr int64_t kMinElementRecordBytes = 47;
// How deep element records may nest inside panels.
inline constexpr int kMaxElementNesting = 32;

// Reads the int32 type id, constructs the widget and loads it (common record,
// then its own). Null when the record is refused; the reader is then left
// where the refusal happened.
std::unique_ptr<UIElement> CreateUIElement(BinaryReader& reader, UIAnimationLibrary& library,
                                           const StringPool& strings, int32_t version);

// A new widget of the type, unloaded; null for ids that name none.
std::unique_ptr<UIElement> ConstructUIElement(int32_t type);

// Why the last CreateUIElement on this thread gave no element, for the log
// line of the screen that is refused; empty after a success.
std::string LastUIElementRefusal();
