#pragma once
// Small shaders and vertex data the GL tests draw with, described like the
// engine's own so that the shader builder makes them.
#include <array>
#include <vector>

#include <gtest/gtest.h>

#include "support/gl/GlTestBed.h"
#include "tools/ShaderBuilder.h"

namespace gltest
{

// Position (x, y, z in NDC) and a float colour; the colour is written as it
// is.
struct SolidVertex
{
    float x, y, z;
    float r, g, b, a;
};
tools::ShaderDescription SolidShader();

// Two triangles over the rectangle (NDC, y up) at depth z, wound clockwise
// on the screen (the hardware interface's front face by default).
std::vector<SolidVertex> Rectangle(float left, float top, float right, float bottom, float z,
                                   std::array<float, 4> color);

// Draws the vertices (a triangle list) with the program into whatever is
// bound; the caller holds the context's lock.
void DrawVertices(gpu::Device& device, gpu::Context& context, const Program& program,
                  const std::vector<SolidVertex>& vertices);

// A full-screen triangle from the vertex index that samples "TextureMap"
// (pixel register 0, sampler slot 0) at mip level "Lod" and writes the texel.
tools::ShaderDescription SampleShader(bool volume = false);

// The fixture of the backend-level tests: the shared device and context,
// and no GL error left behind by any test.
class GlBedTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Draws the vertices with the program into whatever is bound.
    void DrawSolid(const Program& program, const std::vector<SolidVertex>& vertices);

    GlTestBed* bed = nullptr;
};

} // namespace gltest
