#pragma once
// Values and descriptions of the graphics-device layer (namespace gpu).
//
// The renderer and the resource loaders talk to the graphics hardware only
// through this layer: a device that creates objects, one immediate context
// that records drawing state and draws, and a swap chain that presents to a
// window. The numeric codes of pixel and vertex formats, blend values, cull
// modes, comparison functions and stencil operations are the codes the game's
// files and the original hardware interface carry, so a value read from a
// file can be passed through unchanged.
//
// Descriptions are plain values: a backend keeps a copy of the description of
// every object it creates.
#include <cstddef>
#include <cstdint>

namespace gpu
{

// Pixel, vertex and index formats. Only the named values are created by the
// engine; a shader's input element may carry any code from its file, which is
// why this is a plain 32-bit code and not a closed enumeration.
enum class Format : uint32_t
{
    Unknown = 0,
    Rgba32Float = 2,
    Rgb32Float = 6,
    Rgba16Float = 10,
    Rg32Float = 16,
    Rgba8Unorm = 28,
    Rgba8Uint = 30,
    Rg16Float = 34,
    R32Float = 41,
    R32Uint = 42,
    Depth24Stencil8 = 45,
    R16Float = 54,
    R16Uint = 57,
    Bc1Unorm = 71,
    Bc3Unorm = 77,
    Bgra8Unorm = 87,
};

// Bytes per texel (uncompressed formats) or per 4x4 block (Bc1, Bc3); 0 for
// a format the layer cannot size.
uint32_t FormatElementSize(Format format);
bool IsBlockCompressed(Format format);

// Sizes of mip chains, shared by the backends so that they accept and refuse
// the same descriptions.
// Levels of a full chain down to 1 x 1 (x 1).
uint32_t FullMipCount(uint32_t width, uint32_t height, uint32_t depth = 1);
// One side of a mip level: halved per level, never below 1.
uint32_t MipSize(uint32_t size, uint32_t level);
// Row pitch and row count of one packed mip level of a format (block rows for
// block-compressed formats).
void LevelLayout(Format format, uint32_t width, uint32_t height, uint32_t& rowPitch,
                 uint32_t& rows);

// The feature levels a device can be created at, newest first.
enum class FeatureLevel : uint32_t
{
    Level9_1 = 0x9100,
    Level9_2 = 0x9200,
    Level9_3 = 0x9300,
    Level10_0 = 0xA000,
    Level10_1 = 0xA100,
    Level11_0 = 0xB000,
};

// How the CPU and GPU share a resource.
enum class Usage : uint32_t
{
    Default = 0,   // GPU reads and writes
    Immutable = 1, // initial data only, never changed
    Dynamic = 2,   // CPU rewrites it through write-discard maps
    Staging = 3,
};

// Whether a usage goes with the CPU access flags and initial data given:
// immutable needs data and no CPU access, dynamic needs write-only access,
// default none.
bool UsageAllowed(Usage usage, uint32_t cpuAccess, const void* initial);

// What a resource may be bound as (bit set).
enum BindFlags : uint32_t
{
    kBindVertexBuffer = 0x1,
    kBindIndexBuffer = 0x2,
    kBindConstantBuffer = 0x4,
    kBindShaderResource = 0x8,
    kBindRenderTarget = 0x20,
    kBindDepthStencil = 0x40,
};

enum CpuAccessFlags : uint32_t
{
    kCpuWrite = 0x10000,
    kCpuRead = 0x20000,
};

// Colour blend terms, as the hardware numbers them.
enum class Blend : uint32_t
{
    Zero = 1,
    One = 2,
    SrcColor = 3,
    InvSrcColor = 4,
    SrcAlpha = 5,
    InvSrcAlpha = 6,
    DestAlpha = 7,
    InvDestAlpha = 8,
    DestColor = 9,
    InvDestColor = 10,
    SrcAlphaSat = 11,
    Src1Color = 16,
    InvSrc1Color = 17,
    Src1Alpha = 18,
    InvSrc1Alpha = 19,
};

enum class BlendOp : uint32_t
{
    Add = 1,
    Subtract = 2,
    RevSubtract = 3,
    Min = 4,
    Max = 5,
};

enum ColorWriteMask : uint8_t
{
    kWriteRed = 1,
    kWriteGreen = 2,
    kWriteBlue = 4,
    kWriteAlpha = 8,
    kWriteAll = 15,
};

// The cull codes match the render-state records of shader files (1 none,
// 2 front faces, 3 back faces).
enum class CullMode : uint32_t
{
    None = 1,
    Front = 2,
    Back = 3,
};

enum class FillMode : uint32_t
{
    Wireframe = 2,
    Solid = 3,
};

enum class Comparison : uint32_t
{
    Never = 1,
    Less = 2,
    Equal = 3,
    LessEqual = 4,
    Greater = 5,
    NotEqual = 6,
    GreaterEqual = 7,
    Always = 8,
};

enum class StencilOp : uint32_t
{
    Keep = 1,
    Zero = 2,
    Replace = 3,
    IncrementClamp = 4,
    DecrementClamp = 5,
    Invert = 6,
    Increment = 7,
    Decrement = 8,
};

enum class Filter : uint32_t
{
    Point = 0,
    Linear = 0x15, // minification, magnification and mip levels all linear
};

enum class AddressMode : uint32_t
{
    Wrap = 1,
    Mirror = 2,
    Clamp = 3,
    Border = 4,
};

enum class Topology : uint32_t
{
    PointList = 1,
    LineList = 2,
    LineStrip = 3,
    TriangleList = 4,
    TriangleStrip = 5,
};

enum class MapKind : uint32_t
{
    Read = 1,
    Write = 2,
    ReadWrite = 3,
    WriteDiscard = 4,
};

enum ClearFlags : uint32_t
{
    kClearDepth = 1,
    kClearStencil = 2,
};

// The programmable stages; the codes match the stage bytes of shader files.
enum class Stage : uint32_t
{
    Vertex = 1,
    Pixel = 2,
    Compute = 3,
};

// How a view looks at its resource.
enum class ViewDimension : uint32_t
{
    Texture2D = 0,
    Texture2DMultisample = 1,
    Texture3D = 2,
    Buffer = 3,
};

// How a display mode is fitted to the screen.
enum class Scaling : uint32_t
{
    Unspecified = 0,
    Centered = 1,
    Stretched = 2,
};

// A 2D texture, multisampled or not.
struct TextureDesc
{
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t mipLevels = 1;
    uint32_t arraySize = 1;
    Format format = Format::Unknown;
    uint32_t sampleCount = 1;
    uint32_t sampleQuality = 0;
    Usage usage = Usage::Default;
    uint32_t bindFlags = 0;
    uint32_t cpuAccess = 0;
    uint32_t miscFlags = 0;
};

struct VolumeTextureDesc
{
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t depth = 0;
    uint32_t mipLevels = 1;
    Format format = Format::Unknown;
    Usage usage = Usage::Default;
    uint32_t bindFlags = 0;
    uint32_t cpuAccess = 0;
    uint32_t miscFlags = 0;
};

struct BufferDesc
{
    uint32_t byteWidth = 0;
    Usage usage = Usage::Default;
    uint32_t bindFlags = 0;
    uint32_t cpuAccess = 0;
    uint32_t miscFlags = 0;
    uint32_t structureStride = 0;
};

struct SubresourceData;
// Whether a buffer of this description (and initial data) can be made: a
// size, a usage that goes with the access and data, and constant buffers in
// whole 16-byte registers.
bool BufferDescAllowed(const BufferDesc& desc, const SubresourceData* initial);

// Initial contents of one subresource (one mip level). The pitches are the
// distance in bytes between rows and between slices of the source data.
struct SubresourceData
{
    const void* data = nullptr;
    uint32_t rowPitch = 0;
    uint32_t slicePitch = 0;
};

// Copies `rows` rows of `rowBytes` (for each of `slices` slices) from source
// data with its own pitches (0: tightly packed) into packed storage whose
// slices lie `destSlicePitch` apart.
void CopyRows(uint8_t* dest, const SubresourceData& source, uint32_t rowBytes, uint32_t rows,
              uint32_t slices, uint32_t destSlicePitch);

// Where a map placed a subresource's bytes.
struct MappedData
{
    void* data = nullptr;
    uint32_t rowPitch = 0;
    uint32_t depthPitch = 0;
};

struct TargetViewDesc
{
    Format format = Format::Unknown;
    ViewDimension dimension = ViewDimension::Texture2D;
    uint32_t mipSlice = 0;
};

struct DepthViewDesc
{
    Format format = Format::Unknown;
    ViewDimension dimension = ViewDimension::Texture2D;
    uint32_t flags = 0;
    uint32_t mipSlice = 0;
};

struct SampledViewDesc
{
    Format format = Format::Unknown;
    ViewDimension dimension = ViewDimension::Texture2D;
    uint32_t mostDetailedMip = 0;
    uint32_t mipLevels = 1;
};

struct RasterDesc
{
    FillMode fill = FillMode::Solid;
    CullMode cull = CullMode::Back;
    bool frontCounterClockwise = false;
    int32_t depthBias = 0;
    float depthBiasClamp = 0.0f;
    float slopeScaledDepthBias = 0.0f;
    bool depthClip = true;
    bool scissor = false;
    bool multisample = false;
    bool antialiasedLines = false;
};

// Blending of render target 0; the engine never blends targets independently.
struct BlendDesc
{
    bool alphaToCoverage = false;
    bool independentBlend = false;
    bool enable = false;
    Blend srcColor = Blend::One;
    Blend destColor = Blend::Zero;
    BlendOp colorOp = BlendOp::Add;
    Blend srcAlpha = Blend::One;
    Blend destAlpha = Blend::Zero;
    BlendOp alphaOp = BlendOp::Add;
    uint8_t writeMask = kWriteAll;
};

struct StencilFaceDesc
{
    StencilOp fail = StencilOp::Keep;
    StencilOp depthFail = StencilOp::Keep;
    StencilOp pass = StencilOp::Keep;
    Comparison function = Comparison::Always;
};

struct DepthStencilDesc
{
    bool depthEnable = true;
    bool depthWrite = true; // all bits written, or none
    Comparison depthFunction = Comparison::Less;
    bool stencilEnable = false;
    uint8_t stencilReadMask = 0xFF;
    uint8_t stencilWriteMask = 0xFF;
    StencilFaceDesc front;
    StencilFaceDesc back;
};

struct SamplerDesc
{
    Filter filter = Filter::Linear;
    AddressMode addressU = AddressMode::Clamp;
    AddressMode addressV = AddressMode::Clamp;
    AddressMode addressW = AddressMode::Clamp;
    float mipBias = 0.0f;
    uint32_t maxAnisotropy = 1;
    Comparison comparison = Comparison::Never;
    float borderColor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float minLod = 0.0f;
    float maxLod = 3.402823466e+38f;
};

// One element of a vertex layout. Offsets follow each other when
// `appendAligned` is set (the engine always sets it).
struct VertexElement
{
    const char* semantic = "";
    uint32_t semanticIndex = 0;
    Format format = Format::Unknown;
    uint32_t slot = 0;
    bool appendAligned = true;
    uint32_t offset = 0;
    bool perInstance = false;
    uint32_t instanceStepRate = 0;
};

struct Viewport
{
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    float minDepth = 0.0f;
    float maxDepth = 1.0f;

