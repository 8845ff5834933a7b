#pragma once
// A texture file turned into a GPU texture with a sampled view, or, for an
// entry of a texture atlas, into a rectangle of another texture. Every file
// also carries the image's split mesh.
//
// File (little-endian): "STEX", a split-mesh record, a kind byte, then the
// payload to the end of the file:
//   kind 0  atlas entry: atlas path (string; "" none), offset u, offset v,
//           scale u, scale v (floats), width, height (int32)
//   kind 1  raw RGBA: width, height, mip count (u16 each), then the levels,
//           largest first, height rows of width x 4 bytes, halving (min 1)
//   kind 5  DDS: "DDS ", the 124-byte header (height at byte 12, width at 16,
//           mip count at 28 (below 2 means 1), four-character code at 84),
//           BC1 ("DXT1") or BC3 ("DXT5") levels from byte 128
//   other   no image
//
// Loading: ReadFile reads the file (on a reader thread of its own when it is
// over kAsyncReadThreshold bytes, answering NotYet meanwhile) and parses the
// magic, mesh and kind. Atlas entries finish there and wait for their atlas
// texture; images go on to the loader thread, which creates the GPU objects
// from the file's bytes in place and then frees them.
//
// Refused (Failed): a missing file, a wrong magic, a mesh or atlas entry cut
// short, more than kMaxMipLevels levels, or level sizes too large to
// address. Not refused but drawn as nothing (Ready without a view): an
// unsupported or "DXT3" code, another kind, a payload shorter than its
// levels, a failed GPU creation, or no device.
//
// Threads: main thread, except LoadOnLoaderThread (see ResourceObject).
#include <cstdint>
#include <memory>

#include "core/Matrix.h"
#include "platform/gpu/GpuObjects.h"
#include "render/SplitMesh.h"
#include "resources/ResourceObject.h"

class GameResourceAsyncLoader;

class TextureResource : public ResourceObject
{
public:
    static constexpr int64_t kAsyncReadThreshold = 1048576;
    // The device's sub-resource table holds this many levels.
    static constexpr uint32_t kMaxMipLevels = 16;
    static constexpr int32_t kDdsHeaderSize = 128;

    enum PayloadKind : int32_t
    {
        kPayloadAtlasEntry = 0,
        kPayloadRaw = 1,
        kPayloadDds = 5,
    };

    TextureResource(EngineModules* engineModules, uint32_t filenameId, int32_t stackLevel);
    ~TextureResource() override;

    ResourceType GetType() const override { return ResourceType::Texture; }
    bool AreDependenciesReady() override;
    void UnloadData() override;
    ReadFileResult ReadFile() override;
    int32_t LoadOnLoaderThread() override;

    // The view to draw with: this texture's own, or, through atlas links, the
    // last linked texture's; null while a linked texture is not Ready. This
    // texture's own readiness is the caller's to test.
    gpu::SampledView* GetShaderResourceView();

    float GetHalfTexelU() const { return m_halfTexelU; }
    float GetHalfTexelV() const { return m_halfTexelV; }
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    // Maps (u, v) to (u * [0][0] + [3][0], v * [1][1] + [3][1]).
    const Matrix& GetUVTransform() const { return m_uvTransform; }
    const SplitMesh& GetSplitMesh() const { return m_splitMesh; }
    TextureResource* GetLinkedTexture() const { return m_linkedTexture; }
    const gpu::Ref<gpu::Texture>& GetTexture() const { return m_texture; }
    // True while the file reader (and the file's bytes) are held.
    bool HasFileReader() const { return m_fileReader != nullptr; }

private:
    void SetSize(int32_t width, int32_t height);
    // Both return false when the file must be refused.
    bool CreateFromRaw();
    bool CreateFromDds();
    bool CreateTexture(gpu::Format format, gpu::Usage usage, uint32_t width, uint32_t height,
                       uint32_t mipLevels, const uint8_t* data, int64_t size);

    TextureResource* m_linkedTexture = nullptr;
    Matrix m_uvTransform;
    SplitMesh m_splitMesh;
    int32_t m_width = 0;
    int32_t m_height = 0;
    float m_halfTexelU = 0.0f;
    float m_halfTexelV = 0.0f;
    std::unique_ptr<GameResourceAsyncLoader> m_fileReader;
    int32_t m_payloadKind = -1;
    const uint8_t* m_payload = nullptr;
    int64_t m_payloadSize = 0;
    gpu::Ref<gpu::Texture> m_texture;
    gpu::Ref<gpu::SampledView> m_view;
};

// The byte size of a chain of mip levels, largest first, halving each side
// (never below 1). Blocks of 4x4 texels of `blockBytes` when `blockBytes` is
// not 0, else `texelBytes` per texel. False when a size does not fit in 63
// bits or a row pitch in 32; `rowPitches` and `levelSizes` (room for
// `levels`) receive each level's figures.
bool ComputeMipChainSize(uint32_t width, uint32_t height, uint32_t levels, uint32_t texelBytes,
                         uint32_t blockBytes, int64_t& total, uint32_t* rowPitches,
                         int64_t* levelSizes);
