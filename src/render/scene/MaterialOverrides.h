#pragma once
// Per-model values for named shader variables that override what the
// model's materials set. The game registers a variable name under a small
// id for one model, then sends typed values for that id; when the model
// draws a mesh part, every override is written into that part's shader
// after its material. The variable's index is looked up once per shader
// and remembered (a missing name is logged once per override and shader).
//
// Main thread only.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/Color.h"
#include "core/Matrix.h"
#include "core/Vector.h"

class ShaderResource;
class TextureResource;

class MaterialOverride
{
public:
    enum Type : int32_t
    {
        kNone = 0,
        kFloat = 1,
        kVector3 = 2,
        kMatrix = 3,
        kTexture = 4,
        kColor = 5,
    };

    explicit MaterialOverride(std::string name);

    void SetFloat(float value);
    void SetVector3(const Vector3& value);
    void SetMatrix(const Matrix& value);
    // The manager's texture; not owned.
    void SetTexture(TextureResource* texture);
    void SetColor(const Color& value);

    // Writes the value of the current type into the shader (a texture only
    // when it is ready). Resolves and caches the variable index first; a
    // shader that is not ready gets nothing and caches nothing.
    void Apply(ShaderResource& shader);

    const std::string& GetName() const { return m_name; }
    Type GetType() const { return m_type; }
    TextureResource* GetTexture() const { return m_texture; }
    const std::vector<std::pair<ShaderResource*, int32_t>>& GetIndexCache() const
    {
        return m_indexCache;
    }

private:
    std::string m_name;
    Type m_type = kNone;
    float m_float = 0.0f;
    Vector3 m_vector3;
    Color m_color;
    Matrix m_matrix;
    TextureResource* m_texture = nullptr;
    std::vector<std::pair<ShaderResource*, int32_t>> m_indexCache;
};

// A model's overrides by id, applied in ascending id order.
class MaterialOverrides
{
public:
    // A fresh entry for the name, replacing any earlier one of that id (its
    // value and cache are forgotten).
    void Register(uint32_t id, const std::string& name);
    // The entry of a registered id, or null.
    MaterialOverride* Find(uint32_t id);
    void Apply(ShaderResource& shader);

    bool Empty() const { return m_entries.empty(); }
    const std::map<uint32_t, MaterialOverride>& GetEntries() const { return m_entries; }

private:
    std::map<uint32_t, MaterialOverride> m_entries;
};
