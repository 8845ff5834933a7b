#pragma once
// A request to change pipeline state: blending on or off, depth test, depth
// writes, the colour blend factors and culling. Each field can ask to keep
// the current state. Shader programs read one from their file and apply it
// when the shader begins; the render interface builds one per blend mode; the
// quad batch builds one for its distortion pass.
//
// Values (memory order):
//   blendEnable, depthTest, depthWrite: 0 keep, 1 on, anything else off
//   srcBlend, destBlend: -1 keep, else a BlendFactor (outside 0..14: One)
//   cullMode: 0 keep, 1 none, 2 front faces, 3 back faces (others: none)
// The default record keeps everything.
//
// File form (little-endian, 16 bytes): version u8 (0 or 1), blendEnable u8,
// srcBlend i32, destBlend i32, depthTest u8, depthWrite u8, cullMode i32.
#include <cstdint>

class BinaryReader;
class RenderInterfaceBase;

// Colour blend factors as files and the render interface number them.
enum BlendFactor : int32_t
{
    kBlendZero = 0,
    kBlendOne = 1,
    kBlendSrcColor = 2,
    kBlendInvSrcColor = 3,
    kBlendDestColor = 4,
    kBlendInvDestColor = 5,
    kBlendSrcAlpha = 6,
    kBlendInvSrcAlpha = 7,
    kBlendDestAlpha = 8,
    kBlendInvDestAlpha = 9,
    kBlendSrcAlphaSat = 10,
    kBlendSrc1Color = 11,
    kBlendInvSrc1Color = 12,
    kBlendSrc1Alpha = 13,
    kBlendInvSrc1Alpha = 14,
};

// The blend modes that quads, models and effects are drawn with. The render
// interface sets 0 to 4 (4 blends as 0); 5 is drawn by a pass of its own and
// changes no device state.
enum BlendMode : int32_t
{
    kBlendModeAlpha = 0, // premultiplied alpha
    kBlendModeMultiply = 1,
    kBlendModeAdditive = 2,
    kBlendModeOpaque = 3,        // blending off
    kBlendModeDistanceField = 4, // distance-field text
    kBlendModeDistort = 5,
};

struct RenderStateDesc
{
    static constexpr int32_t kKeep = 0;
    static constexpr int32_t kOn = 1;
    static constexpr int32_t kOff = 2;
    static constexpr int32_t kKeepFactor = -1;

    int32_t blendEnable = kKeep;
    int32_t depthTest = kKeep;
    int32_t depthWrite = kKeep;
    int32_t srcBlend = kKeepFactor;
    int32_t destBlend = kKeepFactor;
    int32_t cullMode = kKeep;

    void Reset() { *this = RenderStateDesc(); }

    // Reads the file form. A version above 1 consumes only the version byte;
    // a record cut short leaves the reader failed. Either way the record
    // keeps the values it had and false is returned.
    bool Read(BinaryReader& reader);

    // The same request with every value in its canonical form: switches 0, 1
    // or 2; factors -1 or 0..14; cull 0..3. Values from files can be anything,
    // and the render interface indexes its state caches with these.
    RenderStateDesc Normalized() const;

    // Applies the record through the render interface's SetRenderState.
    void Apply(RenderInterfaceBase& renderInterface) const;

    bool operator==(const RenderStateDesc&) const = default;
};
