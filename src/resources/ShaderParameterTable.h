#pragma once
// The parameters of one loaded shader: CPU copies of its constant buffers,
// and two tables keyed by name hash, value variables (each bound to one or
// more places in the buffers) and texture bindings.
//
// Every shader parameter of the game is set through a variable index that
// Find returned for its name:
//   0 .. n-1                 a value variable;
//   position | kResourceBit  a texture binding;
//   -1                       the shader does not declare the name.
// Writing a value changes only the CPU copies; the shader resource uploads
// those that changed before each draw.
//
// Safety: a variable is bound only where it lies wholly inside its buffer,
// and a write copies no more bytes than the binding declares and the caller's
// value holds, so neither a damaged file nor a value smaller than the
// shader's declaration reaches past either side.
//
// Main thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Color.h"
#include "core/Matrix.h"
#include "core/Vector.h"
#include "resources/ShaderProgram.h"

class ShaderConstantBuffer
{
public:
    // `size` below 0 is taken as 0. The bytes start zeroed.
    ShaderConstantBuffer(ShaderStage stage, int32_t registerIndex, int32_t size,
                         int32_t deviceBufferIndex);

    // Copies `size` bytes to `offset`; nothing when the range does not lie
    // wholly inside the buffer. Bytes that differ mark the buffer changed.
    void Write(int32_t offset, int32_t size, const void* source);
    // Whether the bytes changed since the last MarkUploaded (true at first).
    bool IsChanged() const { return m_changed; }
    void MarkUploaded() { m_changed = false; }

    ShaderStage GetStage() const { return m_stage; }
    int32_t GetRegister() const { return m_register; }
    int32_t GetDeviceBufferIndex() const { return m_deviceBufferIndex; }
    const uint8_t* GetBytes() const { return m_bytes.data(); }
    int32_t GetSize() const { return static_cast<int32_t>(m_bytes.size()); }

private:
    ShaderStage m_stage;
    int32_t m_register;
    int32_t m_deviceBufferIndex;
    std::vector<uint8_t> m_bytes;
    bool m_changed = true;
};

class ShaderParameterTable
{
public:
    static constexpr int32_t kResourceBit = 0x20000000;

    struct Binding
    {
        ShaderConstantBuffer* buffer = nullptr; // owned by the table
        int32_t offset = 0;
        int32_t size = 0;
    };
    struct ValueEntry
    {
        uint32_t nameHash = 0;
        std::vector<Binding> bindings;
    };
    struct ResourceEntry
    {
        uint32_t nameHash = 0;
        uint32_t tag = 0;
        ShaderStage stage = kShaderStageVertex;
        int32_t registerIndex = 0;
    };

    ShaderParameterTable() = default;
    ShaderParameterTable(const ShaderParameterTable&) = delete;
    ShaderParameterTable& operator=(const ShaderParameterTable&) = delete;

    // Registers one variable of one constant buffer. The buffer is the last
    // one of that stage and register, created with this size and device index
    // when there is none (an existing buffer keeps its own). A variable with
    // the hash of an earlier one gains a binding. A variable whose range is
    // negative or leaves its buffer is dropped: false, and no binding added.
    bool Add(ShaderStage stage, int32_t registerIndex, int32_t bufferSize,
             int32_t deviceBufferIndex, uint32_t nameHash, int32_t offset, int32_t size);
    // Appends a texture binding; duplicates are kept.
    void AddResource(uint32_t nameHash, uint32_t tag, ShaderStage stage, int32_t registerIndex);

    // Value variables first, then texture bindings; -1 when neither has it.
    int32_t Find(const char* name) const;
    // The register of a texture binding (its tag and stage through the out
    // parameters), or -1 for any index without bit kResourceBit or past the
    // bindings.
    int32_t GetInfo(int32_t index, uint32_t& tag, ShaderStage& stage) const;

    // Writes into every binding of a value variable as many bytes as the
    // binding declares, but never more than `sourceSize`. An index that names
    // no value variable does nothing.
    void SetValue(int32_t index, const void* source, int32_t sourceSize);
    void SetValue(int32_t index, float value) { SetValue(index, &value, sizeof(value)); }
    void SetValue(int32_t index, int32_t value) { SetValue(index, &value, sizeof(value)); }
    void SetValue(int32_t index, const Vector2& v) { SetValue(index, &v, sizeof(v)); }
    void SetValue(int32_t index, const Vector3& v) { SetValue(index, &v, sizeof(v)); }
    void SetValue(int32_t index, const Vector4& v) { SetValue(index, &v, sizeof(v)); }
    void SetValue(int32_t index, const Color& c) { SetValue(index, &c, sizeof(c)); }
    void SetValue(int32_t index, const Matrix& m) { SetValue(index, m.m, sizeof(m.m)); }

    void Clear();

    const std::vector<std::unique_ptr<ShaderConstantBuffer>>& GetBuffers() const
    {
        return m_buffers;
    }
    const std::vector<ValueEntry>& GetValues() const { return m_values; }
    const std::vector<ResourceEntry>& GetResources() const { return m_resources; }

private:
    std::vector<std::unique_ptr<ShaderConstantBuffer>> m_buffers;
    std::vector<ValueEntry> m_values;
    std::vector<ResourceEntry> m_resources;
};
