// The post-effect chain's full-screen passes. Each draws one triangle over
// the target from the vertex index, with no vertex buffer; texture
// coordinates run from (0, 0) at the top left.
#include "tools/EngineShaders.h"

namespace tools
{

namespace
{

using gpu::Format;
using gpu::Stage;
using PostEffectShadersT = ShaderValueType;

constexpr ShaderState kOpaquePass{2, 1, 0, 2, 2, 1};
constexpr ShaderState kAlphaPass{1, 1, 7, 2, 2, 1};

const char* const kFullScreenVertex =
    R"GLSL(vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
vUv = corner;
gl_Position = vec4(corner.x * 2.0 - 1.0, 1.0 - corner.y * 2.0, 0.0, 1.0);
)GLSL";

const char* const kDistortedUv =
    "vec2 uv = vUv + texture(TextureMapDistort, vUv).rg * DistortAmount;\n";

const char* const kVignette = R"GLSL(vec3 Vignette(vec3 color, vec2 uv)
{
    float distance = length(uv - vec2(0.5)) * 1.41421356;
    float softness = max(VignetteSoftness, 0.0001);
    float shade = 1.0 - smoothstep(VignetteRadius - softness, VignetteRadius, distance);
    return color * mix(1.0, shade, VignetteOpacity);
}
)GLSL";

// The 16-entry table is sampled at texel centres, so identity maps every
// colour to itself.
const char* const kGrade = R"GLSL(vec3 Grade(vec3 color)
{
    return texture(ColorGradingLUT, clamp(color, 0.0, 1.0) * (15.0 / 16.0) + 0.5 / 16.0).rgb;
}
)GLSL";

const char* const kGrain = R"GLSL(vec3 Grain(vec3 color, vec2 uv)
{
    float noise = fract(sin(dot(uv * (FilmGrainSeed + 1.0), vec2(12.9898, 78.233))) * 43758.5453);
    return color + (noise - 0.5) * FilmGrainAmount;
}
)GLSL";

// Red and blue drift apart away from the centre: by pixels that grow from
// the inner amount to the outer amount at the edge, along the curve.
const char* const kAberration = R"GLSL(vec3 Aberrated(vec2 uv)
{
    vec2 fromCentre = uv - vec2(0.5);
    float radius = clamp(length(fromCentre) * 2.0, 0.0, 1.0);
    float amount = mix(ChromaticAberrationInnerAmount, ChromaticAberrationOuterAmount,
                       pow(radius, max(ChromaticAberrationCurvePower, 0.0001)));
    vec2 shift = fromCentre * 2.0 * amount / vec2(textureSize(TextureMap, 0));
    return vec3(texture(TextureMap, uv + shift).r, texture(TextureMap, uv).g,
                texture(TextureMap, uv - shift).b);
}
)GLSL";

// A pass over the whole target. Its record lists one vertex element, which
// the vertex stage does not read: the pass binds its layout with no vertex
// buffer, and a layout needs an element.
ShaderDescription Pass(const char* name, ShaderState state)
{
    ShaderDescription d;
    d.name = name;
    d.state = state;
    d.inputs = {{"POSITION", 0, Format::Rgb32Float, false}};
    d.varyings = {{"vec2", "vUv"}};
    d.vertexBody = kFullScreenVertex;
    return d;
}

ShaderTexture Texture(const char* name, uint32_t registerIndex)
{
    return {name, Stage::Pixel, registerIndex, 0, false, 0};
}

ShaderTexture GradingTable(uint32_t registerIndex)
{
    return {"ColorGradingLUT", Stage::Pixel, registerIndex, 0, true, 0};
}

std::vector<ShaderValue> VignetteValues()
{
    return {{"VignetteRadius", PostEffectShadersT::Float},
            {"VignetteSoftness", PostEffectShadersT::Float},
            {"VignetteOpacity", PostEffectShadersT::Float}};
}

