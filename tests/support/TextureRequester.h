#pragma once
// A resource requester for tests and fuzz targets of readers that look
// textures up while they read: it answers texture requests with texture
// objects of its own (one per id, never loaded, so they stay Unloaded
// unless marked) and refuses every other type. Header-only, so that only
// its users link the resources library.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "core/ConsoleFileSystem.h"
#include "resources/TextureResource.h"

namespace fjtest
{

class TextureRequester : public ResourceRequester
{
public:
    ResourceObject* GetResource(ResourceType type, uint32_t filenameId) override
    {
        if (type != ResourceType::Texture || filenameId == 0)
        {
            return nullptr;
        }
        std::unique_ptr<TextureResource>& texture = m_textures[filenameId];
        if (!texture)
        {
            texture = std::make_unique<TextureResource>(nullptr, filenameId, 0);
        }
        return texture.get();
    }
    void RequestLoad(ResourceObject* /*resource*/) override {}
    void ReleaseResource(ResourceObject* /*resource*/, bool /*fromBatches*/) override {}
    int32_t GetCurrentStackLevel() const override { return 0; }

    // The texture of a path (created on first ask).
    TextureResource* Texture(const std::string& path)
    {
        uint32_t id = 0;
        GetFilenameId(id, path.c_str());
        return static_cast<TextureResource*>(GetResource(ResourceType::Texture, id));
    }
    // Marks every texture handed out Ready (without a view).
    void MarkAllReady()
    {
        for (const auto& entry : m_textures)
        {
            entry.second->SetLoadState(ResourceLoadState::Ready);
        }
    }
    // Forgets every texture; pointers handed out before become invalid.
    void Clear() { m_textures.clear(); }

private:
    std::map<uint32_t, std::unique_ptr<TextureResource>> m_textures;
};

} // namespace fjtest
