/*
 * Turns a shader file id or path into its resource through the requester. The path form derives
 * the id first, and the class methods go through the id form too. No result is kept here, so each
 * call asks again.
 */
#include "render/scene/RequesterShaderSource.h"

#include "animation/ResourceRequest.h"
#include "core/ConsoleFileSystem.h"
#include "resources/ShaderResource.h"

ShaderResource* RequestShaderResource(ResourceRequester* requester, uint32_t filenameId)
{
    return RequestResource<ShaderResource>(requester, ResourceType::Shader, filenameId);
}

ShaderResource* RequestShaderResource(ResourceRequester* requester, const char* path)
{
    uint32_t id = 0;
    return RequestShaderResource(requester, GetFilenameId(id, path));
}

RenderShader* RequesterShaderSource::GetShader(uint32_t filenameId)
{
    return GetShaderResource(filenameId);
}

ShaderResource* RequesterShaderSource::GetShaderResource(uint32_t filenameId)
{
    return RequestShaderResource(m_requester, filenameId);
}
