/*
 * Reads and writes the binary form of a shader. Read fills the fields from a blob and Write puts
 * the same fields out in the same order. Values carry no tags and are found only by position, so a
 * change to one method needs the matching change in the other. Read stops at the first bad value,
 * so the fields are fit for use only once it has returned true.
 */
#include "platform/gl/ShaderContainer.h"

#include <cstring>
#include <set>
#include <utility>

#include "core/BinaryReader.h"
#include "core/BinaryWriter.h"
#include "core/MemoryStream.h"

namespace gpu
{

namespace
{

constexpr char kMagic[4] = {'F', 'J', 'G', 'L'};

} // namespace

bool ShaderContainer::Read(const void* data, size_t size)
{
    inputs.clear();
    textures.clear();
    text.clear();
    // The first six bytes (magic, version, stage) are read before Failed is first asked, so they
    // must be there. The upper bound keeps the cast to a signed 32-bit length from overflowing.
    if (!data || size < sizeof(kMagic) + 2 || size > static_cast<size_t>(INT32_MAX))
    {
        return false;
    }
    MemoryStream stream(static_cast<const uint8_t*>(data), static_cast<int32_t>(size));
    BinaryReader reader(stream);
    char magic[4];
    reader.ReadBytes(reinterpret_cast<uint8_t*>(magic), 4);
    if (std::memcmp(magic, kMagic, 4) != 0 || reader.ReadByte() != kVersion)
    {
        return false;
    }
    const int32_t stageCode = reader.ReadByte();
    if (stageCode < 1 || stageCode > 3)
    {
        return false;
    }
    stage = static_cast<Stage>(stageCode);

    const int32_t inputCount = reader.ReadByte();
    // Pixel and compute shaders still carry this count byte, but it must be 0.
    if (inputCount < 0 || (inputCount > 0 && stage != Stage::Vertex))
    {
        return false;
    }
    std::set<uint8_t> locations;
    std::set<std::pair<std::string, uint8_t>> semantics;
    for (int32_t i = 0; i < inputCount; ++i)
    {
        VertexInput input;
        input.location = static_cast<uint8_t>(reader.ReadByte());
        input.semanticIndex = static_cast<uint8_t>(reader.ReadByte());
        input.semantic = reader.ReadString();
        // Once narrowed to uint8_t, a short read looks like a real byte, so Failed is asked before
        // the values are judged. An insert whose second is false means the entry was already
        // there.
        if (reader.Failed() || input.semantic.empty() || input.location > kMaxInputLocation ||
            !locations.insert(input.location).second ||
            !semantics.insert({input.semantic, input.semanticIndex}).second)
        {
            return false;
        }
        inputs.push_back(std::move(input));
    }

    const int32_t textureCount = reader.ReadByte();
    std::set<uint8_t> registers;
    for (int32_t i = 0; i < textureCount; ++i)
    {
        TextureSlot slot;
        slot.registerIndex = static_cast<uint8_t>(reader.ReadByte());
        slot.samplerSlot = static_cast<uint8_t>(reader.ReadByte());
        slot.dimension = static_cast<uint8_t>(reader.ReadByte());
        // Only registers must be unique; textures may share a sampler slot. The limit of 16 keeps
        // bindings inside their stage: pixel register 15 gives 16 x 1 + 15 = 31, and compute
        // starts at 32.
        if (reader.Failed() || slot.registerIndex >= kSlotsPerStage ||
            slot.samplerSlot >= kSlotsPerStage ||
            (slot.dimension != kDimension2D && slot.dimension != kDimension3D) ||
            !registers.insert(slot.registerIndex).second)
        {
            return false;
        }
        textures.push_back(slot);
    }

    const uint32_t length = reader.ReadUInt32();
    // The text must fill the rest exactly: with 100 bytes left, 99 and 101 are both refused.
    // Checking before the resize also means no memory is taken for a length the data cannot back.
    if (reader.Failed() || length > kMaxTextLength ||
        static_cast<int64_t>(length) != reader.BytesLeft())
    {
        return false;
    }
    text.resize(length);
    if (length > 0)
    {
        reader.ReadBytes(reinterpret_cast<uint8_t*>(text.data()), static_cast<int32_t>(length));
    }
    return !reader.Failed() && text.find('\0') == std::string::npos;
}

std::vector<uint8_t> ShaderContainer::Write() const
{
    MemoryStream stream;
    BinaryWriter writer(stream);
    writer.WriteBytes(kMagic, 4);
    writer.WriteByte(kVersion);
    writer.WriteByte(static_cast<uint8_t>(stage));
    // Counts take one byte. Containers that Read accepts have at most 16 inputs and 16 textures,
    // but 256 entries would be written as 0.
    writer.WriteByte(static_cast<uint8_t>(inputs.size()));
    for (const VertexInput& input : inputs)
    {
        writer.WriteByte(input.location);
        writer.WriteByte(input.semanticIndex);
        writer.WriteString(input.semantic);
    }
    writer.WriteByte(static_cast<uint8_t>(textures.size()));
    for (const TextureSlot& slot : textures)
    {
        writer.WriteByte(slot.registerIndex);
        writer.WriteByte(slot.samplerSlot);
        writer.WriteByte(slot.dimension);
    }
    writer.WriteUInt32(static_cast<uint32_t>(text.size()));
    writer.WriteBytes(text.data(), static_cast<int32_t>(text.size()));
    // Copied out because the stream is local to this call.
    return std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetLength());
}

} // namespace gpu
