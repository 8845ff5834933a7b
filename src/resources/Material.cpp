/*
 * Reads a sub-mesh's named shader parameters from a model record, or takes them from a run-time
 * model part, and sets them on the shader at draw time. Read and AddParameters fill one list per
 * value type, and Apply walks the lists, each parameter finding its variable index by name once
 * the shader is ready and then keeping it. Textures go through a replaceable pair of functions
 * shared by all materials, so this code can run without real texture resources. The end of the
 * file maps vertex input names to their numbers and back.
 */
#include "resources/Material.h"

#include <cstring>

#include "core/BinaryReader.h"
#include "core/ConsoleFileSystem.h"
#include "core/MathsIO.h"
#include "core/Stream.h"
#include "resources/CustomModelData.h"
#include "resources/ShaderResource.h"
#include "resources/TextureResource.h"

namespace
{

// The cast is unchecked: the object must really be a TextureResource, which holds for what was
// requested as ResourceType::Texture.
gpu::SampledView* TextureViewOf(ResourceObject* texture)
{
    return static_cast<TextureResource*>(texture)->GetShaderResourceView();
}

bool TextureUVTransformOf(ResourceObject* texture, Matrix& transform)
{
    transform = static_cast<TextureResource*>(texture)->GetUVTransform();
    return true;
}

// Shared by every material, so a replacement takes effect at the next Apply, also for parameters
// that already exist.
TextureAccess s_textureAccess{&TextureViewOf, &TextureUVTransformOf};

// Resolves the index once the shader is ready; -1 means skip this time.
template <class T> bool Resolve(MaterialParameter<T>& p)
{
    if (p.variableIndex == -1 && p.shader != nullptr && p.shader->IsReady())
    {
        p.variableIndex = p.shader->GetVariableIndex(p.name.c_str());
    }
    // An index still at -1 makes the caller skip the parameter, and the lookup is repeated at the
    // next Apply.
    return p.variableIndex != -1 && p.shader != nullptr;
}

// Each entry takes at least its name's length byte and its value bytes.
template <class T, class ReadValue>
bool ReadList(BinaryReader& reader, std::vector<MaterialParameter<T>>& list, ShaderResource* shader,
              int32_t valueBytes, ReadValue readValue)
{
    const int32_t count = reader.ReadInt32();
    // Refuses an impossible count before anything is appended. A float entry takes at least 1 + 4
    // = 5 bytes, so a count of 100 needs 500 bytes left. The product is taken in 64 bits because a
    // large count would overflow 32.
    if (reader.Failed() || count < 0 ||
        static_cast<int64_t>(count) * (1 + valueBytes) > reader.BytesLeft())
    {
        return false;
    }
    for (int32_t i = 0; i < count && !reader.Failed(); ++i)
    {
        std::string name = reader.ReadString();
        const T value = readValue(reader);
        // An entry whose read failed midway is appended as well; the false returned below makes
        // Read discard the whole material.
        list.emplace_back(shader, std::move(name), value);
    }
    return !reader.Failed();
}

Color MaterialReadFloatColor(BinaryReader& reader)
{
    const Vector4 v = ReadVector4(reader);
    return Color(v);
}

// Wraps the member function so that it can be passed to ReadList like the free ReadVector
// functions.
float ReadFloat(BinaryReader& reader)
{
    return reader.ReadSingle();
}

} // namespace

void SetTextureAccess(const TextureAccess& access)
{
    s_textureAccess = access;
}

// Built from the functions themselves and not from s_textureAccess, so it gives the real access
// even while a replacement is set.
TextureAccess DefaultTextureAccess()
{
    return TextureAccess{&TextureViewOf, &TextureUVTransformOf};
}

const TextureAccess& GetTextureAccess()
{
    return s_textureAccess;
}

template <class T> void MaterialParameter<T>::Apply()
{
    // Resolve rules out only -1; the second test stops any other negative index from reaching
    // SetVariable.
    if (Resolve(*this) && variableIndex >= 0)
    {
        shader->SetVariable(variableIndex, value);
    }
}

template <> void MaterialParameter<ResourceObject*>::Apply()
{
    // A parameter whose path named no texture has nothing to wait for.
    if (value == nullptr || !Resolve(*this))
    {
        return;
    }
    // A texture still loading is skipped for this draw, but the index found by Resolve is kept for
    // the next one.
    if (value->IsReady() && s_textureAccess.getView != nullptr)
    {
        shader->SetTexture(variableIndex, s_textureAccess.getView(value));
    }
}

