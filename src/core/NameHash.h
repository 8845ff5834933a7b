#pragma once
// Case-insensitive name hashes: the name hash over the name with A-Z
// lower-cased, so "Idle", "IDLE" and "idle" are one name, and the hash of a
// lower-case name equals its plain name hash. Used for the global hashed-name
// constants and wherever templates, puppets and screens match names without
// regard to case.
#include <cstdint>

class BinaryReader;

uint32_t HashNameNoCase(const char* text);

// Reads one length-prefixed string and returns its case-insensitive hash; the
// text itself is not kept.
uint32_t ReadNameHashNoCase(BinaryReader& reader);