std::vector<ShaderValue> GrainAndAberrationValues()
{
    return {{"FilmGrainAmount", PostEffectShadersT::Float},
            {"FilmGrainSeed", PostEffectShadersT::Float},
            {"ChromaticAberrationInnerAmount", PostEffectShadersT::Float},
            {"ChromaticAberrationOuterAmount", PostEffectShadersT::Float},
            {"ChromaticAberrationCurvePower", PostEffectShadersT::Float}};
}

void AddValues(ShaderDescription& d, const std::vector<ShaderValue>& values)
{
    if (d.blocks.empty())
    {
        d.blocks.push_back({Stage::Pixel, 0, {}});
    }
    d.blocks[0].values.insert(d.blocks[0].values.end(), values.begin(), values.end());
}

ShaderDescription Copy(const char* name, ShaderState state)
{
    ShaderDescription d = Pass(name, state);
    d.textures = {Texture("TextureMap", 0)};
    d.pixelBody = "outColor = texture(TextureMap, vUv);\n";
    return d;
}

ShaderDescription Distort()
{
    ShaderDescription d = Pass("PostProcessFullScreenDistort", kOpaquePass);
    d.textures = {Texture("TextureMap", 0), Texture("TextureMapDistort", 1)};
    AddValues(d, {{"DistortAmount", PostEffectShadersT::Float}});
    d.pixelBody =
        std::string(kDistortedUv) + "outColor = vec4(texture(TextureMap, uv).rgb, 1.0);\n";
    return d;
}

ShaderDescription DistortAndTint()
{
    ShaderDescription d = Pass("PostProcessFullScreenDistortAndTint", kOpaquePass);
    d.textures = {Texture("TextureMap", 0), Texture("TextureMapDistort", 1)};
    AddValues(d, {{"DistortAmount", PostEffectShadersT::Float},
                  {"ColourTintMatrix", PostEffectShadersT::Mat4}});
    d.pixelBody = std::string(kDistortedUv) +
                  "vec3 color = (vec4(texture(TextureMap, uv).rgb, 1.0) * ColourTintMatrix).rgb;\n"
                  "outColor = vec4(color, 1.0);\n";
    return d;
}

// Fifteen weighted taps at SampleOffsets (x, y offset; z weight).
const char* const kBlurSum = R"GLSL(vec4 sum = vec4(0.0);
for (int i = 0; i < 15; ++i)
{
    sum += texture(TextureMap, vUv + SampleOffsets[i].xy) * SampleOffsets[i].z;
}
)GLSL";

ShaderDescription BlurHAndTint()
{
    ShaderDescription d = Pass("PostProcessFullScreenBlurHAndTint", kOpaquePass);
    d.textures = {Texture("TextureMap", 0)};
    AddValues(d, {{"BloomColor", PostEffectShadersT::Vec4},
                  {"SampleOffsets", PostEffectShadersT::Vec4, 15}});
    d.pixelBody = std::string(kBlurSum) + "outColor = vec4(sum.rgb * BloomColor.rgb, 1.0);\n";
    return d;
}

// Keeps alpha: the blurred layers are blended by it.
ShaderDescription BlurV()
{
    ShaderDescription d = Pass("PostProcessFullScreenBlurV", kOpaquePass);
    d.textures = {Texture("TextureMap", 0)};
    AddValues(d, {{"SampleOffsets", PostEffectShadersT::Vec4, 15}});
    d.pixelBody = std::string(kBlurSum) + "outColor = sum;\n";
    return d;
}

