// Shaders of scene objects (models, floor planes, light shafts, the sky box)
// and the final blit.
#include "tools/EngineShaders.h"

namespace tools
{

namespace
{

using gpu::Format;
using gpu::Stage;
using SceneShadersT = ShaderValueType;

// Model depth for shadow maps (R32F).
ShaderDescription ModelDepthShader()
{
    ShaderDescription d;
    d.name = "ModelDepthShader";
    d.state = {2, 1, 0, 0, 0, 0};
    d.inputs = {{"POSITION", 0, Format::Rgb32Float, true}};
    d.blocks = {{Stage::Vertex, 0, {{"wvp", SceneShadersT::Mat4}}}};
    d.vertexBody = "gl_Position = vec4(POSITION0, 1.0) * wvp;\n";
    d.pixelBody = "outColor = vec4(gl_FragCoord.z, 0.0, 0.0, 1.0);\n";
    return d;
}

// A floor plane's grid: positions and texture coordinates, in the run-time
// model's stream order.
std::vector<ShaderInput> PlaneVertex()
{
    return {{"POSITION", 0, Format::Rgb32Float, true}, {"TEXCOORD", 0, Format::Rg32Float, true}};
}

constexpr ShaderState kPlaneState{2, 1, 0, 1, 1, 1};

// The water plane: the grid waves in x and z along the level (the wave
// calms with depth by the movement fade factor), foam rides the crests, and
// the far rows fade to the fade colour.
ShaderDescription Water()
{
    ShaderDescription d;
    d.name = "Water";
    d.state = kPlaneState;
    d.inputs = PlaneVertex();
    d.varyings = {{"vec2", "vUv"}, {"float", "vFoam"}, {"float", "vFade"}};
    d.blocks = {
        {Stage::Vertex,
         0,
         {{"wvp", SceneShadersT::Mat4},
          {"time", SceneShadersT::Float},
          {"offset", SceneShadersT::Float},
          {"uvoffset", SceneShadersT::Float},
          {"waveXAmplitude", SceneShadersT::Float},
          {"waveZAmplitude", SceneShadersT::Float},
          {"waveLength", SceneShadersT::Float},
          {"waveSpeed", SceneShadersT::Float},
          {"wavePhaseShift", SceneShadersT::Float},
          {"waveFoamPhaseShift", SceneShadersT::Float},
          {"waveMovementFadeFactor", SceneShadersT::Float},
          {"fadeStartDistance", SceneShadersT::Float},
          {"fadeDistance", SceneShadersT::Float}}},
        {Stage::Pixel,
         0,
         {{"fadeToColor", SceneShadersT::Vec4}, {"waveFoamMixAmount", SceneShadersT::Float}}}};
    d.textures = {{"WaterTextureMap", Stage::Pixel, 0, 1}, {"FoamTextureMap", Stage::Pixel, 1, 1}};
    d.vertexBody = R"GLSL(vec3 p = POSITION0;
float depth = clamp((p.y + 8.0 - fadeStartDistance) / max(fadeDistance, 0.01), 0.0, 1.0);
float movement = 1.0 - depth * waveMovementFadeFactor;
float phase = waveSpeed * time + waveLength * (p.x + offset) + wavePhaseShift;
p.x += waveXAmplitude * sin(phase) * movement;
p.z += waveZAmplitude * cos(phase) * movement;
vUv = TEXCOORD0 + vec2(uvoffset, 0.0);
vFoam = 0.5 + 0.5 * cos(phase + waveFoamPhaseShift);
vFade = depth;
gl_Position = vec4(p, 1.0) * wvp;
)GLSL";
    d.pixelBody = R"GLSL(vec4 water = texture(WaterTextureMap, vUv);
vec4 foam = texture(FoamTextureMap, vUv * 2.0);
vec3 color = mix(water.rgb, foam.rgb, clamp(vFoam * waveFoamMixAmount * foam.a, 0.0, 1.0));
outColor = vec4(mix(color, fadeToColor.rgb, vFade * fadeToColor.a), 1.0);
)GLSL";
    return d;
}

