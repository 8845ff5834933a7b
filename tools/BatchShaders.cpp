// The quad batch's and the triangle batch's shaders.
#include "tools/EngineShaders.h"

namespace tools
{

// Ambient, one directional light with its shadow map, up to eight omni
// lights.
const char* LightingFunction()
{
    return R"GLSL(vec3 Lighting(vec3 position, vec3 normal)
{
    vec3 light = ambientColor.rgb;
    float lit = 1.0;
    vec4 shadow = vec4(position, 1.0) * directionalTransform;
    if (shadow.w > 0.0)
    {
        vec3 p = shadow.xyz / shadow.w;
        vec2 uv = vec2(p.x * 0.5 + 0.5, 0.5 - p.y * 0.5);
        if (all(greaterThanEqual(uv, vec2(0.0))) && all(lessThanEqual(uv, vec2(1.0))))
        {
            lit = p.z - directionalShadowBias > texture(directionalDepthTexture, uv).r ? 0.0 : 1.0;
        }
    }
    light += directionalColor.rgb * max(dot(normal, -directionalDirection.xyz), 0.0) * lit;
    for (int i = 0; i < min(nrOmnis, 8); ++i)
    {
        vec3 toLight = omniPositions[i].xyz - position;
        float reach = clamp(1.0 - length(toLight) / max(omniPositions[i].w, 0.0001), 0.0, 1.0);
        light += omniColors[i].rgb * pow(reach, max(omniFalloffs[i].x, 0.0001));
    }
    return light;
}
)GLSL";
}

std::vector<ShaderValue> LightingValues()
{
    using BatchShadersT = ShaderValueType;
    return {{"ambientColor", BatchShadersT::Vec4},
            {"directionalTransform", BatchShadersT::Mat4},
            {"directionalDirection", BatchShadersT::Vec4},
            {"directionalColor", BatchShadersT::Vec4},
            {"directionalShadowBias", BatchShadersT::Float},
            {"nrOmnis", BatchShadersT::Int},
            {"omniPositions", BatchShadersT::Vec4, 8},
            {"omniColors", BatchShadersT::Vec4, 8},
            {"omniFalloffs", BatchShadersT::Vec4, 8}};
}

namespace
{

using gpu::Format;
using gpu::Stage;
using BatchShadersT = ShaderValueType;

// The quad batch's 52-byte vertex; only the named inputs are read.
std::vector<ShaderInput> QuadVertex(std::initializer_list<const char*> read)
{
    std::vector<ShaderInput> inputs = {
        {"POSITION", 0, Format::Rgb32Float, false}, {"NORMAL", 0, Format::Rgb32Float, false},
        {"TEXCOORD", 0, Format::Rg32Float, false},  {"TEXCOORD", 1, Format::Rg32Float, false},
        {"COLOR", 0, Format::Rgba8Unorm, false},    {"COLOR", 1, Format::Rgba8Unorm, false},
        {"COLOR", 2, Format::Rgba8Unorm, false},
    };
    for (ShaderInput& input : inputs)
    {
        for (const char* name : read)
        {
            input.read |= input.GlslName() == name;
        }
    }
    return inputs;
}

// The triangle batch's 20-byte vertex: position, packed colour, a value.
std::vector<ShaderInput> TriangleVertex()
{
    return {{"POSITION", 0, Format::Rgb32Float, true},
            {"COLOR", 0, Format::Rgba8Unorm, true},
            {"TEXCOORD", 0, Format::R32Float, false}};
}

// Quads set blending and depth per range themselves; culling is off, since
// the UI camera looks along +z with y down and flips the winding.
constexpr ShaderState kQuadState{0, -1, -1, 0, 0, 1};

const char* const kQuadVertexBody = R"GLSL(gl_Position = vec4(POSITION0, 1.0) * wvp;
vUv = TEXCOORD0;
vColor = COLOR0;
vParams = COLOR2;
)GLSL";

// The colour shaders also take the quad's add colour (a puppet node's flash,
// glow or overlay), which is added to what the quad draws where it draws:
// it brightens the texels the quad covers and leaves its clear ones clear.
const char* const kQuadAddVertexBody = "vAdd = COLOR1;\n";
const char* const kQuadAdd = "color.rgb = min(color.rgb + vAdd.rgb, vec3(1.0));\n";

// The quad's colour with straight alpha: the texture times the vertex
// colour; for distance-field text (SDFMixRatio 1) the vertex colour with the
// coverage of the field in the texture's alpha, whose edge is params.y,
// softened by params.z or by at least half a pixel. The ratio is the same
// for a whole draw, so plain quads skip the field's work.
const char* const kQuadColor = R"GLSL(vec4 QuadColor()
{
    vec4 texel = texture(TextureMap, vUv);
    vec4 plain = texel * vColor;
    if (SDFMixRatio <= 0.0)
    {
        return plain;
    }
    float width = max(vParams.z, 0.5 * fwidth(texel.a)) + 0.0001;
    float coverage = smoothstep(vParams.y - width, vParams.y + width, texel.a);
    vec4 field = vec4(vColor.rgb, vColor.a * coverage);
    return mix(plain, field, SDFMixRatio);
}
)GLSL";

// Premultiplied output, with what shows where the quad is transparent: black
// for alpha, additive and text, white for multiply.
const char* const kQuadOutput =
    "outColor = vec4(color.rgb * color.a + interpolationColor.rgb * (1.0 - color.a), color.a);\n";