ShaderDescription DistortTintAndBloom()
{
    ShaderDescription d = Pass("PostProcessFullScreenDistortTintAndBloom", kOpaquePass);
    d.textures = {Texture("TextureMap", 0), Texture("TextureMapDistort", 1),
                  Texture("TextureMapBloom", 2)};
    AddValues(d, {{"DistortAmount", PostEffectShadersT::Float},
                  {"ColourTintMatrix", PostEffectShadersT::Mat4},
                  {"BloomMixAmount", PostEffectShadersT::Float}});
    AddValues(d, VignetteValues());
    d.pixelFunctions = kVignette;
    d.pixelBody =
        std::string(kDistortedUv) +
        R"GLSL(vec3 color = (vec4(texture(TextureMap, uv).rgb, 1.0) * ColourTintMatrix).rgb;
color += texture(TextureMapBloom, vUv).rgb * BloomMixAmount;
outColor = vec4(Vignette(color, vUv), 1.0);
)GLSL";
    return d;
}

// The grading passes, with or without the distortion: the scene is read at
// `uv`, moved by the distortion target when there is one.
ShaderDescription GradePass(const char* name, bool distort)
{
    ShaderDescription d = Pass(name, kOpaquePass);
    d.textures = {Texture("TextureMap", 0)};
    if (distort)
    {
        d.textures.push_back(Texture("TextureMapDistort", 1));
        AddValues(d, {{"DistortAmount", PostEffectShadersT::Float}});
    }
    d.pixelBody = distort ? kDistortedUv : "vec2 uv = vUv;\n";
    return d;
}

ShaderDescription ColorGrade(const char* name, bool distort)
{
    ShaderDescription d = GradePass(name, distort);
    d.textures.push_back(GradingTable(static_cast<uint32_t>(d.textures.size())));
    AddValues(d, VignetteValues());
    d.pixelFunctions = std::string(kVignette) + kGrade;
    d.pixelBody += "outColor = vec4(Vignette(Grade(texture(TextureMap, uv).rgb), vUv), 1.0);\n";
    return d;
}

// Bloom is added before grading, grain after it; the vignette comes last.
ShaderDescription ColorGradeAndBloom(const char* name, bool distort)
{
    ShaderDescription d = GradePass(name, distort);
    d.textures.push_back(Texture("TextureMapBloom", static_cast<uint32_t>(d.textures.size())));
    d.textures.push_back(GradingTable(static_cast<uint32_t>(d.textures.size())));
    AddValues(d, {{"BloomMixAmount", PostEffectShadersT::Float}});
    AddValues(d, VignetteValues());
    AddValues(d, GrainAndAberrationValues());
    d.pixelFunctions = std::string(kVignette) + kGrade + kGrain + kAberration;
    d.pixelBody +=
        R"GLSL(vec3 color = Aberrated(uv) + texture(TextureMapBloom, vUv).rgb * BloomMixAmount;
color = Grain(Grade(color), vUv);
outColor = vec4(Vignette(color, vUv), 1.0);
)GLSL";
    return d;
}

// What is brighter than the threshold, stretched back to the full range.
ShaderDescription DownscaleThreshold()
{
    ShaderDescription d = Pass("PostProcessFullScreenDownscaleThreshold", kOpaquePass);
    d.textures = {Texture("TextureMap", 0)};
    AddValues(d, {{"BloomThreshold", PostEffectShadersT::Float}});
    d.pixelBody = R"GLSL(vec3 color = texture(TextureMap, vUv).rgb;
outColor = vec4(max(color - BloomThreshold, 0.0) / max(1.0 - BloomThreshold, 0.0001), 1.0);
)GLSL";
    return d;
}

} // namespace

std::vector<ShaderDescription> PostEffectShaders()
{
    return {Copy("PostProcessFullScreen", kOpaquePass),
            Copy("PostProcessFullScreenAlpha", kAlphaPass),
            Distort(),
            DistortAndTint(),
            BlurHAndTint(),
            BlurV(),
            DistortTintAndBloom(),
            ColorGrade("PostProcessFullScreenDistortAndColorGrade", true),
            ColorGrade("PostProcessFullScreenColorGrade", false),
            ColorGradeAndBloom("PostProcessFullScreenDistortColorGradeAndBloom", true),
            ColorGradeAndBloom("PostProcessFullScreenColorGradeAndBloom", false),
            DownscaleThreshold()};
}

} // namespace tools