// The lava plane: the lava texture warped by a scrolling noise texture, the
// warp calming and the colour fading to the fade colour with depth.
ShaderDescription Lava()
{
    ShaderDescription d;
    d.name = "Lava";
    d.state = kPlaneState;
    d.inputs = PlaneVertex();
    d.varyings = {{"vec2", "vUv"}, {"float", "vFade"}};
    d.blocks = {{Stage::Vertex,
                 0,
                 {{"wvp", SceneShadersT::Mat4},
                  {"offset", SceneShadersT::Float},
                  {"uvoffset", SceneShadersT::Float},
                  {"fadeStartDistance", SceneShadersT::Float},
                  {"fadeDistance", SceneShadersT::Float}}},
                {Stage::Pixel,
                 0,
                 {{"time", SceneShadersT::Float},
                  {"fadeToColor", SceneShadersT::Vec4},
                  {"LavaNoiseScale", SceneShadersT::Float},
                  {"LavaNoiseSpeed", SceneShadersT::Float},
                  {"fadeMovementFadeFactor", SceneShadersT::Float}}}};
    d.textures = {{"LavaTextureMap", Stage::Pixel, 0, 1},
                  {"LavaNoiseTextureMap", Stage::Pixel, 1, 1}};
    d.vertexBody = R"GLSL(vUv = TEXCOORD0 + vec2(uvoffset, 0.0);
vFade = clamp((POSITION0.y + 8.0 - fadeStartDistance) / max(fadeDistance, 0.01), 0.0, 1.0);
gl_Position = vec4(POSITION0, 1.0) * wvp;
)GLSL";
    d.pixelBody =
        R"GLSL(vec2 noise = texture(LavaNoiseTextureMap, vUv * LavaNoiseScale + vec2(0.0, time * LavaNoiseSpeed)).rg;
float movement = 1.0 - vFade * fadeMovementFadeFactor;
vec4 lava = texture(LavaTextureMap, vUv + (noise - 0.5) * 0.1 * movement);
outColor = vec4(mix(lava.rgb, fadeToColor.rgb, vFade * fadeToColor.a), 1.0);
)GLSL";
    return d;
}

// A light shaft: its normal carries (0 or 1 across, the texture's u, 0 at
// the source and 1 away from it). The texture scrolls along v with the
// change period; the shaft glows additively, soft at its sides.
ShaderDescription LightShaft()
{
    ShaderDescription d;
    d.name = "LightShaft";
    d.state = {1, 1, 1, 1, 2, 1};
    d.inputs = {{"POSITION", 0, Format::Rgb32Float, true}, {"NORMAL", 0, Format::Rgb32Float, true}};
    d.varyings = {{"vec3", "vShaft"}};
    d.blocks = {{Stage::Vertex, 0, {{"wvp", SceneShadersT::Mat4}}},
                {Stage::Pixel,
                 0,
                 {{"ShaftColor", SceneShadersT::Vec4},
                  {"TextureRndOffset", SceneShadersT::Float},
                  {"ChangePeriod", SceneShadersT::Float},
                  {"ShaderTime", SceneShadersT::Float}}}};
    d.textures = {{"TextureMap", Stage::Pixel, 0, 1}};
    d.vertexBody = "vShaft = NORMAL0;\ngl_Position = vec4(POSITION0, 1.0) * wvp;\n";
    d.pixelBody = R"GLSL(float cycle = ShaderTime / max(ChangePeriod, 0.001) + TextureRndOffset;
vec4 texel = texture(TextureMap, vec2(vShaft.y, fract(cycle)));
float sides = sin(clamp(vShaft.x, 0.0, 1.0) * 3.14159265);
float glow = texel.r * sides * vShaft.z * ShaftColor.a;
outColor = vec4(ShaftColor.rgb * glow, glow);
)GLSL";
    return d;
}

// A model drawn from a model file: position, normal and texture
// coordinates (32 bytes a vertex). Its material gives the texture and a
// colour it is multiplied by; the scene's lights shade it. Both sides are
// drawn, so a hull or a shield looks whole from behind as well; a face seen
// from behind is lit as the side that faces the camera, whichever way its
// triangles wind.
ShaderDescription ModelWithLighting()
{
    ShaderDescription d;
    d.name = "ModelWithLighting";
    d.state = {2, 1, 0, 1, 1, 1};
    d.inputs = {{"POSITION", 0, Format::Rgb32Float, true},
                {"NORMAL", 0, Format::Rgb32Float, true},
                {"TEXCOORD", 0, Format::Rg32Float, true}};
    d.varyings = {{"vec2", "vUv"}, {"vec3", "vWorld"}, {"vec3", "vNormal"}};
    d.blocks = {{Stage::Vertex, 0, {{"wvp", SceneShadersT::Mat4}, {"world", SceneShadersT::Mat4}}},
                {Stage::Pixel, 0, LightingValues()}};
    d.blocks[1].values.push_back({"cameraPosition", SceneShadersT::Vec3});
    d.blocks[1].values.push_back({"DiffuseColor", SceneShadersT::Vec4});
    d.textures = {{"TextureMap", Stage::Pixel, 0, 1},
                  {"directionalDepthTexture", Stage::Pixel, 1, 2}};
    d.vertexBody = R"GLSL(vUv = TEXCOORD0;
vWorld = (vec4(POSITION0, 1.0) * world).xyz;
vNormal = (vec4(NORMAL0, 0.0) * world).xyz;
gl_Position = vec4(POSITION0, 1.0) * wvp;
)GLSL";
    d.pixelFunctions = LightingFunction();
    d.pixelBody = R"GLSL(vec4 albedo = texture(TextureMap, vUv) * DiffuseColor;
