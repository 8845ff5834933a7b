/*
 * Writes registered values over the shader variables a material has set. MaterialOverrides keeps
 * one MaterialOverride per id and passes each shader to all of them; an override finds its
 * variable by name, remembers the index for that shader, and writes the value of its current type.
 */
#include "render/scene/MaterialOverrides.h"

#include "core/Log.h"
#include "resources/ShaderResource.h"
#include "resources/TextureResource.h"

namespace
{
constexpr size_t kReservedShaders = 4;
}

MaterialOverride::MaterialOverride(std::string name) : m_name(std::move(name))
{
    m_indexCache.reserve(kReservedShaders);
}

// Each setter stores into its own member and switches m_type, so the last setter called decides
// what Apply writes.
void MaterialOverride::SetFloat(float value)
{
    m_float = value;
    m_type = kFloat;
}

void MaterialOverride::SetVector3(const Vector3& value)
{
    m_vector3 = value;
    m_type = kVector3;
}

void MaterialOverride::SetMatrix(const Matrix& value)
{
    m_matrix = value;
    m_type = kMatrix;
}

// The pointer is kept as it is, so the texture must outlive its use here. Null is allowed and
// makes Apply write nothing.
void MaterialOverride::SetTexture(TextureResource* texture)
{
    m_texture = texture;
    m_type = kTexture;
}

void MaterialOverride::SetColor(const Color& value)
{
    m_color = value;
    m_type = kColor;
}

void MaterialOverride::Apply(ShaderResource& shader)
{
    // A shader that has not loaded answers every lookup with -1; caching
    // that would lose the override for good once it loads.
    if (!shader.IsReady())
    {
        return;
    }
    int32_t index = -1;
    bool cached = false;
    for (const auto& [cachedShader, cachedIndex] : m_indexCache)
    {
        if (cachedShader == &shader)
        {
            index = cachedIndex;
            cached = true;
            break;
        }
    }
    if (!cached)
    {
        index = shader.GetVariableIndex(m_name.c_str());
        if (index == -1)
        {
            Log(kLogInfo, kLogGraphics, "Warning: Cannot find shader parameter %s", m_name.c_str());
        }
        // A missing name is cached too, as -1, so later draws skip both the lookup and the log
        // line.
        m_indexCache.emplace_back(&shader, index);
    }
    if (index == -1)
    {
        return;
    }
    switch (m_type)
    {
    case kFloat:
        shader.SetVariable(index, m_float);
        break;
    case kVector3:
        shader.SetVariable(index, m_vector3);
        break;
    case kMatrix:
        shader.SetVariable(index, m_matrix);
        break;
    case kColor:
        shader.SetVariable(index, m_color);
        break;
    case kTexture:
        if (m_texture != nullptr && m_texture->IsReady())
        {
            shader.SetTexture(index, m_texture->GetShaderResourceView());
        }
        break;
    // Registered but never given a value: the material's own setting stays.
    case kNone:
        break;
    }
}

void MaterialOverrides::Register(uint32_t id, const std::string& name)
{
    m_entries.insert_or_assign(id, MaterialOverride(name));
}

MaterialOverride* MaterialOverrides::Find(uint32_t id)
{
    // The pointer leads into the map, and adding other ids does not invalidate it.
    auto it = m_entries.find(id);
    return it != m_entries.end() ? &it->second : nullptr;
}

void MaterialOverrides::Apply(ShaderResource& shader)
{
    for (auto& [id, entry] : m_entries)
    {
        entry.Apply(shader);
    }
}
