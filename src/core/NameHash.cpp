/*
 * Both functions end in HashLowerCase, so a name read from a stream matches the same text hashed
 * directly.
 */
#include "core/NameHash.h"

#include <string>

#include "core/BinaryReader.h"
#include "core/Hash.h"

uint32_t HashNameNoCase(const char* text)
{
    return HashLowerCase(text);
}

uint32_t ReadNameHashNoCase(BinaryReader& reader)
{
    const std::string text = reader.ReadString();
    return HashLowerCase(text.c_str());
}