vec3 normal = length(vNormal) > 0.0 ? normalize(vNormal) : vec3(0.0, -1.0, 0.0);
normal = dot(normal, cameraPosition - vWorld) < 0.0 ? -normal : normal;
outColor = vec4(albedo.rgb * Lighting(vWorld, normal), 1.0);
)GLSL";
    return d;
}

// The sky box: its texture as it is.
ShaderDescription AlbedoTexture()
{
    ShaderDescription d;
    d.name = "AlbedoTexture";
    d.state = {2, 1, 0, 0, 0, 1};
    d.inputs = {{"POSITION", 0, Format::Rgb32Float, true},
                {"TEXCOORD", 0, Format::Rg32Float, true}};
    d.varyings = {{"vec2", "vUv"}};
    d.blocks = {{Stage::Vertex, 0, {{"wvp", SceneShadersT::Mat4}}}};
    d.textures = {{"TextureMap", Stage::Pixel, 0, 0}};
    d.vertexBody = "vUv = TEXCOORD0;\ngl_Position = vec4(POSITION0, 1.0) * wvp;\n";
    d.pixelBody = "outColor = texture(TextureMap, vUv);\n";
    return d;
}

// The final blit of the frame to the back buffer: fast approximate
// anti-aliasing along luminance edges, then the gamma.
ShaderDescription PostProcessFullScreenFXAA()
{
    ShaderDescription d;
    d.name = "PostProcessFullScreenFXAA";
    d.state = {2, 1, 0, 2, 2, 1};
    d.inputs = {{"POSITION", 0, Format::Rgb32Float, true},
                {"TEXCOORD", 0, Format::Rg32Float, true}};
    d.varyings = {{"vec2", "vUv"}};
    d.blocks = {{Stage::Pixel, 0, {{"Gamma", SceneShadersT::Float}}}};
    d.textures = {{"TextureMap", Stage::Pixel, 0, 0}};
    d.vertexBody = "vUv = TEXCOORD0;\ngl_Position = vec4(POSITION0, 1.0);\n";
    d.pixelBody = R"GLSL(vec2 texel = 1.0 / vec2(textureSize(TextureMap, 0));
const vec3 weights = vec3(0.299, 0.587, 0.114);
vec3 rgbNW = texture(TextureMap, vUv + vec2(-1.0, -1.0) * texel).rgb;
vec3 rgbNE = texture(TextureMap, vUv + vec2(1.0, -1.0) * texel).rgb;
vec3 rgbSW = texture(TextureMap, vUv + vec2(-1.0, 1.0) * texel).rgb;
vec3 rgbSE = texture(TextureMap, vUv + vec2(1.0, 1.0) * texel).rgb;
vec3 rgbM = texture(TextureMap, vUv).rgb;
float lumaNW = dot(rgbNW, weights);
float lumaNE = dot(rgbNE, weights);
float lumaSW = dot(rgbSW, weights);
float lumaSE = dot(rgbSE, weights);
float lumaM = dot(rgbM, weights);
float lumaMin = min(lumaM, min(min(lumaNW, lumaNE), min(lumaSW, lumaSE)));
float lumaMax = max(lumaM, max(max(lumaNW, lumaNE), max(lumaSW, lumaSE)));
vec2 dir = vec2(-((lumaNW + lumaNE) - (lumaSW + lumaSE)), (lumaNW + lumaSW) - (lumaNE + lumaSE));
float reduce = max((lumaNW + lumaNE + lumaSW + lumaSE) * (0.25 / 8.0), 1.0 / 128.0);
float scale = 1.0 / (min(abs(dir.x), abs(dir.y)) + reduce);
dir = clamp(dir * scale, vec2(-8.0), vec2(8.0)) * texel;
vec3 rgbA = 0.5 * (texture(TextureMap, vUv + dir * (1.0 / 3.0 - 0.5)).rgb +
                   texture(TextureMap, vUv + dir * (2.0 / 3.0 - 0.5)).rgb);
vec3 rgbB = rgbA * 0.5 + 0.25 * (texture(TextureMap, vUv - dir * 0.5).rgb +
                                 texture(TextureMap, vUv + dir * 0.5).rgb);
float lumaB = dot(rgbB, weights);
vec3 color = (lumaB < lumaMin || lumaB > lumaMax) ? rgbA : rgbB;
outColor = vec4(pow(max(color, vec3(0.0)), vec3(1.0 / max(Gamma, 0.01))), 1.0);
)GLSL";
    return d;
}

} // namespace

std::vector<ShaderDescription> SceneShaders()
{
    return {ModelDepthShader(), Water(),         Lava(),
            LightShaft(),       AlbedoTexture(), PostProcessFullScreenFXAA(),
            ModelWithLighting()};
}

} // namespace tools
