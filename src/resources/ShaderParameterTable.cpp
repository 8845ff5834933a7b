/*
 * Keeps CPU copies of a shader's constant buffers and finds the places to write in them by name
 * hash. Add and AddResource fill the tables, Find turns a name into an index, and SetValue or
 * GetInfo uses that index. A value write goes through its bindings to ShaderConstantBuffer::Write,
 * which notes whether the bytes really changed.
 */
#include "resources/ShaderParameterTable.h"

#include <algorithm>
#include <cstring>

#include "core/Hash.h"

ShaderConstantBuffer::ShaderConstantBuffer(ShaderStage stage, int32_t registerIndex, int32_t size,
                                           int32_t deviceBufferIndex)
    : m_stage(stage), m_register(registerIndex), m_deviceBufferIndex(deviceBufferIndex),
      m_bytes(static_cast<size_t>(std::max(size, 0)), 0)
{
}

void ShaderConstantBuffer::Write(int32_t offset, int32_t size, const void* source)
{
    // The sum is formed in 64 bits because two large 32-bit values could overflow and slip under
    // the size.
    if (offset < 0 || size <= 0 || source == nullptr ||
        static_cast<int64_t>(offset) + size > GetSize())
    {
        return;
    }
    uint8_t* to = m_bytes.data() + offset;
    // Most values are written again unchanged draw after draw; an unchanged
    // buffer need not reach the device again.
    if (std::memcmp(to, source, static_cast<size_t>(size)) != 0)
    {
        std::memcpy(to, source, static_cast<size_t>(size));
        m_changed = true;
    }
}

bool ShaderParameterTable::Add(ShaderStage stage, int32_t registerIndex, int32_t bufferSize,
                               int32_t deviceBufferIndex, uint32_t nameHash, int32_t offset,
                               int32_t size)
{
    ShaderConstantBuffer* buffer = nullptr;
    for (const auto& candidate : m_buffers)
    {
        if (candidate->GetStage() == stage && candidate->GetRegister() == registerIndex)
        {
            buffer = candidate.get();
        }
    }
    if (buffer == nullptr)
    {
        m_buffers.push_back(std::make_unique<ShaderConstantBuffer>(stage, registerIndex, bufferSize,
                                                                   deviceBufferIndex));
        // Bindings may keep this raw pointer: when m_buffers grows, only the unique_ptrs move, not
        // the buffers they own.
        buffer = m_buffers.back().get();
    }

    // In a 64-byte buffer, offset 48 with size 16 ends exactly at 64 and fits; offset 52 with size
    // 16 ends at 68 and is dropped. A buffer created just above stays in the table even then.
    if (offset < 0 || size < 0 || static_cast<int64_t>(offset) + size > buffer->GetSize())
    {
        return false;
    }

    auto entry = std::find_if(m_values.begin(), m_values.end(),
                              [nameHash](const ValueEntry& e) { return e.nameHash == nameHash; });
    if (entry == m_values.end())
    {
        m_values.push_back(ValueEntry{nameHash, {}});
        // push_back may have moved the elements, so the iterator is taken anew.
        entry = m_values.end() - 1;
    }
    entry->bindings.push_back(Binding{buffer, offset, size});
    return true;
}

void ShaderParameterTable::AddResource(uint32_t nameHash, uint32_t tag, ShaderStage stage,
                                       int32_t registerIndex)
{
    m_resources.push_back(ResourceEntry{nameHash, tag, stage, registerIndex});
}

int32_t ShaderParameterTable::Find(const char* name) const
{
    // Only hashes are compared, and the first match wins, so of several texture bindings with one
    // hash the earliest is found.
    const uint32_t hash = HashName(name);
    for (size_t i = 0; i < m_values.size(); ++i)
    {
        if (m_values[i].nameHash == hash)
        {
            return static_cast<int32_t>(i);
        }
    }
    for (size_t i = 0; i < m_resources.size(); ++i)
    {
        if (m_resources[i].nameHash == hash)
        {
            // The third texture binding, position 2, becomes 0x20000002, which cannot be mistaken
            // for value variable 2.
            return static_cast<int32_t>(i) | kResourceBit;
        }
    }
    return -1;
}

int32_t ShaderParameterTable::GetInfo(int32_t index, uint32_t& tag, ShaderStage& stage) const
{
    // Only an index with the binding bit names a texture binding: a value
    // variable's index (a material texture named like a value) must not
    // bind to whichever binding shares its position.
    if (index < 0 || (index & kResourceBit) == 0)
    {
        return -1;
    }
    const size_t position = static_cast<size_t>(index & ~kResourceBit);
    if (position >= m_resources.size())
    {
        // Both failure returns leave tag and stage as the caller had them.
        return -1;
    }
    const ResourceEntry& entry = m_resources[position];
    tag = entry.tag;
    stage = entry.stage;
    return entry.registerIndex;
}

void ShaderParameterTable::SetValue(int32_t index, const void* source, int32_t sourceSize)
{
    // Texture-binding indices and indices past the table name no value.
    if (index < 0 || (index & kResourceBit) != 0 || static_cast<size_t>(index) >= m_values.size())
    {
        return;
    }
    for (const Binding& binding : m_values[static_cast<size_t>(index)].bindings)
    {
        // The smaller size wins: a 16-byte Vector4 fills a 12-byte binding with its first 12
        // bytes, and a 4-byte float written to a 16-byte binding leaves the other 12 bytes as they
        // were.
        binding.buffer->Write(binding.offset, std::min(binding.size, sourceSize), source);
    }
}

void ShaderParameterTable::Clear()
{
    // Indices from earlier Find calls and pointers to the buffers are no longer valid after this.
    m_values.clear();
    m_resources.clear();
    m_buffers.clear();
}
