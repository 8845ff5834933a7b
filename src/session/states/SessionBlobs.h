#pragma once
// The readers of the two session blobs a peer sends, apart from the states
// that apply them, so that a blob is taken whole or not at all: each reads
// into a plain record and answers false when the bytes end early.
//
// Blob 1 (the host's): three reservations (3 bits each), the sub-state id
// (4), that sub-state's own part, the generation (8), the treasure count (6)
// and as many template ids (32 each), then the voyage record.
// Blob 2 (every peer's own slots): per slot 0..2 a present bit, then for a
// present slot the class (3), the progress record's network form and the
// ready bit.
//
// Classes outside 0..3 read as 7 (none), so no per-class table is indexed
// past its end.
//
// Main thread only.
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "session/players/CharacterProgress.h"
#include "session/states/VoyageRecord.h"

class BitStreamReader;
class ITemplateLoader;

struct SessionBlobContents
{
    std::array<int32_t, 3> reservations{7, 7, 7};
    int32_t subState = 0;
    uint8_t generation = 0;
    std::vector<uint32_t> treasureIds;
    VoyageRecord voyage;
};

// Reads the sub-state's part for the sub-state id read just before; it keeps
// what it read aside. May be empty (no sub-state reads a part).
using SubStateBlobReader = std::function<void(int32_t subState, BitStreamReader& reader)>;

bool ReadSessionBlobContents(const uint8_t* data, int32_t length, ITemplateLoader* loader,
                             const SubStateBlobReader& readSubState, SessionBlobContents& out);

// A class as a peer sends it: 0..3, else 7.
int32_t PeerCharacterClass(uint32_t value);

struct SlotsBlobEntry
{
    bool present = false;
    int32_t character = CharacterClass::None;
    CharacterProgress progress;
    bool ready = false;
};
using SlotsBlobContents = std::array<SlotsBlobEntry, 3>;

bool ReadSlotsBlobContents(const uint8_t* data, int32_t length, SlotsBlobContents& out);