ShaderDescription QuadBatchShader()
{
    ShaderDescription d;
    d.name = "QuadBatchShader";
    d.state = kQuadState;
    d.inputs = QuadVertex({"POSITION0", "TEXCOORD0", "COLOR0", "COLOR1", "COLOR2"});
    d.varyings = {{"vec2", "vUv"}, {"vec4", "vColor"}, {"vec4", "vAdd"}, {"vec4", "vParams"}};
    d.blocks = {
        {Stage::Vertex, 0, {{"wvp", BatchShadersT::Mat4}}},
        {Stage::Pixel,
         0,
         {{"interpolationColor", BatchShadersT::Vec4}, {"SDFMixRatio", BatchShadersT::Float}}}};
    d.textures = {{"TextureMap", Stage::Pixel, 0, 0}};
    d.vertexBody = std::string(kQuadVertexBody) + kQuadAddVertexBody;
    d.pixelFunctions = kQuadColor;
    d.pixelBody = std::string("vec4 color = QuadColor();\n") + kQuadAdd + kQuadOutput;
    return d;
}

ShaderDescription QuadBatchShaderWithLighting()
{
    ShaderDescription d = QuadBatchShader();
    d.name = "QuadBatchShaderWithLighting";
    d.inputs = QuadVertex({"POSITION0", "NORMAL0", "TEXCOORD0", "COLOR0", "COLOR1", "COLOR2"});
    d.varyings.push_back({"vec3", "vWorld"});
    d.varyings.push_back({"vec3", "vNormal"});
    d.blocks[0].values.push_back({"world", BatchShadersT::Mat4});
    for (const ShaderValue& value : LightingValues())
    {
        d.blocks[1].values.push_back(value);
    }
    d.textures.push_back({"directionalDepthTexture", Stage::Pixel, 1, 2});
    d.vertexBody += "vWorld = (vec4(POSITION0, 1.0) * world).xyz;\n"
                    "vNormal = (vec4(NORMAL0, 0.0) * world).xyz;\n";
    d.pixelFunctions += LightingFunction();
    d.pixelBody = std::string("vec4 color = QuadColor();\n"
                              "vec3 normal = length(vNormal) > 0.0 ? normalize(vNormal) : "
                              "vec3(0.0, 0.0, -1.0);\n"
                              "color.rgb *= Lighting(vWorld, normal);\n") +
                  kQuadAdd + kQuadOutput;
    return d;
}

// The triangle list is collected but never drawn; its shaders only load.
ShaderDescription TriangleBatchShader()
{
    ShaderDescription d;
    d.name = "TriangleBatchShader";
    d.state = kQuadState;
    d.inputs = TriangleVertex();
    d.varyings = {{"vec4", "vColor"}};
    d.blocks = {{Stage::Vertex, 0, {{"wvp", BatchShadersT::Mat4}}}};
    d.vertexBody = "gl_Position = vec4(POSITION0, 1.0) * wvp;\nvColor = COLOR0;\n";
    d.pixelBody = "outColor = vec4(vColor.rgb * vColor.a, vColor.a);\n";
    return d;
}

ShaderDescription TriangleBatchShaderWithLighting()
{
    ShaderDescription d = TriangleBatchShader();
    d.name = "TriangleBatchShaderWithLighting";
    d.blocks.push_back({Stage::Pixel, 0, {{"ambientColor", BatchShadersT::Vec4}}});
    d.pixelBody = "outColor = vec4(vColor.rgb * ambientColor.rgb * vColor.a, vColor.a);\n";
    return d;
}

// Depth into an R32F target (shadow maps): the fragment's depth, 0..1.
ShaderDescription QuadBatchDepthShader()
{
    ShaderDescription d;
    d.name = "QuadBatchDepthShader";
    d.state = {2, 1, 0, 0, 0, 1};
    d.inputs = QuadVertex({"POSITION0"});
    d.blocks = {{Stage::Vertex, 0, {{"wvp", BatchShadersT::Mat4}}}};
    d.vertexBody = "gl_Position = vec4(POSITION0, 1.0) * wvp;\n";
    d.pixelBody = "outColor = vec4(gl_FragCoord.z, 0.0, 0.0, 1.0);\n";
    return d;
}

// Screen-space offsets into the RG16F distortion target, summed: the
// texture's red and green as a signed direction, scaled by the colour's
// alpha and the quad's first param.
ShaderDescription QuadBatchShaderDistort()
{
    ShaderDescription d;
    d.name = "QuadBatchShaderDistort";
    d.state = {1, 1, 1, 0, 0, 0};
    d.inputs = QuadVertex({"POSITION0", "TEXCOORD0", "COLOR0", "COLOR2"});
    d.varyings = {{"vec2", "vUv"}, {"vec4", "vColor"}, {"vec4", "vParams"}};
    d.blocks = {{Stage::Vertex, 0, {{"wvp", BatchShadersT::Mat4}}},
                {Stage::Pixel, 0, {{"interpolationColor", BatchShadersT::Vec4}}}};
    d.textures = {{"TextureMap", Stage::Pixel, 0, 1}};
    d.vertexBody = kQuadVertexBody;
    d.pixelBody =
        "vec2 offset = (texture(TextureMap, vUv).rg * 2.0 - 1.0) * vColor.a * vParams.x;\n"
        "outColor = vec4(offset + interpolationColor.rg, 0.0, 1.0);\n";
    return d;
}

} // namespace

std::vector<ShaderDescription> BatchShaders()
{
    return {QuadBatchShader(),      QuadBatchShaderWithLighting(),
            TriangleBatchShader(),  TriangleBatchShaderWithLighting(),
            QuadBatchDepthShader(), QuadBatchShaderDistort()};
}

} // namespace tools
