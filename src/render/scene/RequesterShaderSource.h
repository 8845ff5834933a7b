#pragma once
// The shader source of the quad batches and draw buffers over the resource
// manager: a shader file's resource, requested (and queued) on first ask.
// Main thread only.
#include <cstdint>

#include "render/RenderShader.h"

class ResourceRequester;
class ShaderResource;

class RequesterShaderSource : public ShaderSource
{
public:
    // `requester` may be null: every request then answers null.
    explicit RequesterShaderSource(ResourceRequester* requester) : m_requester(requester) {}

    RenderShader* GetShader(uint32_t filenameId) override;
    // The same as the resource class; null when the manager has none.
    ShaderResource* GetShaderResource(uint32_t filenameId);

private:
    ResourceRequester* m_requester;
};

// The shader resource of a file id from a requester; null for id 0, without a
// requester, or when the id names another kind.
ShaderResource* RequestShaderResource(ResourceRequester* requester, uint32_t filenameId);
// The same by "DATA:" path.
ShaderResource* RequestShaderResource(ResourceRequester* requester, const char* path);
