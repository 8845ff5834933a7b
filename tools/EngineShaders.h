#pragma once
// The engine's shader set: the description of every shader file the
// renderer loads from "DATA:Shaders\", built into the files by fjshaders.
//
// Vertex formats they are drawn with:
//  - the quad batch's 52-byte vertex: POSITION, NORMAL, TEXCOORD0,
//    TEXCOORD1, COLOR0, COLOR1, COLOR2 (the packed params);
//  - the triangle batch's 20-byte vertex: POSITION, COLOR0, TEXCOORD0 (a
//    float);
//  - run-time models in their stream order (POSITION, NORMAL, COLOR0,
//    TEXCOORD0, TEXCOORD1, whichever the mesh has);
//  - the final blit's vertex: POSITION, TEXCOORD0.
// Full-screen passes draw three vertices with no vertex buffer; their
// vertex stage makes the triangle from the vertex index. Such a pass still
// binds its shader's layout, and a layout needs an element, so their records
// list one POSITION the stage never reads.
#include <vector>

#include "tools/ShaderBuilder.h"

namespace tools
{

// Every shader of the set, in file-name order.
std::vector<ShaderDescription> EngineShaderSet();

// What every lit shader computes its light with: the GLSL function
// `vec3 Lighting(vec3 worldPosition, vec3 worldNormal)` (ambient, the
// directional light with its shadow map, up to eight omni lights) and the
// values it reads, which the engine sets from the scene's lighting. A shader
// that uses it also binds "directionalDepthTexture".
const char* LightingFunction();
std::vector<ShaderValue> LightingValues();

// The parts of the set, defined in their own files.
std::vector<ShaderDescription> BatchShaders();
std::vector<ShaderDescription> PostEffectShaders();
std::vector<ShaderDescription> SceneShaders();

} // namespace tools