    bool operator==(const Viewport&) const = default;
};

// A rectangle in pixels: left and top inclusive, right and bottom exclusive.
struct Rect
{
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    bool operator==(const Rect&) const = default;
};

struct Rational
{
    uint32_t numerator = 0;
    uint32_t denominator = 0;

    bool operator==(const Rational&) const = default;
};

// One mode a display can be switched to.
struct DisplayMode
{
    uint32_t width = 0;
    uint32_t height = 0;
    Rational refresh;
    Format format = Format::Rgba8Unorm;
    uint32_t scanlineOrdering = 0;
    Scaling scaling = Scaling::Unspecified;

    bool operator==(const DisplayMode&) const = default;
};

class Window;

struct SwapChainDesc
{
    // 0 takes the window's client size.
    uint32_t width = 0;
    uint32_t height = 0;
    Rational refresh;
    Format format = Format::Rgba8Unorm;
    uint32_t sampleCount = 1;
    uint32_t sampleQuality = 0;
    uint32_t bufferCount = 1;
    Window* window = nullptr;
    bool windowed = true;
    // Lets a full-screen swap chain change the display mode.
    bool allowModeSwitch = false;
};

// Result of the calls that can fail for reasons worth telling apart.
enum class Result : int32_t
{
    Ok = 0,
    Failed = -1,
    InvalidArgument = -2,
    OutOfMemory = -3,
    DeviceRemoved = -4,
    DeviceHung = -5,
};

inline bool Succeeded(Result result)
{
    return static_cast<int32_t>(result) >= 0;
}

} // namespace gpu