// The body of Apply is in this source file, so other files can link only to the types instantiated
// here; a new value type needs its own line.
template struct MaterialParameter<float>;
template struct MaterialParameter<Vector2>;
template struct MaterialParameter<Vector3>;
template struct MaterialParameter<Vector4>;
template struct MaterialParameter<Color>;
template struct MaterialParameter<ResourceObject*>;

bool Material::Read(BinaryReader& reader, ShaderResource* shader, ResourceRequester* requester)
{
    // The order is that of the record, and && stops at the first list that fails. The numbers are
    // the value sizes in bytes and must match what each read function consumes, such as 12 for
    // three floats.
    const bool ok = ReadList(reader, floats, shader, 4, ReadFloat) &&
                    ReadList(reader, vector2s, shader, 8, ReadVector2) &&
                    ReadList(reader, vector3s, shader, 12, ReadVector3) &&
                    ReadList(reader, vector4s, shader, 16, ReadVector4) &&
                    ReadList(reader, colors, shader, 16, MaterialReadFloatColor);
    if (ok)
    {
        const int32_t count = reader.ReadInt32();
        // Two strings per texture, each with at least one length byte, give the minimum of 2
        // bytes.
        if (!reader.Failed() && count >= 0 && static_cast<int64_t>(count) * 2 <= reader.BytesLeft())
        {
            for (int32_t i = 0; i < count && !reader.Failed(); ++i)
            {
                std::string name = reader.ReadString();
                uint32_t id = 0;
                ReadFilenameId(id, reader);
                // After a failed read the id cannot be relied on, so no texture is requested for
                // it.
                ResourceObject* texture = requester != nullptr && !reader.Failed()
                                              ? requester->GetResource(ResourceType::Texture, id)
                                              : nullptr;
                textures.emplace_back(shader, std::move(name), texture);
            }
        }
        else
        {
            // A refused count does not fail the reader by itself; marking it sends this case
            // through the clean-up below.
            reader.MarkFailed();
        }
    }
    if (!ok || reader.Failed())
    {
        *this = Material();
        return false;
    }
    return true;
}

// Adds to what the lists already hold. A parameter with the same name and type as an earlier one
// is therefore applied after it.
void Material::AddParameters(const std::vector<CustomModelParameter>& parameters,
                             ShaderResource* shader, ResourceRequester* requester)
{
    for (const CustomModelParameter& p : parameters)
    {
        switch (p.type)
        {
        case kCustomParameterFloat:
            floats.emplace_back(shader, p.name, p.GetFloat());
            break;
        case kCustomParameterVector2:
            vector2s.emplace_back(shader, p.name, p.GetVector2());
            break;
        case kCustomParameterVector3:
            vector3s.emplace_back(shader, p.name, p.GetVector3());
            break;
        case kCustomParameterVector4:
            vector4s.emplace_back(shader, p.name, p.GetVector4());
            break;
        case kCustomParameterColor:
            colors.emplace_back(shader, p.name, p.GetColor());
            break;
        case kCustomParameterTexture:
            textures.emplace_back(shader, p.name,
                                  requester != nullptr ? requester->GetResource(
                                                             ResourceType::Texture, p.textureFileId)
                                                       : nullptr);
            break;
        default:
            break;
        }
    }
}

void Material::Apply()
{
    // By reference, because Apply stores the index it finds in the parameter; a copy would repeat
    // the lookup by name at every draw.
    for (auto& p : textures)
    {
        p.Apply();
    }
    for (auto& p : floats)
    {
        p.Apply();
    }
    for (auto& p : vector2s)
    {
        p.Apply();
    }
    for (auto& p : vector3s)
    {
        p.Apply();
    }
    for (auto& p : vector4s)
    {
        p.Apply();
    }
    for (auto& p : colors)
    {
        p.Apply();
    }
}

namespace
{
// The position in the table is the VertexInput value, so the order must follow the enum: v_color
// is at 4, which is kVertexInputColor. The 7 in both functions below must match the number of
// names.
const char* const kVertexInputNames[] = {
    "v_position", "v_normal", "v_uv", "v_uv1", "v_color", "v_color1", "v_selfIllumination"};
}

VertexInput VertexInputFromName(const char* name)
{
    if (name == nullptr)
    {
        return kVertexInputNone;
    }
    for (int32_t i = 0; i < 7; ++i)
    {
        if (std::strcmp(name, kVertexInputNames[i]) == 0)
        {
            return static_cast<VertexInput>(i);
        }
    }
    return kVertexInputNone;
}

const char* VertexInputName(int32_t input)
{
    // The range test also covers kVertexInputNone, whose value 16 lies past the end of the table.
    return input >= 0 && input < 7 ? kVertexInputNames[input] : nullptr;
}
